/*
 * Wraps the block decimator as an in-place AudioUnit effect for one or two channels. Initialize
 * has to succeed before anything renders, since it has the engine allocate its blocks and marks
 * the settings as not yet taken. Each render copies the input to the output where the two differ,
 * then lets the engine overwrite it. Parameter values reach the engine only at the start of a
 * render, and only when the globals' change count has moved or the settings were never taken.
 */
#include "decimate.h"

#include <AUComponentEntry.h>

#include <cstring>

using namespace decimator;

namespace {

struct ParameterRow {
    CFStringRef name;
    float minValue, maxValue, defaultValue;
};

// The id indexes the table unchecked, so callers must keep it below kNumParams.
const ParameterRow& row(AudioUnitParameterID id) {
    static const ParameterRow rows[kNumParams] = {
        {CFSTR("depth"), 0.0f, 5.0f, 5.0f},
        {CFSTR("average"), 0.0f, 8.0f, 0.0f},
    };
    return rows[id];
}

}  // namespace

decimate::decimate(ComponentInstance inInstance) : AUInlineEffectBase(inInstance, true) {
    // Hands over the address of numChannels, which stays 0 until Initialize reads the input's
    // channel count.
    DeclareChannelCountProperty(kChannelCountProperty, &numChannels);
    channelInfo = new AUChannelInfo[2]{{1, 1}, {2, 2}};
    for (AudioUnitParameterID id = 0; id < kNumParams; ++id) SetParameter(id, row(id).defaultValue);
}

decimate::~decimate() { delete[] channelInfo; }

// The count returned must match the entries allocated in the constructor: mono to mono and stereo
// to stereo.
UInt32 decimate::SupportedNumChannels(const AUChannelInfo** outInfo) {
    if (outInfo) *outInfo = channelInfo;
    return 2;
}

ComponentResult decimate::Initialize() {
    const ComponentResult result = AUInlineEffectBase::Initialize();
    if (result != noErr) return result;
    if (GetNumberOfInputs() == 0) return kAudioUnitErr_InvalidElement;
    numChannels = GetInput(0)->NumberChannels();
    engine_.initialize();
    // The engine's derived values are back at their starting state, so the next render must push
    // the parameters even if the change count has not moved.
    settingsTaken_ = false;
    return noErr;
}

void decimate::Cleanup() {
    engine_.cleanup();
    AUInlineEffectBase::Cleanup();
}

ComponentResult decimate::Reset(AudioUnitScope, AudioUnitElement) {
    if (!IsInitialized()) return kAudioUnitErr_Uninitialized;
    engine_.reset();
    return noErr;
}

// In seconds: at 44100 Hz, 256 / 44100 is about 5.8 ms.
Float64 decimate::GetLatency() { return kBlockSize / GetSampleRate(); }

ComponentResult decimate::GetParameterInfo(AudioUnitScope inScope, AudioUnitParameterID inParameterID,
                                           AudioUnitParameterInfo& outParameterInfo) {
    if (inScope != kAudioUnitScope_Global || inParameterID >= kNumParams) return kAudioUnitErr_InvalidParameter;
    const ParameterRow& r = row(inParameterID);
    outParameterInfo.flags = kAudioUnitParameterFlag_IsReadable | kAudioUnitParameterFlag_IsWritable;
    FillInParameterName(outParameterInfo, r.name, false);
    outParameterInfo.unit = kAudioUnitParameterUnit_Generic;
    outParameterInfo.minValue = r.minValue;
    outParameterInfo.maxValue = r.maxValue;
    outParameterInfo.defaultValue = r.defaultValue;
    return noErr;
}

void decimate::GetUIComponentDescs(ComponentDescription* inDescArray) {
    if (!inDescArray) return;
    using tamblor::au::fourcc;
    inDescArray[0] =
        ComponentDescription{kAudioUnitCarbonViewComponentType, fourcc(kViewSubtype), fourcc("TMBR"), 0, 0};
}

ComponentResult decimate::ProcessBufferLists(AudioUnitRenderActionFlags&, const AudioBufferList& inBuffer,
                                             AudioBufferList& outBuffer, UInt32 inFramesToProcess) {
    const UInt32 buffers = inBuffer.mNumberBuffers;
    if (buffers != 1 && buffers != 2) return kAudioUnitErr_FormatNotSupported;
    if (outBuffer.mNumberBuffers < buffers || !engine_.allocated()) return kAudioUnitErr_FormatNotSupported;
    // Read again only after a parameter changed (count first, then the values).
    const UInt32 changes = Globals()->GetChangeCount();
    // The count stored is the one read before the values, so a change landing between the two
    // reads still differs from it at the next render and is taken then.
    if (!settingsTaken_ || changes != seenChanges_) {
        engine_.setParameters(GetParameter(kDepthParam), GetParameter(kAverageParam));
        seenChanges_ = changes;
        settingsTaken_ = true;
    }
    for (UInt32 b = 0; b < buffers; ++b) {
        outBuffer.mBuffers[b].mDataByteSize = inFramesToProcess * static_cast<UInt32>(sizeof(float));
        // In place: the input buffers are the output buffers.
        if (outBuffer.mBuffers[b].mData != inBuffer.mBuffers[b].mData)
            std::memmove(outBuffer.mBuffers[b].mData, inBuffer.mBuffers[b].mData, inFramesToProcess * sizeof(float));
    }
    engine_.process(static_cast<float*>(outBuffer.mBuffers[0].mData),
                    buffers == 2 ? static_cast<float*>(outBuffer.mBuffers[1].mData) : nullptr, inFramesToProcess);
    return noErr;
}
