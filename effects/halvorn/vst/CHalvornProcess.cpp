#include "CHalvornProcess.h"

#include <array>
#include <iterator>

#include "CHalvornCustomUI.h"
#include "ShellControls.h"
#include "ShellCurveItems.h"
#include "ShellHostCallback.h"
#include "dehiss.h"

namespace {

using K = ShellControlSpec;
constexpr int32_t kFirstEffectControl = dehiss::kThreshold, kLastEffectControl = dehiss::kTilt;
constexpr int32_t kLatency = 1024;  // samples

// The controls' names as the host takes them, long and short on two lines.
struct ControlName {
    char text[32];
};
constexpr ControlName controlName(const halvik::Names& n) {
    ControlName c{};
    size_t at = 0;
    for (const char* s = n.rtas; *s; ++s) c.text[at++] = *s;
    c.text[at++] = '\n';
    for (const char* s = n.rtasShort; *s; ++s) c.text[at++] = *s;
    return c;
}
constexpr auto kControlNames = [] {
    std::array<ControlName, halvik::kNumParams> names{};
    for (int p = 0; p < halvik::kNumParams; ++p)
        if (halvik::kParams[p].name.rtas) names[size_t(p)] = controlName(halvik::kParams[p].name);
    return names;
}();

// A control of the compander as the host shows it: name, range, step and default from the compander's table.
// The step is a unit of the last decimal shown; the default sits where the effect's default value does.
K control(OSType id, K::Kind kind, halvik::Param p) {
    const halvik::Scale s = halvik::rtasScale(p);
    const double min = s.range.min, max = s.range.max;
    double decimals = 1;
    for (int d = 0; d < s.digits; ++d) decimals *= 10;
    const double step = kind == K::onOff ? 0 : 1 / decimals;
    return {id, kControlNames[size_t(p)].text, kind, min, max, step, min + halvik::vstDefault(p) * (max - min), true};
}

const ShellControlSpec kControls[] = {
    {FourCC("bypa"), "Master Bypass\nBypass", K::onOff, 0, 1, 0, 0, true},
    control(FourCC("knb1"), K::linearGain, halvik::kThreshold),
    control(FourCC("knb2"), K::linear, halvik::kAttack),
    control(FourCC("knb3"), K::linear, halvik::kRelease),
    control(FourCC("knb4"), K::linear, halvik::kRatio),
    control(FourCC("but1"), K::onOff, halvik::kLearnPeak),
    control(FourCC("but2"), K::onOff, halvik::kLearnAvg),
    control(FourCC("but3"), K::onOff, halvik::kReset),
    control(FourCC("but4"), K::onOff, halvik::kInvert),
    control(FourCC("knb5"), K::linearGain, halvik::kGain),
    control(FourCC("but5"), K::onOff, halvik::kLogScale),
    control(FourCC("but6"), K::onOff, halvik::kStereoLink),
    control(FourCC("knb6"), K::linear, halvik::kTilt),
};

// The two data items: the current program's curve of channel 1 and of channel 2.
int curveOfItem(OSType id) { return id == FourCC("lThs") ? 0 : id == FourCC("rThs") ? 1 : -1; }

}  // namespace

CHalvornProcess::CHalvornProcess() : CSpectralProcessOf(kControls, kFirstEffectControl, kLastEffectControl, kLatency) {
    effect = new dehiss(&shellHostCallback, 16, dehiss::kNumParams);
}

CShellCustomUI* CHalvornProcess::newCustomUI() { return new CHalvornCustomUI(this); }

// ---- the real-time process

CHalvornProcessRTAS::CHalvornProcessRTAS() {
    DefineChunk(FourCC("lThs"), "Left Threshold Curve");
    DefineChunk(FourCC("rThs"), "Right Threshold Curve");
}

int32_t CHalvornProcessRTAS::getChunkSize(OSType chunkID, int32_t* recordSize) {
    if (curveOfItem(chunkID) < 0) return CHalvornProcess::getChunkSize(chunkID, recordSize);
    *recordSize = kChunkHeaderSize + kCurveItemBytes;
    return kRTASNoErr;
}

int32_t CHalvornProcessRTAS::getChunk(OSType chunkID, uint8_t* data, int32_t dataSize) {
    const int c = curveOfItem(chunkID);
    if (c < 0) return CHalvornProcess::getChunk(chunkID, data, dataSize);
    if (!data || dataSize != kCurveItemBytes) return kRTASErrBufferTooSmall;
    float curve[kCurveItemPoints];
    effect->readCurve(c, curve);
    writeCurveItem(curve, data);
    return kRTASNoErr;
}

// A curve from a saved session is read from a copy of the host's bytes and refused unless every point is a
// usable level factor (finite and positive).
int32_t CHalvornProcessRTAS::setChunk(OSType chunkID, const uint8_t* data, int32_t dataSize) {
    const int c = curveOfItem(chunkID);
    if (c < 0) return CHalvornProcess::setChunk(chunkID, data, dataSize);
    float curve[kCurveItemPoints];
    if (!readCurveItem(data, dataSize, true, curve)) return kRTASErrBadChunk;
    effect->writeCurve(c, curve);
    effect->takeChanges();
    return kRTASNoErr;
}

CProcess* createHalvornProcessRTAS() { return new CHalvornProcessRTAS; }
