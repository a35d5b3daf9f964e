#pragma once
// The phase scope in an RTAS host: owns one orvane effect and its custom UI, declares the bypass and
// "Samples" controls, forwards the samples control to the effect and renders through it.
#include "CShellProcessOf.h"
#include "IOrvaneProcess.h"
#include "OrvaneParams.h"

class COrvaneProcess : public CShellProcessOf<orvane, IOrvaneProcess>, public virtual CEffectProcessMIDI {
public:
    static constexpr int32_t kSamplesControl = orvane_params::kSamples.vst.slot;

    COrvaneProcess();

protected:
    CShellCustomUI* newCustomUI() override;
    const char* viewName() const override { return "OrvaneView"; }
};

class COrvaneProcessRTAS : public CShellProcessRTAS<COrvaneProcess> {
public:
    COrvaneProcessRTAS();
    // Only the effect's processing: no tempo, no sample rate (the decay keeps the effect's default
    // rate), no bypass (the scope passes audio through anyway). It measures no output level: every
    // meter reads silence.
    void renderAudio(float** inputs, float** outputs, int32_t frames) override;
};

CProcess* createOrvaneProcessRTAS();
