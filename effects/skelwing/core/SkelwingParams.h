#pragma once
// The pitch-shifting delay's parameters as every part of both builds declares them: the AudioUnit and its
// view take them in their own units; the VST effect takes 0..1 values, and its RTAS controls and editor
// show those; the engine runs either. One row a parameter. Where the two builds give one thing different
// figures (a name, a default) the row holds one for each; the rest is written here once, with the reading
// of a 0..1 value that the engine and the effect's texts share.
#include <cstdint>

#include "SkelwingEngine.h"

namespace skw {

// The parameters in the AudioUnit's id order, which is also the VST effect's index order.
enum ParameterID : uint32_t {
    kTime = 0,
    kPitchShift = 1,
    kFeedback = 2,
    kOctave = 3,
    kLoopDepth = 4,
    kMix = 5,
    kTimeLock = 6,
    kMidiTuning = 7,
    kNumParameters = 8,
};
// The VST effect's index of parameter id k is k + kFirstVSTIndex; its indexes below carry nothing.
constexpr int kFirstVSTIndex = 2;

// Units by their AudioUnit codes. The VST effect's label and the view's knob label name the same unit.
enum Unit : uint32_t { kGeneric = 0, kBoolean = 2, kPercent = 3, kMilliseconds = 24 };
constexpr const char* unitSymbol(Unit unit) { return unit == kMilliseconds ? "ms" : unit == kPercent ? "%" : ""; }

// How the VST build reads a 0..1 value v of the parameter (its texts, its engine, its controls and knobs).
enum class Scale : uint8_t {
    logTime,    // 2^(kTimeScale.span v − kTimeScale.floor) seconds; the AudioUnit shows it logarithmically
    ratioStep,  // the ratio step trunc(kNumRatios v), shown by its name
    share,      // maximum × v of a range from 0
    whole,      // trunc(minimum + (maximum − minimum) v): whole numbers, and the knobs step by one
    onOff,      // on from 0.5
};

struct ParamDef {
    Unit unit;
    Scale scale;
    float minValue, maxValue;  // in the unit: the AudioUnit's range, and the RTAS control's but the time's
    struct {
        const char* name;    // also the caption under the view's knob
        float defaultValue;  // in the unit
    } au;
    struct {
        const char* name;    // also the caption under the editor's knob
        float defaultValue;  // 0..1: the programs' and the engine's, and a linear RTAS control's in its range
        const char* format;  // the text of a number in the unit (printf, a double; whole numbers an int)
        const char* off;     // a switch's text below 0.5
        const char* on;      // and from 0.5
    } vst;
    struct {
        char id[5];
        const char* names;  // long and short, split by a line feed
        double step;        // a linear control's
    } control;
    struct {
        const char* off;
        const char* on;
    } button;  // a switch as the view's and the editor's text button shows it
};

// Columns: unit, scale, range | AudioUnit: name, default | VST: name, default, number text, switch texts |
// RTAS control: id, names, step | text button: off, on.
// clang-format off
inline constexpr ParamDef kParams[kNumParameters] = {
    {kMilliseconds, Scale::logTime, 1, 5000,
     {"time", 1000},            {"time", 0.3f, "%3.1f", nullptr, nullptr},
     {"knb1", "time\nTime", 0},            {}},
    {kGeneric, Scale::ratioStep, 0, kNumRatios - 1,
     {"pitch shift", 0},        {"pitch factor", 0, nullptr, nullptr, nullptr},
     {"knba", "pitch shift\nPSft", 1},     {}},
    {kPercent, Scale::share, 0, 200,
     {"feedback", 0},           {"feedback", 0, "%3.1f", nullptr, nullptr},
     {"knb3", "feedback\nFB", 1},          {}},
    {kGeneric, Scale::whole, -3, 3,
     {"octave", 0},             {"octave", 0.5f, "%d", nullptr, nullptr},
     {"knb8", "octave\nOctv", 1},          {}},
    {kPercent, Scale::share, 0, 100,
     {"loop depth", 50},        {"loop depth", 0.25f, "%3.1f", nullptr, nullptr},
     {"knb9", "loop depth\nLpDp", 1},      {}},
    {kPercent, Scale::share, 0, 100,
     {"mix", 100},              {"mix", 0.5f, "%3.1f", nullptr, nullptr},
     {"knbc", "mix\nMix", 1},              {}},
    {kBoolean, Scale::onOff, 0, 1,
     {"time lock", 0},          {"time lock", 0, nullptr, "off", "on"},
     {"but1", "time lock\nTmeLck", 0},     {"time lock", "time lock"}},
    {kBoolean, Scale::onOff, 0, 1,
     {"MIDI just/12tet", 0},    {"MIDI tuning", 0, nullptr, "just", "12et"},
     {"but2", "MIDI tuning\nMIDITun", 0},  {"MIDI just", "MIDI 12tet"}},
};
// clang-format on

// The time's range on the VST build's log scale: 2^(span v − floor) seconds runs from 2^−floor s = 1 ms
// to 2^(span − floor) s = 5000 ms, so span = log2(5000 / 1) and floor = log2(1000 / 1), as the build has
// always rounded them. The RTAS host shows the time control in seconds, on a range of its own.
struct TimeScale {
    double span, floor;
    double controlMin, controlMax, controlDefault;
};
inline constexpr TimeScale kTimeScale{12.28771, 9.965784, 0.02, 10.0, 1.0};

// ---- the VST build's 0..1 values read as the parameters (Scale)

// The exponent of two that gives the time in seconds.
constexpr double timeExponent(double v) { return kTimeScale.span * v - kTimeScale.floor; }
// The ratio step before truncation.
constexpr float ratioSteps(float v) { return float(kNumRatios) * v; }
// A whole-number parameter before truncation.
constexpr float wholeValue(const ParamDef& p, float v) { return (p.maxValue - p.minValue) * v + p.minValue; }
// And back: the 0..1 value of a ratio step or of a whole number (each as offWhole gives it).
constexpr double normalisedStep(double step) { return step / double(kNumRatios); }
constexpr double normalisedWhole(const ParamDef& p, double x) {
    const double span = double(p.maxValue) - double(p.minValue);
    return x / span - double(p.minValue) / span;
}

// A note's ratio step or octave as a parameter value just off the whole number, on the side that truncation
// toward zero keeps: n + 0.1 from 0 up, n − 0.0001 below.
constexpr double kAboveWhole = 0.1, kBelowWhole = 0.0001;
template <class T>
constexpr T offWhole(int n) {
    return n >= 0 ? T(n) + T(kAboveWhole) : T(n) - T(kBelowWhole);
}

}  // namespace skw
