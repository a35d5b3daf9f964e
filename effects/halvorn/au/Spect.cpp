/*
 * Wraps a block-based spectrum engine as an AudioUnit effect, with defaults that a derived effect
 * can override. Initialize sizes the engine from the input's channel count, ProcessBufferLists
 * feeds it audio and passes this object along for the spectral hook, and a finished display
 * interval leads to updateGUIData and a property notification. A change of channel count or sample
 * rate tears everything down and builds it again. Its own properties and parameters are minimal:
 * they report sizes, check arguments and describe three placeholders.
 */
#include "Spect.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

using halvik::kChannelCountProperty;
using halvik::kDisplayProperty;

namespace {

// These two are one-byte properties that accept reads and writes but store nothing: a read
// succeeds and leaves the caller's buffer as it was.
enum : AudioUnitPropertyID { kFlagProperty1 = 64001, kFlagProperty2 = 64002 };

struct Placeholder {
    CFStringRef name;
    AudioUnitParameterUnit unit;
    float minValue, maxValue, defaultValue;
};

}  // namespace

Spect::Spect(ComponentInstance inInstance) : AUEffectBase(inInstance, true) {
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    // Parameter 2 is the analysis window in the table below, and 69 matches its default there.
    // During base construction virtual calls stop at this class, so a derived SetParameter
    // override does not see this one.
    SetParameter(2, 69.0f);
    // Registers the address of the count, not its value, so later changes by the engine show
    // through and the engine must live as long as the unit.
    DeclareChannelCountProperty(kChannelCountProperty, &engine.channels);
}

Spect::~Spect() = default;

ComponentResult Spect::Initialize() {
    const ComponentResult result = AUEffectBase::Initialize();
    if (result != noErr) return result;
    // Throws kAudioUnitErr_InvalidElement when the unit has no input.
    const UInt32 channels = GetInput(0)->GetStreamFormat().NumberChannels();
    engine.initialize(channels);
    return noErr;
}

// Undoes Initialize in reverse order: the engine goes first, then the base.
void Spect::Cleanup() {
    engine.cleanup();
    AUEffectBase::Cleanup();
}

// Announces the display as well, so that a view stops showing spectra from before the reset.
ComponentResult Spect::Reset(AudioUnitScope, AudioUnitElement) {
    if (!engine.initialized()) return kAudioUnitErr_Uninitialized;
    engine.reset();
    PropertyChanged(kDisplayProperty, kAudioUnitScope_Global, 0);
    return noErr;
}

ComponentResult Spect::GetPropertyInfo(AudioUnitPropertyID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                                       UInt32& outDataSize, Boolean& outWritable) {
    switch (inID) {
    case kDisplayProperty:
        outDataSize = 28;
        outWritable = false;
        return noErr;
    case kFlagProperty1:
    case kFlagProperty2:
        outDataSize = 1;
        outWritable = true;
        return noErr;
    default: return AUEffectBase::GetPropertyInfo(inID, inScope, inElement, outDataSize, outWritable);
    }
}

ComponentResult Spect::GetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                                   void* outData) {
    switch (inID) {
    case kDisplayProperty: {
        if (!outData) return kAudioUnitErr_InvalidPropertyValue;
        if (!engine.initialized()) return kAudioUnitErr_Uninitialized;
        UInt32 channel;
        // The caller passes a channel index in through the output buffer, in the last four of its
        // 28 bytes. It is only checked against the channel count, and nothing is written back.
        // Being unsigned, an index of -1 becomes huge and is refused.
        std::memcpy(&channel, static_cast<const char*>(outData) + 24, sizeof channel);
        return channel < engine.channels ? noErr : kAudioUnitErr_InvalidPropertyValue;
    }
    case kFlagProperty1:
    case kFlagProperty2: return noErr;
    default: return AUEffectBase::GetProperty(inID, inScope, inElement, outData);
    }
}

ComponentResult Spect::SetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                                   const void* inData, UInt32 inDataSize) {
    switch (inID) {
    case kFlagProperty1:
    case kFlagProperty2: return noErr;
    case kDisplayProperty:
    case kChannelCountProperty: return kAudioUnitErr_PropertyNotWritable;
    default: return AUEffectBase::SetProperty(inID, inScope, inElement, inData, inDataSize);
    }
}

