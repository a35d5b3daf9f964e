/*
 * Declares the C vocabulary that a host, a view and a unit share: result codes, scopes, property
 * ids, parameter descriptions, callback records and the calls themselves. A host typically sets a
 * stream format and a render callback, initializes the unit and then asks it to render, and the
 * unit pulls its input through that callback. Properties travel as an untyped pointer plus a byte
 * size, so the type noted beside a property id is the contract between both sides. The numbers
 * cross a binary boundary, so changing one breaks modules already built against it.
 */
#pragma once
// AudioUnit types, constants and the calls a host (or a view) makes on a unit.
#include <AUComponentABI.h>
#include <CoreFoundation/CoreFoundation.h>

#ifdef __cplusplus
extern "C" {
#endif

// The first character sits in the highest byte: 'a' 0x61, 'u' 0x75, 'f' 0x66, 'x' 0x78 give
// 0x61756678.
enum {
    kAudioUnitType_Effect = 0x61756678,             /* 'aufx' */
    kAudioUnitType_MusicEffect = 0x61756D66,        /* 'aumf' */
    kAudioUnitCarbonViewComponentType = 0x61757677, /* 'auvw' */
};

/* Result codes */
enum {
    kAudioUnitErr_InvalidProperty = -10879,
    kAudioUnitErr_InvalidParameter = -10878,
    kAudioUnitErr_InvalidElement = -10877,
    kAudioUnitErr_NoConnection = -10876,
    kAudioUnitErr_FailedInitialization = -10875,
    kAudioUnitErr_TooManyFramesToProcess = -10874,
    kAudioUnitErr_InvalidFile = -10871,
    kAudioUnitErr_FormatNotSupported = -10868,
    kAudioUnitErr_Uninitialized = -10867,
    kAudioUnitErr_InvalidScope = -10866,
    kAudioUnitErr_PropertyNotWritable = -10865,
    kAudioUnitErr_CannotDoInCurrentContext = -10863,
    kAudioUnitErr_InvalidPropertyValue = -10851,
    kAudioUnitErr_PropertyNotInUse = -10850,
    kAudioUnitErr_Initialized = -10849,
    kAudioUnitErr_InvalidOfflineRender = -10848,
    kAudioUnitErr_Unauthorized = -10847,
};

/* Scopes */
enum {
    // AUBase rejects an unknown scope for ElementCount with a greater-than test against
    // kAudioUnitScope_Output, so a further scope value needs that test changed too.
    kAudioUnitScope_Global = 0,
    kAudioUnitScope_Input = 1,
    kAudioUnitScope_Output = 2,
};

/* Properties */
enum {
    // ClassInfo, FactoryPresets and ParameterValueStrings move one CF reference, so their size is
    // that of a pointer, not of the object behind it.
    kAudioUnitProperty_ClassInfo = 0,              /* CFPropertyListRef, global */
    kAudioUnitProperty_SampleRate = 2,             /* Float64, input/output */
    kAudioUnitProperty_ParameterList = 3,          /* AudioUnitParameterID[], global */
    kAudioUnitProperty_ParameterInfo = 4,          /* AudioUnitParameterInfo, element = parameter id */
    kAudioUnitProperty_StreamFormat = 8,           /* AudioStreamBasicDescription, input/output */
    kAudioUnitProperty_ElementCount = 11,          /* UInt32 */
    kAudioUnitProperty_Latency = 12,               /* Float64 seconds */
    kAudioUnitProperty_SupportedNumChannels = 13,  /* AUChannelInfo[] */
    kAudioUnitProperty_MaximumFramesPerSlice = 14, /* UInt32 */
    kAudioUnitProperty_ParameterValueStrings = 16, /* CFArrayRef, element = parameter id */
    kAudioUnitProperty_GetUIComponentList = 18,    /* ComponentDescription[] */
    kAudioUnitProperty_TailTime = 20,              /* Float64 seconds */
    kAudioUnitProperty_SetRenderCallback = 23,     /* AURenderCallbackStruct, input */
    kAudioUnitProperty_FactoryPresets = 24,        /* CFArrayRef of AUPreset* */
    kAudioUnitProperty_HostCallbacks = 27,         /* HostCallbackInfo */
    kAudioUnitProperty_CurrentPreset = 28,         /* AUPreset */
    kAudioUnitProperty_InPlaceProcessing = 29,     /* UInt32 */
    kAudioUnitProperty_PresentPreset = 36,         /* AUPreset */
};

/* Parameters */
typedef UInt32 AudioUnitParameterUnit;
enum {
    kAudioUnitParameterUnit_Generic = 0,
    kAudioUnitParameterUnit_Indexed = 1,
    kAudioUnitParameterUnit_Boolean = 2,
    kAudioUnitParameterUnit_Percent = 3,
    kAudioUnitParameterUnit_Seconds = 4,
    kAudioUnitParameterUnit_SampleFrames = 5,
    kAudioUnitParameterUnit_Phase = 6,
    kAudioUnitParameterUnit_Rate = 7,
    kAudioUnitParameterUnit_Hertz = 8,
    kAudioUnitParameterUnit_Cents = 9,
    kAudioUnitParameterUnit_RelativeSemiTones = 10,
    kAudioUnitParameterUnit_MIDINoteNumber = 11,
    kAudioUnitParameterUnit_MIDIController = 12,
    kAudioUnitParameterUnit_Decibels = 13,
    kAudioUnitParameterUnit_LinearGain = 14,
    kAudioUnitParameterUnit_Degrees = 15,
    kAudioUnitParameterUnit_EqualPowerCrossfade = 16,
    kAudioUnitParameterUnit_MixerFaderCurve1 = 17,
    kAudioUnitParameterUnit_Pan = 18,
    kAudioUnitParameterUnit_Meters = 19,
    kAudioUnitParameterUnit_AbsoluteCents = 20,
    kAudioUnitParameterUnit_Octaves = 21,
    kAudioUnitParameterUnit_BPM = 22,
    kAudioUnitParameterUnit_Beats = 23,
    kAudioUnitParameterUnit_Milliseconds = 24,
    kAudioUnitParameterUnit_Ratio = 25,
};
typedef UInt32 AudioUnitParameterOptions;
enum {
    // The five values from here to Exponential are numbers in a three-bit field at bits 16 to 18,
    // not separate flags: Cubed (3) has the bits of SquareRoot (1) and Squared (2) both set. Mask
    // with DisplayMask and compare for equality; testing a single bit would mistake one curve for
    // another. Logarithmic stands apart at bit 22, which is why the mask has two parts.
    kAudioUnitParameterFlag_DisplaySquareRoot = 1u << 16,
    kAudioUnitParameterFlag_DisplaySquared = 2u << 16,
    kAudioUnitParameterFlag_DisplayCubed = 3u << 16,
    kAudioUnitParameterFlag_DisplayCubeRoot = 4u << 16,
    kAudioUnitParameterFlag_DisplayExponential = 5u << 16,
    kAudioUnitParameterFlag_DisplayMask = (7u << 16) | (1u << 22),
    kAudioUnitParameterFlag_DisplayLogarithmic = 1u << 22,
    kAudioUnitParameterFlag_IsHighResolution = 1u << 23,
    kAudioUnitParameterFlag_NonRealTime = 1u << 24,
    kAudioUnitParameterFlag_CanRamp = 1u << 25,
    kAudioUnitParameterFlag_ExpertMode = 1u << 26,
    kAudioUnitParameterFlag_HasCFNameString = 1u << 27,
    kAudioUnitParameterFlag_IsGlobalMeta = 1u << 28,
    kAudioUnitParameterFlag_IsElementMeta = 1u << 29,
    kAudioUnitParameterFlag_IsReadable = 1u << 30,
    // Bit 31 lies outside a signed int, so the flags have to be built and stored as unsigned
    // values.
    kAudioUnitParameterFlag_IsWritable = 1u << 31,
};
// Describes one parameter to the host. AUBase hands GetParameterInfo a zeroed record, so fields
// that an implementation leaves alone read as zero or null.
typedef struct AudioUnitParameterInfo {
    // Fixed 52 bytes including the terminating zero, so at most 51 bytes of UTF-8 text.
    char name[52];
    CFStringRef unitName;
    UInt32 clumpID;
    // Meaningful when flags contains HasCFNameString; AUBase::FillInParameterName sets both
    // together.
    CFStringRef cfNameString;
    AudioUnitParameterUnit unit;
    // AUBase::RestoreState clamps saved values to this range, but only when both ends are finite
    // and minValue is not above maxValue.
    AudioUnitParameterValue minValue;
    AudioUnitParameterValue maxValue;
    AudioUnitParameterValue defaultValue;
    AudioUnitParameterOptions flags;
} AudioUnitParameterInfo;

// One supported pairing of input and output channel counts. The property returns a packed array,
// so its length follows from the byte size: 12 bytes are three pairings.
typedef struct AUChannelInfo {
    SInt16 inChannels;
    SInt16 outChannels;
} AUChannelInfo;

typedef struct AUPreset {
    // In AUBase, zero and above selects a factory preset, while a negative number only names the
    // current settings and then needs presetName.
    SInt32 presetNumber;
    CFStringRef presetName;
} AUPreset;

// The first argument of the host callbacks is the hostUserData stored beside them in
// HostCallbackInfo; results come back through the pointers.
typedef OSStatus (*HostCallback_GetBeatAndTempo)(void* inHostUserData, Float64* outCurrentBeat,
                                                 Float64* outCurrentTempo);
typedef OSStatus (*HostCallback_GetMusicalTimeLocation)(void* inHostUserData, UInt32* outDeltaSampleOffsetToNextBeat,
                                                        Float32* outTimeSig_Numerator, UInt32* outTimeSig_Denominator,
                                                        Float64* outCurrentMeasureDownBeat);
typedef OSStatus (*HostCallback_GetTransportState)(void* inHostUserData, Boolean* outIsPlaying,
                                                   Boolean* outTransportStateChanged,
                                                   Float64* outCurrentSampleInTimeLine, Boolean* outIsCycling,
                                                   Float64* outCycleStartBeat, Float64* outCycleEndBeat);
// AUBase copies this record by value, so the struct may be temporary, but hostUserData must stay
// valid for as long as the unit can call the host.
typedef struct HostCallbackInfo {
    void* hostUserData;
    HostCallback_GetBeatAndTempo beatAndTempoProc;
    HostCallback_GetMusicalTimeLocation musicalTimeLocationProc;
    HostCallback_GetTransportState transportStateProc;
} HostCallbackInfo;

/* Input comes from this callback, which fills ioData (its buffers point at the unit's memory). */
typedef OSStatus (*AURenderCallback)(void* inRefCon, AudioUnitRenderActionFlags* ioActionFlags,
                                     const AudioTimeStamp* inTimeStamp, UInt32 inBusNumber, UInt32 inNumberFrames,
                                     AudioBufferList* ioData);
// The record is copied too; inputProcRefCon is handed back as inRefCon and must outlive the
// rendering that uses it.
typedef struct AURenderCallbackStruct {
    AURenderCallback inputProc;
    void* inputProcRefCon;
} AURenderCallbackStruct;

// Separate bits of one flags word, combined with OR: 4, 8 and 16.
enum {
    kAudioUnitRenderAction_PreRender = 1u << 2,
    kAudioUnitRenderAction_PostRender = 1u << 3,
    kAudioUnitRenderAction_OutputIsSilence = 1u << 4,
};

/* Calls on a unit (both sides of the boundary). */
ComponentResult AudioUnitInitialize(AudioUnit ci);
// On an AUBase unit that is not initialized this does nothing and returns noErr.
ComponentResult AudioUnitUninitialize(AudioUnit ci);
ComponentResult AudioUnitGetPropertyInfo(AudioUnit ci, AudioUnitPropertyID inID, AudioUnitScope inScope,
                                         AudioUnitElement inElement, UInt32* outDataSize, Boolean* outWritable);
// ioDataSize holds the buffer's capacity on entry and the size written on return. With a null
// outData, AUBase only reports the size needed, so a caller can ask first and allocate after.
ComponentResult AudioUnitGetProperty(AudioUnit ci, AudioUnitPropertyID inID, AudioUnitScope inScope,
                                     AudioUnitElement inElement, void* outData, UInt32* ioDataSize);
// AUBase accepts only the exact size that AudioUnitGetPropertyInfo reports; a larger block is
// refused as well as a smaller one.
ComponentResult AudioUnitSetProperty(AudioUnit ci, AudioUnitPropertyID inID, AudioUnitScope inScope,
                                     AudioUnitElement inElement, const void* inData, UInt32 inDataSize);
ComponentResult AudioUnitGetParameter(AudioUnit ci, AudioUnitParameterID inID, AudioUnitScope inScope,
                                      AudioUnitElement inElement, AudioUnitParameterValue* outValue);
// AUBase applies the value at once and does not use the offset; changes timed inside a buffer go
// through AudioUnitScheduleParameters.
ComponentResult AudioUnitSetParameter(AudioUnit ci, AudioUnitParameterID inID, AudioUnitScope inScope,
                                      AudioUnitElement inElement, AudioUnitParameterValue inValue,
                                      UInt32 inBufferOffsetInFrames);
// AUBase takes the batch whole or not at all: one bad event rejects the others with it.
ComponentResult AudioUnitScheduleParameters(AudioUnit ci, const AudioUnitParameterEvent* inParameterEvent,
                                            UInt32 inNumParamEvents);
ComponentResult AudioUnitReset(AudioUnit ci, AudioUnitScope inScope, AudioUnitElement inElement);
ComponentResult AudioUnitRender(AudioUnit ci, AudioUnitRenderActionFlags* ioActionFlags,
                                const AudioTimeStamp* inTimeStamp, UInt32 inOutputBusNumber, UInt32 inNumberFrames,
                                AudioBufferList* ioData);
ComponentResult AudioUnitAddPropertyListener(AudioUnit ci, AudioUnitPropertyID inID,
                                             AudioUnitPropertyListenerProc inProc, void* inProcRefCon);
// The property id, procedure and user data must match the registration; two registrations that
// differ only in user data are separate.
ComponentResult AudioUnitRemovePropertyListenerWithUserData(AudioUnit ci, AudioUnitPropertyID inID,
                                                            AudioUnitPropertyListenerProc inProc, void* inProcRefCon);
ComponentResult MusicDeviceMIDIEvent(AudioUnit ci, UInt32 inStatus, UInt32 inData1, UInt32 inData2,
                                     UInt32 inOffsetSampleFrame);
ComponentResult CallComponentVersion(ComponentInstance ci);
ComponentResult CallComponentCanDo(ComponentInstance ci, SInt16 selector);

#ifdef __cplusplus
}
#endif
