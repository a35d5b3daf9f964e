#pragma once
// The decimator AudioUnit: bit-depth and sample-rate reduction in 256-frame blocks, in place,
// mono or stereo, one block of latency.
#include <AUInlineEffectBase.h>

#include "DecimateEngine.h"
#include "DecimateIds.h"

class decimate : public AUInlineEffectBase {
public:
    explicit decimate(ComponentInstance inInstance);
    ~decimate() override;

    ComponentResult Version() override { return 0x60002; }
    ComponentResult Initialize() override;
    void Cleanup() override;
    ComponentResult Reset(AudioUnitScope inScope, AudioUnitElement inElement) override;
    Float64 GetLatency() override;
    bool SupportsTail() override { return false; }
    UInt32 SupportedNumChannels(const AUChannelInfo** outInfo) override;
    ComponentResult GetParameterInfo(AudioUnitScope inScope, AudioUnitParameterID inParameterID,
                                     AudioUnitParameterInfo& outParameterInfo) override;
    int GetNumCustomUIComponents() override { return 1; }
    void GetUIComponentDescs(ComponentDescription* inDescArray) override;
    ComponentResult ProcessBufferLists(AudioUnitRenderActionFlags& ioActionFlags, const AudioBufferList& inBuffer,
                                       AudioBufferList& outBuffer, UInt32 inFramesToProcess) override;

    const decimator::DecimateEngine& engine() const { return engine_; }

private:
    AUChannelInfo* channelInfo;
    UInt32 numChannels = 0;
    decimator::DecimateEngine engine_;
    // The globals' change count the engine's settings were last taken under; none after Initialize.
    UInt32 seenChanges_ = 0;
    bool settingsTaken_ = false;
};
