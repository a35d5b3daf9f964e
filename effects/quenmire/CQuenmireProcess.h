#pragma once
// The morphing filter in an RTAS host: owns one quenmire effect and its custom UI, declares the controls and
// the eight curve data items, forwards control changes to the effect, renders through it and answers
// latency and meters.
#include <memory>

#include "CProcess.h"
#include "IQuenmireCustomUI.h"
#include "IQuenmireProcess.h"
#include "ShellMeters.h"

class quenmire;
class CQuenmireView;

class CQuenmireProcess : public virtual CEffectProcessMIDI, private IQuenmireProcess {
public:
    static constexpr int32_t kCurveItemBytes = 513 * 4;
    static constexpr int kCurveItems = 8;
    // The data items' ids, in the program record's curve order.
    static const OSType kCurveItemIDs[kCurveItems];

    CQuenmireProcess();
    ~CQuenmireProcess() override;

    IQuenmireProcess* getProcessInterface() { return this; }
    quenmire* getEffect() { return effect; }

    // library hooks
    void setViewPort(void* port) override;
    void getViewRect(PlugInRect* rect) override;
    void doIdle() override;
    int32_t updateControlGraphic(int32_t index, int32_t value) override;
    CCustomView* createView() override;  // the caller owns the view it returns
    int32_t setControlHighliteInfo(int32_t index, bool highlighted, int32_t colour) override;
    int32_t chooseControl(PlugInPoint where, int32_t* index) override;
    void createControls() override;
    void updateControlValueInAlgorithm(int32_t index) override;
    int32_t getChunkSize(OSType chunkID, int32_t* recordSize) override;
    int32_t getChunk(OSType chunkID, uint8_t* data, int32_t dataSize) override;
    int32_t setChunk(OSType chunkID, const uint8_t* data, int32_t dataSize) override;
    int32_t getLatency(int32_t* samples) override;

protected:
    // IQuenmireProcess
    int32_t setControlValue(int32_t index, int32_t value) override;
    int32_t getControlValue(int32_t index, int32_t* value) override;
    int32_t getControlDefaultValue(int32_t index, int32_t* value) override;
    int32_t touchControl(int32_t index) override;
    int32_t releaseControl(int32_t index) override;
    void runHostIdle() override;
    int16_t useResourceFile() override;
    void restoreResourceFile(int16_t previous) override;
    quenmire* getAudioEffect() override { return effect; }

    void makeCustomUI();
    void readViewRect();
    CQuenmireView* liveView();

    IQuenmireCustomUI* customUI = nullptr;
    quenmire* effect = nullptr;
    PlugInRect viewRect{0, 0, 0, 0};
    CQuenmireView* view = nullptr;
    std::weak_ptr<const void> viewAlive;  // the library owns the view and may delete it at any close
};

class CQuenmireProcessRTAS : public CQuenmireProcess, public CEffectProcessRTAS {
public:
    CQuenmireProcessRTAS();
    ~CQuenmireProcessRTAS() override;

    int32_t prepareHostTempo() override;
    int32_t getMeters(int32_t* values, int32_t* clips) override;
    void renderAudio(float** inputs, float** outputs, int32_t frames) override;

protected:
    CHostTempoSource* tempoSource = nullptr;
    ShellMeters meters;
};

CProcess* createQuenmireProcessRTAS();
// The plug-in window of a process.
IQuenmireCustomUI* createQuenmireCustomUI(IQuenmireProcess* process);
