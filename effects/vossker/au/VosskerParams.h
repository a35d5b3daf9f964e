#pragma once
// The granular delay's parameters and custom property, shared by the unit, its engine and its view.
#include <cstdint>

namespace vsk {

enum Param : int {
    kTime = 0,
    kTimeVari,
    kFeedback,
    kGrainSize,
    kDensity,
    kGStartVari,
    kOctave,
    kOctVari,
    kGReversal,
    kTimeLock,
    kFilterFreq,
    kResonance,
    kMix,
    kPitch0,  // kPitch0 + k: pitch class k on at exactly 1
    kTuning = kPitch0 + 12,
    kNumParams
};

// The input channel count, read-only, 4 bytes.
constexpr uint32_t kChannelCountProperty = 64000;

enum class Unit { Generic, Boolean, Percent, Hertz, Milliseconds };

struct ParamDef {
    const char* name;
    Unit unit;
    float minValue, maxValue, defaultValue;
    bool logarithmic;
};

inline constexpr ParamDef kParams[kNumParams] = {
    {"time", Unit::Milliseconds, 20, 10000, 1000, true},
    {"time vari", Unit::Percent, 0, 100, 0, false},
    {"feedback", Unit::Percent, 0, 200, 0, false},
    {"grain size", Unit::Percent, 0, 50, 25, false},
    {"density", Unit::Percent, 0, 200, 50, false},
    {"g start vari", Unit::Percent, 0, 100, 0, false},
    {"octave", Unit::Generic, -4, 4, 0, false},
    {"oct vari", Unit::Generic, 0, 2, 0, false},
    {"g reversal", Unit::Percent, 0, 100, 0, false},
    {"time lock", Unit::Boolean, 0, 1, 0, false},
    {"filter freq", Unit::Hertz, 20, 20000, 20000, true},
    {"resonance", Unit::Percent, 0, 100, 50, false},
    {"mix", Unit::Percent, 0, 100, 100, false},
    {"pitch 0", Unit::Boolean, 0, 1, 1, false},
    {"pitch 1", Unit::Boolean, 0, 1, 0, false},
    {"pitch 2", Unit::Boolean, 0, 1, 0, false},
    {"pitch 3", Unit::Boolean, 0, 1, 0, false},
    {"pitch 4", Unit::Boolean, 0, 1, 0, false},
    {"pitch 5", Unit::Boolean, 0, 1, 0, false},
    {"pitch 6", Unit::Boolean, 0, 1, 0, false},
    {"pitch 7", Unit::Boolean, 0, 1, 0, false},
    {"pitch 8", Unit::Boolean, 0, 1, 0, false},
    {"pitch 9", Unit::Boolean, 0, 1, 0, false},
    {"pitch 10", Unit::Boolean, 0, 1, 0, false},
    {"pitch 11", Unit::Boolean, 0, 1, 0, false},
    {"tuning", Unit::Boolean, 0, 1, 0, false},
};

// MIDI notes write octaves just beyond the declared range (k + 0.1, k - 0.0001), which the
// engine must keep: it accepts this wider range.
constexpr float kOctavePlayMin = -4.0001f, kOctavePlayMax = 4.1f;

}  // namespace vsk
