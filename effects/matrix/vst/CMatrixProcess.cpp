#include "CMatrixProcess.h"

#include <iterator>

#include "CMatrixCustomUI.h"
#include "ShellControls.h"
#include "ShellHostCallback.h"
#include "matrix.h"

namespace {

using K = ShellControlSpec;
using matrix_params::kParams;
using matrix_params::kVstBypass;
constexpr int kFirstEffectControl = matrix::kMidGain, kLastEffectControl = matrix::kEncode;

// A parameter's control: its RTAS id, names and step, its range and default.
ShellControlSpec control(const matrix_params::ParamDef& p, K::Kind kind) {
    return {FourCC(p.rtas.id), p.rtas.name, kind, p.minValue, p.maxValue, p.rtas.step, p.defaultValue, true};
}

const ShellControlSpec kControls[] = {
    {FourCC(kVstBypass.id), kVstBypass.name, K::onOff, 0, 1, 0, 0, true},
    control(kParams[matrix_params::kMidGain], K::linear),
    control(kParams[matrix_params::kSideGain], K::linear),
    control(kParams[matrix_params::kEncode], K::onOff),
};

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
