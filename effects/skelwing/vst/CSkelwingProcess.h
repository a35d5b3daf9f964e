#pragma once
// The skelwing plug-in instance in an RTAS host: owns one Skelwing effect and its custom UI, declares the
// controls, forwards control changes to the effect, and renders through it with the host's MIDI notes
// turned into control changes.
#include <memory>

#include "CProcess.h"
#include "ISkelwingCustomUI.h"
#include "ISkelwingProcess.h"
#include "ShellMeters.h"

class Skelwing;
class CSkelwingView;

class CSkelwingProcess : public virtual CEffectProcessMIDI, private ISkelwingProcess {
public:
    static constexpr int32_t kFirstEffectControl = 2, kLastEffectControl = 9;

    CSkelwingProcess();
    ~CSkelwingProcess() override;

    ISkelwingProcess* getProcessInterface() { return this; }
    Skelwing* getEffect() { return effect; }

    // library hooks
    void setViewPort(void* port) override;
    void getViewRect(PlugInRect* rect) override;
    void doIdle() override;
    int32_t updateControlGraphic(int32_t index, int32_t value) override;
    CCustomView* createView() override;  // the caller owns the view it returns
    int32_t setControlHighliteInfo(int32_t index, bool highlighted, int32_t colour) override;
    int32_t chooseControl(PlugInPoint where, int32_t* index) override;
    void createControls() override;

protected:
    // ISkelwingProcess
    int32_t setControlValue(int32_t index, int32_t value) override;
    int32_t getControlValue(int32_t index, int32_t* value) override;
    int32_t getControlDefaultValue(int32_t index, int32_t* value) override;
    void setCustomUI(ISkelwingCustomUI* ui) override;
    int32_t touchControl(int32_t index) override;
    int32_t releaseControl(int32_t index) override;
    void runHostIdle() override;
    int16_t useResourceFile() override;
    void restoreResourceFile(int16_t previous) override;
    Skelwing* getAudioEffect() override { return effect; }

    void makeCustomUI();
    void readViewRect();
    CSkelwingView* liveView();

    void* viewPort = nullptr;
    ISkelwingCustomUI* customUI = nullptr;
    Skelwing* effect = nullptr;
    PlugInRect viewRect{0, 0, 0, 0};
    CSkelwingView* view = nullptr;
    std::weak_ptr<const void> viewAlive;  // the library owns the view and may delete it at any close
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
