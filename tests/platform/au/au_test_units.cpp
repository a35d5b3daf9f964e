/*
 * Provides small audio units with predictable output, and the helpers that open, feed and render
 * them. OpenUnit sends the open and close selectors to a unit's entry routine through a component
 * record it holds itself. RenderHarness installs an input callback on the opened unit, then pulls
 * audio through it into its own buffers. The units publish their internal state through
 * parameters, properties and a global counter, so tests can observe it from outside.
 */
#include "au_test_units.h"

#include <cstring>
#include <new>
#include <stdexcept>

using tamblor::au::fourcc;

// Read by TestThrower when it is constructed and again when it initializes, so it has to be set
// before the unit is opened. It keeps its value from one unit to the next until it is changed.
ThrowMode gThrowMode = ThrowMode::None;
// Counts successful initializations over all TestGain instances. Nothing here resets it, so
// compare differences or reset it first.
int gGainInitializations = 0;

namespace {

// Input and output counts go in pairs: mono to mono or stereo to stereo. SupportedNumChannels
// returns the number of entries, so the two must change together.
const AUChannelInfo kChannels[] = {{1, 1}, {2, 2}};
// GetPresets hands out pointers to these entries, so they need static storage.
AUPreset kPresets[] = {{0, CFSTR("Unity")}, {1, CFSTR("Half")}};

// Multiplies its input by parameter 0. Parameter 1, the cutoff, does not affect the audio; it
// offers a range with a logarithmic display curve.
class TestGain : public AUEffectBase {
public:
    // The starting values equal the defaults reported by GetParameterInfo, 1 and 1000. Keep them
    // in step.
    explicit TestGain(ComponentInstance ci) : AUEffectBase(ci, true) {
        SetParameter(0, 1.0f);
        SetParameter(1, 1000.0f);
    }
    ComponentResult Version() override { return 0x10203; }
    ComponentResult Initialize() override {
        ComponentResult r = AUEffectBase::Initialize();
        if (r == noErr) ++gGainInitializations;
        return r;
    }
    // A null out asks for the count alone.
    UInt32 SupportedNumChannels(const AUChannelInfo** out) override {
        if (out) *out = kChannels;
        return 2;
    }
    ComponentResult GetParameterInfo(AudioUnitScope scope, AudioUnitParameterID id,
                                     AudioUnitParameterInfo& info) override {
        if (scope != kAudioUnitScope_Global || id > 1) return kAudioUnitErr_InvalidParameter;
        info.flags = kAudioUnitParameterFlag_IsReadable | kAudioUnitParameterFlag_IsWritable;
        if (id == 0) {
            FillInParameterName(info, CFSTR("gain"), false);
            info.unit = kAudioUnitParameterUnit_Generic;
            info.minValue = 0, info.maxValue = 2, info.defaultValue = 1;
        } else {
            FillInParameterName(info, CFSTR("cutoff"), false);
            info.unit = kAudioUnitParameterUnit_Hertz;
            info.minValue = 20, info.maxValue = 20000, info.defaultValue = 1000;
            info.flags |= kAudioUnitParameterFlag_DisplayLogarithmic;
        }
        return noErr;
    }
    // The two test properties are answered in any scope and element, and other ids go on to the
    // base class. The sizes must match what GetProperty writes: 4 bytes for a UInt32, 8 for the
    // blob.
    ComponentResult GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement el, UInt32& size,
                                    Boolean& writable) override {
        if (id == kTestProperty_Channels) {
            size = 4;
            writable = false;
            return noErr;
        }
        if (id == kTestProperty_Blob) {
            size = 8;
            writable = true;
            return noErr;
        }
        return AUEffectBase::GetPropertyInfo(id, scope, el, size, writable);
    }
    ComponentResult GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement el,
                                void* data) override {
        // Reports 0 until the unit is initialized, so a reader can tell that state from a real
        // channel count.
        if (id == kTestProperty_Channels) {
            *static_cast<UInt32*>(data) = IsInitialized() ? GetNumberOfChannels() : 0;
            return noErr;
        }
        if (id == kTestProperty_Blob) {
            memcpy(data, &blob, 8);
            return noErr;
        }
        return AUEffectBase::GetProperty(id, scope, el, data);
    }
    ComponentResult SetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement el, const void* data,
                                UInt32 size) override {
        if (id == kTestProperty_Blob) {
            memcpy(&blob, data, 8);
            return noErr;
        }
        return AUEffectBase::SetProperty(id, scope, el, data, size);
    }
    // A null out is a query whether presets exist, and noErr says they do. Otherwise the caller
    // receives a newly created array and owns it. The array has no retain or release callbacks, so
    // it stores bare pointers into kPresets.
    ComponentResult GetPresets(CFArrayRef* out) const override {
        if (!out) return noErr;
        CFMutableArrayRef a = CFArrayCreateMutable(nullptr, 2, nullptr);
        for (auto& p : kPresets) CFArrayAppendValue(a, &p);
        *out = a;
        return noErr;
    }
    // Preset 0 sets the gain to 1.0 and preset 1 to 0.5. Other numbers are refused before anything
    // changes.
    OSStatus NewFactoryPresetSet(const AUPreset& p) override {
        if (p.presetNumber < 0 || p.presetNumber > 1) return kAudioUnitErr_InvalidPropertyValue;
        AUBase::SetParameter(0, kAudioUnitScope_Global, 0, p.presetNumber == 0 ? 1.0f : 0.5f, 0);
        return noErr;
    }
    // Scales the samples inside the input list and leaves the output list untouched, so the result
    // is heard only when the unit renders in place, as the true passed to the base constructor
    // requests.
    ComponentResult ProcessBufferLists(AudioUnitRenderActionFlags&, const AudioBufferList& in, AudioBufferList&,
                                       UInt32 frames) override {
        const float g = GetParameter(0);
        for (UInt32 c = 0; c < in.mNumberBuffers; ++c) {
            float* p = static_cast<float*>(in.mBuffers[c].mData);
            for (UInt32 i = 0; i < frames; ++i) p[i] *= g;
        }
        return noErr;
    }
    Float64 GetLatency() override { return 0.01; }
    bool SupportsTail() override { return true; }
    Float64 GetTailTime() override { return 0.5; }
    int GetNumCustomUIComponents() override { return 1; }
    void GetUIComponentDescs(ComponentDescription* d) override {
        *d = {fourcc("auvw"), fourcc("tgvw"), fourcc("TMBR"), 0, 0};
    }
    double blob = 0;
};

