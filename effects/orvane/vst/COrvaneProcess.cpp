/*
 * Declares the two RTAS controls, hands them to the shell's process base, and renders by passing
 * each block straight to an orvane effect created with the process.
 */
#include "COrvaneProcess.h"

#include "COrvaneCustomUI.h"
#include "ShellHostCallback.h"
#include "orvane.h"

using namespace orvane_params;

// The samples control alone reaches the effect: it is the display parameter.
static_assert(COrvaneProcess::kSamplesControl == orvane::kDisplay);

namespace {

using K = ShellControlSpec;

// Row order sets the control index, counted from 1: bypass is 1 and samples is 2, which must stay
// equal to kSamples.vst.slot.
const ShellControlSpec kControls[] = {
    {FourCC(kVstBypass.id), kVstBypass.name, K::onOff, 0, 1, 0, 0, true},
    {FourCC(kSamples.rtas.id), kSamples.rtas.name, K::discrete, double(kSamples.minValue), double(kSamples.maxValue), 1,
     double(kSamples.defaultValue), true},
};

}  // namespace

COrvaneProcess::COrvaneProcess() : CShellProcessOf(kControls, kSamplesControl, kSamplesControl) {}

CShellCustomUI* COrvaneProcess::newCustomUI() { return new COrvaneCustomUI(this); }

COrvaneProcessRTAS::COrvaneProcessRTAS() { effect = new orvane(&shellHostCallback); }

void COrvaneProcessRTAS::renderAudio(float** inputs, float** outputs, int32_t frames) {
    effect->processReplacing(inputs, outputs, frames);
}

CProcess* createOrvaneProcessRTAS() { return new COrvaneProcessRTAS; }
