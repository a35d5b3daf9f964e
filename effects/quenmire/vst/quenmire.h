#pragma once
// The spectral morphing filter: two learned spectral filters per channel (filter zero and filter one), morphed
// in dB at a position set directly, by a triangle LFO (free or locked to the host tempo) or by MIDI, scaled by
// a depth, tilted across the spectrum and smoothed from hop to hop.
#include <cstdint>

#include "spect.h"

// One program, also the VST chunk unit (native byte order): a program chunk is one record, a bank every
// record in program order and the trailer that names the current program (spect::chunkOfPrograms).
struct QuenmireProgram {
    static constexpr int kCurvePoints = 513;
    // r0 filter number, r1 learn, r2 reset, r3 log scale, r4 depth, r5 tilt, r6 makeup gain, r7 auto gain,
    // r8 stereo link, r9 midi lfo tempo, r10 lfo divide, r11 filter lfo.
    float r[12];
    // Page p (filter p) holds curves 4p..4p+3: left linear, right linear, left dB, right dB.
    float curves[8][kCurvePoints];
    char name[24];
};
static_assert(sizeof(QuenmireProgram) == 16488);

class quenmire : public spect {
public:
    static constexpr int kNumParams = 14;
    static constexpr int kVstPrograms = 8;
    static constexpr int kBins = spect::kBins;
    static constexpr int kLearnLimit = 3000;

    enum {
        kDepth = 2,
        kTilt,
        kFilterNumber,
        kLearn,
        kReset,
        kLogScale,
        kMakeup,
        kAutoGain,
        kStereoLink,
        kLfoSync,
        kLfoDivide,
        kLfoRate,
    };

    quenmire(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams);
    ~quenmire() override;

    void setParameter(VstInt32 index, float value) override;
    float getParameter(VstInt32 index) override;
    void setProgram(VstInt32 program) override;
    void setProgramName(char* name) override;
    void getProgramName(char* name) override;
    void getParameterLabel(VstInt32 index, char* label) override;
    void getParameterDisplay(VstInt32 index, char* text) override;
    void getParameterName(VstInt32 index, char* text) override;
    VstInt32 getChunk(void** data, bool isPreset) override;
    VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset) override;
    VstInt32 processEvents(VstEvents* events) override;
    bool getEffectName(char* name) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    void processSpect() override;

    // Recomputes the per-bin targets from the current program's dB curves (first refreshing the current
    // page's dB curves from its linear ones when an edit left dbDirty set).
    void rebuildTargets();
    void rebuildTiltCurve();

    QuenmireProgram& currentProgram() { return programs[curProgram]; }
    // The per-bin targets of a channel (0 left, 1 right) as they stand at this hop.
    const float* target(int channel);
    // The curve of the current program at record order k (0..7).
    float* programCurve(int k) { return currentProgram().curves[k]; }

    // State the editor and the RTAS shell read and write directly.
    QuenmireProgram* programs = nullptr;
    QuenmireProgram* chunkCopy = nullptr;
    float* curves = nullptr;  // the current program's first curve
    float tempo = 0;          // host tempo in beats per minute, from the RTAS render
    float paramValue[kNumParams] = {};
    float depth = 1.0f;
    float tiltDb = 0;
    float morph = 0;
    float syncValue = 0;
    float lfoRate = 0;
    int32_t lfoDivisor = 1;
    int32_t page = 0;
    int32_t learning = 0;
    int32_t learnFrames = 0;
    int32_t dbDirty = 0;
    float lfoDirection = 1.0f;
    float* gainL = nullptr;
    float* gainR = nullptr;
    float* powerL = nullptr;
    float* powerR = nullptr;
    float* pageCurveL = nullptr;
    float* pageCurveR = nullptr;
    float* accL = nullptr;
    float* accR = nullptr;
    float* tiltCurve = nullptr;
    float scaleL = 1.0f, scaleR = 1.0f;

private:
    void movePage();
    void learnStart();
    void learnFinish();
    void resetPage();
    void applyProgram();
    bool readChunkBlock(const uint8_t* block, int32_t size, QuenmireProgram& out) const;

    // Brings the targets up to date with the LFO hops they have not taken yet.
    void catchUpTargets();

    // The targets as last computed or caught up; the LFO's straight hops move only the steps, and the targets
    // take those hops (the same multiplications, in the same order) when they are next read.
    float* targetL = nullptr;
    float* targetR = nullptr;
    int32_t targetHops = 0;
    // Per channel: its last smoothing changed none of its gains and no step has moved since.
    bool gainsSettled[2] = {};
    // 0.4·target·tilt per bin, what the smoothing adds each hop; follows the targets and the tilt.
    float* stepL = nullptr;
    float* stepR = nullptr;
    // The LFO's straight hops: each target's ratio for a hop of lfoRatiosStep (0: none prepared), and the hops
    // taken by ratio since the targets were last computed afresh.
    static constexpr int32_t kLfoExactHops = 64;
    float* ratioL = nullptr;
    float* ratioR = nullptr;
    float lfoRatiosStep = 0;
    int32_t lfoHops = 0;
    float* binStorage = nullptr;
};
