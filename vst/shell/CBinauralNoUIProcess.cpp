#include "CBinauralNoUIProcess.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

#include "CBinauralNoUIView.h"
#include "ControlValue.h"
#include "ShellHostCallback.h"
#include "binaural.h"

namespace {
using K = BinauralControlSpec;
constexpr int kFirstEffectControl = 2, kLastEffectControl = 24;
}  // namespace

const BinauralControlSpec kBinauralControls[24] = {
    {FourCC("bypa"), "Master Bypass\nBypass", K::onOff, 0, 1, 0, 0, true},
    {FourCC("knb1"), "Gain\nGan", K::linearGain, 0, 1, 0.1, 0.5, true},
    {FourCC("knb2"), "Azimuth\nAzm", K::linear, 0, 1, 0.1, 0.5, true},
    {FourCC("but1"), "LFO Sync\nSnc", K::onOff, 0, 1, 0, 0, true},
    {FourCC("knb3"), "LFO Mult\nLfM", K::discrete, 1, 11, 1, 3, true},
    {FourCC("but2"), "Filter Set\nFlt", K::onOff, 0, 1, 0, 0, true},
    {FourCC("knb4"), "Envelope Speed\nSpd", K::linear, -1, 1, 0.1, 0, true},
    {FourCC("knb5"), "Envelope Time\nTme", K::linear, 0, 1, 0.1, 0, true},
    {FourCC("env1"), "Envelope V1\nEV1", K::linear, 0, 1, 0.1, 0.0 / 7, true},
    {FourCC("env2"), "Envelope V2\nEV2", K::linear, 0, 1, 0.1, 1.0 / 7, true},
    {FourCC("env3"), "Envelope V3\nEV3", K::linear, 0, 1, 0.1, 2.0 / 7, true},
    {FourCC("env4"), "Envelope V4\nEV4", K::linear, 0, 1, 0.1, 3.0 / 7, true},
    {FourCC("env5"), "Envelope V5\nEV5", K::linear, 0, 1, 0.1, 4.0 / 7, true},
    {FourCC("env6"), "Envelope V6\nEV6", K::linear, 0, 1, 0.1, 5.0 / 7, true},
    {FourCC("env7"), "Envelope V7\nEV7", K::linear, 0, 1, 0.1, 6.0 / 7, true},
    {FourCC("env8"), "Envelope V8\nEV8", K::linear, 0, 1, 0.1, 7.0 / 7, true},
    {FourCC("ent1"), "Envelope T1\nET1", K::linear, 0, 1, 0.1, 0.0 / 7, false},
    {FourCC("ent2"), "Envelope T2\nET2", K::linear, 0, 1, 0.1, 1.0 / 7, true},
    {FourCC("ent3"), "Envelope T3\nET3", K::linear, 0, 1, 0.1, 2.0 / 7, true},
    {FourCC("ent4"), "Envelope T4\nET4", K::linear, 0, 1, 0.1, 3.0 / 7, true},
    {FourCC("ent5"), "Envelope T5\nET5", K::linear, 0, 1, 0.1, 4.0 / 7, true},
    {FourCC("ent6"), "Envelope T6\nET6", K::linear, 0, 1, 0.1, 5.0 / 7, true},
    {FourCC("ent7"), "Envelope T7\nET7", K::linear, 0, 1, 0.1, 6.0 / 7, true},
    {FourCC("ent8"), "Envelope T8\nET8", K::linear, 0, 1, 0.1, 7.0 / 7, false},
};

CBinauralNoUIProcess::CBinauralNoUIProcess() = default;

CBinauralNoUIProcess::~CBinauralNoUIProcess() {
    // A window the host never closed goes first, while the effect its editor reads is still there.
    if (customUI && viewPort) customUI->close();
    delete customUI;
    customUI = nullptr;
    delete effect;
    effect = nullptr;
}

void CBinauralNoUIProcess::makeCustomUI() {
    if (!customUI) customUI = createBinauralCustomUI(this);
}

