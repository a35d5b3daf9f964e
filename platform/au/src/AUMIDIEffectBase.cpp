/*
 * Splits raw MIDI channel messages into status, channel and data, then hands each to the handler
 * for its kind; anything else is accepted and ignored.
 */
#include <AUMIDIEffectBase.h>

ComponentResult AUMIDIEffectBase::MIDIEvent(UInt32 inStatus, UInt32 inData1, UInt32 inData2,
                                            UInt32 inOffsetSampleFrame) {
    const UInt8 status = (UInt8)(inStatus & 0xF0);
    if (status < 0x80 || status == 0xF0) return noErr;  // not a channel message: ignored
    // For 0x93, 60, 100 this passes status 0x90, channel 3, data 60 and 100.
    return HandleMidiEvent(status, (UInt8)(inStatus & 0x0F), (UInt8)(inData1 & 0x7F), (UInt8)(inData2 & 0x7F),
                           inOffsetSampleFrame);
}

OSStatus AUMIDIEffectBase::HandleMidiEvent(UInt8 status, UInt8 channel, UInt8 data1, UInt8 data2, UInt32 frame) {
    switch (status) {
    // A note-on with velocity 0 also goes to HandleNoteOn; it is not turned into a note-off here.
    case 0x90: return HandleNoteOn(channel, data1, data2, frame);
    case 0x80: return HandleNoteOff(channel, data1, data2, frame);
    case 0xA0: return HandlePolyPressure(channel, data1, data2, frame);
    case 0xB0: return HandleControlChange(channel, data1, data2, frame);
    case 0xC0: return HandleProgramChange(channel, data1);
    case 0xD0: return HandleChannelPressure(channel, data1, frame);
    case 0xE0: return HandlePitchWheel(channel, data1, data2, frame);
    default: return noErr;
    }
}
