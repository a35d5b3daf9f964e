/*
 * Declares the constants and plain records that host and plug-in exchange through the dispatcher
 * and audioMasterCallback of AEffect; nothing here runs. An opcode picks the request and the
 * records travel as untyped pointers, so both sides must agree on every number and byte offset.
 * Event lists point to records whose type field tells what is really there, while flag words in
 * the time and parameter records tell which optional fields can be read. Static assertions at the
 * end check several layouts at compile time.
 */
#pragma once
// The extended VST 2.4 interface: further opcodes both ways, events, time info, pins, parameter properties.
#include "aeffect.h"

// effSetChunk is 24, so this list resumes at 25, the value effNumOpcodes already has. Later
// entries are numbered by position, up to 79 for effGetNumMidiOutputChannels: inserting, removing
// or reordering one would shift those after it, and hosts would reach the wrong request.
enum AEffectXOpcodes {
    effProcessEvents = effSetChunk + 1,  // 25
    effCanBeAutomated,
    effString2Parameter,
    effGetNumProgramCategories,
    effGetProgramNameIndexed,
    effCopyProgram,
    effConnectInput,
    effConnectOutput,
    effGetInputProperties,
    effGetOutputProperties,
    effGetPlugCategory,  // 35
    effGetCurrentPosition,
    effGetDestinationBuffer,
    effOfflineNotify,
    effOfflinePrepare,
    effOfflineRun,
    effProcessVarIo,
    effSetSpeakerArrangement,
    effSetBlockSizeAndSampleRate,
    effSetBypass,
    effGetEffectName,  // 45
    effGetErrorText,
    effGetVendorString,
    effGetProductString,
    effGetVendorVersion,
    effVendorSpecific,  // 50
    effCanDo,
    effGetTailSize,
    effIdle,
    effGetIcon,
    effSetViewPosition,  // 55
    effGetParameterProperties,
    effKeysRequired,
    effGetVstVersion,
    effEditKeyDown,
    effEditKeyUp,  // 60
    effSetEditKnobMode,
    effGetMidiProgramName,
    effGetCurrentMidiProgram,
    effGetMidiProgramCategory,
    effHasMidiProgramsChanged,  // 65
    effGetMidiKeyName,
    effBeginSetProgram,
    effEndSetProgram,
    effGetSpeakerArrangement,
    effShellGetNextPlugin,  // 70
    effStartProcess,
    effStopProcess,
    effSetTotalSampleToProcess,
    effSetPanLaw,
    effBeginLoadBank,  // 75
    effBeginLoadProgram,
    effSetProcessPrecision,
    effGetNumMidiInputChannels,
    effGetNumMidiOutputChannels,
};

enum AudioMasterOpcodesX {
    // audioMasterPinConnected is 4, so adding 2 skips 5 and starts at 6. The rest count on by
    // position to 49, which makes their order part of the binary interface.
    audioMasterWantMidi = audioMasterPinConnected + 2,  // 6
    audioMasterGetTime,
    audioMasterProcessEvents,
    audioMasterSetTime,
    audioMasterTempoAt,  // 10
    audioMasterGetNumAutomatableParameters,
    audioMasterGetParameterQuantization,
    audioMasterIOChanged,
    audioMasterNeedIdle,
    audioMasterSizeWindow,  // 15
    audioMasterGetSampleRate,
    audioMasterGetBlockSize,
    audioMasterGetInputLatency,
    audioMasterGetOutputLatency,
    audioMasterGetPreviousPlug,  // 20
    audioMasterGetNextPlug,
    audioMasterWillReplaceOrAccumulate,
    audioMasterGetCurrentProcessLevel,
    audioMasterGetAutomationState,
    audioMasterOfflineStart,  // 25
    audioMasterOfflineRead,
    audioMasterOfflineWrite,
    audioMasterOfflineGetCurrentPass,
    audioMasterOfflineGetCurrentMetaPass,
    audioMasterSetOutputSampleRate,  // 30
    audioMasterGetOutputSpeakerArrangement,
    audioMasterGetVendorString,
    audioMasterGetProductString,
    audioMasterGetVendorVersion,
    audioMasterVendorSpecific,  // 35
    audioMasterSetIcon,
    audioMasterCanDo,
    audioMasterGetLanguage,
    audioMasterOpenWindow,
    audioMasterCloseWindow,  // 40
    audioMasterGetDirectory,
    audioMasterUpdateDisplay,
    audioMasterBeginEdit,
    audioMasterEndEdit,
    audioMasterOpenFileSelector,  // 45
    audioMasterCloseFileSelector,
    audioMasterEditFile,
    audioMasterGetChunkFile,
    audioMasterGetInputSpeakerArrangement,
};

