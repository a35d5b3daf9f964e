#pragma once
// The morphing filter in an RTAS host: owns one quenmire effect and its custom UI, declares the controls and
// the eight curve data items, forwards control changes to the effect, renders through it and answers
// latency and meters.
#include "CShellProcess.h"
#include "IQuenmireProcess.h"
#include "ShellMeters.h"

class quenmire;
class CShellCustomUI;

class CQuenmireProcess : public CShellProcess, public virtual CEffectProcessMIDI, public IQuenmireProcess {
public:
    static constexpr int kCurveItems = 8;
    // The data items' ids, in the program record's curve order.
    static const OSType kCurveItemIDs[kCurveItems];

    CQuenmireProcess();
    ~CQuenmireProcess() override;

    IQuenmireProcess* getProcessInterface() { return this; }
    quenmire* getEffect() { return effect; }
    quenmire* getAudioEffect() override { return effect; }

    // library hooks
    void createControls() override;
    void updateControlValueInAlgorithm(int32_t index) override;
    int32_t getChunkSize(OSType chunkID, int32_t* recordSize) override;
    int32_t getChunk(OSType chunkID, uint8_t* data, int32_t dataSize) override;
    int32_t setChunk(OSType chunkID, const uint8_t* data, int32_t dataSize) override;
    int32_t getLatency(int32_t* samples) override;

protected:
    CShellCustomUI* newCustomUI() override;

    quenmire* effect = nullptr;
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
