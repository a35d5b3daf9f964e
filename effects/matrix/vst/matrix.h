#pragma once
// The mid/side matrix for VST 2 hosts: two channels, left/right to mid/side or back, a gain on mid
// and on side, and bypass. The RTAS shell sets the stereo flag from the host's channel count.
#include <cstdint>

#include "audioeffectx.h"

class matrix : public AudioEffectX {
public:
    static constexpr int kNumPrograms = 1;
    static constexpr int kNumParams = 5;
    // Parameter indices; 0 and 1 carry nothing.
    enum { kMidGain = 2, kSideGain = 3, kEncode = 4 };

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

    // Host value 0..1 to linear gain (-12..+12 dB) and back.
    static float gainFromValue(float x);
    static float valueFromGain(float gain);

    int32_t stereoFlag = 1;
    bool bypass = false;
    float midGain = 1.0f;
    float sideGain = 1.0f;
    int32_t encode = 0;
    char programName[32] = "Default";
};
