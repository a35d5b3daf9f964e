#include "CMatrixProcess.h"

#include <iterator>

#include "CMatrixCustomUI.h"
#include "ShellControls.h"
#include "ShellHostCallback.h"
#include "matrix.h"

namespace {

using K = ShellControlSpec;
constexpr int kFirstEffectControl = matrix::kMidGain, kLastEffectControl = matrix::kEncode;

// The gains' step of 240 makes the library count a single step; values are never rounded to it.
const ShellControlSpec kControls[] = {
    {FourCC("bypa"), "Master Bypass\nBypass", K::onOff, 0, 1, 0, 0, true},
    {FourCC("knb1"), "Mid Gain\nMid", K::linear, -12, 12, 240, 0, true},
    {FourCC("knb2"), "Side Gain\nSide", K::linear, -12, 12, 240, 0, true},
    {FourCC("dire"), "Encode-Decode\nE-D", K::onOff, 0, 1, 0, 0, true},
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
