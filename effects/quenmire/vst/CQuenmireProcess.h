#pragma once
// The morphing filter in an RTAS host: owns one quenmire effect and its custom UI, declares the controls and
// the eight curve data items, forwards control changes to the effect, renders through it and answers
// latency and meters.
#include "CSpectralProcessOf.h"
#include "IQuenmireProcess.h"

class quenmire;

class CQuenmireProcess : public CSpectralProcessOf<quenmire, IQuenmireProcess>, public virtual CEffectProcessMIDI {
public:
    static constexpr int kCurveItems = 8;
    // The data items' ids, in the program record's curve order.
    static const OSType kCurveItemIDs[kCurveItems];

    CQuenmireProcess();

    // library hooks
    int32_t getChunkSize(OSType chunkID, int32_t* recordSize) override;
    int32_t getChunk(OSType chunkID, uint8_t* data, int32_t dataSize) override;
    int32_t setChunk(OSType chunkID, const uint8_t* data, int32_t dataSize) override;

protected:
    CShellCustomUI* newCustomUI() override;
};

class CQuenmireProcessRTAS : public CShellProcessRTAS<CQuenmireProcess> {
public:
    CQuenmireProcessRTAS();

    int32_t prepareHostTempo() override;
    void renderAudio(float** inputs, float** outputs, int32_t frames) override;
};

CProcess* createQuenmireProcessRTAS();
