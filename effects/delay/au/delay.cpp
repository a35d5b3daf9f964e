#include "delay.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

using namespace dly;

namespace {

constexpr OSType code(const char (&s)[5]) {
    return (OSType(static_cast<unsigned char>(s[0])) << 24) | (OSType(static_cast<unsigned char>(s[1])) << 16) |
           (OSType(static_cast<unsigned char>(s[2])) << 8) | OSType(static_cast<unsigned char>(s[3]));
}

AudioUnitParameterUnit unitOf(Unit u) {
    switch (u) {
    case Unit::Boolean: return kAudioUnitParameterUnit_Boolean;
    case Unit::Indexed: return kAudioUnitParameterUnit_Indexed;
    case Unit::Percent: return kAudioUnitParameterUnit_Percent;
    case Unit::Hertz: return kAudioUnitParameterUnit_Hertz;
    case Unit::Degrees: return kAudioUnitParameterUnit_Degrees;
    case Unit::Milliseconds: break;
    }
    return kAudioUnitParameterUnit_Milliseconds;
}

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

delay::delay(ComponentInstance inComponentInstance) : AUEffectBase(inComponentInstance, true) {
    mChannelInfo = static_cast<AUChannelInfo*>(std::malloc(2 * sizeof(AUChannelInfo)));
    if (!mChannelInfo) throw std::bad_alloc();
    mChannelInfo[0] = AUChannelInfo{1, 1};
    mChannelInfo[1] = AUChannelInfo{2, 2};
    for (int id = 0; id < kNumParams; ++id) SetParameter(static_cast<AudioUnitParameterID>(id), kParams[id].defaultValue);
}

delay::~delay() { std::free(mChannelInfo); }

ComponentResult delay::Initialize() {
    const ComponentResult result = AUEffectBase::Initialize();
    if (result != noErr) return result;
    const UInt32 channels = GetInput(0)->NumberChannels();
    if (!engine_.allocate(channels, GetSampleRate())) throw std::bad_alloc();
    mChannelCount = channels;
    return noErr;
}

void delay::Cleanup() {
    engine_.release();
    AUEffectBase::Cleanup();
}

ComponentResult delay::Reset(AudioUnitScope, AudioUnitElement) {
    if (!IsInitialized()) return kAudioUnitErr_Uninitialized;
    engine_.reset();
    return noErr;
}

ComponentResult delay::GetPropertyInfo(AudioUnitPropertyID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                                       UInt32& outDataSize, Boolean& outWritable) {
    if (inID == kChannelCountProperty) {
        outDataSize = sizeof(UInt32);
        outWritable = false;
        return noErr;
    }
    return AUEffectBase::GetPropertyInfo(inID, inScope, inElement, outDataSize, outWritable);
}

ComponentResult delay::GetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                                   void* outData) {
    if (inID == kChannelCountProperty) {
        if (!outData) return kAudioUnitErr_InvalidPropertyValue;
        std::memcpy(outData, &mChannelCount, sizeof mChannelCount);
        return noErr;
    }
    return AUEffectBase::GetProperty(inID, inScope, inElement, outData);
}

ComponentResult delay::GetParameterInfo(AudioUnitScope inScope, AudioUnitParameterID inParameterID,
                                        AudioUnitParameterInfo& outParameterInfo) {
    if (inScope != kAudioUnitScope_Global || inParameterID >= static_cast<AudioUnitParameterID>(kNumParams))
        return kAudioUnitErr_InvalidParameter;
    const ParamDef& p = kParams[inParameterID];
    outParameterInfo.flags = kAudioUnitParameterFlag_IsReadable | kAudioUnitParameterFlag_IsWritable;
    if (p.logarithmic) outParameterInfo.flags |= kAudioUnitParameterFlag_DisplayLogarithmic;
    FillInParameterName(outParameterInfo, __CFStringMakeConstantString(p.name), false);
    outParameterInfo.unit = unitOf(p.unit);
    outParameterInfo.minValue = p.minValue;
    outParameterInfo.maxValue = p.maxValue;
    outParameterInfo.defaultValue = p.defaultValue;
    return noErr;
}

ComponentResult delay::GetParameterValueStrings(AudioUnitScope, AudioUnitParameterID, CFArrayRef*) {
    return kAudioUnitErr_InvalidProperty;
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
    if (!inDescArray) return;
    inDescArray[0] = ComponentDescription{kAudioUnitCarbonViewComponentType, code("+dla"), code("TMBR"), 0, 0};
}

UInt32 delay::SupportedNumChannels(const AUChannelInfo** outInfo) {
    if (!mChannelInfo) return 0;
    if (outInfo) *outInfo = mChannelInfo;
    return 2;
}

double delay::hostTempo() {
    Float64 beat = 0, tempo = 0;
    if (CallHostBeatAndTempo(&beat, &tempo) != noErr) return 0.0;
    return tempo;
}

float delay::getMIDIClockPeriod() { return delaydsp::beatsPerSecond(hostTempo()); }

ComponentResult delay::ProcessBufferLists(AudioUnitRenderActionFlags&, const AudioBufferList& inBuffer,
                                          AudioBufferList& outBuffer, UInt32 inFramesToProcess) {
    const UInt32 buffers = inBuffer.mNumberBuffers;
    if (buffers < 1 || buffers > 2 || outBuffer.mNumberBuffers < buffers) return kAudioUnitErr_FormatNotSupported;
    float params[kNumParams];
    for (int id = 0; id < kNumParams; ++id) params[id] = Globals()->GetParameter(static_cast<AudioUnitParameterID>(id));
    const auto* inL = static_cast<const float*>(inBuffer.mBuffers[0].mData);
    const auto* inR = static_cast<const float*>(inBuffer.mBuffers[buffers - 1].mData);
    auto* outL = static_cast<float*>(outBuffer.mBuffers[0].mData);
    auto* outR = static_cast<float*>(outBuffer.mBuffers[buffers - 1].mData);
    outBuffer.mBuffers[0].mDataByteSize = 4 * inFramesToProcess;
    engine_.process(inL, inR, outL, outR, inFramesToProcess, params, hostTempo());
    return noErr;
}
