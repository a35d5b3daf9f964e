#include "CCompandProcess.h"

#include <iterator>

#include "CCompandCustomUI.h"
#include "ControlValue.h"
#include "ShellControls.h"
#include "ShellHostCallback.h"
#include "compand.h"

namespace {

using K = ShellControlSpec;
constexpr int kFirstEffectControl = compand::kRatio, kLastEffectControl = compand::kStereoLinked;

// The step arguments are passed as they stand; the library derives its step counts from them.
const ShellControlSpec kControls[] = {
    {FourCC("bypa"), "Master Bypass\nBypass", K::onOff, 0, 1, 0, 0, true},
    {FourCC("knb1"), "Ratio\nRtio", K::linear, -39, 3, 420, 0, true},
    {FourCC("knb2"), "Threshold\nThr", K::linear, -60, 0, 600, -40, true},
    {FourCC("knb3"), "Attack\nAtt", K::linear, 1, 100, 990, 20, true},
    {FourCC("knb4"), "Release\nRls", K::linear, 0.1, 2, 198, 0.5, true},
    {FourCC("knb5"), "Makeup Gain\nMGn", K::linear, 0, 60, 60, 0, true},
    {FourCC("knb6"), "Softness\nSft", K::linear, 0, 1, 100, 0, true},
    {FourCC("but1"), "RMS or Peak\nRMS", K::onOff, 0, 1, 0, 0, true},
    {FourCC("but2"), "Stereo Link\nLnk", K::onOff, 0, 1, 0, 0, true},
};

}  // namespace

CCompandProcess::CCompandProcess() = default;

CCompandProcess::~CCompandProcess() {
    releaseCustomUI();
    delete effect;
    effect = nullptr;
}

CShellCustomUI* CCompandProcess::newCustomUI() { return new CCompandCustomUI(this); }

void CCompandProcess::buildControls() {
    if (effect) {
        effect->stereo = GetNumChannels() == 2 ? 1 : 0;
        effect->setSampleRate(float(GetSampleRate()));
    }
    addShellControls(*this, kControls, int(std::size(kControls)));
}

void CCompandProcess::updateControlValueInAlgorithm(int32_t index) {
    if (index < kFirstEffectControl || index > kLastEffectControl || !effect) return;
    int32_t v = 0;
    if (GetControlValue(index, &v) == kRTASNoErr) effect->setParameter(index, controlLongToFloat(v));
}

// ---- the real-time process

CCompandProcessRTAS::CCompandProcessRTAS() { effect = new compand(&shellHostCallback); }

void CCompandProcessRTAS::renderAudio(float** inputs, float** outputs, int32_t frames) {
    effect->setSampleRate(float(GetSampleRate()));
    effect->setBypass(IsBypassed());
    effect->processReplacing(inputs, outputs, frames);
    meters.track(outputs, GetNumOutputs(), frames);
}

int32_t CCompandProcessRTAS::getMeters(int32_t* values, int32_t* clips) { return meters.read(*this, values, clips); }

int32_t CCompandProcessRTAS::getLatency(int32_t* samples) {
    *samples = 0;
    return 0;
}

CProcess* createCompandProcessRTAS() { return new CCompandProcessRTAS; }
