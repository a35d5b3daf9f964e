#pragma once
// The phase scope as a VST effect: stereo passes through unchanged while the analysis keeps what the
// editor shows (histories, peaks, bit activity). Parameter 2 is how many history samples the scope
// draws; parameters 0 and 1 are placeholders that read -1 and "ERROR".
#include "HostThreads.h"
#include "OrvaneAnalysis.h"
#include "OrvaneParams.h"
#include "audioeffectx.h"

class orvane : public AudioEffectX {
public:
    enum { kError0 = 0, kError1 = 1, kDisplay = orvane_params::kSamples.vst.slot };
    enum { kNumParams = orvane_params::kVstSlots };

    explicit orvane(audioMasterCallback audioMaster);
    ~orvane() override;

    void resume() override {}
    void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) override;

    void setParameter(VstInt32 index, float value) override;
    float getParameter(VstInt32 index) override;
    void getParameterName(VstInt32 index, char* text) override;
    void getParameterLabel(VstInt32 index, char* text) override;
    void getParameterDisplay(VstInt32 index, char* text) override;
    void setProgramName(char* name) override;
    void getProgramName(char* name) override;
    bool getEffectName(char* name) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    VstInt32 getVendorVersion() override { return 0x6002; }
    VstPlugCategory getPlugCategory() override { return kPlugCategEffect; }

    // The editor's reads, on its own thread while the audio thread writes.
    void getBitLevels(float* left, float* right) const;
    float getPeak(int channel) const;
    int32_t getDisplaySamples() const { return tamblor::hostthreads::load(displaySamples); }
    const OrvaneAnalysis& getAnalysis() const {
        analysis.settleLevels();
        return analysis;
    }

private:
    OrvaneAnalysis analysis;

public:
    // The histories the scope draws, 512 samples each, oldest first. They move as blocks arrive:
    // read them through these at every draw.
    float* const& historyL = analysis.historyL;
    float* const& historyR = analysis.historyR;

private:
    // Set by a host from any thread at once (automation and its interface): stored and read atomically.
    int32_t displaySamples = orvane_params::kSamples.defaultValue;
    char programName[32];
};
