#pragma once
// The modulated delay's parameters, custom property and factory presets, shared by the unit, its
// engine and its view.
#include <cstdint>

namespace dly {

enum Param : int {
    kTime = 0,
    kFeedback,
    kAutoTime,
    kPolarity,
    kLfoFreq,
    kLfoDepth,
    kLfoShape,
    kLfoPhase,
    kMix,
    kFreeze,
    kTimeLock,
    kLfoLock,
    kFilterFreq,
    kResonance,
    kTwoHead,
    kNumParams
};

// The input channel count, read-only, 4 bytes.
constexpr uint32_t kChannelCountProperty = 64000;

enum class Unit { Boolean, Indexed, Percent, Hertz, Degrees, Milliseconds };

struct ParamDef {
    const char* name;
    Unit unit;
    float minValue, maxValue, defaultValue;
    bool logarithmic;
};

inline constexpr ParamDef kParams[kNumParams] = {
    {"time", Unit::Milliseconds, 1, 5000, 1000, true},
    {"feedback", Unit::Percent, 0, 200, 1, false},
    {"auto time", Unit::Percent, 0, 100, 0, false},
    {"fb polarity", Unit::Boolean, 0, 1, 0, false},
    {"lfo freq", Unit::Hertz, 0.01f, 10, 1, true},
    {"lfo depth", Unit::Percent, 0, 100, 0, false},
    {"lfo shape", Unit::Indexed, 0, 6, 3, false},
    {"lfo phase", Unit::Degrees, -180, 180, 0, false},
    {"mix", Unit::Percent, 0, 100, 50, false},
    {"freeze", Unit::Boolean, 0, 1, 0, false},
    {"time lock", Unit::Boolean, 0, 1, 0, false},
    {"lfo lock", Unit::Boolean, 0, 1, 0, false},
    {"filter freq", Unit::Hertz, 20, 20000, 20000, true},
    {"resonance", Unit::Percent, 0, 100, 50, false},
    {"two head", Unit::Boolean, 0, 1, 0, false},
};

struct Preset {
    const char* name;
    float time, feedback, lfoFreq, lfoDepth, lfoShape, mix, filterFreq, resonance, twoHead;
};

constexpr int kNumPresets = 10;
inline constexpr Preset kPresets[kNumPresets] = {
    {"ADT", 30, 0, 0.04f, 0, 0, 50, 10000, 50, 0},
    {"Basic Chorus", 30, 0, 0.11f, 25, 0, 50, 10000, 50, 0},
    {"Slapback Echo", 85, 0, 0.06f, 0, 0, 50, 10000, 50, 0},
    {"Basic Flange", 12, 65, 0.08f, 100, 1, 50, 20000, 0, 0},
    {"Filter Echo", 250, 65, 0.01f, 0, 1, 50, 700, 50, 0},
    {"Sample & Hold", 250, 65, 5, 33, 5.9f, 100, 20000, 0, 0},
    {"Pitch Shift Up", 70, 0, 3.5f, 100, 4.9f, 50, 20000, 0, 1},
    {"Pitch Shift Down", 70, 0, 3.5f, 100, 3.9f, 50, 20000, 0, 1},
    {"Pitch Up & Feedback", 910, 90, 0.8f, 65, 4.9f, 50, 2500, 60, 1},
    {"Comb Warble", 10, 100, 5, 25, 2.9f, 50, 20000, 50, 0},
};

// Every preset's "lfo phase".
constexpr float kPresetPhase = 90;

}  // namespace dly
