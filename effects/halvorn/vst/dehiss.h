#pragma once
// The spectral compander as a VST effect: the per-bin rule of the AudioUnit build on the VST spectral engine
// (hop 128), normalised parameters, programs that carry both per-bin curves, chunks and MIDI
// controllers. Names, ranges, texts and factory settings come from the compander's table (HalvikParams.h).
#include <cstdint>

#include "HalvikRule.h"
#include "spect.h"

// One program, also the VST chunk unit (native byte order): a program chunk is one record, a bank every
// record in program order and the trailer that names the current program (spect::chunkOfPrograms).
struct DehissProgram {
    // Slots: 0 attack, 1 invert, 2 gain, 3 ratio, 4 release, 5..7 reserved, 8 threshold, 9 stereolink,
    // 10 tilt, 11 logscale.
    float slot[12];
    float curves[2][halvik::kBins];  // channel 1, channel 2
    char name[24];
};
static_assert(sizeof(DehissProgram) == 4176);
static_assert(spect::kFrameSize == halvik::kFrameSize && spect::kHop == halvik::kVst.hop,
              "the VST engine runs the frames and hop of the compander's VST build");

class dehiss : public spect {
public:
    static constexpr int kNumParams = 14;
    static constexpr int kVstPrograms = 8;
    static constexpr int kBins = halvik::kBins;

    enum {
        kThreshold = 2,
        kAttack,
        kRelease,
        kRatio,
        kLearnPeak,
        kLearnAverage,
        kReset,
        kInvert,
        kGain,
        kLogScale,
        kStereoLink,
        kTilt,
    };
    // The compander's control behind each parameter index; indices 0 and 1 have none (kNumParams).
    static constexpr halvik::Param kControl[kNumParams] = {
        halvik::kNumParams, halvik::kNumParams, halvik::kThreshold,  halvik::kAttack, halvik::kRelease,
        halvik::kRatio,     halvik::kLearnPeak, halvik::kLearnAvg,   halvik::kReset,  halvik::kInvert,
        halvik::kGain,      halvik::kLogScale,  halvik::kStereoLink, halvik::kTilt};

    dehiss(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams);
    ~dehiss() override;

    void setSampleRate(float sampleRate) override;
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

    DehissProgram& currentProgram() { return programs[getProgram()]; }
    bool linked() const { return tamblor::hostthreads::load(value[kStereoLink]) > 0.5f; }
    // A learning pass runs, as the host last switched it or the pass ended by itself.
    bool isLearning() const { return learningShown.get() != 0.0f; }

    // The current program's curve of channel c (0, 1) copied out, and replaced by `curve`: taken by the engine
    // at its next block.
    void readCurve(int c, float* curve);
    void writeCurve(int c, const float* curve);

    // The model: what the host reads back, on any thread.
    DehissProgram* programs = nullptr;
    DehissProgram* chunkCopy = nullptr;
    float value[kNumParams] = {};  // the last value set, per parameter (read and written whole)
    // The current program's curves, which the editor draws and edits in place; an edit sets curvesEdited.
    float* tweakL = nullptr;
    float* tweakR = nullptr;
    int32_t curvesEdited = 0;

    // The engine, which the audio thread brings up to date at each block.
    float attack = 0.5f, release = 0.5f;  // seconds
    float thresholdDb = -60.0f;
    float tiltDb = 0.0f;
    int32_t invert = 0;
    float gainL[kBins], gainR[kBins];
    float powerL[kBins] = {}, powerR[kBins] = {};
    float learnedL[kBins] = {}, learnedR[kBins] = {};
    halvik::HalvikRule rule{halvik::kVst.precision, halvik::kVst.nanLevel};

protected:
    bool changesWaiting() override;
    void beginChanges() override;
    void applyEvent(const HostEvent& e) override;
    void rebuildFromModel() override;
    void endChanges() override;
    void publish() override;

private:
    enum : int32_t { kEventSet, kEventProgram, kEventCurves, kEventRate };

    // The engine's side of a parameter set and of the sample rate.
    void apply(VstInt32 index, float v, uint64_t stamp);
    void updateFactors();
    void learningSwitch(float v);
    // The curves in use taken from the engine's program in the model, and written back to it for an event.
    void takeCurves();
    void writeBackCurves(uint64_t stamp);

    float engineValue[kNumParams] = {};  // the values as the engine has taken them
    float engineRate = 44100.0f;
    std::atomic<float> modelRate{44100.0f};  // the rate as the host last set it
    int32_t engineProgram = 0;
    float curveL[kBins], curveR[kBins];  // the curves in use
    bool curvesBehind = false;           // a write-back was left to a later write of the host
    Shown learningShown;
};