// Scales by parameter 0, which TestKernel starts at 2. Frame i sits at index i * stride, so with a
// stride of 2 frame 3 is sample 6. Clearing silence marks the output as carrying signal even if
// the input was flagged silent.
class Doubler : public AUKernelBase {
public:
    using AUKernelBase::AUKernelBase;
    void Process(const Float32* in, Float32* out, UInt32 frames, UInt32 stride, bool& silence) override {
        const float g = GetParameter(0);
        for (UInt32 i = 0; i < frames; ++i) out[i * stride] = in[i * stride] * g;
        silence = false;
    }
};

// Does its work in a kernel instead of ProcessBufferLists, and publishes its channel count by
// declaring a variable instead of overriding the property methods.
class TestKernel : public AUEffectBase {
public:
    explicit TestKernel(ComponentInstance ci) : AUEffectBase(ci, true) {
        SetParameter(0, 2.0f);
        // The property is tied to the address of the member, so later writes to the member are
        // what readers see.
        DeclareChannelCountProperty(kTestProperty_Channels, &initializedChannels);
    }
    ComponentResult Initialize() override {
        const ComponentResult r = AUEffectBase::Initialize();
        // The count is taken after the base class has initialized successfully; on failure the
        // former value stays.
        if (r == noErr) initializedChannels = GetNumberOfChannels();
        return r;
    }
    AUKernelBase* NewKernel() override { return new Doubler(this); }
    UInt32 initializedChannels = 0;
};

