#pragma once
// The pitch-shifting delay as an AudioUnit with MIDI input: parameters in their own units, note-ons
// that pick the ratio step and octave, and the delay time lockable to the host tempo.
#include <AUMIDIEffectBase.h>

#include "SkelwingEngine.h"
#include "SkelwingIDs.h"

class skelwing : public AUMIDIEffectBase {
public:
    explicit skelwing(ComponentInstance inInstance);
    ~skelwing() override;

    ComponentResult Version() override { return 0x60006; }
    ComponentResult Initialize() override;
    void Cleanup() override;
    ComponentResult Reset(AudioUnitScope inScope, AudioUnitElement inElement) override;
    ComponentResult GetParameterInfo(AudioUnitScope inScope, AudioUnitParameterID inParameterID,
                                     AudioUnitParameterInfo& outParameterInfo) override;
    ComponentResult GetParameterValueStrings(AudioUnitScope inScope, AudioUnitParameterID inParameterID,
                                             CFArrayRef* outStrings) override;
    int GetNumCustomUIComponents() override { return 1; }
    void GetUIComponentDescs(ComponentDescription* inDescArray) override;
    Float64 GetLatency() override { return 0.0; }
    bool SupportsTail() override { return false; }
    UInt32 SupportedNumChannels(const AUChannelInfo** outInfo) override;
    ComponentResult ProcessBufferLists(AudioUnitRenderActionFlags& ioActionFlags, const AudioBufferList& inBuffer,
                                       AudioBufferList& outBuffer, UInt32 inFramesToProcess) override;
    OSStatus HandleNoteOn(UInt8 inChannel, UInt8 inNoteNumber, UInt8 inVelocity, UInt32 inStartFrame) override;
    OSStatus HandleNoteOff(UInt8, UInt8, UInt8, UInt32) override { return noErr; }

    // The host tempo ÷ 60, or 0 when the host gives none.
    float getMIDIClockPeriod();

    const skw::Engine& engine() const { return engine_; }
    UInt32 inputChannels() const { return inputChannels_; }

private:
    skw::Engine engine_{skw::Scaling::natural};
    UInt32 inputChannels_ = 0;
    AUChannelInfo channelInfo_[2] = {{1, 1}, {2, 2}};
};
