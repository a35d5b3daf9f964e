#pragma once
// The granular delay's parameters and custom property, shared by the unit, its engine and its view.
#include <cstdint>

#include "DelayParamDef.h"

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

using delaydsp::kChannelCountProperty;
using delaydsp::ParamDef;

inline constexpr ParamDef kParams[kNumParams] = {
    // clang-format off
    {"time", delaydsp::kMilliseconds, 20, 10000, 1000, true},
    {"time vari", delaydsp::kPercent, 0, 100, 0, false},
    {"feedback", delaydsp::kPercent, 0, 200, 0, false},
    {"grain size", delaydsp::kPercent, 0, 50, 25, false},
    {"density", delaydsp::kPercent, 0, 200, 50, false},
    {"g start vari", delaydsp::kPercent, 0, 100, 0, false},
    {"octave", delaydsp::kGeneric, -4, 4, 0, false},
    {"oct vari", delaydsp::kGeneric, 0, 2, 0, false},
    {"g reversal", delaydsp::kPercent, 0, 100, 0, false},
    {"time lock", delaydsp::kBoolean, 0, 1, 0, false},
    {"filter freq", delaydsp::kHertz, 20, 20000, 20000, true},
    {"resonance", delaydsp::kPercent, 0, 100, 50, false},
    {"mix", delaydsp::kPercent, 0, 100, 100, false},
    {"pitch 0", delaydsp::kBoolean, 0, 1, 1, false},
    {"pitch 1", delaydsp::kBoolean, 0, 1, 0, false},
    {"pitch 2", delaydsp::kBoolean, 0, 1, 0, false},
    {"pitch 3", delaydsp::kBoolean, 0, 1, 0, false},
    {"pitch 4", delaydsp::kBoolean, 0, 1, 0, false},
    {"pitch 5", delaydsp::kBoolean, 0, 1, 0, false},
    {"pitch 6", delaydsp::kBoolean, 0, 1, 0, false},
    {"pitch 7", delaydsp::kBoolean, 0, 1, 0, false},
    {"pitch 8", delaydsp::kBoolean, 0, 1, 0, false},
    {"pitch 9", delaydsp::kBoolean, 0, 1, 0, false},
    {"pitch 10", delaydsp::kBoolean, 0, 1, 0, false},
    {"pitch 11", delaydsp::kBoolean, 0, 1, 0, false},
    {"tuning", delaydsp::kBoolean, 0, 1, 0, false},
    // clang-format on
};

// MIDI notes write octaves just beyond the declared range (k + 0.1, k - 0.0001), which the
// engine must keep: it accepts this wider range.
constexpr float kOctavePlayMin = -4.0001f, kOctavePlayMax = 4.1f;

}  // namespace vsk
