// The unit calls: each builds its parameter block and calls the instance's entry.
#include <AudioUnit/AudioUnit.h>

extern "C" {

// The stored pointer comes back as the second argument of the instance's entry on each
// CallComponentDispatch. A null instance is ignored without a report.
void SetComponentInstanceStorage(ComponentInstance ci, void* storage) {
    if (ci) ci->storage = storage;
}

void* GetComponentInstanceStorage(ComponentInstance ci) { return ci ? ci->storage : nullptr; }

// Each wrapper below ends here. An instance that is null or has no entry gives paramErr and
// nothing is called; otherwise the entry's own result is returned unchanged.
ComponentResult CallComponentDispatch(ComponentInstance ci, SInt16 what, void* params, UInt32 paramSize) {
    if (!ci || !ci->entry) return paramErr;
    // The initializers follow the field order: selector, a zero, block size, block pointer. The
    // record lives on this stack frame, so an entry may use it only until it returns.
    ComponentParameters p{what, 0, paramSize, params};
    return ci->entry(&p, ci->storage);
}

}  // extern "C"

// T is deduced from the caller's block, so the size sent always matches the block's type. The
// block goes by address, and results travel back through the pointers stored in it.
template <class T>
static ComponentResult call(ComponentInstance ci, SInt16 what, T& block) {
    return CallComponentDispatch(ci, what, &block, (UInt32)sizeof(T));
}

extern "C" {

// This selector carries no arguments, so the entry gets a null block of size 0 and has nothing to
// read there. The next two wrappers do the same.
ComponentResult AudioUnitInitialize(AudioUnit ci) {
    return CallComponentDispatch(ci, kAudioUnitInitializeSelect, nullptr, 0);
}
ComponentResult AudioUnitUninitialize(AudioUnit ci) {
    return CallComponentDispatch(ci, kAudioUnitUninitializeSelect, nullptr, 0);
}
ComponentResult CallComponentVersion(ComponentInstance ci) {
    return CallComponentDispatch(ci, kComponentVersionSelect, nullptr, 0);
}

// The result is an answer as well as an error code: the view's dispatcher, for one, returns 1 or
// 0. A null instance gives paramErr, which is also non-zero, so a plain truth test would take it
// for a yes.
ComponentResult CallComponentCanDo(ComponentInstance ci, SInt16 selector) {
    ComponentCanDoParams p{selector};
    return call(ci, kComponentCanDoSelect, p);
}

ComponentResult AudioUnitGetPropertyInfo(AudioUnit ci, AudioUnitPropertyID id, AudioUnitScope scope,
                                         AudioUnitElement el, UInt32* outDataSize, Boolean* outWritable) {
    AudioUnitGetPropertyInfoParams p{id, scope, el, outDataSize, outWritable};
    return call(ci, kAudioUnitGetPropertyInfoSelect, p);
}

// ioDataSize goes into the block as a pointer, so the entry can both read the buffer size and
// change it in the caller's variable.
ComponentResult AudioUnitGetProperty(AudioUnit ci, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement el,
                                     void* outData, UInt32* ioDataSize) {
    AudioUnitGetPropertyParams p{id, scope, el, outData, ioDataSize};
    return call(ci, kAudioUnitGetPropertySelect, p);
}

ComponentResult AudioUnitSetProperty(AudioUnit ci, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement el,
                                     const void* inData, UInt32 inDataSize) {
    AudioUnitSetPropertyParams p{id, scope, el, inData, inDataSize};
    return call(ci, kAudioUnitSetPropertySelect, p);
}

// The value arrives through outValue and the return is only a status, so the caller must check it
// before using the value.
ComponentResult AudioUnitGetParameter(AudioUnit ci, AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement el,
                                      AudioUnitParameterValue* outValue) {
    AudioUnitGetParameterParams p{id, scope, el, outValue};
    return call(ci, kAudioUnitGetParameterSelect, p);
}

ComponentResult AudioUnitSetParameter(AudioUnit ci, AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement el,
                                      AudioUnitParameterValue value, UInt32 offset) {
    AudioUnitSetParameterParams p{id, scope, el, value, offset};
    return call(ci, kAudioUnitSetParameterSelect, p);
}

// Only the pointer and the count are packed; the events stay in the caller's array, which must be
// valid for the length of the call.
ComponentResult AudioUnitScheduleParameters(AudioUnit ci, const AudioUnitParameterEvent* events, UInt32 n) {
    AudioUnitScheduleParametersParams p{events, n};
    return call(ci, kAudioUnitScheduleParametersSelect, p);
}

ComponentResult AudioUnitReset(AudioUnit ci, AudioUnitScope scope, AudioUnitElement el) {
    AudioUnitResetParams p{scope, el};
    return call(ci, kAudioUnitResetSelect, p);
}

// Flags, time stamp and buffer list are passed on as the caller's own pointers, so whatever the
// entry writes through flags or io is seen directly by the caller.
ComponentResult AudioUnitRender(AudioUnit ci, AudioUnitRenderActionFlags* flags, const AudioTimeStamp* ts, UInt32 bus,
                                UInt32 frames, AudioBufferList* io) {
    AudioUnitRenderParams p{flags, ts, bus, frames, io};
    return call(ci, kAudioUnitRenderSelect, p);
}

ComponentResult AudioUnitAddPropertyListener(AudioUnit ci, AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc,
                                             void* ref) {
    AudioUnitPropertyListenerParams p{id, proc, ref};
    return call(ci, kAudioUnitAddPropertyListenerSelect, p);
}

// Uses the same block type as the add call, so the entry receives the property, proc and ref
// together. Only the selector tells the two requests apart.
ComponentResult AudioUnitRemovePropertyListenerWithUserData(AudioUnit ci, AudioUnitPropertyID id,
                                                            AudioUnitPropertyListenerProc proc, void* ref) {
    AudioUnitPropertyListenerParams p{id, proc, ref};
    return call(ci, kAudioUnitRemovePropertyListenerSelect, p);
}

ComponentResult MusicDeviceMIDIEvent(AudioUnit ci, UInt32 status, UInt32 d1, UInt32 d2, UInt32 offset) {
    MusicDeviceMIDIEventParams p{status, d1, d2, offset};
    return call(ci, kMusicDeviceMIDIEventSelect, p);
}

}  // extern "C"
