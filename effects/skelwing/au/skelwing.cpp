/*
 * Connects an AudioUnit MIDI effect to the delay engine. Parameter values live in the base's
 * global element; each render call copies the ones the engine needs into engine_ and then
 * processes the block. Note-ons never set the engine's pitch directly: they write the pitch and
 * octave parameters, which a later render call picks up. Initialize must have allocated the
 * engine's lines before rendering or Reset can succeed, and Cleanup frees them again.
 */
#include "skelwing.h"

#include <AudioToolbox/AudioToolbox.h>

using namespace skw;

namespace {

// The table's units are the AudioUnit's codes.
constexpr bool sameCode(Unit unit, AudioUnitParameterUnit code) { return AudioUnitParameterUnit(unit) == code; }
// GetParameterInfo hands a table unit to the host unconverted, so a code that differed would
// mislabel a parameter; here it stops the build instead.
static_assert(sameCode(kGeneric, kAudioUnitParameterUnit_Generic) &&
              sameCode(kBoolean, kAudioUnitParameterUnit_Boolean) &&
              sameCode(kPercent, kAudioUnitParameterUnit_Percent) &&
              sameCode(kMilliseconds, kAudioUnitParameterUnit_Milliseconds));

// Packs four characters with the first in the top byte: "auvw" gives 0x61757677. Going through
// unsigned char keeps a character above 0x7F from sign-extending over the others.
constexpr OSType code(const char (&s)[5]) {
    return (OSType(static_cast<unsigned char>(s[0])) << 24) | (OSType(static_cast<unsigned char>(s[1])) << 16) |
           (OSType(static_cast<unsigned char>(s[2])) << 8) | OSType(static_cast<unsigned char>(s[3]));
}

}  // namespace

skelwing::skelwing(ComponentInstance inInstance) : AUMIDIEffectBase(inInstance, false) {
    DeclareChannelCountProperty(kChannelCountProperty, &inputChannels_);
    // These are the same defaults that GetParameterInfo reports, so a new unit starts where the
    // host expects it.
    for (ParameterID id : {kTime, kFeedback, kMix, kTimeLock, kMidiTuning, kOctave, kPitchShift, kLoopDepth})
        Globals()->SetParameter(id, kParams[id].au.defaultValue);
}

skelwing::~skelwing() = default;

ComponentResult skelwing::Initialize() {
    const ComponentResult result = AUMIDIEffectBase::Initialize();
    if (result != noErr) return result;
    inputChannels_ = GetInput(0)->NumberChannels();  // throws kAudioUnitErr_InvalidElement without an input
    // Frees any earlier lines first, so initialising twice does not leak. If memory runs out it
    // releases what it got and throws std::bad_alloc.
    engine_.allocate();
    return noErr;
}

void skelwing::Cleanup() {
    engine_.release();
    AUMIDIEffectBase::Cleanup();
}

ComponentResult skelwing::Reset(AudioUnitScope, AudioUnitElement) {
    // After Cleanup the lines are gone: there is nothing to clear.
    if (!IsInitialized() || !engine_.ready()) return kAudioUnitErr_Uninitialized;
    // Silences the lines and the DC blockers only; the ramps and head positions carry on from
    // where they were.
    engine_.clearAudio();
    return noErr;
}

ComponentResult skelwing::GetParameterInfo(AudioUnitScope inScope, AudioUnitParameterID inParameterID,
                                           AudioUnitParameterInfo& outParameterInfo) {
    // The range check must come before the id is used as an index into kParams.
    if (inScope != kAudioUnitScope_Global || inParameterID >= kNumParameters) return kAudioUnitErr_InvalidParameter;
    const ParamDef& p = kParams[inParameterID];
    outParameterInfo.flags = kAudioUnitParameterFlag_IsReadable | kAudioUnitParameterFlag_IsWritable;
    if (p.scale == Scale::logTime) outParameterInfo.flags |= kAudioUnitParameterFlag_DisplayLogarithmic;
    // False means the name is not to be released by its receiver, as it is a constant string.
    FillInParameterName(outParameterInfo, __CFStringMakeConstantString(p.au.name), false);
    outParameterInfo.unit = p.unit;
    outParameterInfo.minValue = p.minValue;
    outParameterInfo.maxValue = p.maxValue;
    outParameterInfo.defaultValue = p.au.defaultValue;
    return noErr;
}

ComponentResult skelwing::GetParameterValueStrings(AudioUnitScope, AudioUnitParameterID, CFArrayRef*) {
    return kAudioUnitErr_InvalidProperty;
}

