// The records a Linux VST 2.4 host reads, at the offsets and sizes of the x86-64 ABI.
#include <gtest/gtest.h>

#include <cstddef>

#include "aeffectx.h"

// Host and effect are compiled separately and share nothing but these bytes, so a moved field
// would make one read the other's data wrongly. The magic takes 4 bytes, and the first pointer
// needs 8-byte alignment, hence dispatcher at 8.
TEST(Vst2Layout, EffectRecord) {
    EXPECT_EQ(kEffectMagic, 0x56737450);  // 'VstP'
    // The last pointer checked starts at 128 and ends at 136, so 56 bytes must follow it. Dropping
    // them would shrink the record without moving any offset below.
    EXPECT_EQ(sizeof(AEffect), 192u);
    EXPECT_EQ(offsetof(AEffect, dispatcher), 8u);
    EXPECT_EQ(offsetof(AEffect, process), 16u);
    EXPECT_EQ(offsetof(AEffect, setParameter), 24u);
    EXPECT_EQ(offsetof(AEffect, getParameter), 32u);
    EXPECT_EQ(offsetof(AEffect, numPrograms), 40u);
    EXPECT_EQ(offsetof(AEffect, numParams), 44u);
    EXPECT_EQ(offsetof(AEffect, numInputs), 48u);
    EXPECT_EQ(offsetof(AEffect, numOutputs), 52u);
    EXPECT_EQ(offsetof(AEffect, flags), 56u);
    EXPECT_EQ(offsetof(AEffect, initialDelay), 80u);
    EXPECT_EQ(offsetof(AEffect, ioRatio), 92u);
    EXPECT_EQ(offsetof(AEffect, object), 96u);
    EXPECT_EQ(offsetof(AEffect, user), 104u);
    EXPECT_EQ(offsetof(AEffect, uniqueID), 112u);
    EXPECT_EQ(offsetof(AEffect, version), 116u);
    EXPECT_EQ(offsetof(AEffect, processReplacing), 120u);
    EXPECT_EQ(offsetof(AEffect, processDoubleReplacing), 128u);
}

TEST(Vst2Layout, EventsAndTime) {
    EXPECT_EQ(sizeof(VstMidiEvent), 32u);
    EXPECT_EQ(offsetof(VstMidiEvent, deltaFrames), 8u);
    EXPECT_EQ(offsetof(VstMidiEvent, midiData), 24u);
    EXPECT_EQ(offsetof(VstEvents, events), 16u);
    EXPECT_EQ(offsetof(VstMidiSysexEvent, sysexDump), 32u);
    // The flags field at 84 takes 4 bytes and ends the record at 88, already a multiple of 8, so
    // no padding follows.
    EXPECT_EQ(sizeof(VstTimeInfo), 88u);
    EXPECT_EQ(offsetof(VstTimeInfo, tempo), 32u);
    EXPECT_EQ(offsetof(VstTimeInfo, timeSigNumerator), 64u);
    EXPECT_EQ(offsetof(VstTimeInfo, flags), 84u);
    EXPECT_EQ(sizeof(VstPinProperties), 128u);
    EXPECT_EQ(sizeof(VstParameterProperties), 152u);
    // Four 16-bit edges. With 32-bit ones the size would be 16.
    EXPECT_EQ(sizeof(ERect), 8u);
}

TEST(Vst2Layout, OpcodeNumbers) {
    // A sample across both tables, where a mistake would shift everything after it.
    EXPECT_EQ(effEditOpen, 14);
    EXPECT_EQ(effGetChunk, 23);
    EXPECT_EQ(effProcessEvents, 25);
    EXPECT_EQ(effGetProgramNameIndexed, 29);
    EXPECT_EQ(effGetPlugCategory, 35);
    EXPECT_EQ(effSetBypass, 44);
    EXPECT_EQ(effGetEffectName, 45);
    EXPECT_EQ(effCanDo, 51);
    EXPECT_EQ(effGetVstVersion, 58);
    EXPECT_EQ(effStartProcess, 71);
    EXPECT_EQ(effGetNumMidiOutputChannels, 79);
    // Requests to the host are numbered in a table of their own, so these values may repeat ones
    // used for the effect.
    EXPECT_EQ(audioMasterWantMidi, 6);
    EXPECT_EQ(audioMasterGetTime, 7);
    EXPECT_EQ(audioMasterIOChanged, 13);
    EXPECT_EQ(audioMasterNeedIdle, 14);
    EXPECT_EQ(audioMasterGetSampleRate, 16);
    EXPECT_EQ(audioMasterGetVendorString, 32);
    EXPECT_EQ(audioMasterCanDo, 37);
    EXPECT_EQ(audioMasterBeginEdit, 43);
    EXPECT_EQ(audioMasterEndEdit, 44);
    // The first character goes into the highest byte: 'c' is 0x63, 'd' 0x64, 'V' 0x56 and 'r'
    // 0x72.
    EXPECT_EQ(CCONST('c', 'd', 'V', 'r'), 0x63645672);
}
