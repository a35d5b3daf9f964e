#pragma once
// The pitch-shifting delay as a VST 2 effect: the shared engine driven by 0..1 parameters, programs
// kept as parameter values, and note-ons that pick the ratio step and octave. The RTAS shell writes the
// stereo flag, the processing rate and the tempo; a plain VST host leaves them at mono, 44100 and 0.
#include <cstdint>

#include "SkelwingEngine.h"
#include "SkelwingParams.h"
#include "audioeffectx.h"

// One program: the parameter values (0..1) and a name.
struct SkelwingProgram {
    float time, feedback, pitchFactor, mix, loopDepth, octave, timeLock, midiTuning;
    char name[24];
};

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
    skw::Engine engine{skw::Scaling::normalised};
};
