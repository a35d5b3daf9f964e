#pragma once
// The binaural plug-in instance in an RTAS host: owns one binaural effect and its custom UI, declares the
// controls, forwards control changes to the effect, renders through it and answers latency and meters.
#include "CShellProcess.h"
#include "IBinauralProcess.h"
#include "ShellControls.h"
#include "ShellMeters.h"

class binaural;

using BinauralControlSpec = ShellControlSpec;
extern const BinauralControlSpec kBinauralControls[24];

class CBinauralNoUIProcess : public CShellProcess, public virtual CEffectProcessMIDI, private IBinauralProcess {
public:
    CBinauralNoUIProcess();
    ~CBinauralNoUIProcess() override;

    IBinauralProcess* getProcessInterface() { return this; }

    // library hooks
    void buildControls() override;
    void updateControlValueInAlgorithm(int32_t index) override;
    void beginControlsUpdate() override;
    void endControlsUpdate() override;

protected:
    CShellCustomUI* newCustomUI() override;
    binaural* getAudioEffect() override { return effect; }

    void followSideEffects(int32_t index);

    binaural* effect = nullptr;
    bool restoringControls = false;
};

class CBinauralNoUIProcessRTAS : public CBinauralNoUIProcess, public CEffectProcessRTAS {
public:
    static constexpr int kMaxMeters = ShellMeters::kMaxMeters;
    CBinauralNoUIProcessRTAS();
    ~CBinauralNoUIProcessRTAS() override;

    int32_t prepareHostTempo() override;
    int32_t getMeters(int32_t* values, int32_t* clips) override;
    void renderAudio(float** inputs, float** outputs, int32_t frames) override;
    int32_t getLatency(int32_t* samples) override;

    binaural* getEffect() { return effect; }

protected:
    CHostTempoSource* tempoSource = nullptr;
    ShellMeters meters;
};

CProcess* createBinauralNoUIProcessRTAS();
