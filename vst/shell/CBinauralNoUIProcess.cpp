#include "CBinauralNoUIProcess.h"

#include <iterator>

#include "CBinauralCustomUI.h"
#include "ControlValue.h"
#include "ShellHostCallback.h"
#include "binaural.h"

namespace {
using K = BinauralControlSpec;
constexpr int kFirstEffectControl = 2, kLastEffectControl = 24;
constexpr int32_t kLatency = 128;  // samples: one processing block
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

CBinauralNoUIProcess::CBinauralNoUIProcess()
    : CShellProcessOf(kBinauralControls, kFirstEffectControl, kLastEffectControl, kLatency) {}

CShellCustomUI* CBinauralNoUIProcess::newCustomUI() { return new CBinauralCustomUI(this); }

void CBinauralNoUIProcess::setUpEffect() { effect->setSampleRate(float(GetSampleRate())); }

void CBinauralNoUIProcess::updateControlValueInAlgorithm(int32_t index) {
    if (forwardControl(index) && !restoringControls) followSideEffects(index);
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

// ---- the real-time process

CBinauralNoUIProcessRTAS::CBinauralNoUIProcessRTAS() { effect = new binaural(&shellHostCallback); }

int32_t CBinauralNoUIProcessRTAS::prepareHostTempo() { return startUpWithHostTempo(); }

void CBinauralNoUIProcessRTAS::renderAudio(float** inputs, float** outputs, int32_t frames) {
    effect->hostTempo = hostTempo();
    CShellProcessRTAS::renderAudio(inputs, outputs, frames);
}

CProcess* createBinauralNoUIProcessRTAS() { return new CBinauralNoUIProcessRTAS; }