void CBinauralNoUIProcess::readViewRect() {
    if (!customUI) return;
    int16_t left = 0, top = 0, right = 0, bottom = 0;
    customUI->getRect(&left, &top, &right, &bottom);
    viewRect = PlugInRect{top, left, bottom, right};
}

CBinauralNoUIView* CBinauralNoUIProcess::liveView() {
    if (view && viewAlive.expired()) view = nullptr;
    return view;
}

void CBinauralNoUIProcess::setViewPort(void* port) {
    viewPort = port;
    CEffectProcessMIDI::setViewPort(port);
    if (port) {
        if (customUI) {
            customUI->open(port);  // on this platform the port is the host's window record
            if (CBinauralNoUIView* v = liveView()) v->SetEnable(true);
            customUI->draw(viewRect.left, viewRect.top, viewRect.right, viewRect.bottom);
        }
    } else {
        if (customUI) customUI->close();
        if (CBinauralNoUIView* v = liveView()) v->SetEnable(false);
    }
}

void CBinauralNoUIProcess::getViewRect(PlugInRect* rect) {
    makeCustomUI();
    readViewRect();
    *rect = viewRect;
}

void CBinauralNoUIProcess::doIdle() {
    CEffectProcessMIDI::doIdle();
    if (customUI) customUI->idle();
}

int32_t CBinauralNoUIProcess::updateControlGraphic(int32_t index, int32_t value) {
    return customUI ? customUI->setControlValue(index, value) : 0;
}

