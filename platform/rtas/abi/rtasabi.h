/* The C interface between an RTAS host and the plug-in library linked into a bundle.
 * Plain C on both sides: the host dlopens the bundle, calls NewMachOPlugIn once, drives everything else through
 * Dispatcher with one selector and one parameter record per call, and ends with CloseMachOPlugIn.
 * Every record starts with its own size, so a host built against another layout is refused, not misread. */
#ifndef TAMBLOR_RTASABI_H
#define TAMBLOR_RTASABI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define RTAS_ABI_VERSION 1

/* Result codes of every entry point. */
enum {
    kRTASNoErr = 0,
    kRTASErrUnknownSelector = -7000,
    kRTASErrBadParam = -7001,    /* null or wrongly sized record, index or value out of range */
    kRTASErrBadInstance = -7002, /* no live process with that handle */
    kRTASErrNotLoaded = -7003,   /* NewMachOPlugIn has not succeeded */
    kRTASErrAlreadyLoaded = -7004,
    kRTASErrNoGroup = -7005, /* the plug-in's group factory gave nothing */
    kRTASErrOutOfMemory = -7006,
    kRTASErrInternal = -7007, /* the plug-in failed in a way it did not name */
    kRTASErrAbiVersion = -7008,
    kRTASErrBufferTooSmall = -7009,
    kRTASErrBadChunk = -7010,    /* empty, truncated, oversized or malformed chunk */
    kRTASErrWrongPlugIn = -7011, /* a chunk of another plug-in or another chunk kind */
    kRTASErrUnknownChunk = -7012,
    kRTASErrHostTooOld = -7013, /* the host interface is older than the request needs */
    kRTASErrNotSupported = -7014
};

/* Control kinds as the host shows them. */
enum {
    kRTASControlOnOff = 0,
    kRTASControlLinear = 1,
    kRTASControlLinearGain = 2,
    kRTASControlDiscrete = 3,
    kRTASControlLogTime = 4
};

#define RTAS_MAX_CHANNELS 48
#define RTAS_CONTROLS_STATE_CHUNK 0x63746C73u /* 'ctls': the "Complete Controls State" chunk */

/* What the host offers a process. Version 2 and later carry the tempo. All callbacks may be null. */
typedef struct RTASHostInterface {
    int32_t size;
    int32_t version;
    void* context;
    int32_t (*getTempo)(void* context, double* beatsPerMinute);                                  /* 0 on success */
    void (*controlEdited)(void* context, int32_t instance, int32_t controlIndex, int32_t value); /* user edit */
    void (*controlTouched)(void* context, int32_t instance, int32_t controlIndex, int32_t touched);
    void (*idle)(void* context);
} RTASHostInterface;

enum {
    kRTASSelGetGroupInfo = 1,       /* RTASGroupInfo */
    kRTASSelGetTypeInfo,            /* RTASTypeInfo */
    kRTASSelCreateProcess,          /* RTASCreateProcess */
    kRTASSelDeleteProcess,          /* RTASInstance */
    kRTASSelGetNumControls,         /* RTASControlValue: value out */
    kRTASSelGetControlInfo,         /* RTASControlInfo */
    kRTASSelSetControlValue,        /* RTASControlValue: a change from the host (automation, surface) */
    kRTASSelGetControlValue,        /* RTASControlValue */
    kRTASSelControlValueToText,     /* RTASControlText: value in, text and display number out */
    kRTASSelControlValueFromNumber, /* RTASControlText: display number in, value out */
    kRTASSelRender,                 /* RTASRender */
    kRTASSelGetLatency,             /* RTASControlValue: value out */
    kRTASSelGetMeters,              /* RTASMeters */
    kRTASSelGetClip,                /* RTASControlValue: value out (1 clipped since last asked), cleared */
    kRTASSelGetChunkSize,           /* RTASChunk: size out */
    kRTASSelGetChunk,               /* RTASChunk: data filled, size in (capacity) and out */
    kRTASSelSetChunk,               /* RTASChunk */
    kRTASSelIdle,                   /* RTASInstance */
    kRTASSelSetSampleRate,          /* RTASControlValue: value in */
    kRTASSelPostMIDI,               /* RTASMIDI: events for the next render */
    kRTASSelSetViewPort,            /* RTASViewPort */
    kRTASSelGetViewRect,            /* RTASRect */
    kRTASSelSetControlHighlight,    /* RTASHighlight */
    kRTASSelChooseControl,          /* RTASChoose */
    kRTASSelTouchControl,           /* RTASControlValue: index, value 1 touch / 0 release */
    kRTASSelCreateView,             /* RTASInstance: the plug-in's view for the window (after GetViewRect) */
    kRTASSelDrawView,               /* RTASRect: the area to redraw */
    kRTASSelMouseView,              /* RTASViewMouse: a click in the view */
    kRTASSelDeleteView,             /* RTASInstance: after SetViewPort(null) */
    kRTASSelCount
};

