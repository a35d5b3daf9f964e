#pragma once
// The spectral compander in an RTAS host: owns one dehiss effect and its custom UI, declares the controls and
// the two curve data items, forwards control changes to the effect, renders through it and answers latency and
// meters. It takes no MIDI.
#include "CShellProcess.h"
#include "IHalvornProcess.h"
#include "ShellMeters.h"

class dehiss;

class CHalvornProcess : public CShellProcess, public IHalvornProcess {
public:
    CHalvornProcess();
    ~CHalvornProcess() override;

    dehiss* getEffect() { return effect; }
    dehiss* getAudioEffect() override { return effect; }

    void createControls() override;
    void updateControlValueInAlgorithm(int32_t index) override;
    int32_t getLatency(int32_t* samples) override;

protected:
    CShellCustomUI* newCustomUI() override;

    dehiss* effect = nullptr;
};

class CHalvornProcessRTAS : public CHalvornProcess, public CEffectProcessRTAS {
public:
    CHalvornProcessRTAS();

    int32_t getMeters(int32_t* values, int32_t* clips) override;
    void renderAudio(float** inputs, float** outputs, int32_t frames) override;
    int32_t getChunkSize(OSType chunkID, int32_t* recordSize) override;
    int32_t getChunk(OSType chunkID, uint8_t* data, int32_t dataSize) override;
    int32_t setChunk(OSType chunkID, const uint8_t* data, int32_t dataSize) override;

protected:
    ShellMeters meters;
};

CProcess* createHalvornProcessRTAS();
