#pragma once
// The modulated delay AudioUnit: parameters, channel configurations, ten factory presets and the
// channel-count property its view reads.
#include <AUEffectBase.h>

#include "DelayEngine.h"
#include "DelayParams.h"

class delay : public AUEffectBase {
public:
    explicit delay(ComponentInstance inComponentInstance);
    ~delay() override;

    ComponentResult Version() override { return 0x60006; }
    ComponentResult Initialize() override;
    void Cleanup() override;
    ComponentResult Reset(AudioUnitScope inScope, AudioUnitElement inElement) override;
    ComponentResult GetPropertyInfo(AudioUnitPropertyID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                                    UInt32& outDataSize, Boolean& outWritable) override;
    ComponentResult GetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                                void* outData) override;
    ComponentResult GetParameterInfo(AudioUnitScope inScope, AudioUnitParameterID inParameterID,
                                     AudioUnitParameterInfo& outParameterInfo) override;
    ComponentResult GetParameterValueStrings(AudioUnitScope inScope, AudioUnitParameterID inParameterID,
                                             CFArrayRef* outStrings) override;
    ComponentResult GetPresets(CFArrayRef* outData) const override;
    OSStatus NewFactoryPresetSet(const AUPreset& inNewFactoryPreset) override;
    int GetNumCustomUIComponents() override { return 1; }
    void GetUIComponentDescs(ComponentDescription* inDescArray) override;
    Float64 GetLatency() override { return 0.0; }
    bool SupportsTail() override { return false; }
    UInt32 SupportedNumChannels(const AUChannelInfo** outInfo) override;
    ComponentResult ProcessBufferLists(AudioUnitRenderActionFlags& ioActionFlags, const AudioBufferList& inBuffer,
                                       AudioBufferList& outBuffer, UInt32 inFramesToProcess) override;

    // The host tempo divided by 60 in single precision; 0 without a tempo.
    float getMIDIClockPeriod();

    dly::DelayEngine& engine() { return engine_; }

private:
    double hostTempo();

    AUChannelInfo* mChannelInfo = nullptr;
    UInt32 mChannelCount = 0;
    dly::DelayEngine engine_;
};
