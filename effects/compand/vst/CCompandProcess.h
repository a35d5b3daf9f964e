#pragma once
// The compander instance in an RTAS host: owns one compand effect and its custom UI, declares the
// controls, forwards control changes to the effect and renders through it.
#include "CShellProcess.h"
#include "ICompandProcess.h"
#include "ShellMeters.h"

class compand;

class CCompandProcess : public CShellProcess, private ICompandProcess {
public:
    CCompandProcess();
    ~CCompandProcess() override;

    ICompandProcess* getProcessInterface() { return this; }

    void buildControls() override;
    void updateControlValueInAlgorithm(int32_t index) override;

protected:
    CShellCustomUI* newCustomUI() override;
    const char* viewName() const override { return "CompandView"; }
    compand* getAudioEffect() override { return effect; }

    compand* effect = nullptr;
};

class CCompandProcessRTAS : public CCompandProcess, public CEffectProcessRTAS {
public:
    CCompandProcessRTAS();

    void renderAudio(float** inputs, float** outputs, int32_t frames) override;
    // The compander looks at no sample ahead: no delay to compensate.
    int32_t getLatency(int32_t* samples) override;
    // The host's peak meters, one per output channel: what the render wrote since the last query.
    int32_t getMeters(int32_t* values, int32_t* clips) override;

    compand* getEffect() { return effect; }

protected:
    ShellMeters meters;
};

CProcess* createCompandProcessRTAS();
