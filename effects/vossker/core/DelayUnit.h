#pragma once
// What the delay AudioUnits have in common around their engines: the {1,1} {2,2} channel block,
// the channel-count property their views read, parameter info from a table, the host tempo and
// the split of the buffer lists into the engine's channel pointers.
#include <AUEffectBase.h>

#include <cstdlib>
#include <new>

#include "DelayParamDef.h"
#include "FeedbackChain.h"

template <class Base>
class DelayUnit : public Base {
public:
    DelayUnit(ComponentInstance inComponentInstance, bool inProcessesInPlace, const delaydsp::ParamDef* params,
              int numParams)
        : Base(inComponentInstance, inProcessesInPlace), mParams(params), mNumParams(numParams) {
        mChannelInfo = static_cast<AUChannelInfo*>(std::malloc(2 * sizeof(AUChannelInfo)));
        if (!mChannelInfo) throw std::bad_alloc();
        mChannelInfo[0] = AUChannelInfo{1, 1};
        mChannelInfo[1] = AUChannelInfo{2, 2};
        Base::DeclareChannelCountProperty(delaydsp::kChannelCountProperty, &mChannelCount);
    }
    ~DelayUnit() override { std::free(mChannelInfo); }

    ComponentResult Version() override { return 0x60006; }
    ComponentResult GetParameterInfo(AudioUnitScope inScope, AudioUnitParameterID inParameterID,
                                     AudioUnitParameterInfo& outParameterInfo) override {
        if (inScope != kAudioUnitScope_Global || inParameterID >= static_cast<AudioUnitParameterID>(mNumParams))
            return kAudioUnitErr_InvalidParameter;
        const delaydsp::ParamDef& p = mParams[inParameterID];
        outParameterInfo.flags = kAudioUnitParameterFlag_IsReadable | kAudioUnitParameterFlag_IsWritable;
        if (p.logarithmic) outParameterInfo.flags |= kAudioUnitParameterFlag_DisplayLogarithmic;
        Base::FillInParameterName(outParameterInfo, __CFStringMakeConstantString(p.name), false);
        outParameterInfo.unit = static_cast<AudioUnitParameterUnit>(p.unit);
        outParameterInfo.minValue = p.minValue;
        outParameterInfo.maxValue = p.maxValue;
        outParameterInfo.defaultValue = p.defaultValue;
        return noErr;
    }
    ComponentResult GetParameterValueStrings(AudioUnitScope, AudioUnitParameterID, CFArrayRef*) override {
        return kAudioUnitErr_InvalidProperty;
    }
    int GetNumCustomUIComponents() override { return 1; }
    Float64 GetLatency() override { return 0.0; }
    bool SupportsTail() override { return false; }
    UInt32 SupportedNumChannels(const AUChannelInfo** outInfo) override {
        if (!mChannelInfo) return 0;
        if (outInfo) *outInfo = mChannelInfo;
        return 2;
    }

    // The host tempo divided by 60 in single precision; 0 without a tempo.
    float getMIDIClockPeriod() { return delaydsp::beatsPerSecond(hostTempo()); }

protected:
    // The tempo in beats per minute; 0 without a callback or when it fails.
    double hostTempo() {
        Float64 beat = 0, tempo = 0;
        if (Base::CallHostBeatAndTempo(&beat, &tempo) != noErr) return 0.0;
        return tempo;
    }
    // Hands one slice to engine.process with the host's values of every parameter; one buffer
    // makes the right channel alias the left.
    template <class Engine>
    ComponentResult render(Engine& engine, const AudioBufferList& inBuffer, AudioBufferList& outBuffer, UInt32 frames) {
        const UInt32 buffers = inBuffer.mNumberBuffers;
        if (buffers < 1 || buffers > 2 || outBuffer.mNumberBuffers < buffers) return kAudioUnitErr_FormatNotSupported;
        float params[64];
        for (int id = 0; id < mNumParams; ++id)
            params[id] = Base::Globals()->GetParameter(static_cast<AudioUnitParameterID>(id));
        const auto* inL = static_cast<const float*>(inBuffer.mBuffers[0].mData);
        const auto* inR = static_cast<const float*>(inBuffer.mBuffers[buffers - 1].mData);
        auto* outL = static_cast<float*>(outBuffer.mBuffers[0].mData);
        auto* outR = static_cast<float*>(outBuffer.mBuffers[buffers - 1].mData);
        outBuffer.mBuffers[0].mDataByteSize = 4 * frames;
        engine.process(inL, inR, outL, outR, frames, params, hostTempo());
        return noErr;
    }
    // Allocates the engine for input element 0's channels after the base's Initialize.
    template <class Engine>
    ComponentResult initializeEngine(Engine& engine) {
        const ComponentResult result = Base::Initialize();
        if (result != noErr) return result;
        const UInt32 channels = Base::GetInput(0)->NumberChannels();
        if (!engine.allocate(channels, Base::GetSampleRate())) throw std::bad_alloc();
        mChannelCount = channels;
        return noErr;
    }
    static ComponentDescription viewDescription(OSType subtype) {
        return ComponentDescription{kAudioUnitCarbonViewComponentType, subtype, 0x544D4252 /* 'TMBR' */, 0, 0};
    }

    UInt32 mChannelCount = 0;  // taken by the latest Initialize; 0 before the first (the view reads it)

private:
    AUChannelInfo* mChannelInfo = nullptr;
    const delaydsp::ParamDef* mParams;
    int mNumParams;
};
