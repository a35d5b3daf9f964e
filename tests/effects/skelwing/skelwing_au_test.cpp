// skelwing-au: the unit loaded from its bundle as a host drives it (result codes, the channel property,
// note-ons, the time lock with and without a usable tempo), and the class alone for what a host cannot
// send through the render (three buffers, Reset after Cleanup).
#include <gtest/gtest.h>

#include <AudioToolbox/AudioToolbox.h>
#include <AudioUnit/AudioUnit.h>

#include <dlfcn.h>

#include <cmath>
#include <memory>
#include <vector>

#include "auhost.h"
#include "skelwing.h"
#include "testsupport.h"

namespace {

using tamblor::host::AUBundle;
using tamblor::host::AUUnit;

// Returns null after recording the failure, so a caller must stop on its own ASSERT_TRUE before
// touching the unit. The two EXPECT checks carry the loader's error text into the test log.
std::unique_ptr<AUUnit> openUnit() {
    std::string error;
    auto bundle = AUBundle::load(tamblor::test::bundlePath("skelwing-au"), error);
    EXPECT_TRUE(bundle) << error;
    // AUUnit::open needs a loaded bundle, and EXPECT_TRUE above does not leave the function.
    if (!bundle) return nullptr;
    // Kept mapped to the end, as a host does: the module's constant strings live as long as it does.
    dlopen(tamblor::test::bundlePath("skelwing-au").c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    auto u = AUUnit::open(bundle, error);
    EXPECT_TRUE(u) << error;
    return u;
}

// Reads the property and gives back the value, with the result code through `status` when the
// caller wants it.
UInt32 channelProperty(AUUnit& u, ComponentResult* status = nullptr) {
    // 99 is a count no test expects, so a read that leaves the variable alone cannot pass for 0, 1
    // or 2.
    UInt32 channels = 99, size = sizeof channels;
    const ComponentResult r =
        AudioUnitGetProperty(u.unit(), skw::kChannelCountProperty, kAudioUnitScope_Global, 0, &channels, &size);
    if (status) *status = r;
    return channels;
}

// Renders `frames` of noise on every channel in blocks; returns the first output channel.
std::vector<float> renderNoise(AUUnit& u, size_t frames, UInt32 block = 512) {
    // The input count also sizes the output, so the unit must be set to equal counts, with at
    // least one channel for out[0] to exist.
    const UInt32 n = u.inputChannels();
    std::vector<std::vector<float>> in(n, std::vector<float>(frames)), out(n, std::vector<float>(frames));
    // The seed moves by one per channel, so the channels carry different noise.
    for (UInt32 c = 0; c < n; ++c) tamblor::test::Noise(tamblor::test::seed() + c, 0.5f).fill(in[c]);
    for (size_t pos = 0; pos < frames; pos += block) {
        // The last block takes what is left: 64 frames with the default block of 512 make a single
        // render of 64.
        const auto count = UInt32(std::min<size_t>(block, frames - pos));
        std::vector<const float*> ip;
        std::vector<float*> op;
        for (UInt32 c = 0; c < n; ++c) {
            ip.push_back(in[c].data() + pos);
            op.push_back(out[c].data() + pos);
        }
        // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_EQ(u.render(ip.data(), n, op.data(), n, count), noErr);
    }
    return out[0];
}

TEST(SkelwingAU, ResultCodesAndTheChannelProperty) {
    auto u = openUnit();
    ASSERT_TRUE(u);
    ComponentResult status = 0;
    // Before initialisation the property can be read and answers 0; the channel count appears only
    // once the unit is initialised, as the loop below checks.
    EXPECT_EQ(channelProperty(*u, &status), 0u);
    EXPECT_EQ(status, noErr);
    EXPECT_EQ(AudioUnitReset(u->unit(), kAudioUnitScope_Global, 0), kAudioUnitErr_Uninitialized);

    AudioUnitParameterInfo info{};
    UInt32 size = sizeof info;
    // The ids run from 0 to 7, so 8 is the first one past the end.
    EXPECT_EQ(
        AudioUnitGetProperty(u->unit(), kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, 8, &info, &size),
        kAudioUnitErr_InvalidParameter);
    // The size is both input and output of the call, so it is set again before each use.
    size = sizeof info;
    // Parameter 0 exists in the global scope, so here the scope alone is what gets refused.
    EXPECT_EQ(AudioUnitGetProperty(u->unit(), kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Input, 0, &info, &size),
              kAudioUnitErr_InvalidParameter);
    CFArrayRef strings = nullptr;
    size = sizeof strings;
    EXPECT_EQ(AudioUnitGetProperty(u->unit(), kAudioUnitProperty_ParameterValueStrings, kAudioUnitScope_Global, 1,
                                   &strings, &size),
              kAudioUnitErr_InvalidProperty);
    const UInt32 two = 2;
    EXPECT_EQ(AudioUnitSetProperty(u->unit(), skw::kChannelCountProperty, kAudioUnitScope_Global, 0, &two, sizeof two),
              kAudioUnitErr_PropertyNotWritable);

    // One unit goes through both layouts; it is uninitialised at the end of each pass so that the
    // next format is set on an idle unit.
    for (UInt32 channels : {1u, 2u}) {
        ASSERT_EQ(u->setFormat(44100, channels, channels), noErr);
        ASSERT_EQ(u->initialize(), noErr);
        EXPECT_EQ(channelProperty(*u), channels);
        EXPECT_EQ(AudioUnitReset(u->unit(), kAudioUnitScope_Global, 0), noErr);
        u->uninitialize();
    }
    // The format calls accept 2 → 1 one by one; the pair is judged at initialisation.
    EXPECT_EQ(u->setFormat(44100, 2, 1), noErr);
    EXPECT_NE(u->initialize(), noErr);  // only 1 → 1 and 2 → 2
}

TEST(SkelwingAU, ParameterTable) {
    auto u = openUnit();
    ASSERT_TRUE(u);
    struct Row {
        const char* name;
        AudioUnitParameterUnit unit;
        float min, max, def;
        bool logarithmic;
    };
    // A row's position is its parameter id, so the order matters as much as the values. The limits
    // and defaults are whole numbers that a float holds exactly, which allows the exact
    // comparisons below.
    const Row rows[] = {
        {"time", kAudioUnitParameterUnit_Milliseconds, 1, 5000, 1000, true},
        {"pitch shift", kAudioUnitParameterUnit_Generic, 0, 34, 0, false},
        {"feedback", kAudioUnitParameterUnit_Percent, 0, 200, 0, false},
        {"octave", kAudioUnitParameterUnit_Generic, -3, 3, 0, false},
        {"loop depth", kAudioUnitParameterUnit_Percent, 0, 100, 50, false},
        {"mix", kAudioUnitParameterUnit_Percent, 0, 100, 100, false},
        {"time lock", kAudioUnitParameterUnit_Boolean, 0, 1, 0, false},
        {"MIDI just/12tet", kAudioUnitParameterUnit_Boolean, 0, 1, 0, false},
    };
    const auto params = u->parameters();
    // Fatal, because the loop indexes `params` up to 7.
    ASSERT_EQ(params.size(), 8u);
    for (size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(rows[i].name);
        const auto& p = params[i];
        EXPECT_EQ(p.id, AudioUnitParameterID(i));
        EXPECT_EQ(p.name, rows[i].name);
        EXPECT_STREQ(p.info.name, rows[i].name);
        EXPECT_EQ(p.info.unit, rows[i].unit);
        EXPECT_EQ(p.info.minValue, rows[i].min);
        EXPECT_EQ(p.info.maxValue, rows[i].max);
        EXPECT_EQ(p.info.defaultValue, rows[i].def);
        // Nothing has been set on this unit yet, so the current value must equal the published
        // default.
        EXPECT_EQ(u->getParameter(p.id), rows[i].def);
        EXPECT_EQ((p.info.flags & kAudioUnitParameterFlag_DisplayLogarithmic) != 0, rows[i].logarithmic);
        EXPECT_TRUE(p.info.flags & kAudioUnitParameterFlag_IsWritable);
        EXPECT_TRUE(p.info.flags & kAudioUnitParameterFlag_HasCFNameString);
        EXPECT_TRUE(p.valueStrings.empty());
    }
}

// A note-on sets "pitch shift" and "octave"; velocity 0 and note-offs change nothing.
TEST(SkelwingAU, NoteOnsSetPitchAndOctave) {
    struct Case {
        UInt8 status, note, velocity;
        float tuning;
        float pitch, octave;
    };
    // The values sit just past the whole step, so truncation toward zero gives the step back: note
    // 69 picks step 24 and octave 0, stored as 24.1 and 0.1, and note 30 picks step 15 and octave
    // -3, stored as 15.1 and -3.0001. Note 120 lies five octaves above 60 but stops at 3, stored
    // as 3.1. Status 0x93 is a note-on on another channel and counts as well.
    const Case cases[] = {
        // clang-format off
        {0x90, 69, 100, 0, 24.1f, 0.1f},     {0x93, 69, 100, 1, 25.1f, 0.1f},  {0x90, 30, 100, 0, 15.1f, -3.0001f},
        {0x90, 120, 100, 0, 0.1f, 3.1f},     {0x90, 127, 1, 1, 18.1f, 3.1f},   {0x90, 47, 64, 0, 32.1f, -2.0001f},
        {0x90, 69, 0, 1, 0.0f, 0.0f},        {0x80, 69, 100, 0, 0.0f, 0.0f},
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.status) << " " << int(c.note) << " " << int(c.velocity));
        // A new unit for each case, so the ignored messages are compared with the defaults of 0
        // and not with what an earlier note left.
        auto u = openUnit();
        ASSERT_TRUE(u);
        ASSERT_EQ(u->initialize(), noErr);
        // The tuning comes before the note because it decides the step: note 69 gives 24 with 0
        // and 25 with 1.
        u->setParameter(skw::kMidiTuning, c.tuning);
        EXPECT_EQ(u->midi(c.status, c.note, c.velocity, 0), noErr);
        // One short block runs before the read, so a note that takes effect only at render is seen
        // too.
        renderNoise(*u, 64);
        EXPECT_FLOAT_EQ(u->getParameter(skw::kPitchShift), c.pitch);
        EXPECT_FLOAT_EQ(u->getParameter(skw::kOctave), c.octave);
    }
}

