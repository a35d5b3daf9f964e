#pragma once
// The mid/side matrix for VST 2 hosts: two channels, left/right to mid/side or back, a gain on mid
// and on side, and bypass. The RTAS shell sets the stereo flag from the host's channel count.
#include <cstdint>

#include "MatrixDSP.h"
#include "MatrixParams.h"
#include "audioeffectx.h"

class matrix : public AudioEffectX {
public:
    static constexpr int kNumPrograms = 1;
    static constexpr int kNumParams = matrix_params::kVstSlots;
    // Parameter indices; 0 and 1 carry nothing.
    enum {
        kMidGain = matrix_params::kVstFirstSlot + matrix_params::kMidGain,
        kSideGain = matrix_params::kVstFirstSlot + matrix_params::kSideGain,
        kEncode = matrix_params::kVstFirstSlot + matrix_params::kEncode,
    };
    // The parameters an RTAS host gets a control for, which its process and custom UI serve: all of them.
    static constexpr int kFirstControl = matrix_params::kVstFirstSlot, kLastControl = kNumParams - 1;

    explicit matrix(audioMasterCallback audioMaster);

    void resume() override {}
    void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) override;
    void setParameter(VstInt32 index, float value) override;
    float getParameter(VstInt32 index) override;
    void setProgramName(char* name) override;
    void getProgramName(char* name) override;
    void getParameterLabel(VstInt32 index, char* label) override;
    void getParameterDisplay(VstInt32 index, char* text) override;
    void getParameterName(VstInt32 index, char* text) override;
    bool setBypass(bool onOff) override;
    bool getEffectName(char* name) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    VstInt32 getVendorVersion() override { return 24578; }
    VstPlugCategory getPlugCategory() override { return kPlugCategEffect; }

    // bypass and the parameters are set from any of a host's threads while the audio thread plays: the effect
    // writes and reads them with tamblor::hostthreads' store and load. stereoFlag is the RTAS shell's, on its
    // one thread.
    int32_t stereoFlag = 1;
    bool bypass = false;
    // Each parameter's setting in table order, as the conversions take it: a gain's linear gain, a switch's
    // 1 or 0.
    float settings[matrix_params::kNumParams];
    char programName[32] = "Default";
};
