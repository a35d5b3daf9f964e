#include "CQuenmireProcess.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>
#include <stdexcept>

#include "CQuenmireCustomUI.h"
#include "ShellControls.h"
#include "ShellCurveItems.h"
#include "ShellHostCallback.h"
#include "quenmire.h"

namespace {

using K = ShellControlSpec;
constexpr int32_t kFirstEffectControl = quenmire::kDepth, kLastEffectControl = quenmire::kLfoRate;
constexpr int32_t kLatency = 1024;  // samples

const ShellControlSpec kControls[] = {
    {FourCC("bypa"), "Master Bypass\nBypass", K::onOff, 0, 1, 0, 0, true},
    {FourCC("knb1"), "depth\ndep", K::linear, -2, 2, 0.01, 0, true},
    {FourCC("knb2"), "tilt\ntlt", K::linear, -3, 3, 0.01, 0, true},
    {FourCC("knb3"), "filter\nflt", K::linear, 0, 1, 0.01, 0.5, true},
    {FourCC("but1"), "learn\nlrn", K::onOff, 0, 1, 0, 0, true},
    {FourCC("but2"), "reset\nrst", K::onOff, 0, 1, 0, 0, true},
    {FourCC("but3"), "logscale\nlog", K::onOff, 0, 1, 0, 0, true},
    {FourCC("knb4"), "makeup gain\ngan", K::linearGain, -60, 60, 0.1, 0, true},
    {FourCC("but4"), "autogain\nagn", K::onOff, 0, 1, 0, 0, true},
    {FourCC("but5"), "stereolink\nlnk", K::onOff, 0, 1, 0, 0, true},
    {FourCC("but6"), "lfo sync\nlsy", K::onOff, 0, 1, 0, 0, true},
    {FourCC("knb5"), "lfo divisor\nldv", K::discrete, 1, 11, 1, 3, true},
    {FourCC("knb6"), "lfo speed\nspd", K::linear, 0, 10, 0.1, 0, true},
};

// Registration order and names of the data items; the index into kCurveItemIDs is the record's curve order.
const struct {
    int curve;
    const char* name;
} kItems[] = {{0, "Filter Zero Left Linear"}, {1, "Filter Zero Right Linear"}, {4, "Filter One Left Linear"},
              {5, "Filter One Right Linear"}, {2, "Filter Zero Left dB"},      {3, "Filter Zero Right dB"},
              {6, "Filter One Left dB"},      {7, "Filter One Right dB"}};

int curveOfItem(OSType id) {
    for (int k = 0; k < CQuenmireProcess::kCurveItems; ++k)
        if (CQuenmireProcess::kCurveItemIDs[k] == id) return k;
    return -1;
}

}  // namespace

const OSType CQuenmireProcess::kCurveItemIDs[kCurveItems] = {FourCC("LF0L"), FourCC("LF0R"), FourCC("DF0L"),
                                                             FourCC("DF0R"), FourCC("LF1L"), FourCC("LF1R"),
                                                             FourCC("DF1L"), FourCC("DF1R")};

CQuenmireProcess::CQuenmireProcess()
    : CSpectralProcessOf(kControls, kFirstEffectControl, kLastEffectControl, kLatency) {}

CShellCustomUI* CQuenmireProcess::newCustomUI() { return new CQuenmireCustomUI(this); }

int32_t CQuenmireProcess::getChunkSize(OSType chunkID, int32_t* recordSize) {
    if (curveOfItem(chunkID) < 0) return CEffectProcessMIDI::getChunkSize(chunkID, recordSize);
    *recordSize = kChunkHeaderSize + kCurveItemBytes;
    return kRTASNoErr;
}

int32_t CQuenmireProcess::getChunk(OSType chunkID, uint8_t* data, int32_t dataSize) {
    const int k = curveOfItem(chunkID);
    if (k < 0) return CEffectProcessMIDI::getChunk(chunkID, data, dataSize);
    if (!effect) return kRTASErrInternal;
    if (!data || dataSize != kCurveItemBytes) return kRTASErrBufferTooSmall;
    float curve[kCurveItemPoints];
    effect->readProgramCurve(k, curve);
    writeCurveItem(curve, data);
    return kRTASNoErr;
}

// A curve from a saved session, every point checked before any is used (a linear point must be positive,
// every point finite), then copied into the current program. The targets are rebuilt from it before the next
// block, so the session sounds as saved whichever order the host restores the items and the controls in; the
// dB curves stay as saved rather than being recomputed from the linear ones.
int32_t CQuenmireProcess::setChunk(OSType chunkID, const uint8_t* data, int32_t dataSize) {
    const int k = curveOfItem(chunkID);
    if (k < 0) return CEffectProcessMIDI::setChunk(chunkID, data, dataSize);
    if (!effect) return kRTASErrInternal;
    const bool linear = (k & 2) == 0;
    float curve[kCurveItemPoints];
    if (!readCurveItem(data, dataSize, linear, curve)) return kRTASErrBadChunk;
    if (!linear)
        for (float& v : curve) v = std::clamp(v, -120.0f, 120.0f);  // as a VST chunk's dB points
    effect->writeProgramCurve(k, curve);
    effect->takeChanges();
    return kRTASNoErr;
}

// ---- the real-time process

CQuenmireProcessRTAS::CQuenmireProcessRTAS() {
    effect = new quenmire(&shellHostCallback, 16, quenmire::kNumParams);
    for (const auto& item : kItems) DefineChunk(kCurveItemIDs[item.curve], item.name);
}

int32_t CQuenmireProcessRTAS::prepareHostTempo() { return startUpWithHostTempo(); }

void CQuenmireProcessRTAS::renderAudio(float** inputs, float** outputs, int32_t frames) {
    effect->tempo = hostTempo();
    CShellProcessRTAS::renderAudio(inputs, outputs, frames);
}

CProcess* createQuenmireProcessRTAS() { return new CQuenmireProcessRTAS; }
