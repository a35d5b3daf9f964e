#include "CCompandProcess.h"

#include <iterator>

#include "CCompandCustomUI.h"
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
