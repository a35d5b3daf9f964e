#pragma once
// The compander as a VST 2 effect: the compander core with this build's options (no rebuild limit,
// bypass inside the core, the 8190 stereo lookup scale), programs, parameters from index 2 on, peak
// meters with a fixed decay and the meter getter its editor polls.
#include <cstdint>

#include "CompandCore.h"
#include "CompandParams.h"
#include "audioeffectx.h"

// One program: the normalised parameter values and a name.
struct CompandProgram {
    float linked;     // parameter 9
    float detector;   // parameter 8
    float ratio;      // parameter 2
    float threshold;  // parameter 3
    float attack;     // parameter 4
    float release;    // parameter 5
    float makeup;     // parameter 6
    float softKnee;   // parameter 7
    char name[24];
};
static_assert(sizeof(CompandProgram) == 56);

class compand : public AudioEffectX {
public:
    static constexpr int kNumPrograms = 10;
    static constexpr int kNumParams = 10;
    static constexpr int kTextBytes = 24;

    // Parameter indices (0 and 1 carry no control: the RTAS shell's control 1 is the bypass), as the
    // parameter table places them.
    enum {
        kRatio = compandparams::kParams[compandparams::kRatio].vstIndex,
        kThreshold = compandparams::kParams[compandparams::kThreshold].vstIndex,
        kAttack = compandparams::kParams[compandparams::kAttack].vstIndex,
        kRelease = compandparams::kParams[compandparams::kRelease].vstIndex,
        kMakeupGain = compandparams::kParams[compandparams::kMakeupGain].vstIndex,
        kSoftKnee = compandparams::kParams[compandparams::kSoftKnee].vstIndex,
        kRmsOrPeak = compandparams::kParams[compandparams::kRmsOrPeak].vstIndex,
        kStereoLinked = compandparams::kParams[compandparams::kStereoLinked].vstIndex,
    };
    // getMeter indices.
    enum { kInPeakL, kInPeakR, kOutPeakL, kOutPeakR, kGainL, kGainR };

    // Throws std::bad_alloc when the core cannot be set up.
    explicit compand(audioMasterCallback audioMaster);
    ~compand() override;

    void suspend() override {}
    void resume() override {}
    void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) override;
    void setParameter(VstInt32 index, float value) override;
    float getParameter(VstInt32 index) override;
    void setProgram(VstInt32 program) override;
    void setProgramName(char* name) override;
    void getProgramName(char* name) override;
    void getParameterLabel(VstInt32 index, char* label) override;
    void getParameterDisplay(VstInt32 index, char* text) override;
    void getParameterName(VstInt32 index, char* text) override;
    float getVu() override;
    bool setBypass(bool onOff) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    VstInt32 getVendorVersion() override { return 24578; }
    VstPlugCategory getPlugCategory() override { return kPlugCategEffect; }
    // The attack and release factors follow the rate (they were computed for the old one).
    void setSampleRate(float sampleRate) override;

    float getMeter(int index) const;

    // 1: two channels; 0: input 0 to output 0 only. Written by the RTAS process; a VST host gets
    // the declared two inputs and two outputs.
    std::int32_t stereo = 1;

    const CompandCore& getCore() const { return core; }
    const CompandProgram& getProgramRecord(int index) const { return programs[index]; }

private:
    float& programSlot(VstInt32 index);
    // The last mapped value of parameters 2 to 7, null for others.
    float* mappedSlot(VstInt32 index);
    void ensureSampleRate();

    CompandProgram* programs = nullptr;
    CompandCore core;
    // Last mapped values.
    float ratioParam, thresholdDb, makeupDb, attackMs, releaseS, softKnee;
    float detectorSetting = 0.0f, linkedSetting = 0.0f;
    bool bypass = false;
    float inPeakL = 0, inPeakR = 0, outPeakL = 0, outPeakR = 0;
    std::int32_t meterCounter = 0;
};
