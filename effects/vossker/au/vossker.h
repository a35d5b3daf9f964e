#pragma once
// The granular delay AudioUnit: parameters, channel configurations, the channel-count property
// its view reads, and MIDI notes that switch pitch classes and set the octave.
#include <AUMIDIEffectBase.h>

#include "VosskerEngine.h"
#include "VosskerParams.h"

class vossker : public AUMIDIEffectBase {
public:
    explicit vossker(ComponentInstance inComponentInstance);
    ~vossker() override;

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
    int GetNumCustomUIComponents() override { return 1; }
    void GetUIComponentDescs(ComponentDescription* inDescArray) override;
    Float64 GetLatency() override { return 0.0; }
    bool SupportsTail() override { return false; }
    UInt32 SupportedNumChannels(const AUChannelInfo** outInfo) override;
    ComponentResult ProcessBufferLists(AudioUnitRenderActionFlags& ioActionFlags, const AudioBufferList& inBuffer,
                                       AudioBufferList& outBuffer, UInt32 inFramesToProcess) override;
    OSStatus HandleNoteOn(UInt8 inChannel, UInt8 inNoteNumber, UInt8 inVelocity, UInt32 inStartFrame) override;
    OSStatus HandleNoteOff(UInt8 inChannel, UInt8 inNoteNumber, UInt8 inVelocity, UInt32 inStartFrame) override;

    // The host tempo divided by 60 in single precision; 0 without a tempo.
    float getMIDIClockPeriod();
    // Steps the grain generator and returns its new state.
    UInt32 randomULong();

    vsk::VosskerEngine& engine() { return engine_; }

private:
    void setFromNote(AudioUnitParameterID id, AudioUnitParameterValue value);
    double hostTempo();

    AUChannelInfo* mChannelInfo = nullptr;
    UInt32 mChannelCount = 0;
    vsk::VosskerEngine engine_;
};