// Turns incoming MIDI and the host tempo into parameter values that a test can read back. Its
// audio path flips the sign of the signal and writes to separate output buffers, hence the false
// passed to the base constructor.
class TestMidi : public AUMIDIEffectBase {
public:
    explicit TestMidi(ComponentInstance ci) : AUMIDIEffectBase(ci, false) {
        SetParameter(0, 0.0f);  // last note
        SetParameter(1, 0.0f);  // last velocity
        SetParameter(2, 0.0f);  // note-offs seen
        SetParameter(3, 0.0f);  // tempo from the host
    }
    // The note is set through the toolbox on the unit's own instance, so registered listeners hear
    // about it. The null sender means no registration is skipped.
    OSStatus HandleNoteOn(UInt8, UInt8 note, UInt8 velocity, UInt32) override {
        AudioUnitParameter p{GetComponentInstance(), 0, kAudioUnitScope_Global, 0};
        AUParameterSet(nullptr, nullptr, &p, note, 0);
        SetParameter(1, velocity);
        return noErr;
    }
    OSStatus HandleNoteOff(UInt8, UInt8, UInt8, UInt32) override {
        SetParameter(2, GetParameter(2) + 1);
        return noErr;
    }
    ComponentResult ProcessBufferLists(AudioUnitRenderActionFlags&, const AudioBufferList& in, AudioBufferList& out,
                                       UInt32 frames) override {
        Float64 beat = 0, tempo = 0;
        // Stores -1 when the host gives no answer, a value that cannot be mistaken for a real
        // tempo.
        SetParameter(3, CallHostBeatAndTempo(&beat, &tempo) == noErr ? (float)tempo : -1.0f);
        for (UInt32 c = 0; c < out.mNumberBuffers; ++c)
            for (UInt32 i = 0; i < frames; ++i)
                static_cast<float*>(out.mBuffers[c].mData)[i] = -static_cast<const float*>(in.mBuffers[c].mData)[i];
        return noErr;
    }
};

// Throws a chosen kind of exception from its constructor or from Initialize, to exercise how
// errors that leave a unit are turned into result codes.
class TestThrower : public AUEffectBase {
public:
    explicit TestThrower(ComponentInstance ci) : AUEffectBase(ci, true) {
        switch (gThrowMode) {
        case ThrowMode::BadAlloc: throw std::bad_alloc();
        // This parses as a cast applied to -12345, so the thrown object is an OSStatus with that
        // value.
        case ThrowMode::Code: throw(OSStatus) - 12345;
        case ThrowMode::Other: throw std::runtime_error("x");
        default: break;
        }
    }
    ComponentResult Initialize() override {
        ComponentResult r = AUEffectBase::Initialize();
        if (r) return r;
        // Thrown after the base class has already initialized, so the failure comes with that
        // setup in place.
        if (gThrowMode == ThrowMode::InitializeCode) throw(OSStatus) kAudioUnitErr_InvalidElement;
        return noErr;
    }
};

}  // namespace

// Type and subtype here must agree with what a test passes to OpenUnit along with the entry
// routine.
TAMBLOR_AU_ENTRY(TestGain, fourcc("aufx"), fourcc("tgan"), fourcc("TMBR"));
TAMBLOR_AU_ENTRY(TestKernel, fourcc("aufx"), fourcc("tker"), fourcc("TMBR"));
TAMBLOR_AU_ENTRY(TestMidi, fourcc("aumf"), fourcc("tmid"), fourcc("TMBR"));
TAMBLOR_AU_ENTRY(TestThrower, fourcc("aufx"), fourcc("tthr"), fourcc("TMBR"));

