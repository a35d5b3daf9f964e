/*
 * Defines the parameter ids and two constant tables read by position: row i of kParams describes
 * id i, and row n of kPresets is factory preset n. The unit's constructor writes each row's
 * default as a parameter value, and choosing a preset writes that preset's row the same way. Enum
 * and tables must therefore change together.
 */
#pragma once
// The modulated delay's parameters, custom property and factory presets, shared by the unit, its
// engine and its view.
#include <cstdint>

#include "DelayParamDef.h"

namespace dly {

// These values are the AudioUnit parameter ids that host automation and saved states refer to, so
// renumbering one redirects existing sessions.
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

using delaydsp::kChannelCountProperty;
using delaydsp::ParamDef;

// Rows must follow the enum's order: id 6, kLfoShape, picks the row running from 0 to 6 with
// default 3.
inline constexpr ParamDef kParams[kNumParams] = {
    {"time", delaydsp::kMilliseconds, 1, 5000, 1000, true},
    {"feedback", delaydsp::kPercent, 0, 200, 1, false},
    {"auto time", delaydsp::kPercent, 0, 100, 0, false},
    {"fb polarity", delaydsp::kBoolean, 0, 1, 0, false},
    {"lfo freq", delaydsp::kHertz, 0.01f, 10, 1, true},
    {"lfo depth", delaydsp::kPercent, 0, 100, 0, false},
    {"lfo shape", delaydsp::kIndexed, 0, 6, 3, false},
    {"lfo phase", delaydsp::kDegrees, -180, 180, 0, false},
    {"mix", delaydsp::kPercent, 0, 100, 50, false},
    {"freeze", delaydsp::kBoolean, 0, 1, 0, false},
    {"time lock", delaydsp::kBoolean, 0, 1, 0, false},
    {"lfo lock", delaydsp::kBoolean, 0, 1, 0, false},
    {"filter freq", delaydsp::kHertz, 20, 20000, 20000, true},
    {"resonance", delaydsp::kPercent, 0, 100, 50, false},
    {"two head", delaydsp::kBoolean, 0, 1, 0, false},
};

// Auto time, polarity, both locks and freeze have no field because the preset loader writes 0 for
// them.
struct Preset {
    const char* name;
    float time, feedback, lfoFreq, lfoDepth, lfoShape, mix, filterFreq, resonance, twoHead;
};

constexpr int kNumPresets = 10;
// The loader also changes its write order from row 6, "Pitch Shift Up", so inserting a row earlier
// moves that boundary.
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
