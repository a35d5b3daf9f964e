#pragma once
// The matrix plug-in instance in an RTAS host: owns one matrix effect and its custom UI, declares the
// controls, forwards control changes to the effect and renders through it with the master bypass.
#include "CShellProcess.h"
#include "IMatrixProcess.h"

class matrix;

class CMatrixProcess : public CShellProcess, public virtual CEffectProcessMIDI, private IMatrixProcess {
public:
    CMatrixProcess();
    ~CMatrixProcess() override;

    IMatrixProcess* getProcessInterface() { return this; }

    // library hooks
    void buildControls() override;
    void updateControlValueInAlgorithm(int32_t index) override;

protected:
    CShellCustomUI* newCustomUI() override;
    const char* viewName() const override { return "MatrixView"; }
    matrix* getAudioEffect() override { return effect; }

    matrix* effect = nullptr;
};

class CMatrixProcessRTAS : public CMatrixProcess, public CEffectProcessRTAS {
public:
    CMatrixProcessRTAS();

    int32_t getMeters(int32_t* values, int32_t* clips) override;
    void renderAudio(float** inputs, float** outputs, int32_t frames) override;

    matrix* getEffect() { return effect; }
};

CProcess* createMatrixProcessRTAS();
