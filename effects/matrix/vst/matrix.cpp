#include "matrix.h"

#include <cstring>

#include "HostThreads.h"

using matrix_params::kParams;
using matrix_params::kVstEmptySlot;
using matrix_params::ParamDef;
using tamblor::hostthreads::load;
using tamblor::hostthreads::store;

namespace {

using matrix_params::VstScale;

// The table row of a parameter index, or -1 for an empty slot.
int rowAt(VstInt32 index) {
    const VstInt32 id = index - matrix_params::kVstFirstSlot;
    return id >= 0 && id < matrix_params::kNumParams ? int(id) : -1;
}

// The setting of a host value, and the host value of a setting.
float settingFromValue(const ParamDef& p, float x) {
    if (p.vst.scale == VstScale::gain) return matrix_dsp::vstGainFromDecibels(matrix_params::vstLevel(p, x));
    return matrix_params::vstOn(x) ? 1.0f : 0.0f;
}
float valueFromSetting(const ParamDef& p, float setting) {
    if (p.vst.scale == VstScale::gain) return matrix_params::vstValue(p, matrix_dsp::vstDecibelsFromGain(setting));
    return setting == 1.0f ? 1.0f : 0.0f;
}

constexpr VstInt32 kTextChars = 23;

}  // namespace

matrix::matrix(audioMasterCallback audioMaster) : AudioEffectX(audioMaster, kNumPrograms, kNumParams) {
    setNumInputs(2);
    setNumOutputs(2);
    setUniqueID(('+' << 24) | ('m' << 16) | ('t' << 8) | 'x');
    for (int row = 0; row < matrix_params::kNumParams; ++row) {
        const ParamDef& p = kParams[row];
        settings[row] = p.vst.scale == VstScale::gain ? matrix_dsp::vstGainFromDecibels(p.defaultValue)
                                                      : (p.defaultValue != 0.0f ? 1.0f : 0.0f);
    }
}

// A host may set the parameters from its interface thread while this runs on its audio thread: each setting
// is read once, at the start of the block, so a change plays from the next block on.
void matrix::processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) {
    if (stereoFlag != 1 || sampleFrames <= 0) return;
    const bool bypassed = load(bypass);
    float now[matrix_params::kNumParams];
    for (int row = 0; row < matrix_params::kNumParams; ++row) now[row] = load(settings[row]);
    const uint32_t n = static_cast<uint32_t>(sampleFrames);
    if (bypassed) {
        // The host may hand the same buffers in and out.
        for (int c = 0; c < 2; ++c)
            if (outputs[c] != inputs[c]) std::memmove(outputs[c], inputs[c], n * sizeof(float));
        return;
    }
    matrix_dsp::process(now, inputs[0], inputs[1], outputs[0], outputs[1], n);
}

void matrix::setParameter(VstInt32 index, float value) {
    const int row = rowAt(index);
    if (row < 0) return;
    store(settings[row], settingFromValue(kParams[row], value));
}

float matrix::getParameter(VstInt32 index) {
    const int row = rowAt(index);
    if (row < 0) return kVstEmptySlot.value;
    return valueFromSetting(kParams[row], load(settings[row]));
}

void matrix::setProgramName(char* name) {
    if (name) vst_strncpy(programName, name, sizeof programName - 1);
}

void matrix::getProgramName(char* name) { vst_strncpy(name, programName, kVstMaxProgNameLen - 1); }

void matrix::getParameterLabel(VstInt32 index, char* label) {
    const int row = rowAt(index);
    vst_strncpy(label, row < 0 ? kVstEmptySlot.text : kParams[row].vst.label, kTextChars);
}

void matrix::getParameterName(VstInt32 index, char* text) {
    const int row = rowAt(index);
    vst_strncpy(text, row < 0 ? kVstEmptySlot.text : kParams[row].name, kTextChars);
}

// A gain shows its level in dB, a switch its state.
void matrix::getParameterDisplay(VstInt32 index, char* text) {
    const int row = rowAt(index);
    if (row < 0) {
        vst_strncpy(text, kVstEmptySlot.text, kTextChars);
        return;
    }
    const ParamDef& p = kParams[row];
    const float setting = load(settings[row]);
    const float shown = p.vst.scale == VstScale::gain ? matrix_dsp::vstDecibelsFromGain(setting) : setting;
    if (p.vst.display == matrix_params::VstDisplay::whole)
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
