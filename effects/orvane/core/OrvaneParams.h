#pragma once
// The phase scope's parameter, the number of history samples the scope draws, as every build
// declares it: the AudioUnit's parameter row, the VST effect's slot, mapping and texts, the RTAS
// control and the sliders of both windows. What the builds share is said once; where they differ,
// each has its own field. Plain data, no platform types.
#include <cstdint>

namespace orvane_params {

// AudioUnit parameter units by their codes.
enum Unit : uint32_t { kGeneric = 0 };

// How the VST effect writes a value: a whole number (the SDK's integer text) or the SDK's decimals.
enum class VstDisplay { whole, decimal };

// The AudioUnit build: its parameter id, name and unit, and whether its view's slider shows whole
// numbers (it shows two decimals otherwise).
struct AuParam {
    uint32_t id;
    const char* name;
    Unit unit;
    bool viewWhole;
};

// The VST build: the effect's parameter slot, which is also the RTAS control index and the
// editor's tag, and how the effect writes the value.
struct VstParam {
    int slot;
    VstDisplay display;
};

// An RTAS control's id and its names (long and short, a line each).
struct RtasControl {
    char id[5];
    const char* name;
};

struct ParamDef {
    const char* caption;   // the VST effect's name of it, and the caption of both windows' sliders
    const char* unitText;  // the VST effect's label, and the unit of both windows' sliders
    int32_t minValue, maxValue, defaultValue;
    AuParam au;
    VstParam vst;
    RtasControl rtas;
};

// How many of the 512 history samples the scope draws (the oldest part of them).
// clang-format off
inline constexpr ParamDef kSamples = {
    "display", "samples", 10, 512, 200,
    {0, "samples", kGeneric, false},  // the AudioUnit's parameter 0; its view shows two decimals
    {2, VstDisplay::whole},           // the VST effect's slot 2, written as a whole number
    {"knb3", "Samples\nsmp"},         // RTAS control 2, a discrete one
};
// clang-format on

// The VST build's slots: the parameter's and the two before it, which hold nothing.
constexpr int kVstSlots = kSamples.vst.slot + 1;

// What every VST slot but the parameter's answers: name, label and display text, and value.
struct EmptySlot {
    const char* text;
    float value;
};
inline constexpr EmptySlot kVstEmptySlot = {"ERROR", -1.f};

// The VST build's RTAS control 1, the master bypass. The scope passes its audio through either
// way, so nothing reads it; the AudioUnit has none.
inline constexpr RtasControl kVstBypass = {"bypa", "Master Bypass\nBypass"};

// The VST build's count for a host value x, and the host value of a count. The effect clamps x to
// 0..1 first; the editor does not. The small addend lands a value read back from vstValue on the
// count it came from: the quotient can fall a hair under it in single precision.
inline int32_t vstSamples(double x) {
    return int32_t(x * (kSamples.maxValue - kSamples.minValue) + 1e-4) + kSamples.minValue;
}

inline float vstValue(int32_t samples) {
    return float(samples - kSamples.minValue) / float(kSamples.maxValue - kSamples.minValue);
}

}  // namespace orvane_params
