#include "matrix.h"

#include <cstring>

#include "HostThreads.h"

using matrix_params::kParams;
using matrix_params::kVstEmptySlot;
using matrix_params::ParamDef;
using tamblor::hostthreads::load;
using tamblor::hostthreads::store;

namespace {

// The parameter in a slot, or null for an empty one.
const ParamDef* paramAt(VstInt32 index) {
    const VstInt32 id = index - matrix_params::kVstFirstSlot;
    return id >= 0 && id < matrix_params::kNumParams ? &kParams[id] : nullptr;
}

// The gain of a host value, and the host value of a gain, for a gain parameter.
float gainFromValue(const ParamDef& p, float x) {
    return matrix_dsp::vstGainFromDecibels(matrix_params::vstLevel(p, x));
}
float valueFromGain(const ParamDef& p, float gain) {
    return matrix_params::vstValue(p, matrix_dsp::vstDecibelsFromGain(gain));
}

constexpr VstInt32 kTextChars = 23;

}  // namespace

matrix::matrix(audioMasterCallback audioMaster) : AudioEffectX(audioMaster, kNumPrograms, kNumParams) {
    setNumInputs(2);
    setNumOutputs(2);
    setUniqueID(('+' << 24) | ('m' << 16) | ('t' << 8) | 'x');
}

// A host may set the parameters from its interface thread while this runs on its audio thread: each setting
// is read once, at the start of the block, so a change plays from the next block on.
void matrix::processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) {
    if (stereoFlag != 1 || sampleFrames <= 0) return;
    const bool bypassed = load(bypass);
    const float gm = load(midGain), gs = load(sideGain);
    const bool decoding = load(encode) != 0;
    const uint32_t n = static_cast<uint32_t>(sampleFrames);
    if (bypassed) {
        // The host may hand the same buffers in and out.
        for (int c = 0; c < 2; ++c)
            if (outputs[c] != inputs[c]) std::memmove(outputs[c], inputs[c], n * sizeof(float));
        return;
    }
    if (decoding)
        matrix_dsp::decode(inputs[0], inputs[1], outputs[0], outputs[1], n, gm, gs);
    else
        matrix_dsp::encode(inputs[0], inputs[1], outputs[0], outputs[1], n, gm, gs);
}

void matrix::setParameter(VstInt32 index, float value) {
    switch (index) {
    case kMidGain: store(midGain, gainFromValue(kParams[matrix_params::kMidGain], value)); break;
    case kSideGain: store(sideGain, gainFromValue(kParams[matrix_params::kSideGain], value)); break;
    case kEncode: store(encode, matrix_params::vstOn(value) ? 1 : 0); break;
    default: break;
    }
}

float matrix::getParameter(VstInt32 index) {
    switch (index) {
    case kMidGain: return valueFromGain(kParams[matrix_params::kMidGain], load(midGain));
    case kSideGain: return valueFromGain(kParams[matrix_params::kSideGain], load(sideGain));
    case kEncode: return load(encode) == 1 ? 1.0f : 0.0f;
    default: return kVstEmptySlot.value;
    }
}

void matrix::setProgramName(char* name) {
    if (name) vst_strncpy(programName, name, sizeof programName - 1);
}

void matrix::getProgramName(char* name) { vst_strncpy(name, programName, kVstMaxProgNameLen - 1); }

void matrix::getParameterLabel(VstInt32 index, char* label) {
    const ParamDef* p = paramAt(index);
    vst_strncpy(label, p ? p->vst.label : kVstEmptySlot.text, kTextChars);
}

void matrix::getParameterName(VstInt32 index, char* text) {
    const ParamDef* p = paramAt(index);
    vst_strncpy(text, p ? p->name : kVstEmptySlot.text, kTextChars);
}

void matrix::getParameterDisplay(VstInt32 index, char* text) {
    const ParamDef* p = paramAt(index);
    if (!p) {
        vst_strncpy(text, kVstEmptySlot.text, kTextChars);
        return;
    }
    const float shown = index == kEncode ? float(load(encode))
                                         : matrix_dsp::vstDecibelsFromGain(load(index == kMidGain ? midGain : sideGain));
    if (p->vst.display == matrix_params::VstDisplay::whole)
        int2string(VstInt32(shown), text, kTextChars);
    else
        float2string(shown, text, kTextChars);
}

bool matrix::setBypass(bool onOff) {
    store(bypass, onOff);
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
