#pragma once
// The skelwing plug-in instance in an RTAS host: owns one Skelwing effect and its custom UI, declares the
// controls, forwards control changes to the effect, and renders through it with the host's MIDI notes
// turned into control changes.
#include "CShellProcess.h"
#include "ISkelwingProcess.h"
#include "ShellMeters.h"

class Skelwing;

class CSkelwingProcess : public CShellProcess, public virtual CEffectProcessMIDI, private ISkelwingProcess {
public:
    static constexpr int32_t kFirstEffectControl = 2, kLastEffectControl = 9;

    CSkelwingProcess();
    ~CSkelwingProcess() override;

    ISkelwingProcess* getProcessInterface() { return this; }
    Skelwing* getEffect() { return effect; }

    // library hooks
    void createControls() override;

protected:
    CShellCustomUI* newCustomUI() override;
    const char* viewName() const override { return "SkelwingView"; }
    Skelwing* getAudioEffect() override { return effect; }

    Skelwing* effect = nullptr;
};

class CSkelwingProcessRTAS : public CSkelwingProcess, public CEffectProcessRTAS {
public:
    CSkelwingProcessRTAS();
    ~CSkelwingProcessRTAS() override;

    int32_t prepareHostTempo() override;
    void updateControlValueInAlgorithm(int32_t index) override;
    void renderAudio(float** inputs, float** outputs, int32_t frames) override;
    int32_t getMeters(int32_t* values, int32_t* clips) override;

protected:
    void applyNoteOns(int32_t frames);

    CHostTempoSource* tempoSource = nullptr;
    ShellMeters meters;
};

CProcess* createSkelwingProcessRTAS();

// The control values a note-on gives the pitch (control 3) and octave (control 5) controls.
int32_t skelwingPitchControlValue(int step);
int32_t skelwingOctaveControlValue(int octave);
