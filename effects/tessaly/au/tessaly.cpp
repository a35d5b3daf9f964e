/*
 * Connects the waveshaper arithmetic to the host. Six global decibel parameters are read by a
 * kernel, turned into polynomial weights and applied to its channel's samples. A kernel keeps its
 * weights between calls and looks at the levels again only when the globals' change count moves.
 * The channel count is declared as a property at construction but takes its value in Initialize.
 */
#include "tessaly.h"

#include <AUComponentEntry.h>

using namespace tessaly_ids;

namespace {

CFStringRef parameterName(AudioUnitParameterID id) {
    // Indexed by parameter id without a check, in the order of the weights: id 5 is the 7th
    // harmonic, as there is no 6th.
    static const CFStringRef names[kNumParams] = {CFSTR("fundamental"),  CFSTR("2nd harmonic"), CFSTR("3rd harmonic"),
                                                  CFSTR("4th harmonic"), CFSTR("5th harmonic"), CFSTR("7th harmonic")};
    return names[id];
}

}  // namespace

tessaly::tessaly(ComponentInstance inInstance) : AUEffectBase(inInstance, true) {
    DeclareChannelCountProperty(kChannelCountProperty, &numChannels);
    for (AudioUnitParameterID id = 0; id < kNumParams; ++id) SetParameter(id, tessaly_dsp::kDefaultLevels[id]);
}

ComponentResult tessaly::Initialize() {
    const ComponentResult result = AUEffectBase::Initialize();
    if (result != noErr) return result;
    numChannels = GetNumberOfChannels();
    return noErr;
}

void tessaly::tessalyKernel::Process(const Float32* inSourceP, Float32* inDestP, UInt32 inFramesToProcess,
                                     UInt32 inNumChannels, bool& ioSilence) {
    const AUElement& globals = *mAudioUnit->Globals();
    // The levels are read again only after a parameter changed (count read before the values).
    const UInt32 changes = globals.GetChangeCount();
    // The null test forces a read on the first call, when seen_ is still 0 and could equal the
    // count.
    if (!current_ || changes != seen_) {
        float levels[tessaly_dsp::kLevels];
        for (int k = 0; k < tessaly_dsp::kLevels; ++k)
            levels[k] = globals.GetParameter(static_cast<AudioUnitParameterID>(k));
        current_ = &weights_.get(levels);
        seen_ = changes;
    }
    const tessaly_dsp::Weights& w = *current_;
    // The channel count is the stride: with two channels a kernel touches every second sample,
    // with one it takes the four-lane path.
    tessaly_dsp::process(w, inSourceP, inDestP, inFramesToProcess, inNumChannels);
    // The even polynomials turn silence into a constant: the output is silent only when that
    // constant is 0.
    if (ioSilence && tessaly_dsp::shape(w, 0.0f) != 0.0f) ioSilence = false;
}

ComponentResult tessaly::GetParameterInfo(AudioUnitScope inScope, AudioUnitParameterID inParameterID,
                                          AudioUnitParameterInfo& outParameterInfo) {
    if (inScope != kAudioUnitScope_Global || inParameterID >= kNumParams) return kAudioUnitErr_InvalidParameter;
    outParameterInfo.flags = kAudioUnitParameterFlag_IsReadable | kAudioUnitParameterFlag_IsWritable;
    // False, because the names are constant strings that the host must not release.
    FillInParameterName(outParameterInfo, parameterName(inParameterID), false);
    outParameterInfo.unit = kAudioUnitParameterUnit_Decibels;
    outParameterInfo.minValue = -60.0f;
    outParameterInfo.maxValue = 0.0f;
    outParameterInfo.defaultValue = tessaly_dsp::kDefaultLevels[inParameterID];
    return noErr;
}

// Fills one entry, matching the 1 from GetNumCustomUIComponents.
void tessaly::GetUIComponentDescs(ComponentDescription* inDescArray) {
    if (!inDescArray) return;
    using tamblor::au::fourcc;
    inDescArray[0] =
        ComponentDescription{kAudioUnitCarbonViewComponentType, fourcc(kViewSubtype), fourcc("TMBR"), 0, 0};
}
