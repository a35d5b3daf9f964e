#include "COrvaneProcess.h"

#include <algorithm>
#include <stdexcept>

#include "COrvaneCustomUI.h"
#include "COrvaneView.h"
#include "ControlValue.h"
#include "ShellHostCallback.h"
#include "orvane.h"

COrvaneProcess::COrvaneProcess() = default;

COrvaneProcess::~COrvaneProcess()
{
    // A window the host never closed goes first, while the effect its editor reads is still there.
    if (customUI && viewPort) customUI->close();
    delete customUI;
    customUI = nullptr;
    delete effect;
    effect = nullptr;
}

void COrvaneProcess::makeCustomUI()
{
    if (!customUI) customUI = createOrvaneCustomUI(this);
}

void COrvaneProcess::readViewRect()
{
    if (!customUI) return;
    int16_t left = 0, top = 0, right = 0, bottom = 0;
    customUI->getRect(&left, &top, &right, &bottom);
    viewRect = PlugInRect{top, left, bottom, right};
}

COrvaneView* COrvaneProcess::liveView()
{
    if (view && viewAlive.expired()) view = nullptr;
    return view;
}

void COrvaneProcess::setViewPort(void* port)
{
    viewPort = port;
    CEffectProcessMIDI::setViewPort(port);
    if (port) {
        if (customUI) {
            customUI->open(port);
            if (COrvaneView* v = liveView()) v->SetEnable(true);
            customUI->draw(viewRect.left, viewRect.top, viewRect.right, viewRect.bottom);
        }
    } else {
        if (customUI) customUI->close();
        if (COrvaneView* v = liveView()) v->SetEnable(false);
    }
}

void COrvaneProcess::getViewRect(PlugInRect* rect)
{
    makeCustomUI();
    readViewRect();
    *rect = viewRect;
}

void COrvaneProcess::doIdle()
{
    CEffectProcessMIDI::doIdle();
    if (customUI) customUI->idle();
}

int32_t COrvaneProcess::updateControlGraphic(int32_t index, int32_t value)
{
    return customUI ? customUI->setControlValue(index, value) : 0;
}

CCustomView* COrvaneProcess::createView()
{
    try {
        makeCustomUI();
        if (!customUI) return nullptr;
        readViewRect();
        auto container = std::make_unique<CNoResourceView>(GetGroup(), viewRect.right, viewRect.bottom);
        CCustomView* sub =
            container->AddSubView("!OrvaneView[('NoID')]", PlugInRect{0, 0, viewRect.bottom, viewRect.right});
        auto* ui = dynamic_cast<COrvaneView*>(sub);
        if (!ui) throw std::runtime_error("no OrvaneView factory");
        ui->setCustomUI(customUI);
        view = ui;
        viewAlive = ui->liveness();
        return container.release();
    } catch (...) {
        delete customUI;
        customUI = nullptr;
        view = nullptr;
        viewAlive.reset();
        return nullptr;
    }
}

int32_t COrvaneProcess::setControlHighliteInfo(int32_t index, bool highlighted, int32_t colour)
{
    if (index == 1) CEffectProcessMIDI::setControlHighliteInfo(index, highlighted, colour);
    else if (customUI) customUI->setControlHighlight(index, highlighted, colour);
    return 0;
}

int32_t COrvaneProcess::chooseControl(PlugInPoint where, int32_t* index)
{
    *index = 0;
    if (customUI) customUI->getControlIndexFromPoint(where.h, where.v, index);
    return 0;
}

void COrvaneProcess::buildControls()
{
    AddControl(new CPluginControl_OnOff(FourCC("bypa"), "Master Bypass\nBypass", false, true));
    AddControl(new CPluginControl_Discrete(FourCC("knb3"), "Samples\nsmp", 10, 512, 200, true));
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

int32_t COrvaneProcessRTAS::getMeters(int32_t* values, int32_t* clips)
{
    // The render measures no output level: every meter reads silence.
    const int32_t meters = std::clamp<int32_t>(GetNumChannels(), 0, 48);
    for (int32_t i = 0; i < meters; ++i) values[i] = clips[i] = 0;
    return meters;
}

CProcess* createOrvaneProcessRTAS() { return new COrvaneProcessRTAS; }
