#include "CHalvornProcess.h"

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

const ShellControlSpec kControls[] = {
    {FourCC("bypa"), "Master Bypass\nBypass", K::onOff, 0, 1, 0, 0, true},
    {FourCC("knb1"), "threshold\nthr", K::linearGain, -120, 0, 0.1, -60, true},
    {FourCC("knb2"), "attack\natk", K::linear, 0, 1, 0.01, 0.5, true},
    {FourCC("knb3"), "release\nrel", K::linear, 0, 1, 0.01, 0.5, true},
    {FourCC("knb4"), "ratio\nrti", K::linear, -5, 5, 0.1, 0, true},
    {FourCC("but1"), "peak learn\npln", K::onOff, 0, 1, 0, 0, true},
    {FourCC("but2"), "average learn\naln", K::onOff, 0, 1, 0, 0, true},
    {FourCC("but3"), "reset\nrst", K::onOff, 0, 1, 0, 0, true},
    {FourCC("but4"), "invert\nivt", K::onOff, 0, 1, 0, 0, true},
    {FourCC("knb5"), "gain\ngan", K::linearGain, -24, 24, 0.1, 0, true},
    {FourCC("but5"), "logscale\nlog", K::onOff, 0, 1, 0, 0, true},
    {FourCC("but6"), "stereolink\nlnk", K::onOff, 0, 1, 0, 0, true},
    {FourCC("knb6"), "tilt\ntlt", K::linear, -6, 6, 0.01, 0, true},
};

// The two data items: the current program's curve of channel 1 and of channel 2.
int curveOfItem(OSType id) { return id == FourCC("lThs") ? 0 : id == FourCC("rThs") ? 1 : -1; }

}  // namespace

CHalvornProcess::CHalvornProcess()
    : CShellProcessOf(kControls, kFirstEffectControl, kLastEffectControl, kLatency) {
    effect = new dehiss(&shellHostCallback, 16, dehiss::kNumParams);
}

CShellCustomUI* CHalvornProcess::newCustomUI() { return new CHalvornCustomUI(this); }

void CHalvornProcess::setUpEffect() {
    effect->stereoMode = GetNumChannels() == 2 ? 1 : 0;
    effect->setSampleRate(float(GetSampleRate()));
}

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
    writeCurveItem(c == 0 ? effect->tweakL : effect->tweakR, data);
    return kRTASNoErr;
}

// A curve from a saved session is read from a copy of the host's bytes and refused unless every point is a
// usable level factor (finite and positive).
int32_t CHalvornProcessRTAS::setChunk(OSType chunkID, const uint8_t* data, int32_t dataSize) {
    const int c = curveOfItem(chunkID);
    if (c < 0) return CHalvornProcess::setChunk(chunkID, data, dataSize);
    return readCurveItem(data, dataSize, true, c == 0 ? effect->tweakL : effect->tweakR) ? kRTASNoErr
                                                                                          : kRTASErrBadChunk;
}

CProcess* createHalvornProcessRTAS() { return new CHalvornProcessRTAS; }
