#pragma once
// The binaural plug-in instance in an RTAS host: owns one binaural effect and its custom UI, declares the
// controls, forwards control changes to the effect, renders through it and answers latency and meters.
#include <memory>

#include "CProcess.h"
#include "IBinauralCustomUI.h"
#include "IBinauralProcess.h"
#include "ShellMeters.h"

class binaural;
class CBinauralNoUIView;

// One host control: kind, range, step, default, whether the host may automate it.
struct BinauralControlSpec {
    enum Kind { onOff, linear, linearGain, discrete };
    OSType id;
    const char* name;
    Kind kind;
    double min, max, step, defaultValue;
    bool automatable;
};
extern const BinauralControlSpec kBinauralControls[24];

class CBinauralNoUIProcess : public virtual CEffectProcessMIDI, private IBinauralProcess {
public:
    CBinauralNoUIProcess();
    ~CBinauralNoUIProcess() override;

    IBinauralProcess* getProcessInterface() { return this; }

    // library hooks
    void setViewPort(void* port) override;
    void getViewRect(PlugInRect* rect) override;
    void doIdle() override;
    int32_t updateControlGraphic(int32_t index, int32_t value) override;
    CCustomView* createView() override;  // the caller owns the view it returns
    int32_t setControlHighliteInfo(int32_t index, bool highlighted, int32_t colour) override;
    int32_t chooseControl(PlugInPoint where, int32_t* index) override;
    void buildControls() override;
    void updateControlValueInAlgorithm(int32_t index) override;
    void beginControlsUpdate() override;
    void endControlsUpdate() override;

protected:
    // IBinauralProcess
    int32_t setControlValue(int32_t index, int32_t value) override;
    int32_t getControlValue(int32_t index, int32_t* value) override;
    int32_t getControlDefaultValue(int32_t index, int32_t* value) override;
    void setCustomUI(IBinauralCustomUI* ui) override;
    int32_t touchControl(int32_t index) override;
    int32_t releaseControl(int32_t index) override;
    void runHostIdle() override;
    int16_t useResourceFile() override;
    void restoreResourceFile(int16_t previous) override;
    binaural* getAudioEffect() override { return effect; }

    void makeCustomUI();
    void followSideEffects(int32_t index);
    void readViewRect();
    CBinauralNoUIView* liveView();

    void* viewPort = nullptr;
    IBinauralCustomUI* customUI = nullptr;
    binaural* effect = nullptr;
    PlugInRect viewRect{0, 0, 0, 0};
    CBinauralNoUIView* view = nullptr;
    std::weak_ptr<const void> viewAlive;  // the library owns the view and may delete it at any close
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
