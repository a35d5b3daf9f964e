#pragma once
// An effect that also takes MIDI (MusicDeviceMIDIEvent). Events are decoded and handed to the
// Handle* operations at once, on the calling thread. A note-on with velocity 0 goes to
// HandleNoteOn with velocity 0.
#include <AUEffectBase.h>

class AUMIDIEffectBase : public AUEffectBase {
public:
    explicit AUMIDIEffectBase(ComponentInstance inInstance, bool inProcessesInPlace = false)
        : AUEffectBase(inInstance, inProcessesInPlace) {}

    ComponentResult MIDIEvent(UInt32 inStatus, UInt32 inData1, UInt32 inData2, UInt32 inOffsetSampleFrame) override;

    virtual OSStatus HandleMidiEvent(UInt8 inStatus, UInt8 inChannel, UInt8 inData1, UInt8 inData2,
                                     UInt32 inStartFrame);
    virtual OSStatus HandleNoteOn(UInt8 /*inChannel*/, UInt8 /*inNoteNumber*/, UInt8 /*inVelocity*/,
                                  UInt32 /*inStartFrame*/) {
        return noErr;
    }
    virtual OSStatus HandleNoteOff(UInt8 /*inChannel*/, UInt8 /*inNoteNumber*/, UInt8 /*inVelocity*/,
                                   UInt32 /*inStartFrame*/) {
        return noErr;
    }
    virtual OSStatus HandleControlChange(UInt8 /*inChannel*/, UInt8 /*inController*/, UInt8 /*inValue*/,
                                         UInt32 /*inStartFrame*/) {
        return noErr;
    }
    virtual OSStatus HandlePitchWheel(UInt8 /*inChannel*/, UInt8 /*inPitch1*/, UInt8 /*inPitch2*/,
                                      UInt32 /*inStartFrame*/) {
        return noErr;
    }
    virtual OSStatus HandleChannelPressure(UInt8 /*inChannel*/, UInt8 /*inValue*/, UInt32 /*inStartFrame*/) {
        return noErr;
    }
    virtual OSStatus HandleProgramChange(UInt8 /*inChannel*/, UInt8 /*inValue*/) { return noErr; }
    virtual OSStatus HandlePolyPressure(UInt8 /*inChannel*/, UInt8 /*inKey*/, UInt8 /*inValue*/,
                                        UInt32 /*inStartFrame*/) {
        return noErr;
    }
};