void skelwing::GetUIComponentDescs(ComponentDescription* inDescArray) {
    if (inDescArray) inDescArray[0] = ComponentDescription{code("auvw"), code("+skw"), code("TMBR"), 0, 0};
}

// The return value is the number of pairs in channelInfo_: mono to mono and stereo to stereo. The
// pointer goes to a member, so it is valid only while the unit lives.
UInt32 skelwing::SupportedNumChannels(const AUChannelInfo** outInfo) {
    if (outInfo) *outInfo = channelInfo_;
    return 2;
}

float skelwing::getMIDIClockPeriod() {
    Float64 beat = 0, tempo = 0;
    // Gives beats a second, so 120 a minute becomes 2. The 0 for a silent host lies below the
    // tempo range process() accepts, which leaves the delay unlocked.
    if (CallHostBeatAndTempo(&beat, &tempo) != noErr) return 0.0f;
    return float(tempo * kPerMinute);
}

ComponentResult skelwing::ProcessBufferLists(AudioUnitRenderActionFlags&, const AudioBufferList& inBuffer,
                                             AudioBufferList& outBuffer, UInt32 inFramesToProcess) {
    const UInt32 buffers = inBuffer.mNumberBuffers;
    if (buffers != 1 && buffers != 2) return kAudioUnitErr_FormatNotSupported;
    if (outBuffer.mNumberBuffers < 1) return kAudioUnitErr_FormatNotSupported;
    // process() would return without writing any output, so the host is told of the failure here.
    if (!engine_.ready()) return kAudioUnitErr_Uninitialized;

    const AUElement* g = Globals();
    // Time, feedback, mix and loop depth are goals the engine moves towards over samples, while
    // pitch and octave take effect at once for the whole block. kMidiTuning is left out because
    // only note-ons use it.
    engine_.timeTarget = g->GetParameter(kTime);
    engine_.feedbackTarget = g->GetParameter(kFeedback);
    engine_.mixTarget = g->GetParameter(kMix);
    engine_.timeLock = g->GetParameter(kTimeLock);
    engine_.octave = g->GetParameter(kOctave);
    engine_.pitch = g->GetParameter(kPitchShift);
    engine_.depthTarget = g->GetParameter(kLoopDepth);

    const auto* in1 = static_cast<const float*>(inBuffer.mBuffers[0].mData);
    auto* out1 = static_cast<float*>(outBuffer.mBuffers[0].mData);
    const float* in2 = nullptr;
    float* out2 = nullptr;
    // Left null, the second pair of pointers makes process() take its mono path.
    if (inputChannels_ == 2) {
        // Channel 2 takes the second buffer of each list where there is one (never past the list's end).
        in2 = static_cast<const float*>(inBuffer.mBuffers[buffers == 2 ? 1 : 0].mData);
        out2 = static_cast<float*>(outBuffer.mBuffers[buffers == 2 && outBuffer.mNumberBuffers >= 2 ? 1 : 0].mData);
    }
    outBuffer.mBuffers[0].mDataByteSize = inFramesToProcess * UInt32(sizeof(float));
    engine_.process(in1, out1, in2, out2, int32_t(inFramesToProcess), GetSampleRate(), getMIDIClockPeriod());
    return noErr;
}

OSStatus skelwing::HandleNoteOn(UInt8, UInt8 inNoteNumber, UInt8 inVelocity, UInt32) {
    engine_.midiTuning = Globals()->GetParameter(kMidiTuning);
    // A note-on with velocity 0 is MIDI's other form of note-off, so it leaves pitch and octave
    // alone.
    if (inVelocity == 0) return noErr;
    // Note 64 is pitch class 4 in octave 64 / 12 - 5 = 0. A tuning below 0.5 picks step 10 (5:4),
    // otherwise step 11 (400c).
    const NoteChoice note = chooseNote(inNoteNumber, engine_.midiTuning);
    // Set through the toolbox so listeners (the view among them) see the change. Both sit just off the
    // whole number on the side that truncation toward zero keeps.
    AudioUnitParameter parameter{GetComponentInstance(), kPitchShift, kAudioUnitScope_Global, 0};
    // With no sending listener named, none is skipped when the change is announced.
    AUParameterSet(nullptr, nullptr, &parameter, offWhole<float>(note.step), 0);
    parameter.mParameterID = kOctave;
    AUParameterSet(nullptr, nullptr, &parameter, offWhole<float>(note.octave), 0);
    return noErr;
}
