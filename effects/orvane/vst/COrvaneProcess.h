#pragma once
// The phase scope in an RTAS host: owns one orvane effect and its custom UI, declares the bypass and
// "Samples" controls, forwards the samples control to the effect and renders through it.
#include "CShellProcess.h"
#include "IOrvaneProcess.h"
#include "OrvaneParams.h"

class COrvaneProcess : public CShellProcess, public virtual CEffectProcessMIDI, private IOrvaneProcess {
public:
    static constexpr int32_t kSamplesControl = orvane_params::kSamples.vst.slot;

    COrvaneProcess();
    ~COrvaneProcess() override;

    IOrvaneProcess* getProcessInterface() { return this; }

    void buildControls() override;
    void updateControlValueInAlgorithm(int32_t index) override;

protected:
    CShellCustomUI* newCustomUI() override;
    const char* viewName() const override { return "OrvaneView"; }
    orvane* getAudioEffect() override { return effect; }

    orvane* effect = nullptr;
};

class COrvaneProcessRTAS : public COrvaneProcess, public CEffectProcessRTAS {
public:
    COrvaneProcessRTAS();
    // Only the effect's processing: no tempo, no sample rate (the decay keeps the effect's default
    // rate), no bypass (the scope passes audio through anyway).
    void renderAudio(float** inputs, float** outputs, int32_t frames) override;
    int32_t getMeters(int32_t* values, int32_t* clips) override;

    orvane* getEffect() { return effect; }
};

CProcess* createOrvaneProcessRTAS();
