#include "CMatrixProcess.h"

#include <array>
#include <cstddef>

#include "CMatrixCustomUI.h"
#include "ShellControls.h"
#include "ShellHostCallback.h"
#include "matrix.h"

namespace {

using K = ShellControlSpec;
using matrix_params::kParams;
using matrix_params::kVstBypass;
constexpr int kFirstEffectControl = matrix::kFirstControl, kLastEffectControl = matrix::kLastControl;

// A parameter's control: its RTAS id, names and step, its range and default; a switch turns on and off.
constexpr ShellControlSpec control(const matrix_params::ParamDef& p) {
    return {FourCC(p.rtas.id), p.rtas.name, p.vst.scale == matrix_params::VstScale::onOff ? K::onOff : K::linear,
            p.minValue,        p.maxValue,  p.rtas.step,
            p.defaultValue,    true};
}

// The bypass, then control k for the effect's parameter k.
constexpr auto kControls = [] {
    std::array<ShellControlSpec, kLastEffectControl> c{};
    c[0] = {FourCC(kVstBypass.id), kVstBypass.name, K::onOff, 0, 1, 0, 0, true};
    for (int k = kFirstEffectControl; k <= kLastEffectControl; ++k)
        c[size_t(k - 1)] = control(kParams[k - matrix_params::kVstFirstSlot]);
    return c;
}();

}  // namespace

CMatrixProcess::CMatrixProcess() : CShellProcessOf(kControls, kFirstEffectControl, kLastEffectControl) {}

CShellCustomUI* CMatrixProcess::newCustomUI() { return new CMatrixCustomUI(this); }

void CMatrixProcess::setUpEffect() { effect->stereoFlag = GetNumChannels() == 2 ? 1 : 0; }

// ---- the real-time process

CMatrixProcessRTAS::CMatrixProcessRTAS() { effect = new matrix(&shellHostCallback); }

// The master bypass and the effect's processing, no sample rate. Nothing measures the output: every meter
// reads 0.
void CMatrixProcessRTAS::renderAudio(float** inputs, float** outputs, int32_t frames) {
    effect->setBypass(IsBypassed());
    effect->processReplacing(inputs, outputs, frames);
}

CProcess* createMatrixProcessRTAS() { return new CMatrixProcessRTAS; }
