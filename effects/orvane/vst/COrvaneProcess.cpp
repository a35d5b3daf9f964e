#include "COrvaneProcess.h"

#include "COrvaneCustomUI.h"
#include "ShellHostCallback.h"
#include "orvane.h"

using namespace orvane_params;

// The samples control alone reaches the effect: it is the display parameter.
static_assert(COrvaneProcess::kSamplesControl == orvane::kDisplay);

COrvaneProcess::COrvaneProcess() : CShellProcessOf(kSamplesControl, kSamplesControl) {}

CShellCustomUI* COrvaneProcess::newCustomUI() { return new COrvaneCustomUI(this); }

void COrvaneProcess::buildControls() {
    AddControl(new CPluginControl_OnOff(FourCC(kVstBypass.id), kVstBypass.name, false, true));
    AddControl(new CPluginControl_Discrete(FourCC(kSamples.rtas.id), kSamples.rtas.name, kSamples.minValue,
                                           kSamples.maxValue, kSamples.defaultValue, true));
}

COrvaneProcessRTAS::COrvaneProcessRTAS() { effect = new orvane(&shellHostCallback); }

void COrvaneProcessRTAS::renderAudio(float** inputs, float** outputs, int32_t frames) {
    effect->processReplacing(inputs, outputs, frames);
}

CProcess* createOrvaneProcessRTAS() { return new COrvaneProcessRTAS; }