// The label lengths size arrays inside the pin and parameter records below, so changing one moves
// the fields that follow.
enum VstStringConstantsX {
    kVstMaxNameLen = 64,
    kVstMaxLabelLen = 64,
    kVstMaxShortLabelLen = 8,
    kVstMaxCategLabelLen = 24,
    kVstMaxFileNameLen = 100,
};

// --- Events ---------------------------------------------------------------------------------------------

enum VstEventTypes {
    kVstMidiType = 1,
    kVstAudioType,
    kVstVideoType,
    kVstParameterType,
    kVstTriggerType,
    kVstSysExType,
};

// The common header of an event. VstMidiEvent and VstMidiSysexEvent begin with the same four
// fields, so a reader checks type through a VstEvent pointer before casting. Four 4-byte fields
// and 16 data bytes make 32, which gives a byteSize of 24.
struct VstEvent {
    VstInt32 type;
    VstInt32 byteSize;     // size of the event after these first two fields
    VstInt32 deltaFrames;  // offset into the current block
    VstInt32 flags;
    char data[16];
};

enum VstMidiEventFlags { kVstMidiEventIsRealtime = 1 << 0 };

// From noteLength on, the fields cover the 16 bytes that VstEvent calls data: 4 + 4 + 4 + 4 single
// bytes.
struct VstMidiEvent {
    VstInt32 type;  // kVstMidiType
    VstInt32 byteSize;
    VstInt32 deltaFrames;
    VstInt32 flags;
    VstInt32 noteLength;
    VstInt32 noteOffset;
    char midiData[4];  // status, data 1, data 2, 0
    char detune;
    char noteOffVelocity;
    char reserved1;
    char reserved2;
};

// Longer than VstEvent: on 64-bit, five 4-byte fields, 4 bytes of padding and three 8-byte fields
// make 48. Copying one as a plain VstEvent would cut it short.
struct VstMidiSysexEvent {
    VstInt32 type;  // kVstSysExType
    VstInt32 byteSize;
    VstInt32 deltaFrames;
    VstInt32 flags;
    VstInt32 dumpBytes;
    VstIntPtr resvd1;
    // The message lies outside the record, dumpBytes long, so copying the record copies only this
    // pointer.
    char* sysexDump;
    VstIntPtr resvd2;
};

// A variable-length list: the host allocates room for numEvents pointers.
struct VstEvents {
    VstInt32 numEvents;
    VstIntPtr reserved;
    // Loop to numEvents, not to the declared 2. On 64-bit the pointers start at offset 16, so a
    // list of 5 needs 16 + 5 * 8 = 56 bytes.
    VstEvent* events[2];
};

// --- Time -----------------------------------------------------------------------------------------------

enum VstTimeInfoFlags {
    // Bits 4 and 5 are unassigned, hence the jump from 1 << 3 to 1 << 6.
    kVstTransportChanged = 1,
    kVstTransportPlaying = 1 << 1,
    kVstTransportCycleActive = 1 << 2,
    kVstTransportRecording = 1 << 3,
    kVstAutomationWriting = 1 << 6,
    kVstAutomationReading = 1 << 7,
    kVstNanosValid = 1 << 8,
    kVstPpqPosValid = 1 << 9,
    kVstTempoValid = 1 << 10,
    kVstBarsValid = 1 << 11,
    kVstCyclePosValid = 1 << 12,
    kVstTimeSigValid = 1 << 13,
    kVstSmpteValid = 1 << 14,
    kVstClockValid = 1 << 15,
};

