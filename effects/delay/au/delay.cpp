#include "delay.h"

#include <utility>

using namespace dly;

namespace {

const AUPreset* factoryPresets() {
    static const AUPreset presets[kNumPresets] = {
        {0, CFSTR("ADT")},
        {1, CFSTR("Basic Chorus")},
        {2, CFSTR("Slapback Echo")},
        {3, CFSTR("Basic Flange")},
        {4, CFSTR("Filter Echo")},
        {5, CFSTR("Sample & Hold")},
        {6, CFSTR("Pitch Shift Up")},
        {7, CFSTR("Pitch Shift Down")},
        {8, CFSTR("Pitch Up & Feedback")},
        {9, CFSTR("Comb Warble")},
    };
    return presets;
}

}  // namespace

delay::delay(ComponentInstance inComponentInstance) : DelayUnit(inComponentInstance, true, kParams, kNumParams) {
    for (int id = 0; id < kNumParams; ++id) SetParameter(static_cast<AudioUnitParameterID>(id), kParams[id].defaultValue);
}

ComponentResult delay::Initialize() { return initializeEngine(engine_); }

void delay::Cleanup() {
    engine_.release();
    DelayUnit::Cleanup();
}

ComponentResult delay::Reset(AudioUnitScope, AudioUnitElement) {
    if (!IsInitialized()) return kAudioUnitErr_Uninitialized;
    engine_.reset();
    return noErr;
}

ComponentResult delay::GetPresets(CFArrayRef* outData) const {
    if (!outData) return noErr;
    CFMutableArrayRef list = CFArrayCreateMutable(nullptr, kNumPresets, nullptr);
    if (!list) return memFullErr;
    for (int i = 0; i < kNumPresets; ++i) CFArrayAppendValue(list, &factoryPresets()[i]);
    *outData = list;
    return noErr;
}

OSStatus delay::NewFactoryPresetSet(const AUPreset& inNewFactoryPreset) {
    const SInt32 number = inNewFactoryPreset.presetNumber;
    if (number < 0 || number >= kNumPresets) return kAudioUnitErr_InvalidPropertyValue;
    const Preset& p = kPresets[number];
    const bool mixLast = number >= 6;
    const std::pair<int, float> steps[] = {
        {kAutoTime, 0.0f},     {kPolarity, 0.0f},       {kTimeLock, 0.0f},      {kLfoLock, 0.0f},
        {kFreeze, 0.0f},       {kTime, p.time},         {kFeedback, p.feedback}, {kLfoFreq, p.lfoFreq},
        {kLfoDepth, p.lfoDepth}, {kLfoShape, p.lfoShape}, {kLfoPhase, kPresetPhase},
        {mixLast ? kFilterFreq : kMix, mixLast ? p.filterFreq : p.mix},
        {mixLast ? kResonance : kFilterFreq, mixLast ? p.resonance : p.filterFreq},
        {mixLast ? kTwoHead : kResonance, mixLast ? p.twoHead : p.resonance},
        {mixLast ? kMix : kTwoHead, mixLast ? p.mix : p.twoHead},
    };
    for (const auto& [id, value] : steps) SetParameter(static_cast<AudioUnitParameterID>(id), value);
    return noErr;
}

void delay::GetUIComponentDescs(ComponentDescription* inDescArray) {
    if (inDescArray) inDescArray[0] = viewDescription(0x2B646C61 /* '+dla' */);
}

ComponentResult delay::ProcessBufferLists(AudioUnitRenderActionFlags&, const AudioBufferList& inBuffer,
                                          AudioBufferList& outBuffer, UInt32 inFramesToProcess) {
    return render(engine_, inBuffer, outBuffer, inFramesToProcess);
}
