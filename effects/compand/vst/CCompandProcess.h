#pragma once
// The compander instance in an RTAS host: owns one compand effect and its custom UI, declares the
// controls, forwards control changes to the effect and renders through it.
#include "CShellProcessOf.h"
#include "ICompandProcess.h"

class compand;

class CCompandProcess : public CShellProcessOf<compand, ICompandProcess> {
public:
    CCompandProcess();

protected:
    CShellCustomUI* newCustomUI() override;
    const char* viewName() const override { return "CompandView"; }
    void setUpEffect() override;
};

// The render passes no tempo; the host's peak meters, one per output channel, read what it wrote since the
// last query.
class CCompandProcessRTAS : public CShellProcessRTAS<CCompandProcess> {
public:
    CCompandProcessRTAS();
};

CProcess* createCompandProcessRTAS();
