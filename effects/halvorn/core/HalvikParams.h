#pragma once
// The spectral compander's parameters and the figures of its per-bin rule, once for both builds: the AudioUnit
// (parameters in natural units) and the VST build with its RTAS shell (parameters normalised to 0..1). Where the
// two builds give one thing different figures, the row or column says so once per build. Nothing here knows a
// plug-in format: each build turns these rows into its parameter info, texts, host controls and editor knobs.
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace halvik {

// ---- The rule's figures

constexpr int kFrameSize = 1024;                       // points of the frames both engines transform
constexpr int kBins = kFrameSize / 2 + 1;              // 513, DC to Nyquist
constexpr size_t kCurveBytes = sizeof(float) * kBins;  // 2052, one per-bin curve
// The level table: step i of kLevels lies at the power 10^((i - kLevels)·kLevelStep), -120 dB up to -1 dB.
constexpr int kLevels = 120;
constexpr float kLevelStep = 0.1f;
// Decibels of amplitude to a power of ten (threshold, gain table, output gain).
constexpr float kAmplitudeDb = 0.05f;
// Frames a learning pass gathers on the first channel, and the weight of each frame in average learning.
constexpr int kLearnFrames = 41;
constexpr float kAverageWeight = 0.05f;
// The per-hop factors of an attack or a release of 0 s: back to 1 within a hop, down by 60 dB in one.
constexpr float kRiseAtZeroAttack = 999.99994f;  // the single-precision value just below 1000
constexpr float kFallAtZeroRelease = 0.001f;

// ---- How the two builds differ, one row each

// The precision the rule takes its powers in.
enum class Precision { Double, Single };
// How a bin's weighted level that is not a number counts against the threshold in expander mode: as below
// it (the bin is pulled down), or as neither below nor above (the bin is left to recover).
enum class NaNLevel { Below, Inactive };

struct Build {
    Precision precision;
    NaNLevel nanLevel;
    int hop;  // samples between the frames of the engine the build runs on
};
// The AudioUnit: parameters in the natural units of the table, attack and release in seconds (its view reads
// them out in milliseconds), factory presets.
inline constexpr Build kAudioUnit{Precision::Double, NaNLevel::Below, 256};
// The VST build: every parameter a value v of 0..1 that the functions below map onto the VST range of its row
// (attack and release v seconds), programs that hold the settings and both curves, the factory settings
// first. Its engine is the VST spectral engine the build shares, whose hop this row states.
inline constexpr Build kVst{Precision::Single, NaNLevel::Inactive, 128};

// A figure of which each build has its own.
template <class T>
struct PerBuild {
    T au, vst;
};
template <class T>
constexpr PerBuild<T> both(T v) {
    return {v, v};
}

// ---- The parameters

// The compander's controls, in the order of the AudioUnit's parameter ids (the VST build numbers them its own way).
enum Param : int {
    kThreshold = 0,
    kAttack,
    kRelease,
    kRatio,
    kLearnPeak,
    kLearnAvg,
    kReset,
    kInvert,
    kGain,
    kLogScale,
    kTilt,
    kStereoLink,
    kAnalysisWindow,
    kNumParams
};

// Units by their AudioUnit codes.
enum Unit : uint32_t {
    kUnitGeneric = 0,
    kUnitBoolean = 2,
    kUnitSeconds = 4,
    kUnitDecibels = 13,
    kUnitMilliseconds = 24,
};

// The unit as text: the VST label, and the view's knob unit after a space.
constexpr const char* label(Unit unit) {
    switch (unit) {
    case kUnitDecibels: return "dB";
    case kUnitSeconds: return "s";
    case kUnitMilliseconds: return "ms";
    default: return "";
    }
}

struct Range {
    float min, max;
    constexpr float span() const { return max - min; }
};

struct Names {
    const char* au;         // the AudioUnit parameter
    const char* vst;        // the VST parameter; null where the build has none
    const char* rtas;       // the RTAS control, long
    const char* rtasShort;  // and short
};
// A name every build gives alike.
constexpr Names named(const char* name, const char* rtasShort) { return {name, name, name, rtasShort}; }

// What a switch shows in both editors, off and on.
struct SwitchTexts {
    const char* off;
    const char* on;
};
constexpr SwitchTexts shows(const char* text) { return {text, text}; }

// The VST build's value v (0..1) in natural units, and the ratio's slope: defined with the rows' ranges below.
inline float thresholdDb(float v);
inline float attackSeconds(float v);
inline float releaseSeconds(float v);
inline float gainDb(float v);
inline float tiltDb(float v);
inline float ratioSlopeAt(float u);

// How the VST build writes a value v as text: v itself as the VST base writes any number; in natural units
// (the row's `digits` decimals); the ratio's slope as "1 : x" for an expander and "x : 1" for a compressor;
// "on" above the middle, else "off"; or "on" / "off" as the effect's frequency axis stands, log or linear.
enum class VstText { Raw, Natural, Ratio, OnOff, LogAxis };
struct VstDisplay {
    VstText text;
    float (*natural)(float);  // Natural: the value in natural units; Ratio: the slope
};
constexpr VstDisplay inUnits(float (*natural)(float)) { return {VstText::Natural, natural}; }
constexpr VstDisplay asRatio(float (*slope)(float)) { return {VstText::Ratio, slope}; }
inline constexpr VstDisplay kRawText{VstText::Raw, nullptr};
inline constexpr VstDisplay kOnOffText{VstText::OnOff, nullptr};
inline constexpr VstDisplay kLogAxisText{VstText::LogAxis, nullptr};

struct ParamDef {
    Names name;
    Unit unit;
    PerBuild<Range> range;         // natural units; the VST value maps onto .vst, which the VST editor's knob shows
    PerBuild<float> defaultValue;  // natural units
    int digits;                    // decimals of the VST display text and of the RTAS control's step
    VstDisplay vstText;            // how the VST build's display text writes the value
    SwitchTexts texts;             // switches only
};

// clang-format off
inline constexpr ParamDef kParams[kNumParams] = {
    // name, unit, range, default, digits, VST text (and a switch's texts)
    {named("threshold", "thr"), kUnitDecibels, both(Range{-120, 0}), both(-60.0f), 1, inUnits(thresholdDb), {}},
    {named("attack", "atk"), kUnitSeconds, both(Range{0, 1}), both(0.5f), 2, inUnits(attackSeconds), {}},
    {named("release", "rel"), kUnitSeconds, both(Range{0, 1}), both(0.5f), 2, inUnits(releaseSeconds), {}},
    {named("ratio", "rti"), kUnitGeneric, both(Range{-4, 4}), both(0.0f), 2, asRatio(ratioSlopeAt), {}},
    {{"learn peak", "learnpeak", "peak learn", "pln"}, kUnitBoolean, both(Range{0, 1}), both(0.0f), 0, kRawText,
     shows("learnpeak")},
    {{"learn avg.", "learnaverage", "average learn", "aln"}, kUnitBoolean, both(Range{0, 1}), both(0.0f), 0,
     kRawText, shows("learnaverage")},
    {named("reset", "rst"), kUnitBoolean, both(Range{0, 1}), both(0.0f), 0, kRawText, shows("reset")},
    {named("invert", "ivt"), kUnitBoolean, both(Range{0, 1}), both(0.0f), 0, kRawText, shows("invert")},
    {named("gain", "gan"), kUnitDecibels, both(Range{-24, 24}), both(0.0f), 1, inUnits(gainDb), {}},
    // The AudioUnit starts on a log frequency axis, the VST build on a linear one.
    {{"log scale", "logscale", "logscale", "log"}, kUnitBoolean, both(Range{0, 1}), {1.0f, 0.0f}, 0, kLogAxisText,
     {"linear", "log"}},
    // The AudioUnit tilts by up to 3 dB either way, the VST build by up to 6 dB.
    {named("tilt", "tlt"), kUnitDecibels, {{-3, 3}, {-6, 6}}, both(0.0f), 2, inUnits(tiltDb), {}},
    {named("stereolink", "lnk"), kUnitBoolean, both(Range{0, 1}), both(0.0f), 0, kOnOffText, shows("stereolink")},
    // The AudioUnit's alone: how often its view is sent the display.
    {{"analysis window", nullptr, nullptr, nullptr}, kUnitMilliseconds, {{30, 1000}, {}}, {100.0f, 0.0f}, 0, {}, {}},
};
// clang-format on

// The RTAS host shows the ratio control on the reach of the ratio's slope rather than on the ratio (1/5 at the
// bottom, 1 in the middle, 5 at the top), in tenths; every other control as the VST build shows it.
struct Scale {
    Range range;
    int digits;
};
inline constexpr Scale kRatioRtasScale{{-5, 5}, 1};
constexpr Scale rtasScale(Param p) {
    return p == kRatio ? kRatioRtasScale : Scale{kParams[p].range.vst, kParams[p].digits};
}

// ---- What values mean

// The ratio's slope from its place u (0..1) in its range, in both builds: above the middle an expander of slope
// 1 + ratio, below it a compressor of slope 1 / (1 - ratio).
inline float ratioSlopeAt(float u) {
    constexpr Range r = kParams[kRatio].range.au;
    static_assert(r.min == kParams[kRatio].range.vst.min && r.max == kParams[kRatio].range.vst.max,
                  "both builds map the ratio alike");
    return u >= 0.5f ? (u - 0.5f) * r.span() + 1.0f : 1.0f / ((0.5f - u) * r.span() + 1.0f);
}
// The place of an AudioUnit ratio in its range.
inline float ratioPosition(float ratio) {
    constexpr Range r = kParams[kRatio].range.au;
    return (ratio - r.min) / r.span();
}

// The VST build's value v (0..1) in natural units.
inline float thresholdDb(float v) {
    constexpr Range r = kParams[kThreshold].range.vst;
    static_assert(r.max == 0.0f, "the threshold counts down from full scale");
    return r.min * (1.0f - v);
}
template <Param P>
float secondsOf(float v) {
    constexpr Range r = kParams[P].range.vst;
    static_assert(r.min == 0.0f, "times start at 0 s");
    return v * r.span();
}
inline float attackSeconds(float v) { return secondsOf<kAttack>(v); }
inline float releaseSeconds(float v) { return secondsOf<kRelease>(v); }
inline float gainDb(float v) {
    constexpr Range r = kParams[kGain].range.vst;
    static_assert(r.min == -r.max, "the gain is centred on 0 dB");
    return (v - 0.5f) * r.span();
}
inline float tiltDb(float v) {
    constexpr Range r = kParams[kTilt].range.vst;
    return r.span() * v + r.min;
}
// A value in natural units as the VST build's value, and a parameter's default so.
constexpr float vstValue(Param p, float natural) {
    const Range r = kParams[p].range.vst;
    return (natural - r.min) / r.span();
}
constexpr float vstDefault(Param p) { return vstValue(p, kParams[p].defaultValue.vst); }

// ---- The factory settings: the AudioUnit's presets, the VST build's first programs

// The VST program record's slot of each parameter it keeps; -1 for those it does not keep. Slots 5 to 7 are
// reserved.
inline constexpr int kVstProgramSlot[kNumParams] = {8, 0, 4, 3, -1, -1, -1, 1, 2, 11, 10, 9, -1};
constexpr int kVstProgramSlots = 12;
// The factory programs keep their learn switch in the first reserved slot, which no program applies.
constexpr int kVstFactoryLearnSlot = 5;

// What every factory setting sets alike, in natural units: no attack, no inversion, no tilt, a log frequency
// axis, no link. The AudioUnit sets these before a setting's own values.
struct FactoryShared {
    float attack, invert, tilt, logScale, stereoLink;
};
inline constexpr FactoryShared kFactoryShared{0.0f, 0.0f, 0.0f, 1.0f, 0.0f};

// A setting's own values, in natural units.
struct FactoryValues {
    float gain, ratio, release, threshold, learnPeak;
};

// The VST program record of a setting: every value it keeps mapped onto the VST build's 0..1.
constexpr std::array<float, kVstProgramSlots> vstProgram(const FactoryValues& v) {
    const std::pair<Param, float> kept[] = {
        {kAttack, kFactoryShared.attack},
        {kInvert, kFactoryShared.invert},
        {kTilt, kFactoryShared.tilt},
        {kLogScale, kFactoryShared.logScale},
        {kStereoLink, kFactoryShared.stereoLink},
        {kGain, v.gain},
        {kRatio, v.ratio},
        {kRelease, v.release},
        {kThreshold, v.threshold},
    };
    std::array<float, kVstProgramSlots> slots{};
    for (const auto& [p, natural] : kept) slots[size_t(kVstProgramSlot[p])] = vstValue(p, natural);
    slots[kVstFactoryLearnSlot] = v.learnPeak;
    return slots;
}

struct FactorySetting {
    const char* name;
    FactoryValues values;
    std::array<float, kVstProgramSlots> vst;  // derived from the values
};
constexpr FactorySetting factorySetting(const char* name, FactoryValues values) {
    return {name, values, vstProgram(values)};
}

constexpr int kNumFactory = 3;
// clang-format off
inline constexpr FactorySetting kFactory[kNumFactory] = {
    // name: gain (dB), ratio, release (s), threshold (dB), learn peak
    factorySetting("Noise Reduction", {0.0f, 1.2f, 0.2f, -30.0f, 1.0f}),
    factorySetting("Spectral Flatten", {12.0f, -1.2f, 0.1f, -48.0f, 0.0f}),
    factorySetting("Spectral Reshape", {12.0f, -1.2f, 0.1f, -48.0f, 1.0f}),
};
// clang-format on

// ---- What both editors show alike

inline constexpr const char* kTitle = "+ h a l v o r n";
// The curves are drawn from 0 dB down to -96 dB, and so are the view's spectra (the VST editor's spectra take
// the range of the VST engine's spectrum record, the same).
constexpr float kDisplayTopDb = 0.0f;
constexpr float kDisplayBottomDb = -96.0f;
// The default colours: back, fore and hilite.
struct Rgb {
    uint8_t red, green, blue;
};
inline constexpr Rgb kPalette[3] = {{43, 165, 104}, {84, 145, 18}, {0, 99, 148}};

}  // namespace halvik
