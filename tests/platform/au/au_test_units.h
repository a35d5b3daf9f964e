#pragma once
// Small units that exercise the base classes, and a host-side harness that opens them through
// their component entries exactly as a host does.
#include <AUComponentEntry.h>
#include <AUEffectBase.h>
#include <AUMIDIEffectBase.h>

#include <string>
#include <vector>

extern "C" ComponentResult TestGainEntry(ComponentParameters*, void*);
extern "C" ComponentResult TestKernelEntry(ComponentParameters*, void*);
extern "C" ComponentResult TestMidiEntry(ComponentParameters*, void*);
extern "C" ComponentResult TestThrowerEntry(ComponentParameters*, void*);

// TestGain: in place, writes its output into the input buffers (as the suite's effects do).
// Parameters 0 "gain" (0..2, default 1) and 1 "cutoff" (20..20000 Hz, logarithmic display).
// Property 64000: input channel count (4 bytes, read-only); 64001: 8 bytes, writable.
// Two factory presets: 0 "Unity" (gain 1), 1 "Half" (gain 0.5). Channels {1,1} and {2,2}.
enum { kTestProperty_Channels = 64000, kTestProperty_Blob = 64001 };

// TestKernel: one doubling kernel per channel (parameter 0, default 2). Property 64000, answered by the
// base: the channel count of its latest Initialize, 0 before the first.
// Thrower: what its constructor or Initialize throws is chosen by this global.
enum class ThrowMode { None, BadAlloc, Code, Other, InitializeCode };
extern ThrowMode gThrowMode;
extern int gGainInitializations;  // TestGain::Initialize calls so far

struct OpenUnit {
    ComponentInstanceRecord record{};
    ComponentResult openResult;
    OpenUnit(ComponentRoutine entry, OSType subtype, OSType type = kAudioUnitType_Effect);
    ~OpenUnit();
    AudioUnit unit() { return &record; }
};

// Renders through AudioUnitRender with a host input callback; output buffers come from the host
// unless `nullOutput`.
struct RenderHarness {
    std::vector<std::vector<float>> input, output;
    bool nullOutput = false;
    OSStatus callbackResult = noErr;
    AudioUnit unit;
    explicit RenderHarness(AudioUnit u, UInt32 channels);
    ComponentResult render(UInt32 frames, UInt32 buffers = 0);  // buffers: 0 = channel count
    std::vector<const float*> lastOutput;
};

void setChannels(AudioUnit u, UInt32 in, UInt32 out, double rate = 44100.0);
std::string xmlOf(CFPropertyListRef p);
