#include "CCompandProcess.h"

#include <array>
#include <cstddef>

#include "CCompandCustomUI.h"
#include "CompandParams.h"
#include "ShellControls.h"
#include "ShellHostCallback.h"
#include "compand.h"

namespace {

using K = ShellControlSpec;
constexpr int kFirstEffectControl = compandparams::firstVstIndex(), kLastEffectControl = compandparams::lastVstIndex();

// The control of a parameter, from the parameter table. The step arguments are passed as they
// stand; the library derives its step counts from them.
constexpr ShellControlSpec control(const compandparams::ParamDef& p) {
    return {FourCC(p.rtas.id), p.rtas.name, p.display == compandparams::Display::onOff ? K::onOff : K::linear,
            p.minValue,        p.maxValue,  p.rtas.step,
            p.defaultValue,    true};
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

// The compander looks at no sample ahead: no delay to compensate.
CCompandProcess::CCompandProcess() : CShellProcessOf(kControls, kFirstEffectControl, kLastEffectControl) {}

CShellCustomUI* CCompandProcess::newCustomUI() { return new CCompandCustomUI(this); }

void CCompandProcess::setUpEffect() {
    effect->stereo = GetNumChannels() == 2 ? 1 : 0;
    effect->setSampleRate(float(GetSampleRate()));
}

// ---- the real-time process

CCompandProcessRTAS::CCompandProcessRTAS() { effect = new compand(&shellHostCallback); }

CProcess* createCompandProcessRTAS() { return new CCompandProcessRTAS; }
