#pragma once
// The mid/side matrix's parameters as both builds declare them: the AudioUnit's rows, the VST
// effect's slots, mapping and texts, the RTAS controls, and the controls of both windows. What the
// builds share is said once; where they differ, each has its own field, and what only the VST build
// has is a row of its own. Plain data and arithmetic, no platform types.
#include <bit>
#include <cstdint>

namespace matrix_params {

// The AudioUnit's parameter ids, in table order. The VST effect has the same parameters
// kVstFirstSlot slots further on.
enum Param : int { kMidGain = 0, kSideGain, kEncode, kNumParams };

// AudioUnit parameter units by their codes.
enum Unit : uint32_t { kBoolean = 2, kDecibels = 13 };

// How the VST effect writes a value: the SDK's decimals, or a whole number (its integer text).
enum class VstDisplay { decimal, whole };

// How the VST effect reads a host value x, and what it keeps of it: a gain, the level vstLevel(x) in dB,
// kept as its linear gain; or a switch, on above one half (vstOn), kept as 1 or 0. Its RTAS control is a
// linear one or an on/off one.
enum class VstScale { gain, onOff };

// The AudioUnit build: the unit, and whether the view's slider shows whole numbers (two decimals
// otherwise).
struct AuParam {
    Unit unit;
    bool viewWhole;
};

// The VST build: the effect's label, how it writes the value and how it reads one.
struct VstParam {
    const char* label;
    VstDisplay display;
    VstScale scale;
};

// An RTAS control: id, names (long and short, a line each) and the step the host is given (0:
// none); the range and default are the parameter's.
struct RtasControl {
    char id[5];
    const char* name;
    double step;
};

// What both windows show: a slider's unit, or a switch's captions off and on.
struct WindowTexts {
    const char* unit;
    const char* offText;
    const char* onText;
};

struct ParamDef {
    const char* name;  // the AudioUnit's and the VST effect's, and both windows' caption
    float minValue, maxValue, defaultValue;
    AuParam au;
    VstParam vst;
    RtasControl rtas;
    WindowTexts window;
};

// The gains' step of 240 makes the RTAS library count a single step; values are never rounded to it.
// clang-format off
inline constexpr ParamDef kParams[kNumParams] = {
    // name, range, default; AudioUnit: unit, view; VST: label, display, scale; RTAS: id, names, step; windows
    {"mid gain", -12, 12, 0,
     {kDecibels, false}, {" dB", VstDisplay::decimal, VstScale::gain}, {"knb1", "Mid Gain\nMid", 240},
     {"dB", nullptr, nullptr}},
    {"side gain", -12, 12, 0,
     {kDecibels, false}, {" dB", VstDisplay::decimal, VstScale::gain}, {"knb2", "Side Gain\nSide", 240},
     {"dB", nullptr, nullptr}},
    // 0 converts left/right to mid/side, anything else back (in the VST build, anything above one half).
    {"encode", 0, 1, 0,
     {kBoolean, false}, {"", VstDisplay::whole, VstScale::onOff}, {"dire", "Encode-Decode\nE-D", 0},
     {nullptr, "lr to ms", "ms to lr"}},
};
// clang-format on

// The VST build's slots: the two before the parameters hold nothing, and they and any past the
// parameters answer kVstEmptySlot. A parameter's RTAS control index is its slot.
constexpr int kVstFirstSlot = 2;
constexpr int kVstSlots = kVstFirstSlot + kNumParams;

struct EmptySlot {
    const char* text;  // name, label and display
    float value;
};
inline constexpr EmptySlot kVstEmptySlot = {"ERROR", -1.0f};

// The VST build's bypass: RTAS control 1, the master bypass, which the effect follows through
// setBypass (it has no slot). The AudioUnit has none.
inline constexpr RtasControl kVstBypass = {"bypa", "Master Bypass\nBypass", 0};

// The VST build's mapping of a level onto the host's 0..1 and back, over the parameter's range:
// level = (x - centre)·span, x = level·perSpan + centre, with perSpan the float one unit below the
// nearest to 1/span (for ±12 dB 0x3D2AAAAA), so the bottom of the range reads back a hair above 0.
constexpr float vstSpan(const ParamDef& p) { return p.maxValue - p.minValue; }
constexpr float vstCentre(const ParamDef& p) { return -p.minValue / vstSpan(p); }
constexpr float vstPerSpan(const ParamDef& p) {
    return std::bit_cast<float>(std::bit_cast<uint32_t>(1.0f / vstSpan(p)) - 1u);
}
inline float vstLevel(const ParamDef& p, float x) { return (x - vstCentre(p)) * vstSpan(p); }
inline float vstValue(const ParamDef& p, float level) { return level * vstPerSpan(p) + vstCentre(p); }

// A switch's state from a value: the VST build's host value is on above one half; the AudioUnit's
// value is on when it is not 0.
constexpr bool vstOn(float x) { return x > 0.5f; }
constexpr bool auOn(float v) { return v != 0.0f; }

}  // namespace matrix_params
