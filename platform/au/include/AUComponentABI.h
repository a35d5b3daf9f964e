#pragma once
/* The boundary between an AudioUnit bundle and its host, plain C.

   A host owns one ComponentInstanceRecord per open unit or view. It fills in `entry` (the
   bundle's <Class>Entry export) and calls the entry with the open selector; the entry creates
   its object and stores it with SetComponentInstanceStorage. Every later call goes through
   entry(params, storage) with a selector-specific parameter block (the structs below).
   Both sides use the same C calls (AudioUnitGetProperty, AUParameterSet ...), which only
   follow this record, so a bundle and its host never share code or data. */
#include <MacTypes.h>
#include <CoreAudio/CoreAudioTypes.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef OSStatus ComponentResult;

typedef struct ComponentDescription {
    OSType componentType;
    OSType componentSubType;
    OSType componentManufacturer;
    UInt32 componentFlags;
    UInt32 componentFlagsMask;
} ComponentDescription;

typedef struct ComponentParameters {
    SInt16 what; /* selector */
    UInt16 reserved;
    UInt32 paramSize; /* bytes of *params */
    void* params;     /* selector-specific block, or NULL */
} ComponentParameters;

typedef ComponentResult (*ComponentRoutine)(ComponentParameters* params, void* storage);

enum { kTamblorAUABIVersion = 2 };

typedef struct ComponentInstanceRecord {
    UInt32 abiVersion;         /* kTamblorAUABIVersion */
    ComponentRoutine entry;    /* the component's entry */
    void* storage;             /* set by the component through SetComponentInstanceStorage */
    ComponentDescription desc; /* what the host opened */
    void* hostData;            /* free for the host */
} ComponentInstanceRecord;
typedef ComponentInstanceRecord* ComponentInstance;
typedef ComponentInstance AudioUnit;
typedef ComponentInstance AudioComponentInstance;

void SetComponentInstanceStorage(ComponentInstance ci, void* storage);
void* GetComponentInstanceStorage(ComponentInstance ci);
/* Calls the instance's entry: what every AudioUnit* call below does. */
ComponentResult CallComponentDispatch(ComponentInstance ci, SInt16 what, void* params, UInt32 paramSize);

/* Selectors */
enum {
    kComponentOpenSelect = -1,
    kComponentCloseSelect = -2,
    kComponentCanDoSelect = -3,
    kComponentVersionSelect = -4,

    kAudioUnitInitializeSelect = 1,
    kAudioUnitUninitializeSelect = 2,
    kAudioUnitGetPropertyInfoSelect = 3,
    kAudioUnitGetPropertySelect = 4,
    kAudioUnitSetPropertySelect = 5,
    kAudioUnitGetParameterSelect = 6,
    kAudioUnitSetParameterSelect = 7,
    kAudioUnitResetSelect = 9,
    kAudioUnitAddPropertyListenerSelect = 10,
    kAudioUnitRemovePropertyListenerSelect = 11,
    kAudioUnitRenderSelect = 14,
    kAudioUnitScheduleParametersSelect = 17,
    kMusicDeviceMIDIEventSelect = 0x0101,

    /* ours: listeners that follow every event of one unit (parameter values, gestures,
       property changes), and the notification that reaches them */
    kTamblorAUAddEventListenerSelect = 0x7001,
    kTamblorAURemoveEventListenerSelect = 0x7002,
    kTamblorAUNotifyEventSelect = 0x7003,
};

/* Parameter blocks */
typedef struct {
    ComponentInstance instance;
} ComponentOpenParams;
typedef struct {
    SInt16 selector;
} ComponentCanDoParams;

typedef UInt32 AudioUnitPropertyID;
typedef UInt32 AudioUnitScope;
typedef UInt32 AudioUnitElement;
typedef UInt32 AudioUnitParameterID;
typedef Float32 AudioUnitParameterValue;
typedef UInt32 AudioUnitRenderActionFlags;

typedef struct {
    AudioUnitPropertyID inID;
    AudioUnitScope inScope;
    AudioUnitElement inElement;
    UInt32* outDataSize;  /* may be NULL */
    Boolean* outWritable; /* may be NULL */
} AudioUnitGetPropertyInfoParams;

typedef struct {
    AudioUnitPropertyID inID;
    AudioUnitScope inScope;
    AudioUnitElement inElement;
    void* outData; /* NULL: size query */
    UInt32* ioDataSize;
} AudioUnitGetPropertyParams;

typedef struct {
    AudioUnitPropertyID inID;
    AudioUnitScope inScope;
    AudioUnitElement inElement;
    const void* inData;
    UInt32 inDataSize;
} AudioUnitSetPropertyParams;

typedef struct {
    AudioUnitParameterID inID;
    AudioUnitScope inScope;
    AudioUnitElement inElement;
    AudioUnitParameterValue* outValue;
} AudioUnitGetParameterParams;