// Test the matching bit in flags before using an optional field, such as kVstTempoValid for tempo
// or kVstPpqPosValid for ppqPos. Eight doubles and six 4-byte integers give 64 + 24 = 88 bytes
// without padding.
struct VstTimeInfo {
    double samplePos;
    double sampleRate;
    double nanoSeconds;
    double ppqPos;  // quarter notes
    double tempo;   // beats per minute
    double barStartPos;
    double cycleStartPos;
    double cycleEndPos;
    VstInt32 timeSigNumerator;
    VstInt32 timeSigDenominator;
    VstInt32 smpteOffset;
    VstInt32 smpteFrameRate;
    VstInt32 samplesToNextClock;
    VstInt32 flags;
};

// --- Pins, parameters, categories -------------------------------------------------------------------------

enum VstPinPropertiesFlags {
    kVstPinIsActive = 1 << 0,
    kVstPinIsStereo = 1 << 1,
    kVstPinUseSpeaker = 1 << 2,
};

struct VstPinProperties {
    char label[kVstMaxLabelLen];
    VstInt32 flags;
    VstInt32 arrangementType;
    char shortLabel[kVstMaxShortLabelLen];
    char future[48];
};

enum VstParameterFlags {
    kVstParameterIsSwitch = 1 << 0,
    kVstParameterUsesIntegerMinMax = 1 << 1,
    kVstParameterUsesFloatStep = 1 << 2,
    kVstParameterUsesIntStep = 1 << 3,
    kVstParameterSupportsDisplayIndex = 1 << 4,
    kVstParameterSupportsDisplayCategory = 1 << 5,
    kVstParameterCanRamp = 1 << 6,
};

// The flags tell which groups are filled in: kVstParameterUsesFloatStep covers the three float
// steps, kVstParameterUsesIntegerMinMax covers minInteger and maxInteger, and
// kVstParameterUsesIntStep covers the two integer steps.
struct VstParameterProperties {
    float stepFloat;
    float smallStepFloat;
    float largeStepFloat;
    char label[kVstMaxLabelLen];
    VstInt32 flags;
    VstInt32 minInteger;
    VstInt32 maxInteger;
    VstInt32 stepInteger;
    VstInt32 largeStepInteger;
    char shortLabel[kVstMaxShortLabelLen];
    VstInt16 displayIndex;
    VstInt16 category;
    VstInt16 numParametersInCategory;
    VstInt16 reserved;
    char categoryLabel[kVstMaxCategLabelLen];
    char future[16];
};

enum VstPlugCategory {
    kPlugCategUnknown = 0,
    kPlugCategEffect,
    kPlugCategSynth,
    kPlugCategAnalysis,
    kPlugCategMastering,
    kPlugCategSpacializer,
    kPlugCategRoomFx,
    kPlugSurroundFx,
    kPlugCategRestoration,
    kPlugCategOfflineProcess,
    kPlugCategShell,
    kPlugCategGenerator,
    // Equals 12, the number of categories above it, and is not a category itself.
    kPlugCategMaxCount
};

enum VstProcessPrecision { kVstProcessPrecision32 = 0, kVstProcessPrecision64 };

// Only declared here, so code can pass pointers to these but cannot create, copy or measure them.
struct VstSpeakerArrangement;
struct VstPatchChunkInfo;

// Editor rectangle in pixels.
struct ERect {
    // The vertical edge comes first: {0, 0, 300, 400} is 400 wide and 300 high.
    VstInt16 top;
    VstInt16 left;
    VstInt16 bottom;
    VstInt16 right;
};

struct VstKeyCode {
    VstInt32 character;
    unsigned char virt;
    unsigned char modifier;
};

// Both must stay equal in size because the MIDI record is read in place of the generic one.
static_assert(sizeof(VstEvent) == 32 && sizeof(VstMidiEvent) == 32, "event records are 32 bytes");
static_assert(sizeof(void*) != 8 || (sizeof(VstEvents) == 32 && sizeof(VstMidiSysexEvent) == 48),
              "event lists must match the 64-bit VST 2.4 layout");
static_assert(sizeof(VstTimeInfo) == 88, "VstTimeInfo must match the VST 2.4 layout");
static_assert(sizeof(VstPinProperties) == 128, "VstPinProperties must match the VST 2.4 layout");