ComponentResult Spect::GetParameterInfo(AudioUnitScope, AudioUnitParameterID inParameterID,
                                        AudioUnitParameterInfo& outParameterInfo) {
    static const Placeholder placeholders[] = {
        {CFSTR("parameter a"), kAudioUnitParameterUnit_Generic, 0.0f, 1.0f, 0.5f},
        {CFSTR("parameter b"), kAudioUnitParameterUnit_Generic, 0.0f, 1.0f, 0.5f},
        {CFSTR("analysis window"), kAudioUnitParameterUnit_Milliseconds, 30.0f, 1000.0f, 69.0f},
    };
    // The id indexes the table directly, so this limit must equal the number of its entries.
    if (inParameterID >= 3) return kAudioUnitErr_InvalidParameter;
    const Placeholder& p = placeholders[inParameterID];
    outParameterInfo.flags = kAudioUnitParameterFlag_IsReadable | kAudioUnitParameterFlag_IsWritable;
    // The names are constant CFSTR strings, so false tells the helper that the receiver has
    // nothing to release.
    FillInParameterName(outParameterInfo, p.name, false);
    outParameterInfo.unit = p.unit;
    outParameterInfo.minValue = p.minValue;
    outParameterInfo.maxValue = p.maxValue;
    outParameterInfo.defaultValue = p.defaultValue;
    return noErr;
}

// The delay is one whole frame, expressed in seconds: 1024 samples at 44100 Hz would be about
// 0.023. A rate of zero gives no delay rather than a division by zero.
Float64 Spect::GetLatency() {
    const Float64 rate = GetSampleRate();
    return rate > 0.0 ? engine.frameSize / rate : 0.0;
}

// The return value is the number of channelInfo entries, so it has to follow that table; a caller
// wanting just the count may pass null.
UInt32 Spect::SupportedNumChannels(const AUChannelInfo** outInfo) {
    if (outInfo) *outInfo = channelInfo;
    return 2;
}

ComponentResult Spect::ChangeStreamFormat(AudioUnitScope inScope, AudioUnitElement inElement,
                                          const CAStreamBasicDescription& inPrevFormat,
                                          const CAStreamBasicDescription& inNewFormat) {
    const ComponentResult result = AUEffectBase::ChangeStreamFormat(inScope, inElement, inPrevFormat, inNewFormat);
    if (result != noErr) return result;
    // The buffers follow the channel count, the time constants the sample rate: both rebuild.
    const bool channels =
        inScope == kAudioUnitScope_Input && inPrevFormat.NumberChannels() != inNewFormat.NumberChannels();
    const bool rate = inPrevFormat.mSampleRate != inNewFormat.mSampleRate;
    // An uninitialised unit needs nothing here, since Initialize reads the format when it runs.
    if (IsInitialized() && (channels || rate)) {
        DoCleanup();
        const ComponentResult reinit = DoInitialize();
        if (reinit != noErr) {
            // Back to the format that worked, and running again.
            AUBase::ChangeStreamFormat(inScope, inElement, inNewFormat, inPrevFormat);
            // The caller still receives the first failure even if this second start succeeds,
            // because the requested format was refused.
            DoInitialize();
            return reinit;
        }
    }
    return noErr;
}

ComponentResult Spect::ProcessBufferLists(AudioUnitRenderActionFlags&, const AudioBufferList& inBuffer,
                                          AudioBufferList& outBuffer, UInt32 inFramesToProcess) {
    const UInt32 used = engine.stereo ? 2 : 1;
    // Both lists must hold a buffer for every channel the engine touches.
    if (!engine.initialized() || inBuffer.mNumberBuffers < engine.channels || inBuffer.mNumberBuffers < used ||
        outBuffer.mNumberBuffers < used)
        return kAudioUnitErr_FormatNotSupported;
    // The second entries stay null unless the engine runs in stereo. Each buffer carries one
    // channel, so 512 frames amount to 2048 bytes.
    const float* in[2] = {static_cast<const float*>(inBuffer.mBuffers[0].mData), nullptr};
    float* out[2] = {static_cast<float*>(outBuffer.mBuffers[0].mData), nullptr};
    outBuffer.mBuffers[0].mDataByteSize = inFramesToProcess * sizeof(float);
    if (used == 2) {
        in[1] = static_cast<const float*>(inBuffer.mBuffers[1].mData);
        out[1] = static_cast<float*>(outBuffer.mBuffers[1].mData);
        outBuffer.mBuffers[1].mDataByteSize = inFramesToProcess * sizeof(float);
    }
    // A true result means a display is due. The record is refreshed before the notification, so a
    // listener that reads it straight away gets the new state.
    if (engine.render(in, out, inFramesToProcess, *this)) {
        updateGUIData();
        PropertyChanged(kDisplayProperty, kAudioUnitScope_Global, 0);
    }
    return noErr;
}

// The default hook passes the spectrum on unchanged; an effect overrides it to do its work.
void Spect::processSpect() { engine.copyThrough(); }
