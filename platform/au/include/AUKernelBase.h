#pragma once
// Per-channel processor of an AUEffectBase that does not override ProcessBufferLists.
#include <AudioUnit/AudioUnit.h>

class AUEffectBase;

class AUKernelBase {
public:
    explicit AUKernelBase(AUEffectBase* inAudioUnit) : mAudioUnit(inAudioUnit) {}
    virtual ~AUKernelBase() = default;
    virtual void Reset() {}
    // inNumChannels is the sample stride of both buffers (1: non-interleaved). ioSilence comes
    // in true when the input is known silent; a kernel that makes sound clears it.
    virtual void Process(const Float32* inSourceP, Float32* inDestP, UInt32 inFramesToProcess, UInt32 inNumChannels,
                         bool& ioSilence) = 0;

    AudioUnitParameterValue GetParameter(AudioUnitParameterID paramID);  // inline, in AUEffectBase.h
    Float64 GetSampleRate();
    void SetChannelNum(UInt32 inChan) { mChannelNum = inChan; }
    UInt32 GetChannelNum() const { return mChannelNum; }

protected:
    AUEffectBase* mAudioUnit;
    UInt32 mChannelNum = 0;
};
