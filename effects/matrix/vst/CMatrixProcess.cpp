#include "CMatrixProcess.h"

#include <iterator>

#include "CMatrixCustomUI.h"
#include "ControlValue.h"
#include "ShellControls.h"
#include "ShellHostCallback.h"
#include "ShellMeters.h"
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

CMatrixProcess::CMatrixProcess() = default;

CMatrixProcess::~CMatrixProcess() {
    releaseCustomUI();
    delete effect;
    effect = nullptr;
}

CShellCustomUI* CMatrixProcess::newCustomUI() { return new CMatrixCustomUI(this); }

void CMatrixProcess::buildControls() {
    if (effect) effect->stereoFlag = GetNumChannels() == 2 ? 1 : 0;
    addShellControls(*this, kControls, int(std::size(kControls)));
}

void CMatrixProcess::updateControlValueInAlgorithm(int32_t index) {
    if (index < kFirstEffectControl || index > kLastEffectControl || !effect) return;
    int32_t v = 0;
    if (GetControlValue(index, &v) == kRTASNoErr) effect->setParameter(index, controlLongToFloat(v));
}

// ---- the real-time process

CMatrixProcessRTAS::CMatrixProcessRTAS() { effect = new matrix(&shellHostCallback); }

// Nothing measures the output: every meter reads 0.
int32_t CMatrixProcessRTAS::getMeters(int32_t* values, int32_t* clips) {
    return ShellMeters::readSilence(*this, values, clips);
}

void CMatrixProcessRTAS::renderAudio(float** inputs, float** outputs, int32_t frames) {
    effect->setBypass(IsBypassed());
    effect->processReplacing(inputs, outputs, frames);
}

CProcess* createMatrixProcessRTAS() { return new CMatrixProcessRTAS; }
