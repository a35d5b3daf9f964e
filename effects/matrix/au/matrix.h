#pragma once
// The mid/side matrix AudioUnit: stereo in place, left/right to mid/side or back, with a gain on
// each of mid and side.
#include <AUInlineEffectBase.h>

#include "MatrixIds.h"

class matrix : public AUInlineEffectBase {
public:
    explicit matrix(ComponentInstance inInstance);
    ~matrix() override;

    ComponentResult Version() override { return 0x60002; }
    ComponentResult Initialize() override;
    ComponentResult GetParameterInfo(AudioUnitScope inScope, AudioUnitParameterID inParameterID,
                                     AudioUnitParameterInfo& outParameterInfo) override;
    int GetNumCustomUIComponents() override { return 1; }
    void GetUIComponentDescs(ComponentDescription* inDescArray) override;
    bool SupportsTail() override { return false; }
    UInt32 SupportedNumChannels(const AUChannelInfo** outInfo) override;
    ComponentResult ProcessBufferLists(AudioUnitRenderActionFlags& ioActionFlags, const AudioBufferList& inBuffer,
                                       AudioBufferList& outBuffer, UInt32 inFramesToProcess) override;

private:
    AUChannelInfo* channelInfo;
    UInt32 channelInfoCount = 1;
    UInt32 numChannels = 0;
};