// A list of more buffers than the declared type holds, as a host may hand one over.
AudioBufferList& asList(void* list) { return *static_cast<AudioBufferList*>(list); }

// Reports failure and writes neither output, so the caller gets no beat or tempo to use.
OSStatus failingTempo(void*, Float64*, Float64*) { return -1; }

// The time lock with no usable tempo plays unlocked: the render returns and the output is finite.
TEST(SkelwingAU, TimeLockWithoutAUsableTempo) {
    enum class Tempo { none, failing, zero, normal };
    for (Tempo t : {Tempo::none, Tempo::failing, Tempo::zero, Tempo::normal}) {
        SCOPED_TRACE(int(t));
        auto u = openUnit();
        ASSERT_TRUE(u);
        ASSERT_EQ(u->setFormat(44100, 2, 2), noErr);
        // The render below uses blocks of 4096 frames, so the unit must be told to accept that
        // many before it is initialised.
        ASSERT_EQ(u->setMaxFrames(4096), noErr);
        switch (t) {
        case Tempo::none: u->clearHostCallbacks(); break;
        case Tempo::failing: {
            // Only the beat and tempo callback is filled in; the other callbacks are null.
            HostCallbackInfo info{nullptr, &failingTempo, nullptr, nullptr};
            ASSERT_EQ(AudioUnitSetProperty(u->unit(), kAudioUnitProperty_HostCallbacks, kAudioUnitScope_Global, 0,
                                           &info, sizeof info),
                      noErr);
            break;
        }
        case Tempo::zero: u->setTempo(0); break;
        case Tempo::normal: u->setTempo(120); break;
        }
        ASSERT_EQ(u->initialize(), noErr);
        u->setParameter(skw::kTimeLock, 1);
        // Step 34 doubles the pitch and octave 2 multiplies it by four, so the head gains 8 - 1 =
        // 7 samples per frame on a delay heading for 1 ms, about 44 samples at this rate.
        u->setParameter(skw::kPitchShift, 34);
        u->setParameter(skw::kOctave, 2);
        u->setParameter(skw::kTime, 1);
        // Four full blocks, longer than the 0.1 s time glide (4410 frames), so the output also
        // covers the delay after it has settled.
        const auto out = renderNoise(*u, 16384, 4096);
        EXPECT_TRUE(tamblor::test::countValues(out).finite());
    }
}

