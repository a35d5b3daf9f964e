#include "vossker.h"

#include <cstdlib>
#include <cstring>
#include <new>

using namespace vsk;

namespace {

constexpr OSType code(const char (&s)[5]) {
    return (OSType(static_cast<unsigned char>(s[0])) << 24) | (OSType(static_cast<unsigned char>(s[1])) << 16) |
           (OSType(static_cast<unsigned char>(s[2])) << 8) | OSType(static_cast<unsigned char>(s[3]));
}

AudioUnitParameterUnit unitOf(Unit u) {
    switch (u) {
    case Unit::Boolean: return kAudioUnitParameterUnit_Boolean;
    case Unit::Percent: return kAudioUnitParameterUnit_Percent;
    case Unit::Hertz: return kAudioUnitParameterUnit_Hertz;
    case Unit::Milliseconds: return kAudioUnitParameterUnit_Milliseconds;
    case Unit::Generic: break;
    }
    return kAudioUnitParameterUnit_Generic;
}

// The order in which the constructor sets the defaults.
constexpr int kDefaultOrder[kNumParams] = {kTime,       kFeedback, kMix,      kTimeLock, kFilterFreq, kResonance,
                                           kTimeVari,   kGrainSize, kDensity, kGStartVari, kOctave,   kOctVari,
                                           kGReversal,  kPitch0,    kPitch0 + 1, kPitch0 + 2, kPitch0 + 3,
                                           kPitch0 + 4, kPitch0 + 5, kPitch0 + 6, kPitch0 + 7, kPitch0 + 8,
                                           kPitch0 + 9, kPitch0 + 10, kPitch0 + 11, kTuning};

}  // namespace

vossker::vossker(ComponentInstance inComponentInstance) : AUMIDIEffectBase(inComponentInstance, false) {
    mChannelInfo = static_cast<AUChannelInfo*>(std::malloc(2 * sizeof(AUChannelInfo)));
    if (!mChannelInfo) throw std::bad_alloc();
    mChannelInfo[0] = AUChannelInfo{1, 1};
    mChannelInfo[1] = AUChannelInfo{2, 2};
    for (int id : kDefaultOrder) SetParameter(static_cast<AudioUnitParameterID>(id), kParams[id].defaultValue);
    // A fixed start, so a session renders the same grains every time it is played.
    engine_.setSeed(0);
}

vossker::~vossker() { std::free(mChannelInfo); }

ComponentResult vossker::Initialize() {
    const ComponentResult result = AUMIDIEffectBase::Initialize();
    if (result != noErr) return result;
    const UInt32 channels = GetInput(0)->NumberChannels();
    if (!engine_.allocate(channels, GetSampleRate())) throw std::bad_alloc();
    mChannelCount = channels;
    return noErr;
}

void vossker::Cleanup() {
    engine_.release();
    AUMIDIEffectBase::Cleanup();
}

ComponentResult vossker::Reset(AudioUnitScope, AudioUnitElement) {
    if (!IsInitialized()) return kAudioUnitErr_Uninitialized;
    engine_.reset();
    return noErr;
}

ComponentResult vossker::GetPropertyInfo(AudioUnitPropertyID inID, AudioUnitScope inScope,
                                         AudioUnitElement inElement, UInt32& outDataSize, Boolean& outWritable) {
    if (inID == kChannelCountProperty) {
        outDataSize = sizeof(UInt32);
        outWritable = false;
        return noErr;
    }
    return AUMIDIEffectBase::GetPropertyInfo(inID, inScope, inElement, outDataSize, outWritable);
}

ComponentResult vossker::GetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                                     void* outData) {
    if (inID == kChannelCountProperty) {
        if (!outData) return kAudioUnitErr_InvalidPropertyValue;
        std::memcpy(outData, &mChannelCount, sizeof mChannelCount);
        return noErr;
    }
    return AUMIDIEffectBase::GetProperty(inID, inScope, inElement, outData);
}

ComponentResult vossker::GetParameterInfo(AudioUnitScope inScope, AudioUnitParameterID inParameterID,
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

ComponentResult vossker::GetParameterValueStrings(AudioUnitScope, AudioUnitParameterID, CFArrayRef*) {
    return kAudioUnitErr_InvalidProperty;
}

void vossker::GetUIComponentDescs(ComponentDescription* inDescArray) {
    if (!inDescArray) return;
    inDescArray[0] = ComponentDescription{kAudioUnitCarbonViewComponentType, code("+vsk"), code("TMBR"), 0, 0};
}

UInt32 vossker::SupportedNumChannels(const AUChannelInfo** outInfo) {
    if (!mChannelInfo) return 0;
    if (outInfo) *outInfo = mChannelInfo;
    return 2;
}

double vossker::hostTempo() {
    Float64 beat = 0, tempo = 0;
    if (CallHostBeatAndTempo(&beat, &tempo) != noErr) return 0.0;
    return tempo;
}

float vossker::getMIDIClockPeriod() { return delaydsp::beatsPerSecond(hostTempo()); }

UInt32 vossker::randomULong() {
    const UInt32 next = VosskerEngine::randomULong(engine_.seed());
    engine_.setSeed(next);
    return next;
}

ComponentResult vossker::ProcessBufferLists(AudioUnitRenderActionFlags&, const AudioBufferList& inBuffer,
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

void vossker::setFromNote(AudioUnitParameterID id, AudioUnitParameterValue value) {
    const AudioUnitParameter parameter{GetComponentInstance(), id, kAudioUnitScope_Global, 0};
    AUParameterSet(nullptr, nullptr, &parameter, value, 0);
}

OSStatus vossker::HandleNoteOn(UInt8, UInt8 inNoteNumber, UInt8 inVelocity, UInt32) {
    setFromNote(static_cast<AudioUnitParameterID>(kPitch0 + inNoteNumber % 12), inVelocity ? 1.0f : 0.0f);
    if (inVelocity) {
        int k = inNoteNumber / 12 - 5;
        k = k < -4 ? -4 : (k > 4 ? 4 : k);
        setFromNote(kOctave, k >= 0 ? static_cast<float>(k) + 0.1f : static_cast<float>(k) - 0.0001f);
    }
    return noErr;
}

OSStatus vossker::HandleNoteOff(UInt8, UInt8 inNoteNumber, UInt8, UInt32) {
    setFromNote(static_cast<AudioUnitParameterID>(kPitch0 + inNoteNumber % 12), 0.0f);
    return noErr;
}
