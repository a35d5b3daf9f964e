#pragma once
// The phase scope in an RTAS host: owns one orvane effect and its custom UI, declares the bypass and
// "Samples" controls, forwards the samples control to the effect and renders through it.
#include <memory>

#include "CProcess.h"
#include "IOrvaneCustomUI.h"
#include "IOrvaneProcess.h"

class COrvaneView;

class COrvaneProcess : public virtual CEffectProcessMIDI, private IOrvaneProcess {
public:
    static constexpr int32_t kSamplesControl = 2;

    COrvaneProcess();
    ~COrvaneProcess() override;

    IOrvaneProcess* getProcessInterface() { return this; }

    void setViewPort(void* port) override;
    void getViewRect(PlugInRect* rect) override;
    void doIdle() override;
    int32_t updateControlGraphic(int32_t index, int32_t value) override;
    CCustomView* createView() override;  // the caller owns the view it returns
    int32_t setControlHighliteInfo(int32_t index, bool highlighted, int32_t colour) override;
    int32_t chooseControl(PlugInPoint where, int32_t* index) override;
    void buildControls() override;
    void updateControlValueInAlgorithm(int32_t index) override;

protected:
    // IOrvaneProcess
    int32_t setControlValue(int32_t index, int32_t value) override { return SetControlValue(index, value); }
    int32_t touchControl(int32_t index) override { return TouchControl(index); }
    int32_t releaseControl(int32_t index) override { return ReleaseControl(index); }
    void runHostIdle() override { RunHostIdle(); }
    int16_t useResourceFile() override { return RTASUseResourceFile(); }
    void restoreResourceFile(int16_t previous) override { RTASRestoreResourceFile(previous); }
    orvane* getAudioEffect() override { return effect; }

    void makeCustomUI();
    void readViewRect();
    COrvaneView* liveView();

    void* viewPort = nullptr;
    IOrvaneCustomUI* customUI = nullptr;
    orvane* effect = nullptr;
    PlugInRect viewRect{0, 0, 0, 0};
    COrvaneView* view = nullptr;
    std::weak_ptr<const void> viewAlive;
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