typedef struct {
    AudioUnitParameterID inID;
    AudioUnitScope inScope;
    AudioUnitElement inElement;
    AudioUnitParameterValue inValue;
    UInt32 inBufferOffsetInFrames;
} AudioUnitSetParameterParams;

typedef struct {
    AudioUnitScope inScope;
    AudioUnitElement inElement;
} AudioUnitResetParams;

typedef void (*AudioUnitPropertyListenerProc)(void* inRefCon, AudioUnit inUnit, AudioUnitPropertyID inID,
                                              AudioUnitScope inScope, AudioUnitElement inElement);
typedef struct {
    AudioUnitPropertyID inID;
    AudioUnitPropertyListenerProc inProc;
    void* inProcRefCon;
} AudioUnitPropertyListenerParams;

typedef struct {
    AudioUnitRenderActionFlags* ioActionFlags;
    const AudioTimeStamp* inTimeStamp;
    UInt32 inOutputBusNumber;
    UInt32 inNumberFrames;
    AudioBufferList* ioData;
} AudioUnitRenderParams;

typedef struct {
    UInt32 inStatus;
    UInt32 inData1;
    UInt32 inData2;
    UInt32 inOffsetSampleFrame;
} MusicDeviceMIDIEventParams;

/* Scheduled parameter events */
enum { kParameterEvent_Immediate = 1, kParameterEvent_Ramped = 2 };
typedef UInt32 AUParameterEventType;
typedef struct AudioUnitParameterEvent {
    AudioUnitScope scope;
    AudioUnitElement element;
    AudioUnitParameterID parameter;
    AUParameterEventType eventType;
    union {
        struct {
            SInt32 startBufferOffset;
            UInt32 durationInFrames;
            AudioUnitParameterValue startValue;
            AudioUnitParameterValue endValue;
        } ramp;
        struct {
            UInt32 bufferOffset;
            AudioUnitParameterValue value;
        } immediate;
    } eventValues;
} AudioUnitParameterEvent;
typedef struct {
    const AudioUnitParameterEvent* inParameterEvent;
    UInt32 inNumParamEvents;
} AudioUnitScheduleParametersParams;

/* Events */
typedef struct AudioUnitParameter {
    AudioUnit mAudioUnit;
    AudioUnitParameterID mParameterID;
    AudioUnitScope mScope;
    AudioUnitElement mElement;
} AudioUnitParameter;

typedef struct AudioUnitProperty {
    AudioUnit mAudioUnit;
    AudioUnitPropertyID mPropertyID;
    AudioUnitScope mScope;
    AudioUnitElement mElement;
} AudioUnitProperty;

typedef UInt32 AudioUnitEventType;
enum {
    kAudioUnitEvent_ParameterValueChange = 0,
    kAudioUnitEvent_BeginParameterChangeGesture = 1,
    kAudioUnitEvent_EndParameterChangeGesture = 2,
    kAudioUnitEvent_PropertyChange = 3,
};
typedef struct AudioUnitEvent {
    AudioUnitEventType mEventType;
    union {
        AudioUnitParameter mParameter;
        AudioUnitProperty mProperty;
    } mArgument;
} AudioUnitEvent;

/* Called by the unit, on whatever thread the event happened (the render thread for property
   changes announced there): it must not block. senderListener/senderObject name the party
   that caused a parameter change, so listeners can skip their own. */
/* Sent to event listeners (only) when the unit is about to close: drop everything about it. */
enum { kTamblorAUEvent_UnitClosing = 0x7F00 };
typedef void (*TamblorAUEventProc)(void* refCon, AudioUnit unit, const AudioUnitEvent* event, void* senderListener,
                                   void* senderObject, Float32 value);
typedef struct {
    TamblorAUEventProc proc;
    void* refCon;
} TamblorAUEventListenerParams;
typedef struct {
    const AudioUnitEvent* event;
    void* senderListener;
    void* senderObject;
} TamblorAUNotifyEventParams;

/* What a bundle holds: one exported function returns this table. */
typedef struct TamblorAUEntryInfo {
    const char* name; /* the export's name, e.g. "HalvikEntry" */
    ComponentRoutine entry;
    ComponentDescription desc; /* 'aufx' / 'aumf' for units, 'auvw' for views */
} TamblorAUEntryInfo;
typedef struct TamblorAUBundleTable {
    UInt32 abiVersion;
    UInt32 count;
    const TamblorAUEntryInfo* entries;
    /* Runs the bundle's run loop on the calling thread for up to `seconds` (views' listeners
       and timers live there); returns a kCFRunLoopRun... code. */
    SInt32 (*runLoop)(double seconds);
    /* The same for `seconds` of the run loop's clock, without waiting: the clock jumps from each
       timer to the next (a host playing faster than real time). */
    SInt32 (*runLoopAhead)(double seconds);
} TamblorAUBundleTable;
typedef const TamblorAUBundleTable* (*TamblorAUBundleProc)(void);
#define TAMBLOR_AU_BUNDLE_SYMBOL "TamblorAUBundle"

#ifdef __cplusplus
}
#endif
