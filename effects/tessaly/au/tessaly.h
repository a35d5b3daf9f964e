#pragma once
// The waveshaper AudioUnit: any equal number of inputs and outputs, each channel shaped by a
// stateless kernel under six levels.
#include <AUEffectBase.h>

#include "TessalyIds.h"
#include "TessalyShaper.h"

class tessaly : public AUEffectBase {
public:
    explicit tessaly(ComponentInstance inInstance);

    class tessalyKernel : public AUKernelBase {
    public:
        explicit tessalyKernel(AUEffectBase* inAudioUnit) : AUKernelBase(inAudioUnit) {}
        void Process(const Float32* inSourceP, Float32* inDestP, UInt32 inFramesToProcess, UInt32 inNumChannels,
                     bool& ioSilence) override;
        void Reset() override {}

    private:
        tessaly_dsp::WeightCache weights_;
        // The weights of the last call and the globals' change count they were made under.
        const tessaly_dsp::Weights* current_ = nullptr;
        UInt32 seen_ = 0;
    };

    AUKernelBase* NewKernel() override { return new tessalyKernel(this); }
    ComponentResult Version() override { return 0x60002; }
    ComponentResult Initialize() override;
    bool SupportsTail() override { return false; }
    ComponentResult GetParameterInfo(AudioUnitScope inScope, AudioUnitParameterID inParameterID,
                                     AudioUnitParameterInfo& outParameterInfo) override;
    int GetNumCustomUIComponents() override { return 1; }
    void GetUIComponentDescs(ComponentDescription* inDescArray) override;

private:
    UInt32 numChannels = 0;
};
