#pragma once
// The phase-scope AudioUnit: stereo audio passes through unchanged while the analysis measures
// it; the view reads the results through the display properties, which the unit announces from
// the render thread every 4096 frames or so.
#include <AUInlineEffectBase.h>

#include "OrvaneAnalysis.h"
#include "orvaneIds.h"

class orvane : public AUInlineEffectBase {
public:
    explicit orvane(ComponentInstance inInstance);
    ~orvane() override;

    ComponentResult Version() override { return 0x00060002; }
    ComponentResult Initialize() override;
    ComponentResult GetPropertyInfo(AudioUnitPropertyID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                                    UInt32& outDataSize, Boolean& outWritable) override;
    ComponentResult GetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                                void* outData) override;
    ComponentResult GetParameterInfo(AudioUnitScope inScope, AudioUnitParameterID inParameterID,
                                     AudioUnitParameterInfo& outParameterInfo) override;
    ComponentResult GetParameterValueStrings(AudioUnitScope inScope, AudioUnitParameterID inParameterID,
                                             CFArrayRef* outStrings) override;
    int GetNumCustomUIComponents() override { return 1; }
    void GetUIComponentDescs(ComponentDescription* inDescArray) override;
    bool SupportsTail() override { return false; }
    UInt32 SupportedNumChannels(const AUChannelInfo** outInfo) override;
    ComponentResult ProcessBufferLists(AudioUnitRenderActionFlags& ioActionFlags, const AudioBufferList& inBuffer,
                                       AudioBufferList& outBuffer, UInt32 inFramesToProcess) override;

    const OrvaneAnalysis& analysis() const {
        analysis_.settleLevels();
        return analysis_;
    }

private:
    AUChannelInfo channelInfo_{2, 2};
    UInt32 channels_ = 0;
    // One set of histories for the unit's life: initialising again only clears it.
    OrvaneAnalysis analysis_;
    UInt32 frameCount_ = 0;
};
