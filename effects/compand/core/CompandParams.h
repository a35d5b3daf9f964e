#pragma once
// The compander's parameters, declared once for both builds: name, unit, range, default, how a
// normalised value maps onto the range, how a value reads, and where each build places it. The
// AudioUnit's parameter rows, the VST effect's mapping and texts, the RTAS controls and both
// editors' knobs and switches take their figures from here. Where the builds differ for one
// parameter (its place, the RTAS control's own name, the AudioUnit's unit code), a column of the
// row says so for that build.
#include <cstdint>

namespace compandparams {

// The rows of kParams.
enum Param : int {
    kRatio,
    kThreshold,
    kAttack,
    kRelease,
    kMakeupGain,
    kSoftKnee,
    kStereoLinked,
    kRmsOrPeak,
    kAnalysisWindow,
    kNumParams
};

// AudioUnit parameter units by their codes.
enum AuUnit : std::uint32_t { kGeneric = 0, kBoolean = 2, kSeconds = 4, kDecibels = 13, kMilliseconds = 24 };

// How a value reads: a number; a ratio from the core's ratio (the VST effect's "r : 1" or "1 : r",
// and the knobs' ratio mode); a switch (on at a normalised 0.5 and above).
enum class Display { number, ratio, onOff };

// The VST effect's value text when `places` is this: the SDK's float2string (eight characters in
// all, the fraction truncated).
constexpr int kFloat2String = -1;

// An RTAS host control: four-char id, "name\nshort name", the step argument as the library takes it
// (it derives its step count from it). No id: the parameter has no control.
struct RtasControl {
    char id[5];
    const char* name;
    double step;
};

struct ParamDef {
    const char* name;   // the AudioUnit's and the VST effect's, and the editors' caption
    const char* label;  // the unit text after a value: the VST effect's label and the knobs'
    AuUnit auUnit;
    double minValue, maxValue, defaultValue;
    Display display;
    int places = kFloat2String;  // digits after the point in the VST effect's value text
    // A switch's captions in both editors: off, on.
    const char* offCaption = nullptr;
    const char* onCaption = nullptr;
    // Where each build places it; -1: that build has no such parameter.
    int auId;
    int vstIndex;  // 0 and 1 carry nothing: the RTAS shell's control 1 is its bypass
    RtasControl rtas;
};

// clang-format off
inline constexpr ParamDef kParams[kNumParams] = {
    {.name = "ratio", .label = "", .auUnit = kGeneric, .minValue = -39, .maxValue = 3, .defaultValue = 0,
     .display = Display::ratio, .places = 1, .auId = 0, .vstIndex = 2, .rtas = {"knb1", "Ratio\nRtio", 420}},
    {.name = "threshold", .label = " dB", .auUnit = kDecibels, .minValue = -60, .maxValue = 0, .defaultValue = -40,
     .display = Display::number, .places = kFloat2String, .auId = 1, .vstIndex = 3,
     .rtas = {"knb2", "Threshold\nThr", 600}},
    {.name = "attack", .label = " ms", .auUnit = kMilliseconds, .minValue = 1, .maxValue = 100, .defaultValue = 20,
     .display = Display::number, .places = kFloat2String, .auId = 2, .vstIndex = 4,
     .rtas = {"knb3", "Attack\nAtt", 990}},
    {.name = "release", .label = " s", .auUnit = kSeconds, .minValue = 0.1, .maxValue = 2, .defaultValue = 0.5,
     .display = Display::number, .places = kFloat2String, .auId = 3, .vstIndex = 5,
     .rtas = {"knb4", "Release\nRls", 198}},
    {.name = "makeup gain", .label = " dB", .auUnit = kDecibels, .minValue = 0, .maxValue = 60, .defaultValue = 0,
     .display = Display::number, .places = kFloat2String, .auId = 4, .vstIndex = 6,
     .rtas = {"knb5", "Makeup Gain\nMGn", 60}},
    {.name = "soft knee", .label = "", .auUnit = kGeneric, .minValue = 0, .maxValue = 1, .defaultValue = 0,
     .display = Display::number, .places = kFloat2String, .auId = 5, .vstIndex = 7,
     .rtas = {"knb6", "Softness\nSft", 100}},
    {.name = "stereo linked", .label = "", .auUnit = kBoolean, .minValue = 0, .maxValue = 1, .defaultValue = 0,
     .display = Display::onOff, .offCaption = "stereo link", .onCaption = "stereo link", .auId = 6,
     .vstIndex = 9, .rtas = {"but2", "Stereo Link\nLnk", 0}},
    {.name = "rms or peak level", .label = "", .auUnit = kBoolean, .minValue = 0, .maxValue = 1, .defaultValue = 0,
     .display = Display::onOff, .offCaption = "peak level", .onCaption = "rms level", .auId = 7,
     .vstIndex = 8, .rtas = {"but1", "RMS or Peak\nRMS", 0}},
    // How often the AudioUnit publishes its meters; its view has no control for it.
    {.name = "analysis window", .label = " ms", .auUnit = kMilliseconds, .minValue = 10, .maxValue = 1000,
     .defaultValue = 100, .display = Display::number, .places = kFloat2String, .auId = 8, .vstIndex = -1,
     .rtas = {"", nullptr, 0}},
};
// clang-format on

// The value at a normalised x (0..1), in double: the span times x, less the distance of the bottom
// of the range from 0. In this order x = -0 keeps its sign where the range starts at 0.
constexpr double valueAt(const ParamDef& p, double x) { return (p.maxValue - p.minValue) * x - (0.0 - p.minValue); }

// Where a value lies in the range, 0..1, in float: the VST effect's read-back of its parameters.
constexpr float normalised(const ParamDef& p, float value) {
    return (value - static_cast<float>(p.minValue)) / static_cast<float>(p.maxValue - p.minValue);
}

constexpr float normalisedDefault(const ParamDef& p) { return normalised(p, static_cast<float>(p.defaultValue)); }

// The row of an AudioUnit parameter id or a VST parameter index; null when that build has none.
constexpr const ParamDef* auParam(long id) {
    for (const ParamDef& p : kParams)
        if (id >= 0 && p.auId == id) return &p;
    return nullptr;
}
constexpr const ParamDef* vstParam(long index) {
    for (const ParamDef& p : kParams)
        if (index >= 0 && p.vstIndex == index) return &p;
    return nullptr;
}

// How many parameters the AudioUnit declares (ids 0 up).
constexpr int auParamCount() {
    int n = 0;
    for (const ParamDef& p : kParams) n += p.auId >= 0;
    return n;
}

// The VST effect's first and last parameter index, and how many of its indices carry a parameter.
constexpr int firstVstIndex() {
    int first = kNumParams;
    for (const ParamDef& p : kParams)
        if (p.vstIndex >= 0 && (first == kNumParams || p.vstIndex < first)) first = p.vstIndex;
    return first;
}
constexpr int lastVstIndex() {
    int last = -1;
    for (const ParamDef& p : kParams) last = p.vstIndex > last ? p.vstIndex : last;
    return last;
}
constexpr int vstParamCount() {
    int n = 0;
    for (const ParamDef& p : kParams) n += p.vstIndex >= 0;
    return n;
}

constexpr bool isSwitch(const ParamDef& p) { return p.display == Display::onOff; }

// Where the VST effect's program record keeps a parameter's value: the switches first, then the rest, each
// in the rows' order.
constexpr int programSlot(const ParamDef& of) {
    int slot = 0;
    for (bool switches : {true, false})
        for (const ParamDef& p : kParams) {
            if (p.vstIndex < 0 || isSwitch(p) != switches) continue;
            if (&p == &of) return slot;
            ++slot;
        }
    return -1;
}

}  // namespace compandparams
