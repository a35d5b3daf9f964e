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

    // The current program's curves were written in place (programCurve): the engine takes them and rebuilds
    // its targets at its next block.
    void rebuildTargets();

    QuenmireProgram& currentProgram() { return programs[getProgram()]; }
    // The per-bin targets of a channel (0 left, 1 right) as they stand at this hop (the engine's).
    const float* target(int channel);
    // The curve of the current program at record order k (0..7), in the model: read and written in place by
    // whoever owns the effect alone (rebuildTargets after a write), or through the two calls below.
    float* programCurve(int k) { return currentProgram().curves[k]; }
    // The current program's curve k copied out, and replaced by `curve` (taken at the engine's next block).
    void readProgramCurve(int k, float* curve);
    void writeProgramCurve(int k, const float* curve);
    // A learn runs, as the host last switched it (the engine's own state follows at its next block).
    bool isLearning() const { return learningShown.get() != 0.0f; }

    // The model: what the host reads back, on any thread.
    QuenmireProgram* programs = nullptr;
    QuenmireProgram* chunkCopy = nullptr;
    float* curves = nullptr;            // the current program's first curve
    float paramValue[kNumParams] = {};  // the last value of each parameter, as set or read back (read whole)
    // Set by an edit of the current page's linear curves in place (the editor); the engine then takes them and
    // refreshes the dB curves at its next hop.
    int32_t dbDirty = 0;

    // The engine, which the audio thread brings up to date at each block.
    float tempo = 0;  // host tempo in beats per minute, from the RTAS render
    float depth = 1.0f;
    float tiltDb = 0;
    float morph = 0;
    float syncValue = 0;
    float lfoRate = 0;
    int32_t lfoDivisor = 1;
    int32_t page = 0;
    int32_t learning = 0;
    int32_t learnFrames = 0;
    float lfoDirection = 1.0f;
    float* gainL = nullptr;
    float* gainR = nullptr;
    float* powerL = nullptr;
    float* powerR = nullptr;
    // The current page's linear curves of the program the engine plays, in the model (the editor draws them).
    float* pageCurveL = nullptr;
    float* pageCurveR = nullptr;
    float* accL = nullptr;
    float* accR = nullptr;
    float* tiltCurve = nullptr;
    float scaleL = 1.0f, scaleR = 1.0f;

protected:
    void beginChanges() override;
    void applyEvent(const HostEvent& e) override;
    void rebuildFromModel() override;
    void endChanges() override;
    void publish() override;

private:
    enum : int32_t { kEventSet, kEventProgram, kEventCurves };

    // The engine's side of a parameter set, as a set once ran it directly.
    void apply(VstInt32 index, float v, uint64_t stamp);
    void movePage();
    void learnStart(uint64_t stamp);
    void learnFinish(uint64_t stamp);
    void resetPage(uint64_t stamp);
    // Recomputes the per-bin targets from the curves in use (first refreshing the current page's dB curves from
    // the model's linear ones when an edit left dbDirty set; `locked`: programLock is held, else it is tried).
    void rebuildTargetsNow(bool locked);
    void refreshDb(bool locked);
    void rebuildTiltCurve();
    // The curves in use taken from the engine's program in the model (answers whether any changed), and the
    // current page written back to it for an event.
    bool takeCurves();
    void writeBackPage(uint64_t stamp);
    bool readChunkBlock(const uint8_t* block, int32_t size, QuenmireProgram& out) const;

    // Brings the targets up to date with the LFO hops they have not taken yet.
    void catchUpTargets();

    // The model's values that the engine maps or moves, as the host reads them back.
    float shownDepth = 1.0f;
    float shownTiltDb = 0;
    int32_t shownDivisor = 1;
    Shown morphShown, gainShown{1.0f}, rateShown, learningShown, learnShown;

    // The engine's program, its values as it has taken them and its curves (8 × kBins, record order).
    int32_t engineProgram = 0;
    float engineValue[kNumParams] = {};
    float* engineCurves = nullptr;
    float* enginePageL = nullptr;  // the current page's left linear curve in engineCurves
    float* enginePageR = nullptr;
    bool curvesBehind = false;  // a write-back was left to a later write of the host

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
