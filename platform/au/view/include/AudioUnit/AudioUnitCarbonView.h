#pragma once
/* The view component's calls, plain C across the boundary between a host and a bundle.

   A host opens a view through its entry (kComponentOpenSelect, as for a unit), then asks it to
   build itself in the host's window record (tamblor/hostwindow.h) with
   kAudioUnitCarbonViewCreateSelect. The bundle draws into that record's pixels and takes its
   clicks from it; closing the view component detaches it. */
#include <AudioUnit/AudioUnit.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct Float32Point {
    Float32 x;
    Float32 y;
} Float32Point;

enum {
    kAudioUnitCarbonViewComponentSubType = 0,
    kAudioUnitCarbonViewCreateSelect = 1,
    kAudioUnitCarbonViewSetEventListenerSelect = 2,
    /* The size of the built view's pane: a host's window takes it (the host cannot read the pane,
       which lives in the bundle's own toolbox). */
    kTamblorAUCarbonViewGetSizeSelect = 0x7101,
};

/* errors of the view calls */
enum {
    badComponentSelector = (SInt32)0x80008002,
};

/* What a view tells the host's view listener about the user's hand on a control. */
typedef SInt32 AudioUnitCarbonViewEventID;
enum {
    kAudioUnitCarbonViewEvent_MouseDownInControl = 0,
    kAudioUnitCarbonViewEvent_MouseUpInControl = 1,
};

typedef void (*AudioUnitCarbonViewEventListener)(void* inUserData, ComponentInstance inView,
                                                 const AudioUnitParameter* inParameter,
                                                 AudioUnitCarbonViewEventID inEvent, const void* inEventParam);

typedef struct {
    AudioUnit inEditAudioUnit;
    void* inWindow;                 /* TamblorHostWindow* */
    const Float32Point* inLocation; /* top left of the view in the window */
    const Float32Point* inSize;
    void** outControl; /* the view's pane, opaque to the host; may be NULL */
} AudioUnitCarbonViewCreateParams;

typedef struct {
    AudioUnitCarbonViewEventListener inCallback;
    void* inUserData;
} AudioUnitCarbonViewSetEventListenerParams;

typedef struct {
    Float32Point* outSize; /* width in x, height in y */
} TamblorAUCarbonViewGetSizeParams;

/* Host-side calls: plain dispatches through the view's entry. */
static inline ComponentResult AudioUnitCarbonViewCreate(ComponentInstance inView, AudioUnit inAudioUnit,
                                                        void* inHostWindow, const Float32Point* inLocation,
                                                        const Float32Point* inSize, void** outControl) {
    AudioUnitCarbonViewCreateParams p = {inAudioUnit, inHostWindow, inLocation, inSize, outControl};
    return CallComponentDispatch(inView, kAudioUnitCarbonViewCreateSelect, &p, (UInt32)sizeof p);
}
static inline ComponentResult AudioUnitCarbonViewSetEventListener(ComponentInstance inView,
                                                                  AudioUnitCarbonViewEventListener inCallback,
                                                                  void* inUserData) {
    AudioUnitCarbonViewSetEventListenerParams p = {inCallback, inUserData};
    return CallComponentDispatch(inView, kAudioUnitCarbonViewSetEventListenerSelect, &p, (UInt32)sizeof p);
}

/* The size of the view's pane once built; kAudioUnitErr_Uninitialized before. */
static inline ComponentResult TamblorAUCarbonViewGetSize(ComponentInstance inView, Float32Point* outSize) {
    TamblorAUCarbonViewGetSizeParams p = {outSize};
    return CallComponentDispatch(inView, kTamblorAUCarbonViewGetSizeSelect, &p, (UInt32)sizeof p);
}

#ifdef __cplusplus
}
#endif
