#pragma once
// The spectral compander in an RTAS host: owns one dehiss effect and its custom UI, declares the controls and
// the two curve data items, forwards control changes to the effect, renders through it and answers latency and
// meters. It takes no MIDI.
#include "CShellProcessOf.h"
#include "IHalvornProcess.h"

class dehiss;

class CHalvornProcess : public CShellProcessOf<dehiss, IHalvornProcess> {
public:
    CHalvornProcess();

    // The process drives its effect on one thread: what the host and the window change reaches the effect's
    // engine at once, as it would between two blocks.
    void updateControlValueInAlgorithm(int32_t index) override;
    int32_t updateControlGraphic(int32_t index, int32_t value) override;
    void doIdle() override;

protected:
    CShellCustomUI* newCustomUI() override;
    void setUpEffect() override;
};

class CHalvornProcessRTAS : public CShellProcessRTAS<CHalvornProcess> {
public:
    CHalvornProcessRTAS();

    int32_t getChunkSize(OSType chunkID, int32_t* recordSize) override;
    int32_t getChunk(OSType chunkID, uint8_t* data, int32_t dataSize) override;
    int32_t setChunk(OSType chunkID, const uint8_t* data, int32_t dataSize) override;
};

CProcess* createHalvornProcessRTAS();
