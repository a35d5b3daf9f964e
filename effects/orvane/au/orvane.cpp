/*
 * Copies stereo input to output while one OrvaneAnalysis measures it, and serves the results as
 * read-only properties. ProcessBufferLists feeds analysis_ and now and then announces new data;
 * GetProperty then copies histories, bit levels and peaks out of the same object. Initialize
 * clears that state and must succeed before the display properties can be read.
 */
#include "orvane.h"

#include <AUComponentEntry.h>

#include <cstring>

using namespace orvaneids;
using orvane_params::kSamples;

orvane::orvane(ComponentInstance inInstance) : AUInlineEffectBase(inInstance, true) {
    // Handed over by address: channels_ is still 0 here and gets its value in Initialize. The view
    // refuses to open while it reads 0.
    DeclareChannelCountProperty(kChannelCountProperty, &channels_);
    AUEffectBase::SetParameter(kSamplesParam, float(kSamples.defaultValue));
}

orvane::~orvane() = default;

ComponentResult orvane::Initialize() {
    const ComponentResult result = AUInlineEffectBase::Initialize();
    if (result != noErr) return result;
    // GetInput(0) below is dereferenced, so there must be an input element.
    if (GetNumberOfInputs() == 0) return kAudioUnitErr_InvalidElement;
    channels_ = GetInput(0)->GetStreamFormat().NumberChannels();
    // The meters may read before the first render: everything starts from silence.
    analysis_.reset();
    frameCount_ = 0;
    return noErr;
}

// The sizes here must match what GetProperty copies: 4 x 512 = 2048 bytes for a history, 4 x 24 =
// 96 for the bit levels. Scope and element are ignored for these ids.
ComponentResult orvane::GetPropertyInfo(AudioUnitPropertyID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                                        UInt32& outDataSize, Boolean& outWritable) {
    switch (inID) {
    case kPeakLProperty:
    case kPeakRProperty: outDataSize = 4; break;
    case kHistoryLProperty:
    case kHistoryRProperty: outDataSize = kHistoryBytes; break;
    case kBitLevelsLProperty:
    case kBitLevelsRProperty: outDataSize = kBitLevelBytes; break;
    default: return AUInlineEffectBase::GetPropertyInfo(inID, inScope, inElement, outDataSize, outWritable);
    }
    outWritable = false;
    return noErr;
}

ComponentResult orvane::GetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                                    void* outData) {
    const void* source = nullptr;
    UInt32 bytes = 0;
    switch (inID) {
    case kHistoryLProperty:
        source = analysis_.historyL;
        bytes = kHistoryBytes;
        break;
    case kHistoryRProperty:
        source = analysis_.historyR;
        bytes = kHistoryBytes;
        break;
    case kBitLevelsLProperty:
        // measureBlock leaves only raw toggle counts; the levels are worked out from them on
        // reading, which spares the render thread that work.
        analysis_.settleLevels();
        source = analysis_.bitLevelsL;
        bytes = kBitLevelBytes;
        break;
    case kBitLevelsRProperty:
        analysis_.settleLevels();
        source = analysis_.bitLevelsR;
        bytes = kBitLevelBytes;
        break;
    case kPeakLProperty:
        source = &analysis_.peakL;
        bytes = 4;
        break;
    case kPeakRProperty:
        source = &analysis_.peakR;
        bytes = 4;
        break;
    default: return AUInlineEffectBase::GetProperty(inID, inScope, inElement, outData);
    }
    // Checked after the switch, so ids handled by the base class reach it even with a null
    // outData.
    if (!outData) return kAudioUnitErr_InvalidPropertyValue;
    if (!IsInitialized()) return kAudioUnitErr_Uninitialized;
    std::memcpy(outData, source, bytes);
    return noErr;
}

ComponentResult orvane::GetParameterInfo(AudioUnitScope inScope, AudioUnitParameterID inParameterID,
                                         AudioUnitParameterInfo& outParameterInfo) {
    if (inScope != kAudioUnitScope_Global || inParameterID != kSamplesParam) return kAudioUnitErr_InvalidParameter;
    outParameterInfo.flags = kAudioUnitParameterFlag_IsReadable | kAudioUnitParameterFlag_IsWritable;
    // The name is a constant string, so false: the host must not release it.
    FillInParameterName(outParameterInfo, __CFStringMakeConstantString(kSamples.au.name), false);
    outParameterInfo.unit = static_cast<AudioUnitParameterUnit>(kSamples.au.unit);
    outParameterInfo.minValue = float(kSamples.minValue);
    outParameterInfo.maxValue = float(kSamples.maxValue);
    outParameterInfo.defaultValue = float(kSamples.defaultValue);
    return noErr;
}

ComponentResult orvane::GetParameterValueStrings(AudioUnitScope, AudioUnitParameterID, CFArrayRef*) {
    return kAudioUnitErr_InvalidProperty;
}

void orvane::GetUIComponentDescs(ComponentDescription* inDescArray) {
    if (!inDescArray) return;
    using tamblor::au::fourcc;
    *inDescArray = {fourcc("auvw"), fourcc("orvz"), fourcc("TMBR"), 0, 0};
}

// Returns the number of entries, one; a null outInfo asks for that count alone.
UInt32 orvane::SupportedNumChannels(const AUChannelInfo** outInfo) {
    if (outInfo) *outInfo = &channelInfo_;
    return 1;
}

ComponentResult orvane::ProcessBufferLists(AudioUnitRenderActionFlags&, const AudioBufferList& inBuffer,
                                           AudioBufferList& outBuffer, UInt32 inFramesToProcess) {
    // One buffer per channel: exactly two in, at least two out, and further outputs are left
    // untouched.
    if (inBuffer.mNumberBuffers != 2 || outBuffer.mNumberBuffers < 2) return kAudioUnitErr_FormatNotSupported;
    const UInt32 n = inFramesToProcess;
    const auto* left = static_cast<const float*>(inBuffer.mBuffers[0].mData);
    const auto* right = static_cast<const float*>(inBuffer.mBuffers[1].mData);
    // Measures and copies in one call; an output that is its own input needs no copy. For 512
    // frames at 44100 Hz the peaks are first multiplied by about 0.618.
    analysis_.measureBlock(left, right, n, analysis_.decayFor(n, GetSampleRate(), &OrvaneAnalysis::unitDecay),
                           static_cast<float*>(outBuffer.mBuffers[0].mData),
                           static_cast<float*>(outBuffer.mBuffers[1].mData));
    outBuffer.mBuffers[0].mDataByteSize = UInt32(sizeof(float) * n);

    frameCount_ += n;
    // With 512-frame blocks, eight make 4096, which does not pass; the ninth announces at 4608 and
    // the surplus is dropped. One property is enough, since the view rereads all six on it.
    if (frameCount_ > kRefreshFrames) {
        PropertyChanged(kHistoryLProperty, kAudioUnitScope_Global, 0);
        frameCount_ = 0;
    }
    return noErr;
}
