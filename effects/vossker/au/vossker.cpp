/*
 * Joins the granular delay engine to the AudioUnit host. The engine's lifetime follows Initialize
 * and Cleanup, and each render call passes its buffers on to it. Notes never touch the engine
 * directly: they are turned into parameter changes for the pitch switches and the octave.
 */
#include "vossker.h"

using namespace vsk;

namespace {

// The order in which the constructor sets the defaults.
constexpr int kDefaultOrder[kNumParams] = {
    kTime,       kFeedback,   kMix,         kTimeLock,    kFilterFreq, kResonance,  kTimeVari,
    kGrainSize,  kDensity,    kGStartVari,  kOctave,      kOctVari,    kGReversal,  kPitch0,
    kPitch0 + 1, kPitch0 + 2, kPitch0 + 3,  kPitch0 + 4,  kPitch0 + 5, kPitch0 + 6, kPitch0 + 7,
    kPitch0 + 8, kPitch0 + 9, kPitch0 + 10, kPitch0 + 11, kTuning};

}  // namespace

vossker::vossker(ComponentInstance inComponentInstance) : DelayUnit(inComponentInstance, false, kParams, kNumParams) {
    for (int id : kDefaultOrder) SetParameter(static_cast<AudioUnitParameterID>(id), kParams[id].defaultValue);
    // A fixed start, so a session renders the same grains every time it is played.
    engine_.setSeed(0);
}

ComponentResult vossker::Initialize() { return initializeEngine(engine_); }

void vossker::Cleanup() {
    engine_.release();
    DelayUnit::Cleanup();
}

ComponentResult vossker::Reset(AudioUnitScope, AudioUnitElement) {
    if (!IsInitialized()) return kAudioUnitErr_Uninitialized;
    // Clears the sound but keeps the generator's state, so grains after a Reset carry on the
    // random sequence instead of starting again from seed 0.
    engine_.reset();
    return noErr;
}

void vossker::GetUIComponentDescs(ComponentDescription* inDescArray) {
    if (inDescArray) inDescArray[0] = viewDescription(0x2B76736B /* '+vsk' */);
}

UInt32 vossker::randomULong() {
    // Steps the engine's own state, so each call also shifts the draws its grains get; from seed 0
    // the first result is 907633515.
    const UInt32 next = VosskerEngine::randomULong(engine_.seed());
    engine_.setSeed(next);
    return next;
}

ComponentResult vossker::ProcessBufferLists(AudioUnitRenderActionFlags&, const AudioBufferList& inBuffer,
                                            AudioBufferList& outBuffer, UInt32 inFramesToProcess) {
    return render(engine_, inBuffer, outBuffer, inFramesToProcess);
}

void vossker::setFromNote(AudioUnitParameterID id, AudioUnitParameterValue value) {
    const AudioUnitParameter parameter{GetComponentInstance(), id, kAudioUnitScope_Global, 0};
    // With no listener named as the sender, every listener is notified, an open view included.
    AUParameterSet(nullptr, nullptr, &parameter, value, 0);
}

OSStatus vossker::HandleNoteOn(UInt8, UInt8 inNoteNumber, UInt8 inVelocity, UInt32) {
    // Note 61 sets pitch 1, as does 73. Velocity 0 switches the class off and leaves the octave
    // alone.
    setFromNote(static_cast<AudioUnitParameterID>(kPitch0 + inNoteNumber % 12), inVelocity ? 1.0f : 0.0f);
    if (inVelocity) {
        // Notes 60 to 71 give octave 0 and note 48 gives -1; note 127 would give 5 and is held at
        // 4.
        int k = inNoteNumber / 12 - 5;
        k = k < -4 ? -4 : (k > 4 ? 4 : k);
        // The results run from -4.0001 to 4.1, exactly the limits kOctavePlayMin and
        // kOctavePlayMax.
        setFromNote(kOctave, k >= 0 ? static_cast<float>(k) + 0.1f : static_cast<float>(k) - 0.0001f);
    }
    return noErr;
}

OSStatus vossker::HandleNoteOff(UInt8, UInt8 inNoteNumber, UInt8, UInt32) {
    setFromNote(static_cast<AudioUnitParameterID>(kPitch0 + inNoteNumber % 12), 0.0f);
    return noErr;
}
