#pragma once
// The granular delay AudioUnit: parameters, channel configurations, the channel-count property
// its view reads, and MIDI notes that switch pitch classes and set the octave.
#include <AUMIDIEffectBase.h>

#include "DelayUnit.h"
#include "VosskerEngine.h"
#include "VosskerParams.h"

class vossker : public DelayUnit<AUMIDIEffectBase> {
public:
    explicit vossker(ComponentInstance inComponentInstance);

    ComponentResult Initialize() override;
    void Cleanup() override;
    ComponentResult Reset(AudioUnitScope inScope, AudioUnitElement inElement) override;
    void GetUIComponentDescs(ComponentDescription* inDescArray) override;
    ComponentResult ProcessBufferLists(AudioUnitRenderActionFlags& ioActionFlags, const AudioBufferList& inBuffer,
                                       AudioBufferList& outBuffer, UInt32 inFramesToProcess) override;
    OSStatus HandleNoteOn(UInt8 inChannel, UInt8 inNoteNumber, UInt8 inVelocity, UInt32 inStartFrame) override;
    OSStatus HandleNoteOff(UInt8 inChannel, UInt8 inNoteNumber, UInt8 inVelocity, UInt32 inStartFrame) override;

    // Steps the grain generator and returns its new state.
    UInt32 randomULong();

    vsk::VosskerEngine& engine() { return engine_; }

private:
    void setFromNote(AudioUnitParameterID id, AudioUnitParameterValue value);

    vsk::VosskerEngine engine_;
};
