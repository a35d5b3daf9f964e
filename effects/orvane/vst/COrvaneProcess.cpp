#include "COrvaneProcess.h"

#include "COrvaneCustomUI.h"
#include "ControlValue.h"
#include "ShellHostCallback.h"
#include "ShellMeters.h"
#include "orvane.h"

using namespace orvane_params;

COrvaneProcess::COrvaneProcess() = default;

COrvaneProcess::~COrvaneProcess()
{
    releaseCustomUI();
    delete effect;
    effect = nullptr;
}

CShellCustomUI* COrvaneProcess::newCustomUI() { return new COrvaneCustomUI(this); }

void COrvaneProcess::buildControls()
{
    AddControl(new CPluginControl_OnOff(FourCC(kVstBypass.id), kVstBypass.name, false, true));
    AddControl(new CPluginControl_Discrete(FourCC(kSamples.rtas.id), kSamples.rtas.name, kSamples.minValue,
                                           kSamples.maxValue, kSamples.defaultValue, true));
}

void COrvaneProcess::updateControlValueInAlgorithm(int32_t index)
{
    if (index != kSamplesControl || !effect) return;
    int32_t v = 0;
    if (GetControlValue(index, &v) == kRTASNoErr) effect->setParameter(orvane::kDisplay, controlLongToFloat(v));
}

COrvaneProcessRTAS::COrvaneProcessRTAS() { effect = new orvane(&shellHostCallback); }

void COrvaneProcessRTAS::renderAudio(float** inputs, float** outputs, int32_t frames)
{
    effect->processReplacing(inputs, outputs, frames);
}

// The render measures no output level: every meter reads silence.
int32_t COrvaneProcessRTAS::getMeters(int32_t* values, int32_t* clips)
{
    return ShellMeters::readSilence(*this, values, clips);
}

CProcess* createOrvaneProcessRTAS() { return new COrvaneProcessRTAS; }
