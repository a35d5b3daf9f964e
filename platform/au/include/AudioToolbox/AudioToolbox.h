#pragma once
// Listener and parameter services over the unit calls: event listeners delivered on a run loop,
// parameter sets that notify every other listener, and the linear/value mapping of a parameter.
#include <AudioUnit/AudioUnit.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct AUListenerBase* AUParameterListenerRef;
typedef struct AUListenerBase* AUEventListenerRef;

typedef void (*AUEventListenerProc)(void* inCallbackRefCon, void* inObject, const AudioUnitEvent* inEvent,
                                    UInt64 inEventHostTime, AudioUnitParameterValue inParameterValue);

// Events reach inProc on inRunLoop (run in inRunLoopMode), gathered every inNotificationInterval
// seconds with the latest value per target winning; one parameter's value changes arrive at most
// once per inValueChangeGranularity seconds (later ones wait, they are not lost). Only more events
// than the queue holds between two deliveries are dropped.
OSStatus AUEventListenerCreate(AUEventListenerProc inProc, void* inUserData, CFRunLoopRef inRunLoop,
                               CFStringRef inRunLoopMode, Float32 inNotificationInterval,
                               Float32 inValueChangeGranularity, AUEventListenerRef* outListener);
OSStatus AUEventListenerAddEventType(AUEventListenerRef inListener, void* inObject, const AudioUnitEvent* inEvent);
OSStatus AUEventListenerRemoveEventType(AUEventListenerRef inListener, void* inObject, const AudioUnitEvent* inEvent);
OSStatus AUListenerDispose(AUParameterListenerRef inListener);

// Sets the parameter on its unit, then tells every registration except the sender's own
// (inSendingListener with inSendingObject). A null unit is ignored.
OSStatus AUParameterSet(AUParameterListenerRef inSendingListener, void* inSendingObject,
                        const AudioUnitParameter* inParameter, AudioUnitParameterValue inValue,
                        UInt32 inBufferOffsetInFrames);
OSStatus AUParameterListenerNotify(AUParameterListenerRef inSendingListener, void* inSendingObject,
                                   const AudioUnitParameter* inParameter);
OSStatus AUEventListenerNotify(AUEventListenerRef inSendingListener, void* inSendingObject,
                               const AudioUnitEvent* inEvent);

// Linear position 0..1 to and from a parameter value, by the parameter's range and display flags
// (logarithmic, square, square root, cube, cube root, exponential). Ends map exactly.
AudioUnitParameterValue AUParameterValueFromLinear(Float32 inLinearValue, const AudioUnitParameter* inParameter);
Float32 AUParameterValueToLinear(AudioUnitParameterValue inParameterValue, const AudioUnitParameter* inParameter);

#ifdef __cplusplus
}
#endif
