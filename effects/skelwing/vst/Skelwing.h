#pragma once
// The pitch-shifting delay as a VST 2 effect: the shared engine driven by 0..1 parameters, programs
// kept as parameter values, and note-ons that pick the ratio step and octave. The RTAS shell writes the
// stereo flag, the processing rate and the tempo; a plain VST host leaves them at mono, 44100 and 0.
//
// A host calls it from two threads at once. The parameter values and programs are answered from values
// any thread may read and write whole; the engine is written only by the thread running the blocks. A
// change made on that thread (automation, note-ons, the RTAS process) reaches the engine at once; one
// made on another thread reaches it at the start of the next block.
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "HostThreads.h"
#include "SkelwingEngine.h"
#include "SkelwingParams.h"
#include "audioeffectx.h"

// One program: the parameter values (0..1) and a name.
struct SkelwingProgram {
    float time, feedback, pitchFactor, mix, loopDepth, octave, timeLock, midiTuning;
    char name[24];
};
// Each parameter's field of a program, in the parameters' order.
inline constexpr float SkelwingProgram::*kSkelwingProgramFields[] = {
    &SkelwingProgram::time,     &SkelwingProgram::pitchFactor, &SkelwingProgram::feedback,
    &SkelwingProgram::octave,   &SkelwingProgram::loopDepth,   &SkelwingProgram::mix,
    &SkelwingProgram::timeLock, &SkelwingProgram::midiTuning,
};
// One field for every parameter, each field once, and every value the record keeps among them.
static_assert(std::size(kSkelwingProgramFields) == skw::kNumParameters);
static_assert([] {
    for (size_t a = 0; a < std::size(kSkelwingProgramFields); ++a)
        for (size_t b = 0; b < a; ++b)
            if (kSkelwingProgramFields[a] == kSkelwingProgramFields[b]) return false;
    return true;
}());
static_assert(offsetof(SkelwingProgram, name) == sizeof(float) * skw::kNumParameters);

class Skelwing : public AudioEffectX {
public:
    static constexpr int kNumPrograms = 10;
    static constexpr int kNumParams = skw::kFirstVSTIndex + skw::kNumParameters;
    // Parameter indices (those below kTime carry nothing), in the order of the table's ids.
    enum {
        kTime = skw::kFirstVSTIndex,
        kPitchFactor,
        kFeedback,
        kOctave,
        kLoopDepth,
        kMix,
        kTimeLock,
        kMidiTuning,
    };
    // The table's row of a parameter index from kTime to kMidiTuning.
    static const skw::ParamDef& paramDef(VstInt32 index) { return skw::kParams[index - kTime]; }

    // Throws std::bad_alloc when the lines cannot be had.
    explicit Skelwing(audioMasterCallback audioMaster);
    ~Skelwing() override;

    void suspend() override {}
    void resume() override;
    void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) override;
    void setParameter(VstInt32 index, float value) override;
    float getParameter(VstInt32 index) override;
    void setProgram(VstInt32 program) override;
    void setProgramName(char* name) override;
    void getProgramName(char* name) override;
    void getParameterLabel(VstInt32 index, char* label) override;
    void getParameterDisplay(VstInt32 index, char* text) override;
    void getParameterName(VstInt32 index, char* text) override;
    bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text) override;
    VstInt32 processEvents(VstEvents* events) override;
    bool getEffectName(char* name) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    VstInt32 getVendorVersion() override { return 1000; }
    VstInt32 canDo(char* text) override;
    VstPlugCategory getPlugCategory() override { return kPlugCategEffect; }

    // Written by the RTAS shell only.
    int32_t stereo = 0;               // 1: the second channel is processed
    float processingRate = 44100.0f;  // the rate the engine runs at (Hz)
    float midiTuning = 0;             // below 0.5 just, else equal-tempered
    float tempo = 0;                  // beats per minute

    SkelwingProgram* programs = nullptr;
    char ratioNames[skw::kNumRatios][6] = {};
    // Written only by the thread that runs the blocks.
    skw::Engine engine{skw::Scaling::normalised};

private:
    // Marks `row` changed (-1: nothing) and brings the engine up to date at once when the calling
    // thread may write it.
    void handOver(int row);
    // On the thread that runs the blocks: the engine takes every change handed over since it last looked.
    void takeChanges();

    // The parameters' values as last set, by row: what getParameter reads and the engine takes.
    float values[skw::kNumParameters] = {};
    tamblor::hostthreads::ChangedSet changed;
    tamblor::hostthreads::EngineOwner owner;
    // Program switches under way on threads other than the blocks': the engine waits for the whole program.
    int32_t programsChanging = 0;
    bool clearPending = false;  // resume asked for silent lines
};
