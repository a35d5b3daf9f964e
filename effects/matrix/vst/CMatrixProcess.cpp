#include "CMatrixProcess.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "CMatrixView.h"
#include "ControlValue.h"
#include "ShellHostCallback.h"
#include "matrix.h"

namespace {
using K = MatrixControlSpec;
constexpr int kFirstEffectControl = matrix::kMidGain, kLastEffectControl = matrix::kEncode;
}  // namespace

// The gains' step of 240 makes the library count a single step; values are never rounded to it.
const MatrixControlSpec kMatrixControls[4] = {
    {FourCC("bypa"), "Master Bypass\nBypass", K::onOff, 0, 1, 0, 0, true},
    {FourCC("knb1"), "Mid Gain\nMid", K::linear, -12, 12, 240, 0, true},
    {FourCC("knb2"), "Side Gain\nSide", K::linear, -12, 12, 240, 0, true},
    {FourCC("dire"), "Encode-Decode\nE-D", K::onOff, 0, 1, 0, 0, true},
};

CMatrixProcess::CMatrixProcess() = default;

CMatrixProcess::~CMatrixProcess() {
    // A window the host never closed goes first, while the effect its editor reads is still there.
    if (customUI && viewPort) customUI->close();
    delete customUI;
    customUI = nullptr;
    delete effect;
    effect = nullptr;
}

void CMatrixProcess::makeCustomUI() {
    if (!customUI) customUI = createMatrixCustomUI(this);
}

void CMatrixProcess::readViewRect() {
    if (!customUI) return;
    int16_t left = 0, top = 0, right = 0, bottom = 0;
    customUI->getRect(&left, &top, &right, &bottom);
    viewRect = PlugInRect{top, left, bottom, right};
}

CMatrixView* CMatrixProcess::liveView() {
    if (view && viewAlive.expired()) view = nullptr;
    return view;
}

void CMatrixProcess::setViewPort(void* port) {
    viewPort = port;
    CEffectProcessMIDI::setViewPort(port);
    if (port) {
        if (customUI) {
            customUI->open(port);
            if (CMatrixView* v = liveView()) v->SetEnable(true);
            customUI->draw(viewRect.left, viewRect.top, viewRect.right, viewRect.bottom);
        }
    } else {
        if (customUI) customUI->close();
        if (CMatrixView* v = liveView()) v->SetEnable(false);
    }
}

void CMatrixProcess::getViewRect(PlugInRect* rect) {
    makeCustomUI();
    readViewRect();
    *rect = viewRect;
}

void CMatrixProcess::doIdle() {
    CEffectProcessMIDI::doIdle();
    if (customUI) customUI->idle();
}

int32_t CMatrixProcess::updateControlGraphic(int32_t index, int32_t value) {
    return customUI ? customUI->setControlValue(index, value) : 0;
}

CCustomView* CMatrixProcess::createView() {
    try {
        makeCustomUI();
        if (!customUI) return nullptr;
        readViewRect();
        auto container = std::make_unique<CNoResourceView>(GetGroup(), viewRect.right, viewRect.bottom);
        CCustomView* sub =
            container->AddSubView("!MatrixView[('NoID')]", PlugInRect{0, 0, viewRect.bottom, viewRect.right});
        auto* ui = dynamic_cast<CMatrixView*>(sub);
        if (!ui) throw std::runtime_error("no MatrixView factory");
        ui->setCustomUI(customUI);
        view = ui;
        viewAlive = ui->liveness();
        return container.release();
    } catch (...) {
        // Nothing half-built stays reachable from the process.
        delete customUI;
        customUI = nullptr;
        view = nullptr;
        viewAlive.reset();
        return nullptr;
    }
}

int32_t CMatrixProcess::setControlHighliteInfo(int32_t index, bool highlighted, int32_t colour) {
    if (index == 1) CEffectProcessMIDI::setControlHighliteInfo(index, highlighted, colour);
    else if (customUI) customUI->setControlHighlight(index, highlighted, colour);
    return 0;
}

int32_t CMatrixProcess::chooseControl(PlugInPoint where, int32_t* index) {
    *index = 0;
    if (customUI) customUI->getControlIndexFromPoint(where.h, where.v, index);
    return 0;
}

void CMatrixProcess::buildControls() {
    if (effect) effect->stereoFlag = GetNumChannels() == 2 ? 1 : 0;
    for (const auto& c : kMatrixControls) {
        if (c.kind == K::onOff) AddControl(new CPluginControl_OnOff(c.id, c.name, c.defaultValue >= 0.5, c.automatable));
        else AddControl(new CPluginControl_Linear(c.id, c.name, c.min, c.max, c.step, c.defaultValue, c.automatable));
    }
}

void CMatrixProcess::updateControlValueInAlgorithm(int32_t index) {
    if (index < kFirstEffectControl || index > kLastEffectControl || !effect) return;
    int32_t v = 0;
    if (GetControlValue(index, &v) == kRTASNoErr) effect->setParameter(index, controlLongToFloat(v));
}

int32_t CMatrixProcess::setControlValue(int32_t index, int32_t value) { return SetControlValue(index, value); }
int32_t CMatrixProcess::getControlValue(int32_t index, int32_t* value) { return GetControlValue(index, value); }
int32_t CMatrixProcess::getControlDefaultValue(int32_t index, int32_t* value) {
    return GetControlDefaultValue(index, value);
}
void CMatrixProcess::setCustomUI(IMatrixCustomUI* ui) { customUI = ui; }
int32_t CMatrixProcess::touchControl(int32_t index) { return TouchControl(index); }
int32_t CMatrixProcess::releaseControl(int32_t index) { return ReleaseControl(index); }
void CMatrixProcess::runHostIdle() { RunHostIdle(); }
int16_t CMatrixProcess::useResourceFile() { return RTASUseResourceFile(); }
void CMatrixProcess::restoreResourceFile(int16_t previous) { RTASRestoreResourceFile(previous); }

// ---- the real-time process

CMatrixProcessRTAS::CMatrixProcessRTAS() { effect = new matrix(&shellHostCallback); }

// Nothing measures the output: every meter reads 0.
int32_t CMatrixProcessRTAS::getMeters(int32_t* values, int32_t* clips) {
    const int32_t meters = std::clamp<int32_t>(GetNumChannels(), 0, kMaxMeters);
    for (int32_t i = 0; i < meters; ++i) values[i] = clips[i] = 0;
    return meters;
}

void CMatrixProcessRTAS::renderAudio(float** inputs, float** outputs, int32_t frames) {
    effect->setBypass(IsBypassed());
    effect->processReplacing(inputs, outputs, frames);
}

CProcess* createMatrixProcessRTAS() { return new CMatrixProcessRTAS; }
