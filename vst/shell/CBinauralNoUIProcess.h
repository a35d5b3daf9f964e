#pragma once
// The binaural plug-in instance in an RTAS host: owns one binaural effect and its custom UI, declares the
// controls, forwards control changes to the effect, renders through it and answers latency and meters.
#include "CShellProcessOf.h"
#include "IBinauralProcess.h"

class binaural;

using BinauralControlSpec = ShellControlSpec;
extern const BinauralControlSpec kBinauralControls[24];

class CBinauralNoUIProcess : public CShellProcessOf<binaural, IBinauralProcess>, public virtual CEffectProcessMIDI {
public:
    CBinauralNoUIProcess();

    // library hooks
    void updateControlValueInAlgorithm(int32_t index) override;
    void beginControlsUpdate() override;
    void endControlsUpdate() override;

protected:
    CShellCustomUI* newCustomUI() override;
    void setUpEffect() override;

    void followSideEffects(int32_t index);

    bool restoringControls = false;
};

class CBinauralNoUIProcessRTAS : public CShellProcessRTAS<CBinauralNoUIProcess> {
public:
    CBinauralNoUIProcessRTAS();

    int32_t prepareHostTempo() override;
    void renderAudio(float** inputs, float** outputs, int32_t frames) override;
};

CProcess* createBinauralNoUIProcessRTAS();
