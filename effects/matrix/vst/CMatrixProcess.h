#pragma once
// The matrix plug-in instance in an RTAS host: owns one matrix effect and its custom UI, declares the
// controls, forwards control changes to the effect and renders through it with the master bypass.
#include "CShellProcessOf.h"
#include "IMatrixProcess.h"

class matrix;

class CMatrixProcess : public CShellProcessOf<matrix, IMatrixProcess>, public virtual CEffectProcessMIDI {
public:
    CMatrixProcess();

protected:
    CShellCustomUI* newCustomUI() override;
    const char* viewName() const override { return "MatrixView"; }
    void setUpEffect() override;
};

class CMatrixProcessRTAS : public CShellProcessRTAS<CMatrixProcess> {
public:
    CMatrixProcessRTAS();

    void renderAudio(float** inputs, float** outputs, int32_t frames) override;
};

CProcess* createMatrixProcessRTAS();
