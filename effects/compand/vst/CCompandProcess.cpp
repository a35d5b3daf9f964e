#include "CCompandProcess.h"

#include <array>
#include <cstddef>

#include "CCompandCustomUI.h"
#include "CompandParams.h"
#include "ControlValue.h"
#include "ShellControls.h"
#include "ShellHostCallback.h"
#include "compand.h"

namespace {

using K = ShellControlSpec;
constexpr int kFirstEffectControl = compand::kRatio, kLastEffectControl = compand::kStereoLinked;

// The control of a parameter, from the parameter table. The step arguments are passed as they
// stand; the library derives its step counts from them.
constexpr ShellControlSpec control(const compandparams::ParamDef& p) {
    return {FourCC(p.rtas.id), p.rtas.name, p.display == compandparams::Display::onOff ? K::onOff : K::linear,
            p.minValue, p.maxValue, p.rtas.step, p.defaultValue, true};
}

// The bypass, then control k for the effect's parameter k.
constexpr auto kControls = [] {
    std::array<ShellControlSpec, kLastEffectControl> c{};
    c[0] = {FourCC("bypa"), "Master Bypass\nBypass", K::onOff, 0, 1, 0, 0, true};
    for (int k = kFirstEffectControl; k <= kLastEffectControl; ++k)
        c[size_t(k - 1)] = control(*compandparams::vstParam(k));
    return c;
}();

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
    addShellControls(*this, kControls.data(), int(kControls.size()));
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
