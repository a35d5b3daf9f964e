#pragma once
// The spectral compander in an RTAS host: owns one dehiss effect and its custom UI, declares the controls and
// the two curve data items, forwards control changes to the effect, renders through it and answers latency and
// meters. It takes no MIDI.
#include "CSpectralProcessOf.h"
#include "IHalvornProcess.h"

class dehiss;

class CHalvornProcess : public CSpectralProcessOf<dehiss, IHalvornProcess> {
public:
    CHalvornProcess();

protected:
    CShellCustomUI* newCustomUI() override;
};

class CHalvornProcessRTAS : public CShellProcessRTAS<CHalvornProcess> {
public:
    CHalvornProcessRTAS();

    int32_t getChunkSize(OSType chunkID, int32_t* recordSize) override;
    int32_t getChunk(OSType chunkID, uint8_t* data, int32_t dataSize) override;
    int32_t setChunk(OSType chunkID, const uint8_t* data, int32_t dataSize) override;
};

CProcess* createHalvornProcessRTAS();
