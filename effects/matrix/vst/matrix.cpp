#include "matrix.h"

#include <cmath>
#include <cstring>

#include "MatrixDSP.h"

namespace {

// The float one unit below the nearest to 1/24: the factor that maps ±12 dB onto 0..1.
const float kPerDecibel = [] {
    const uint32_t bits = 0x3D2AAAAAu;
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}();

struct ParameterText {
    const char* name;
    const char* label;
};
constexpr ParameterText kTexts[matrix::kNumParams] = {
    {"ERROR", "ERROR"}, {"ERROR", "ERROR"}, {"mid gain", " dB"}, {"side gain", " dB"}, {"encode", ""}};

bool used(VstInt32 index) { return index >= matrix::kMidGain && index <= matrix::kEncode; }

constexpr VstInt32 kTextChars = 23;

}  // namespace

matrix::matrix(audioMasterCallback audioMaster) : AudioEffectX(audioMaster, kNumPrograms, kNumParams) {
    setNumInputs(2);
    setNumOutputs(2);
    setUniqueID(('+' << 24) | ('m' << 16) | ('t' << 8) | 'x');
}

float matrix::gainFromValue(float x) { return powf(10.0f, (x - 0.5f) * 24.0f * 0.05f); }

float matrix::valueFromGain(float gain) { return 20.0f * log10f(gain) * kPerDecibel + 0.5f; }

void matrix::processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) {
    if (stereoFlag != 1 || sampleFrames <= 0) return;
    const uint32_t n = static_cast<uint32_t>(sampleFrames);
    if (bypass) {
        // The host may hand the same buffers in and out.
        for (int c = 0; c < 2; ++c)
            if (outputs[c] != inputs[c]) std::memmove(outputs[c], inputs[c], n * sizeof(float));
        return;
    }
    if (encode != 0) matrix_dsp::decode(inputs[0], inputs[1], outputs[0], outputs[1], n, midGain, sideGain);
    else matrix_dsp::encode(inputs[0], inputs[1], outputs[0], outputs[1], n, midGain, sideGain);
}

void matrix::setParameter(VstInt32 index, float value) {
    switch (index) {
    case kMidGain: midGain = gainFromValue(value); break;
    case kSideGain: sideGain = gainFromValue(value); break;
    case kEncode: encode = value > 0.5f ? 1 : 0; break;
    default: break;
    }
}

float matrix::getParameter(VstInt32 index) {
    switch (index) {
    case kMidGain: return valueFromGain(midGain);
    case kSideGain: return valueFromGain(sideGain);
    case kEncode: return encode == 1 ? 1.0f : 0.0f;
    default: return -1.0f;
    }
}

void matrix::setProgramName(char* name) {
    if (name) vst_strncpy(programName, name, sizeof programName - 1);
}

void matrix::getProgramName(char* name) { vst_strncpy(name, programName, kVstMaxProgNameLen - 1); }

void matrix::getParameterLabel(VstInt32 index, char* label) {
    vst_strncpy(label, index >= 0 && index < kNumParams ? kTexts[index].label : "ERROR", kTextChars);
}

void matrix::getParameterName(VstInt32 index, char* text) {
    vst_strncpy(text, index >= 0 && index < kNumParams ? kTexts[index].name : "ERROR", kTextChars);
}

void matrix::getParameterDisplay(VstInt32 index, char* text) {
    if (!used(index)) {
        vst_strncpy(text, "ERROR", kTextChars);
        return;
    }
    if (index == kEncode) int2string(encode, text, kTextChars);
    else float2string(20.0f * log10f(index == kMidGain ? midGain : sideGain), text, kTextChars);
}

bool matrix::setBypass(bool onOff) {
    bypass = onOff;
    return onOff;
}

bool matrix::getEffectName(char* name) {
    vst_strncpy(name, "+matrix", kVstMaxEffectNameLen - 1);
    return true;
}

bool matrix::getVendorString(char* text) {
    vst_strncpy(text, "Tamblor", kVstMaxVendorStrLen - 1);
    return true;
}

bool matrix::getProductString(char* text) {
    vst_strncpy(text, "+matrix", kVstMaxProductStrLen - 1);
    return true;
}
