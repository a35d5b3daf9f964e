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

// Where the effect keeps each parameter's state, in table order: a gain's linear gain, a switch's 1 or 0.
struct State {
    float matrix::*gain = nullptr;
    int32_t matrix::*on = nullptr;
};
constexpr State kState[matrix_params::kNumParams] = {
    {.gain = &matrix::midGain}, {.gain = &matrix::sideGain}, {.on = &matrix::encode}};
constexpr bool statesFitScales() {
    for (int id = 0; id < matrix_params::kNumParams; ++id)
        if ((kParams[id].vst.scale == VstScale::gain) != (kState[id].gain != nullptr) ||
            (kParams[id].vst.scale == VstScale::onOff) != (kState[id].on != nullptr))
            return false;
    return true;
}
static_assert(statesFitScales(), "each parameter's state is of the kind its scale reads");

// The table row of a parameter index, or -1 for an empty slot.
int rowAt(VstInt32 index) {
    const VstInt32 id = index - matrix_params::kVstFirstSlot;
    return id >= 0 && id < matrix_params::kNumParams ? int(id) : -1;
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
    const int row = rowAt(index);
    if (row < 0) return;
    const State& state = kState[row];
    if (kParams[row].vst.scale == VstScale::gain)
        store(this->*state.gain, gainFromValue(kParams[row], value));
    else
        store(this->*state.on, matrix_params::vstOn(value) ? 1 : 0);
}

float matrix::getParameter(VstInt32 index) {
    const int row = rowAt(index);
    if (row < 0) return kVstEmptySlot.value;
    const State& state = kState[row];
    if (kParams[row].vst.scale == VstScale::gain) return valueFromGain(kParams[row], load(this->*state.gain));
    return load(this->*state.on) == 1 ? 1.0f : 0.0f;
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
    const State& state = kState[row];
    const float shown = p.vst.scale == VstScale::gain ? matrix_dsp::vstDecibelsFromGain(load(this->*state.gain))
                                                      : float(load(this->*state.on));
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
