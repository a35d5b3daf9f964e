#pragma once
// The compander as a VST 2 effect: the compander core with this build's options (no rebuild limit,
// bypass inside the core, the 8190 stereo lookup scale), programs, parameters from index 2 on, peak
// meters with a fixed decay and the meter getter its editor polls.
//
// A host calls it from two threads at once. What it reads back (parameter values, texts, programs,
// meters) is answered from values any thread may read and write whole; the core is the engine, which
// only the thread running the blocks writes. A change made on that thread (automation, the RTAS
// process) reaches the core at once; one made on another thread reaches it at the start of the next
// block.
#include <atomic>
#include <cstdint>

#include "CompandCore.h"
#include "CompandParams.h"
#include "HostThreads.h"
#include "audioeffectx.h"

// One program: the normalised parameter values, each in its slot (compandparams::programSlot), and a name.
struct CompandProgram {
    float values[compandparams::vstParamCount()];
    char name[24];
};
static_assert(sizeof(CompandProgram) == sizeof(float) * compandparams::vstParamCount() + 24);

class compand : public AudioEffectX {
public:
    static constexpr int kNumPrograms = 10;
    static constexpr int kNumParams = compandparams::lastVstIndex() + 1;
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

    // The engine, for the thread that runs the blocks.
    const CompandCore& getCore() const { return core; }
    const CompandProgram& getProgramRecord(int index) const { return programs[index]; }

private:
    // One parameter as the host reads it back (the switches as 1.0 or 0.0) and as the core takes it
    // (the ratio, the threshold and knee, the attack and release factors, the makeup as a gain), written
    // together so that the two always belong to one setting.
    struct alignas(8) Setting {
        float mapped;
        float core;
    };
    static_assert(std::atomic_ref<Setting>::is_always_lock_free);

    void ensureSampleRate();
    // Marks the parameter rows in `rows` changed, and brings the core up to date at once when the
    // calling thread may write it.
    void handOver(std::uint64_t rows);
    // On the thread that runs the blocks: the core takes every change handed over since it last looked.
    void takeChanges();

    CompandProgram* programs = nullptr;
    CompandCore core;
    Setting settings[compandparams::kNumParams] = {};
    bool bypass = false;
    tamblor::hostthreads::ChangedSet changed;
    tamblor::hostthreads::EngineOwner owner;
    // Program switches under way on threads other than the blocks': the core waits for the whole program.
    std::int32_t programsChanging = 0;
    // The engine's meters, and what getMeter reads: input, output, gain, as getMeter numbers them.
    CompandMeters meters;
    float shownMeters[6] = {0, 0, 0, 0, 1, 1};
};
