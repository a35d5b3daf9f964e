#pragma once
// The compander AudioUnit: the compander core driven from the render call, its parameters, peak
// meters, and the display record its view reads through property 64000.
#include <AUInlineEffectBase.h>

#include <memory>

#include "CompandCore.h"
#include "CompandIds.h"

class Compand : public AUInlineEffectBase {
public:
    explicit Compand(ComponentInstance inInstance);
    ~Compand() override;

    ComponentResult Version() override { return 0x60002; }
    ComponentResult Initialize() override;
    void Cleanup() override;
    ComponentResult Reset(AudioUnitScope inScope, AudioUnitElement inElement) override;
    ComponentResult GetPropertyInfo(AudioUnitPropertyID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                                    UInt32& outDataSize, Boolean& outWritable) override;
    ComponentResult GetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                                void* outData) override;
    ComponentResult SetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                                const void* inData, UInt32 inDataSize) override;
    ComponentResult GetParameterInfo(AudioUnitScope inScope, AudioUnitParameterID inParameterID,
                                     AudioUnitParameterInfo& outParameterInfo) override;
    int GetNumCustomUIComponents() override { return 1; }
    void GetUIComponentDescs(ComponentDescription* inDescArray) override;
    ComponentResult ChangeStreamFormat(AudioUnitScope inScope, AudioUnitElement inElement,
                                       const CAStreamBasicDescription& inPrevFormat,
                                       const CAStreamBasicDescription& inNewFormat) override;
    ComponentResult ProcessBufferLists(AudioUnitRenderActionFlags& ioActionFlags, const AudioBufferList& inBuffer,
                                       AudioBufferList& outBuffer, UInt32 inFramesToProcess) override;

    // The value no parameter can take: after Initialize every parameter reads as changed.
    static constexpr float kUnseen = 747.0f;

    CompandCore& core() { return core_; }
    UInt32 channelCount() const { return channels_; }

private:
    void readParameters();

    CompandCore core_;
    UInt32 channels_ = 0;
    bool stereo_ = false;
    CompandMeters meters_;
    // The last value seen of each parameter, by the table's rows: the core takes a value when it changes.
    float last_[compandparams::kNumParams];
    std::unique_ptr<compand::DisplayRecord> record_;
};