// Fills in a component record by hand and sends the open selector to it, so the unit need not be
// registered with the system. The result is stored, not checked, so a test can also examine a
// failed open. The record is a member because the close call uses it again.
OpenUnit::OpenUnit(ComponentRoutine entry, OSType subtype, OSType type) {
    record.abiVersion = kTamblorAUABIVersion;
    record.entry = entry;
    record.desc = {type, subtype, fourcc("TMBR"), 0, 0};
    ComponentOpenParams p{&record};
    openResult = CallComponentDispatch(&record, kComponentOpenSelect, &p, sizeof p);
}

OpenUnit::~OpenUnit() {
    // A failed open left no instance to close.
    if (openResult == noErr) CallComponentDispatch(&record, kComponentCloseSelect, nullptr, 0);
}

// Supplies the harness's input to the unit. A preset error is returned before any buffer is
// touched, which lets a test simulate a failing source. Otherwise the unit may ask for at most as
// many buffers as the harness has channels, and at most 8192 frames.
static OSStatus harnessInput(void* ref, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32 frames,
                             AudioBufferList* io) {
    auto* h = static_cast<RenderHarness*>(ref);
    if (h->callbackResult != noErr) return h->callbackResult;
    for (UInt32 c = 0; c < io->mNumberBuffers; ++c)
        memcpy(io->mBuffers[c].mData, h->input[c].data(), frames * sizeof(float));
    return noErr;
}

// Buffers start silent and hold 8192 frames per channel. The callback keeps this harness's
// address, so the object must not move or go away while the unit can still render.
RenderHarness::RenderHarness(AudioUnit u, UInt32 channels) : unit(u) {
    input.assign(channels, std::vector<float>(8192, 0.0f));
    output.assign(channels, std::vector<float>(8192, 0.0f));
    AURenderCallbackStruct cb{harnessInput, this};
    AudioUnitSetProperty(u, kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0, &cb, sizeof cb);
}

// Renders one block; a buffers value of 0 means one per channel. AudioBufferList ends in a
// variable-length array, so its memory is sized by hand, with room for at least one entry.
ComponentResult RenderHarness::render(UInt32 frames, UInt32 buffers) {
    if (!buffers) buffers = (UInt32)output.size();
    std::vector<unsigned char> mem(offsetof(AudioBufferList, mBuffers) +
                                   sizeof(AudioBuffer) * std::max<UInt32>(buffers, 1));
    auto* list = reinterpret_cast<AudioBufferList*>(mem.data());
    list->mNumberBuffers = buffers;
    for (UInt32 c = 0; c < buffers; ++c)
        list->mBuffers[c] = {1, frames * 4u, nullOutput ? nullptr : output[c % output.size()].data()};
    AudioUnitRenderActionFlags flags = 0;
    AudioTimeStamp ts{};
    ComponentResult r = AudioUnitRender(unit, &flags, &ts, 0, frames, list);
    lastOutput.clear();
    // The pointers are read back from the list because the unit may have replaced them. They are
    // not copies, so look at them before the next render.
    for (UInt32 c = 0; c < buffers; ++c) lastOutput.push_back(static_cast<const float*>(list->mBuffers[c].mData));
    return r;
}

// Sets input and output separately so that they can differ, for instance 1 in and 2 out, a pair
// TestGain does not list.
void setChannels(AudioUnit u, UInt32 in, UInt32 out, double rate) {
    CAStreamBasicDescription fi(rate, in), fo(rate, out);
    AudioUnitSetProperty(u, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0, &fi, sizeof fi);
    AudioUnitSetProperty(u, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, &fo, sizeof fo);
}

// Gives an empty string if the property list cannot be serialized. The bytes are copied with an
// explicit length, since CFData is not null-terminated, and before the data is released. The
// caller keeps its own reference to p.
std::string xmlOf(CFPropertyListRef p) {
    CFDataRef d = CFPropertyListCreateXMLData(nullptr, p);
    if (!d) return "";
    std::string s((const char*)CFDataGetBytePtr(d), (size_t)CFDataGetLength(d));
    CFRelease(d);
    return s;
}
