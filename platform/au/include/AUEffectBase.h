#pragma once
// An effect with one input and one output element. Initialize checks the channel counts
// against SupportedNumChannels and makes one kernel per channel (NewKernel); the render pulls
// the input through the host's callback and hands both buffer lists to ProcessBufferLists,
// split at scheduled parameter events. In place, the input is pulled straight into the
// output buffers and both lists are the same list.
#include <AUBase.h>
#include <AUKernelBase.h>

#include <vector>

class AUEffectBase : public AUBase {
public:
    explicit AUEffectBase(ComponentInstance inInstance, bool inProcessesInPlace = true);
    ~AUEffectBase() override;

    ComponentResult Initialize() override;
    void Cleanup() override;
    ComponentResult Reset(AudioUnitScope inScope, AudioUnitElement inElement) override;
    ComponentResult GetPropertyInfo(AudioUnitPropertyID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                                    UInt32& outDataSize, Boolean& outWritable) override;
    ComponentResult GetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                                void* outData) override;
    ComponentResult SetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                                const void* inData, UInt32 inDataSize) override;

    // Default: one kernel per channel; kAudioUnitErr_FormatNotSupported when the lists do not
    // hold one buffer per channel, or when there are no kernels.
    virtual ComponentResult ProcessBufferLists(AudioUnitRenderActionFlags& ioActionFlags,
                                               const AudioBufferList& inBuffer, AudioBufferList& outBuffer,
                                               UInt32 inFramesToProcess);
    virtual AUKernelBase* NewKernel() { return nullptr; }

    ComponentResult RenderBus(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& inTimeStamp,
                              UInt32 inBusNumber, UInt32 inNumberFrames, AudioBufferList& ioData) override;

    // The plain parameter store of the global element (no notification, no range check).
    using AUBase::GetParameter;
    using AUBase::SetParameter;
    AudioUnitParameterValue GetParameter(AudioUnitParameterID paramID) { return Globals()->GetParameter(paramID); }
    void SetParameter(AudioUnitParameterID paramID, AudioUnitParameterValue value) {
        Globals()->SetParameter(paramID, value);
    }

    bool ProcessesInPlace() const { return mProcessesInPlace; }
    void SetProcessesInPlace(bool inProcessesInPlace) { mProcessesInPlace = inProcessesInPlace; }
    UInt32 GetNumberOfChannels();  // of input element 0

protected:
    void ReallocateBuffers() override;
    void MaintainKernels();

    std::vector<AUKernelBase*> mKernelList;

private:
    ComponentResult ProcessSlices(AudioUnitRenderActionFlags& flags, AudioBufferList& in, AudioBufferList& out,
                                  UInt32 frames);
    bool mProcessesInPlace;
    std::vector<float> mInputMemory, mOutputMemory;
    std::vector<unsigned char> mListMemory;  // three buffer lists of the input channel count
    AudioBufferList* mInList = nullptr;
    AudioBufferList* mSliceIn = nullptr;
    AudioBufferList* mSliceOut = nullptr;
    UInt32 mListChannels = 0;
    std::vector<void*> mDestinations;  // in place: each channel's buffer during a render
};

// Inline: kernels read their parameters on every render call.
inline AudioUnitParameterValue AUKernelBase::GetParameter(AudioUnitParameterID paramID) {
    return mAudioUnit->GetParameter(paramID);
}