typedef struct RTASGroupInfo {
    int32_t size;
    uint32_t manufacturer; /* four-char code, big-endian reading */
    int32_t version;
    int32_t numTypes;
    int32_t wantsMIDI;
    int32_t numProperties;
    int32_t properties[16];
    char makerName[64];
    char names[128];     /* long, short and shortest name joined by newlines */
    char viewNames[128]; /* registered view factories, newline separated */
} RTASGroupInfo;

typedef struct RTASTypeInfo {
    int32_t size;
    int32_t typeIndex; /* in: 0-based */
    uint32_t productCode, typeCode;
    int32_t thirdValue;
    int32_t optionWord;
    int32_t inputFormat, outputFormat, formatThird;
    int32_t inputChannels, outputChannels;
    int32_t numProperties;
    int32_t properties[16];
    char names[128];
    char pageTables[64];
} RTASTypeInfo;

typedef struct RTASCreateProcess {
    int32_t size;
    int32_t typeIndex;
    int32_t sampleRate;
    const RTASHostInterface* host; /* may be null: the process then runs without tempo */
    int32_t instance;              /* out: handle, never 0 */
} RTASCreateProcess;

typedef struct RTASInstance {
    int32_t size;
    int32_t instance;
} RTASInstance;

typedef struct RTASControlValue {
    int32_t size;
    int32_t instance;
    int32_t index; /* control index, from 1 */
    int32_t value;
} RTASControlValue;

typedef struct RTASControlInfo {
    int32_t size;
    int32_t instance;
    int32_t index; /* in, from 1 */
    uint32_t id;   /* four-char code */
    int32_t kind;
    double min, max, step; /* display range; step as the plug-in gave it */
    int32_t numSteps;
    int32_t defaultValue;
    int32_t value;
    int32_t automatable;
    char name[64]; /* "long\nshort" */
} RTASControlInfo;

typedef struct RTASControlText {
    int32_t size;
    int32_t instance;
    int32_t index;
    int32_t value;
    double number; /* the value in the control's display range */
    char text[32];
} RTASControlText;

typedef struct RTASRender {
    int32_t size;
    int32_t instance;
    const float* const* inputs;
    float* const* outputs;
    int32_t frames;
} RTASRender;

typedef struct RTASMeters {
    int32_t size;
    int32_t instance;
    int32_t count; /* out */
    int32_t values[RTAS_MAX_CHANNELS];
    int32_t clips[RTAS_MAX_CHANNELS];
} RTASMeters;

typedef struct RTASChunk {
    int32_t size;
    int32_t instance;
    uint32_t chunkID;
    int32_t dataSize; /* capacity in, bytes written out (get); bytes given (set) */
    void* data;
} RTASChunk;

typedef struct RTASMIDIEvent {
    int32_t frame;
    uint8_t status, data1, data2, reserved;
} RTASMIDIEvent;

typedef struct RTASMIDI {
    int32_t size;
    int32_t instance;
    int32_t count;
    const RTASMIDIEvent* events;
} RTASMIDI;

typedef struct RTASViewPort {
    int32_t size;
    int32_t instance;
    void* port; /* the host window record, null when the window closes */
} RTASViewPort;

typedef struct RTASRect {
    int32_t size;
    int32_t instance;
    int16_t top, left, bottom, right;
} RTASRect;

typedef struct RTASViewMouse {
    int32_t size;
    int32_t instance;
    int16_t h, v;
} RTASViewMouse;

typedef struct RTASHighlight {
    int32_t size;
    int32_t instance;
    int32_t index;
    int32_t highlighted;
    int32_t colour;
} RTASHighlight;

typedef struct RTASChoose {
    int32_t size;
    int32_t instance;
    int16_t h, v;
    int32_t index; /* out */
} RTASChoose;

/* Entry points of a bundle. */
typedef int32_t (*RTASNewMachOPlugInProc)(const char* bundlePath, int32_t abiVersion);
typedef int32_t (*RTASCloseMachOPlugInProc)(void);
typedef int32_t (*RTASDispatcherProc)(int32_t selector, void* record);
typedef int16_t (*RTASUseResourceFileProc)(void);
typedef void (*RTASRestoreResourceFileProc)(int16_t previous);
typedef const char* (*RTASGetBundleRefProc)(void);

#ifdef __cplusplus
}
#endif

#endif
