#pragma once
// The skelwing plug-in instance in an RTAS host: owns one Skelwing effect and its custom UI, declares the
// controls, forwards control changes to the effect, and renders through it with the host's MIDI notes
// turned into control changes.
#include "CShellProcessOf.h"
#include "ISkelwingProcess.h"

class Skelwing;

class CSkelwingProcess : public CShellProcessOf<Skelwing, ISkelwingProcess>, public virtual CEffectProcessMIDI {
public:
    static constexpr int32_t kFirstEffectControl = 2, kLastEffectControl = 9;

    CSkelwingProcess();

protected:
    CShellCustomUI* newCustomUI() override;
    const char* viewName() const override { return "SkelwingView"; }
    void setUpEffect() override;
};

class CSkelwingProcessRTAS : public CShellProcessRTAS<CSkelwingProcess> {
public:
    CSkelwingProcessRTAS();

    int32_t prepareHostTempo() override;
    void renderAudio(float** inputs, float** outputs, int32_t frames) override;

protected:
    void applyNoteOns(int32_t frames);
};

CProcess* createSkelwingProcessRTAS();

// The control values a note-on gives the pitch (control 3) and octave (control 5) controls.
int32_t skelwingPitchControlValue(int step);
int32_t skelwingOctaveControlValue(int octave);