TEST(SkelwingAU, ClassAloneRefusesThreeBuffersAndResetAfterCleanup) {
    skelwing unit(nullptr);
    EXPECT_EQ(unit.Reset(kAudioUnitScope_Global, 0), kAudioUnitErr_Uninitialized);
    ASSERT_EQ(unit.DoInitialize(), noErr);
    EXPECT_EQ(unit.inputChannels(), 2u);
    EXPECT_TRUE(unit.engine().ready());
    // Laid out like an AudioBufferList, a count followed by its buffers, but with room for three
    // where the system type declares one; asList relies on this match.
    struct {
        UInt32 count;
        AudioBuffer buffers[3];
    } in{}, out{};
    // Six runs of 64 samples: the first three are the inputs, the last three the outputs.
    std::vector<float> data(6 * 64, 0.25f);
    in.count = out.count = 3;
    for (int i = 0; i < 3; ++i) {
        // One channel per buffer, and 256 bytes for 64 floats of 4 bytes.
        in.buffers[i] = {1, 256, data.data() + 64 * i};
        out.buffers[i] = {1, 256, data.data() + 64 * (3 + i)};
    }
    AudioUnitRenderActionFlags flags = 0;
    EXPECT_EQ(unit.ProcessBufferLists(flags, asList(&in), asList(&out), 64), kAudioUnitErr_FormatNotSupported);
    for (int i = 3 * 64; i < 6 * 64; ++i) ASSERT_EQ(data[size_t(i)], 0.25f) << "output untouched";
    // Lowering the count hides the third buffer and changes nothing else, so the earlier refusal
    // came from the count alone.
    in.count = out.count = 2;
    EXPECT_EQ(unit.ProcessBufferLists(flags, asList(&in), asList(&out), 64), noErr);
    unit.DoCleanup();
    EXPECT_FALSE(unit.engine().ready());
    // Cleanup brings back the state before DoInitialize: Reset gives the same code as at the
    // start, and rendering is refused even with a valid pair of buffers.
    EXPECT_EQ(unit.Reset(kAudioUnitScope_Global, 0), kAudioUnitErr_Uninitialized);
    EXPECT_EQ(unit.ProcessBufferLists(flags, asList(&in), asList(&out), 64), kAudioUnitErr_Uninitialized);
}

}  // namespace
