/*
 * Connects the host's AudioUnit calls to the delay engine. The constructor fills in the parameter
 * defaults, Initialize readies the engine, each render call passes it to the shared base with the
 * host's buffers, and Cleanup releases it. Presets reach the sound only as ordinary parameter
 * writes.
 */
#include "delay.h"

#include <array>
#include <utility>

using namespace dly;

namespace {

// The factory presets as a host lists them: numbered in table order and named from the table, each name a
// constant string as CFSTR makes of a literal, made once.
const AUPreset* factoryPresets() {
    // Static because GetPresets hands out pointers into this array, which must stay valid after
    // the call.
    static const auto presets = [] {
        std::array<AUPreset, kNumPresets> list{};
        for (int i = 0; i < kNumPresets; ++i) list[size_t(i)] = {i, __CFStringMakeConstantString(kPresets[i].name)};
        return list;
    }();
    return presets.data();
}

}  // namespace

delay::delay(ComponentInstance inComponentInstance) : DelayUnit(inComponentInstance, true, kParams, kNumParams) {
    for (int id = 0; id < kNumParams; ++id)
        SetParameter(static_cast<AudioUnitParameterID>(id), kParams[id].defaultValue);
}

ComponentResult delay::Initialize() { return initializeEngine(engine_); }

void delay::Cleanup() {
    // The engine's lines and ring go first, then the base does its own cleanup.
    engine_.release();
    DelayUnit::Cleanup();
}

ComponentResult delay::Reset(AudioUnitScope, AudioUnitElement) {
    // Before initialization there are no lines to clear, so the call is refused.
    if (!IsInitialized()) return kAudioUnitErr_Uninitialized;
    engine_.reset();
    return noErr;
}

ComponentResult delay::GetPresets(CFArrayRef* outData) const {
    // The SDK passes null merely to ask whether presets exist; noErr answers yes.
    if (!outData) return noErr;
    // Null callbacks make the array hold plain pointers without retaining them. The caller
    // releases the array, never the presets.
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
    // Only the order of the last four writes differs: preset 5 sets mix, filter freq, resonance,
    // two head, while preset 6 sets filter freq, resonance, two head, mix.
    const bool mixLast = number >= 6;
    const std::pair<int, float> steps[] = {
        // clang-format off
        {kAutoTime, 0.0f},     {kPolarity, 0.0f},       {kTimeLock, 0.0f},      {kLfoLock, 0.0f},
        {kFreeze, 0.0f},       {kTime, p.time},         {kFeedback, p.feedback}, {kLfoFreq, p.lfoFreq},
        {kLfoDepth, p.lfoDepth}, {kLfoShape, p.lfoShape}, {kLfoPhase, kPresetPhase},
        {mixLast ? kFilterFreq : kMix, mixLast ? p.filterFreq : p.mix},
        {mixLast ? kResonance : kFilterFreq, mixLast ? p.resonance : p.filterFreq},
        {mixLast ? kTwoHead : kResonance, mixLast ? p.twoHead : p.resonance},
        {mixLast ? kMix : kTwoHead, mixLast ? p.mix : p.twoHead},
        // clang-format on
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