CCustomView* CBinauralNoUIProcess::createView() {
    try {
        makeCustomUI();
        if (!customUI) return nullptr;
        readViewRect();
        auto container = std::make_unique<CNoResourceView>(GetGroup(), viewRect.right, viewRect.bottom);
        CCustomView* sub = container->AddSubView("!NoUIView[('NoID')]", PlugInRect{0, 0, viewRect.bottom, viewRect.right});
        auto* ui = dynamic_cast<CBinauralNoUIView*>(sub);
        if (!ui) throw std::runtime_error("no NoUIView factory");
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

int32_t CBinauralNoUIProcess::setControlHighliteInfo(int32_t index, bool highlighted, int32_t colour) {
    if (index == 1) CEffectProcessMIDI::setControlHighliteInfo(index, highlighted, colour);
    else if (customUI) customUI->setControlHighlight(index, highlighted, colour);
    return 0;
}

int32_t CBinauralNoUIProcess::chooseControl(PlugInPoint where, int32_t* index) {
    *index = 0;
    if (customUI) customUI->getControlIndexFromPoint(where.h, where.v, index);
    return 0;
}

void CBinauralNoUIProcess::buildControls() {
    if (effect) effect->setSampleRate(float(GetSampleRate()));
    for (const auto& c : kBinauralControls) {
        OSType id = c.id;
        switch (c.kind) {
            case K::onOff: AddControl(new CPluginControl_OnOff(id, c.name, c.defaultValue >= 0.5, c.automatable)); break;
            case K::linear:
                AddControl(new CPluginControl_Linear(id, c.name, c.min, c.max, c.step, c.defaultValue, c.automatable));
                break;
            case K::linearGain:
                AddControl(
                    new CPluginControl_LinearGain(id, c.name, c.min, c.max, c.step, c.defaultValue, c.automatable));
                break;
            case K::discrete:
                AddControl(new CPluginControl_Discrete(id, c.name, int32_t(c.min), int32_t(c.max),
                                                       int32_t(c.defaultValue), c.automatable));
                break;
        }
    }
}

void CBinauralNoUIProcess::updateControlValueInAlgorithm(int32_t index) {
    if (index < kFirstEffectControl || index > kLastEffectControl || !effect) return;
    int32_t v = 0;
    if (GetControlValue(index, &v) != kRTASNoErr) return;
    effect->setParameter(index, controlLongToFloat(v));
    if (!restoringControls) followSideEffects(index);
}

// The angle stops the LFO, and the speed and the position move the angle; a point time is held between its
// neighbours. The controls follow the effect, so that the controls state a host saves plays back as it sounded.
void CBinauralNoUIProcess::followSideEffects(int32_t index) {
    auto follow = [this](int32_t j) {
        CPluginControl* c = GetControl(j);
        if (!c) return;
        const int32_t now = controlFloatToLong(effect->getParameter(j));
        if (now != c->GetValue()) updateControlGraphic(j, c->SetValue(now));
    };
    for (int32_t j : {int32_t(binaural::kAngle), int32_t(binaural::kLfoSpeed), int32_t(binaural::kLfoPosition)})
        if (j != index) follow(j);
    if (index > binaural::kPointTime1 && index < binaural::kPointTime8) {
        int32_t v = 0;
        if (GetControlValue(index, &v) == kRTASNoErr && effect->getParameter(index) != controlLongToFloat(v))
            follow(index);
    }
}

// A whole controls state (set-up, a restored project) reaches the effect as one program, applied in the
// program's own order at the end, so it plays as it was saved whatever order the controls come in.
void CBinauralNoUIProcess::beginControlsUpdate() {
    restoringControls = true;
    if (effect) effect->beginSetProgram();
}

void CBinauralNoUIProcess::endControlsUpdate() {
    restoringControls = false;
    if (effect) effect->endSetProgram();
}

int32_t CBinauralNoUIProcess::setControlValue(int32_t index, int32_t value) { return SetControlValue(index, value); }
int32_t CBinauralNoUIProcess::getControlValue(int32_t index, int32_t* value) { return GetControlValue(index, value); }
int32_t CBinauralNoUIProcess::getControlDefaultValue(int32_t index, int32_t* value) {
    return GetControlDefaultValue(index, value);
}
void CBinauralNoUIProcess::setCustomUI(IBinauralCustomUI* ui) { customUI = ui; }
int32_t CBinauralNoUIProcess::touchControl(int32_t index) { return TouchControl(index); }
int32_t CBinauralNoUIProcess::releaseControl(int32_t index) { return ReleaseControl(index); }
void CBinauralNoUIProcess::runHostIdle() { RunHostIdle(); }
int16_t CBinauralNoUIProcess::useResourceFile() { return RTASUseResourceFile(); }
void CBinauralNoUIProcess::restoreResourceFile(int16_t previous) { RTASRestoreResourceFile(previous); }

// ---- the real-time process

CBinauralNoUIProcessRTAS::CBinauralNoUIProcessRTAS() { effect = new binaural(&shellHostCallback); }

CBinauralNoUIProcessRTAS::~CBinauralNoUIProcessRTAS() { delete tempoSource; }

int32_t CBinauralNoUIProcessRTAS::prepareHostTempo() {
    if (MIDIStartUp() == kRTASNoErr && !tempoSource) tempoSource = new CHostTempoSource(this);
    return RealTimeStartUp();
}

void CBinauralNoUIProcessRTAS::renderAudio(float** inputs, float** outputs, int32_t frames) {
    // Without a tempo from the host the effect sees 0, which holds a synced LFO still.
    effect->hostTempo = tempoSource ? float(tempoSource->GetTempo()) : 0.0f;
    effect->setSampleRate(float(GetSampleRate()));
    effect->setBypass(IsBypassed());
    effect->processReplacing(inputs, outputs, frames);
    meters.track(outputs, GetNumOutputs(), frames);
}

int32_t CBinauralNoUIProcessRTAS::getMeters(int32_t* values, int32_t* clips) { return meters.read(*this, values, clips); }

int32_t CBinauralNoUIProcessRTAS::getLatency(int32_t* samples) {
    *samples = 128;
    return 0;
}

CProcess* createBinauralNoUIProcessRTAS() { return new CBinauralNoUIProcessRTAS; }
