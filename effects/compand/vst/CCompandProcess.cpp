#include "CCompandProcess.h"

#include <memory>
#include <stdexcept>

#include "CCompandView.h"
#include "ControlValue.h"
#include "ShellHostCallback.h"
#include "compand.h"

namespace {
using K = CompandControlSpec;
constexpr int kFirstEffectControl = compand::kRatio, kLastEffectControl = compand::kStereoLinked;
}  // namespace

// The step arguments are passed as they stand; the library derives its step counts from them.
const CompandControlSpec kCompandControls[9] = {
    {FourCC("bypa"), "Master Bypass\nBypass", K::onOff, 0, 1, 0, 0},
    {FourCC("knb1"), "Ratio\nRtio", K::linear, -39, 3, 420, 0},
    {FourCC("knb2"), "Threshold\nThr", K::linear, -60, 0, 600, -40},
    {FourCC("knb3"), "Attack\nAtt", K::linear, 1, 100, 990, 20},
    {FourCC("knb4"), "Release\nRls", K::linear, 0.1, 2, 198, 0.5},
    {FourCC("knb5"), "Makeup Gain\nMGn", K::linear, 0, 60, 60, 0},
    {FourCC("knb6"), "Softness\nSft", K::linear, 0, 1, 100, 0},
    {FourCC("but1"), "RMS or Peak\nRMS", K::onOff, 0, 1, 0, 0},
    {FourCC("but2"), "Stereo Link\nLnk", K::onOff, 0, 1, 0, 0},
};

CCompandProcess::CCompandProcess() = default;

CCompandProcess::~CCompandProcess() {
    // A window the host never closed goes first, while the effect its editor reads is still there.
    if (customUI && viewPort) customUI->close();
    delete customUI;
    customUI = nullptr;
    delete effect;
    effect = nullptr;
}

void CCompandProcess::makeCustomUI() {
    if (!customUI) customUI = createCompandCustomUI(this);
}

void CCompandProcess::readViewRect() {
    if (!customUI) return;
    int16_t left = 0, top = 0, right = 0, bottom = 0;
    customUI->getRect(&left, &top, &right, &bottom);
    viewRect = PlugInRect{top, left, bottom, right};
}

CCompandView* CCompandProcess::liveView() {
    if (view && viewAlive.expired()) view = nullptr;
    return view;
}

void CCompandProcess::setViewPort(void* port) {
    viewPort = port;
    CEffectProcess::setViewPort(port);
    if (port) {
        if (customUI) {
            customUI->open(port);  // on this platform the port is the host's window record
            if (CCompandView* v = liveView()) v->SetEnable(true);
            customUI->draw(viewRect.left, viewRect.top, viewRect.right, viewRect.bottom);
        }
    } else {
        if (customUI) customUI->close();
        if (CCompandView* v = liveView()) v->SetEnable(false);
    }
}

void CCompandProcess::getViewRect(PlugInRect* rect) {
    makeCustomUI();
    readViewRect();
    *rect = viewRect;
}

void CCompandProcess::doIdle() {
    CEffectProcess::doIdle();
    if (customUI) customUI->idle();
}

int32_t CCompandProcess::updateControlGraphic(int32_t index, int32_t value) {
    return customUI ? customUI->setControlValue(index, value) : 0;
}

CCustomView* CCompandProcess::createView() {
    try {
        makeCustomUI();
        if (!customUI) return nullptr;
        readViewRect();
        auto container = std::make_unique<CNoResourceView>(GetGroup(), viewRect.right, viewRect.bottom);
        CCustomView* sub =
            container->AddSubView("!CompandView[('NoID')]", PlugInRect{0, 0, viewRect.bottom, viewRect.right});
        auto* ui = dynamic_cast<CCompandView*>(sub);
        if (!ui) throw std::runtime_error("no CompandView factory");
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

int32_t CCompandProcess::setControlHighliteInfo(int32_t index, bool highlighted, int32_t colour) {
    if (index == 1) CEffectProcess::setControlHighliteInfo(index, highlighted, colour);
    else if (customUI) customUI->setControlHighlight(index, highlighted, colour);
    return 0;
}

int32_t CCompandProcess::chooseControl(PlugInPoint where, int32_t* index) {
    *index = 0;
    if (customUI) customUI->getControlIndexFromPoint(where.h, where.v, index);
    return 0;
}

void CCompandProcess::buildControls() {
    if (effect) {
        effect->stereo = GetNumChannels() == 2 ? 1 : 0;
        effect->setSampleRate(float(GetSampleRate()));
    }
    for (const auto& c : kCompandControls) {
        if (c.kind == K::onOff) AddControl(new CPluginControl_OnOff(c.id, c.name, c.defaultValue >= 0.5, true));
        else AddControl(new CPluginControl_Linear(c.id, c.name, c.min, c.max, c.step, c.defaultValue, true));
    }
}

void CCompandProcess::updateControlValueInAlgorithm(int32_t index) {
    if (index < kFirstEffectControl || index > kLastEffectControl || !effect) return;
    int32_t v = 0;
    if (GetControlValue(index, &v) == kRTASNoErr) effect->setParameter(index, controlLongToFloat(v));
}

int32_t CCompandProcess::setControlValue(int32_t index, int32_t value) { return SetControlValue(index, value); }
int32_t CCompandProcess::getControlValue(int32_t index, int32_t* value) { return GetControlValue(index, value); }
int32_t CCompandProcess::getControlDefaultValue(int32_t index, int32_t* value) {
    return GetControlDefaultValue(index, value);
}
void CCompandProcess::setCustomUI(ICompandCustomUI* ui) { customUI = ui; }
int32_t CCompandProcess::touchControl(int32_t index) { return TouchControl(index); }
int32_t CCompandProcess::releaseControl(int32_t index) { return ReleaseControl(index); }
void CCompandProcess::runHostIdle() { RunHostIdle(); }
int16_t CCompandProcess::useResourceFile() { return RTASUseResourceFile(); }
void CCompandProcess::restoreResourceFile(int16_t previous) { RTASRestoreResourceFile(previous); }

// ---- the real-time process

CCompandProcessRTAS::CCompandProcessRTAS() { effect = new compand(&shellHostCallback); }

void CCompandProcessRTAS::renderAudio(float** inputs, float** outputs, int32_t frames) {
    effect->setSampleRate(float(GetSampleRate()));
    effect->setBypass(IsBypassed());
    effect->processReplacing(inputs, outputs, frames);
}

int32_t CCompandProcessRTAS::getLatency(int32_t* samples) {
    *samples = 0;
    return 0;
}

CProcess* createCompandProcessRTAS() { return new CCompandProcessRTAS; }
