/*
 * Drives Audio Unit components through the calls a host makes and checks result codes, rendered
 * samples and the state left behind. A test opens a unit from its entry point with OpenUnit, sets
 * formats or parameters, calls AudioUnitInitialize, and then renders through a RenderHarness that
 * supplies the input. The order matters: a render before Initialize is refused, and a pair of
 * channel counts is judged when the unit initialises. Refused calls are followed by reads that
 * show the unit kept its earlier values. Two globals are shared with the test units: gThrowMode
 * selects a failure and gGainInitializations counts initialisations, so tests set the first before
 * opening a unit and compare the second with an earlier reading.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "au_test_units.h"
#include "testsupport.h"

using tamblor::au::fourcc;

const TamblorAUBundleTable* bundleTableForTest();

namespace {

// The status is dropped, so a read that writes nothing comes back as -999, a value no test here
// expects.
float param(AudioUnit u, AudioUnitParameterID id) {
    float v = -999;
    AudioUnitGetParameter(u, id, kAudioUnitScope_Global, 0, &v);
    return v;
}

// The unit is open but not yet initialised, so a test can still choose channel counts before
// calling AudioUnitInitialize.
struct GainUnit : OpenUnit {
    GainUnit() : OpenUnit(TestGainEntry, fourcc("tgan")) {}
};

TEST(AUBaseErrors, CodesForWhatTheUnitsCannotDo) {
    GainUnit g;
    ASSERT_EQ(g.openResult, noErr);
    AudioUnit u = g.unit();
    UInt32 v4 = 0, size = 4;
    Float64 f8 = 0;
    // The calls run while this array is being filled, in the order written and all on the same
    // unit. The loop below only compares results, so a case that altered the unit could affect the
    // cases after it.
    struct Case {
        const char* what;
        ComponentResult got, want;
    } cases[] = {
        {"unknown property", AudioUnitGetProperty(u, 12345, 0, 0, &v4, &size), kAudioUnitErr_InvalidProperty},
        {"unknown parameter get", AudioUnitGetParameter(u, 7, kAudioUnitScope_Global, 0, (float*)&v4),
         kAudioUnitErr_InvalidParameter},
        // clang-format off
        {"unknown parameter set", AudioUnitSetParameter(u, 7, kAudioUnitScope_Global, 0, 1, 0), kAudioUnitErr_InvalidParameter},
        {"input scope parameter", AudioUnitSetParameter(u, 0, kAudioUnitScope_Input, 0, 1, 0), kAudioUnitErr_InvalidParameter},
        {"output scope parameter", AudioUnitGetParameter(u, 0, kAudioUnitScope_Output, 0, (float*)&v4), kAudioUnitErr_InvalidParameter},
        {"read-only custom property", AudioUnitSetProperty(u, kTestProperty_Channels, 0, 0, &v4, 4), kAudioUnitErr_PropertyNotWritable},
        {"read-only latency", AudioUnitSetProperty(u, kAudioUnitProperty_Latency, 0, 0, &f8, 8), kAudioUnitErr_PropertyNotWritable},
        {"set with wrong size", AudioUnitSetProperty(u, kTestProperty_Blob, 0, 0, &v4, 4), kAudioUnitErr_InvalidPropertyValue},
        {"set with null data", AudioUnitSetProperty(u, kTestProperty_Blob, 0, 0, nullptr, 8), kAudioUnitErr_InvalidPropertyValue},
        {"render before Initialize", RenderHarness(u, 2).render(64), kAudioUnitErr_Uninitialized},
        // clang-format on
        {"bad preset",
         [&] {
             // The unit lists two factory presets, so number 5 selects none of them.
             AUPreset p{5, nullptr};
             return AudioUnitSetProperty(u, kAudioUnitProperty_PresentPreset, 0, 0, &p, sizeof p);
         }(),
         kAudioUnitErr_InvalidPropertyValue},
        {"bad stream format",
         [&] {
             // Clearing this flag describes interleaved samples; rate and channel count stay
             // acceptable, so the layout alone causes the refusal.
             CAStreamBasicDescription f(44100, 2);
             f.mFormatFlags &= ~kAudioFormatFlagIsNonInterleaved;
             return AudioUnitSetProperty(u, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0, &f, sizeof f);
         }(),
         kAudioUnitErr_FormatNotSupported},
        {"missing element",
         [&] {
             // The format itself is fine here; only element 3 is wrong.
             CAStreamBasicDescription f(44100, 2);
             return AudioUnitSetProperty(u, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 3, &f, sizeof f);
         }(),
         kAudioUnitErr_InvalidElement},
    };
    for (auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
    EXPECT_EQ(param(u, 0), 1.0f);  // nothing above changed the unit
}

TEST(AUBaseErrors, ShortGetBufferIsRefusedAndUntouched) {
    GainUnit g;
    AudioUnit u = g.unit();
    ASSERT_EQ(AudioUnitInitialize(u), noErr);
    // The fill byte reveals a write inside the buffer and the guards reveal one outside it.
    // Sixteen bytes are fewer than a stream format needs, which is fine because a refused call
    // must write nothing.
    tamblor::test::GuardedBuffer<unsigned char> buf(16, 0x77);
    for (AudioUnitPropertyID id : {(UInt32)kTestProperty_Channels, (UInt32)kAudioUnitProperty_StreamFormat,
                                   (UInt32)kAudioUnitProperty_ParameterInfo}) {
        UInt32 need = 0;
        // The stream format is asked for on the input scope, the other two on the global scope.
        AudioUnitScope scope = id == kAudioUnitProperty_StreamFormat ? kAudioUnitScope_Input : kAudioUnitScope_Global;
        ASSERT_EQ(AudioUnitGetPropertyInfo(u, id, scope, 0, &need, nullptr), noErr);
        // One byte short is the closest size that must still be refused.
        UInt32 size = need - 1;
        EXPECT_EQ(AudioUnitGetProperty(u, id, scope, 0, buf.data(), &size), kAudioUnitErr_InvalidPropertyValue) << id;
        // On refusal the size stays as the caller passed it; it is not replaced by the needed
        // size.
        EXPECT_EQ(size, need - 1);
        for (size_t i = 0; i < buf.size(); ++i) EXPECT_EQ(buf[i], 0x77) << id;
        EXPECT_TRUE(buf.intact());
        // A null buffer asks for the size.
        size = 0;
        EXPECT_EQ(AudioUnitGetProperty(u, id, scope, 0, nullptr, &size), noErr);
        EXPECT_EQ(size, need);
    }
    UInt32 channels = 0, size = 8;  // larger than needed is fine; the size comes back exact
    EXPECT_EQ(AudioUnitGetProperty(u, kTestProperty_Channels, 0, 0, &channels, &size), noErr);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(channels, 2u);
}

TEST(AUBaseParameters, InfoNamesListAndUnclampedValues) {
    GainUnit g;
    AudioUnit u = g.unit();
    AudioUnitParameterInfo info{};
    UInt32 size = sizeof info;
    // For this property the element argument carries the parameter id, so 1 asks about the cutoff.
    ASSERT_EQ(AudioUnitGetProperty(u, kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, 1, &info, &size),
              noErr);
    EXPECT_STREQ(info.name, "cutoff");
    EXPECT_TRUE(info.flags & kAudioUnitParameterFlag_HasCFNameString);
    EXPECT_EQ(info.maxValue, 20000.0f);
    // The same id on the input scope is unknown, because the unit's parameters are global.
    EXPECT_EQ(AudioUnitGetProperty(u, kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Input, 1, &info, &size),
              kAudioUnitErr_InvalidParameter);
    AudioUnitParameterID ids[4] = {};
    size = sizeof ids;
    ASSERT_EQ(AudioUnitGetProperty(u, kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0, ids, &size), noErr);
    // There is room for four ids but two come back, at 4 bytes each, so the size shrinks from 16
    // to 8.
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(ids[1], 1u);
    // The store keeps what it is given; ranges are the units' business.
    EXPECT_EQ(AudioUnitSetParameter(u, 0, kAudioUnitScope_Global, 0, 7.5f, 0), noErr);
    // This lies above 2.0, the limit to which a restored gain is clamped, so setting a parameter
    // and restoring state follow different rules.
    EXPECT_EQ(param(u, 0), 7.5f);
    // Values survive Initialize, Reset and Uninitialize.
    ASSERT_EQ(AudioUnitInitialize(u), noErr);
    AudioUnitReset(u, kAudioUnitScope_Global, 0);
    AudioUnitUninitialize(u);
    EXPECT_EQ(param(u, 0), 7.5f);
}

// Kernels keep what they derived from the parameters while the change count stands still, so
// every write that changes a value must move it, and rewriting the same value need not.
TEST(AUBaseParameters, ChangeCountMovesExactlyWhenAValueChanges) {
    GainUnit g;
    AudioUnit u = g.unit();
    // The instance storage holds the unit's AUBase object. The test reaches into it because it
    // reads the change count straight from the global element.
    const AUElement& globals = *static_cast<AUBase*>(GetComponentInstanceStorage(u))->Globals();
    const float nan = std::nanf("");
    struct Case {
        AudioUnitParameterID id;
        float value;
        bool moves;
    };
    // The order of the rows matters, since each is judged against the value the row before it
    // left. A plain float comparison would get two kinds wrong: -0.0 equals 0.0, so that change
    // would be missed, and NaN differs from itself, so the repeat would count as a change.
    const Case cases[] = {
        // clang-format off
        {0, 7.5f, true}, {0, 7.5f, false}, {0, 7.25f, true},
        {0, -0.0f, true}, {0, 0.0f, true},  // the sign of a zero is a change
        {0, nan, true}, {0, nan, false},    // the same NaN again is not
        {1, 20000.0f, true},  {1, 20000.0f, false},
        // clang-format on
    };
    for (const Case& c : cases) {
        const UInt32 before = globals.GetChangeCount();
        ASSERT_EQ(AudioUnitSetParameter(u, c.id, kAudioUnitScope_Global, 0, c.value, 0), noErr);
        EXPECT_EQ(globals.GetChangeCount() != before, c.moves) << "id " << c.id << " value " << c.value;
    }

    // Values that arrive by other paths move it too: scheduled events and restored class info.
    ASSERT_EQ(AudioUnitInitialize(u), noErr);
    // The count has to be read after scheduling and before rendering, so that the difference seen
    // comes from the render applying the event at frame 10.
    RenderHarness h(u, 2);
    AudioUnitParameterEvent event{};
    event.scope = kAudioUnitScope_Global;
    event.parameter = 0;
    event.eventType = kParameterEvent_Immediate;
    event.eventValues.immediate = {10, 0.25f};
    ASSERT_EQ(AudioUnitScheduleParameters(u, &event, 1), noErr);
    UInt32 before = globals.GetChangeCount();
    ASSERT_EQ(h.render(64), noErr);
    EXPECT_NE(globals.GetChangeCount(), before);

    CFPropertyListRef state = nullptr;
    UInt32 size = sizeof state;
    ASSERT_EQ(AudioUnitGetProperty(u, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &state, &size), noErr);
    // The saved state holds 0.25 from the event. Moving the gain to 0.75 first makes the restore a
    // real change; otherwise the count could rightly stand still.
    ASSERT_EQ(AudioUnitSetParameter(u, 0, kAudioUnitScope_Global, 0, 0.75f, 0), noErr);
    before = globals.GetChangeCount();
    EXPECT_EQ(AudioUnitSetProperty(u, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &state, sizeof state),
              noErr);
    EXPECT_NE(globals.GetChangeCount(), before);
    EXPECT_EQ(param(u, 0), 0.25f);
    // Getting the class info gives the caller a reference, which must be released here.
    CFRelease(state);
}
TEST(AUBaseRender, InPlaceWritesTheHostBuffers) {
    // Rendering is tried with the host's buffers and with null ones. In the first case the result
    // must lie in the harness's own output; in the second, lastOutput tells where the samples are.
    for (bool nullOutput : {false, true}) {
        GainUnit g;
        AudioUnit u = g.unit();
        ASSERT_EQ(AudioUnitInitialize(u), noErr);
        AudioUnitSetParameter(u, 0, kAudioUnitScope_Global, 0, 0.5f, 0);
        RenderHarness h(u, 2);
        h.nullOutput = nullOutput;
        // Each channel gets its own seed, so swapped channels would not pass.
        tamblor::test::Noise(1).fill(h.input[0]);
        tamblor::test::Noise(2).fill(h.input[1]);
        ASSERT_EQ(h.render(512), noErr);
        for (int c = 0; c < 2; ++c) {
            if (!nullOutput) {
                EXPECT_EQ(h.lastOutput[c], h.output[c].data());
            }
            for (int i = 0; i < 512; ++i) ASSERT_FLOAT_EQ(h.lastOutput[c][i], 0.5f * h.input[c][i]);
        }
    }
}

TEST(AUBaseRender, SeparateOutputAndKernels) {
    OpenUnit m(TestMidiEntry, fourcc("tmid"), kAudioUnitType_MusicEffect);
    ASSERT_EQ(AudioUnitInitialize(m.unit()), noErr);
    RenderHarness h(m.unit(), 2);
    tamblor::test::Noise(3).fill(h.input[1]);
    ASSERT_EQ(h.render(100), noErr);
    // Negating a float is exact, so this can demand equality without a tolerance.
    for (int i = 0; i < 100; ++i) ASSERT_EQ(h.output[1][i], -h.input[1][i]);
    EXPECT_EQ(h.input[1][5], h.input[1][5]);

    // Each count gets a fresh unit whose formats are set before Initialize. Frame 32 is the last
    // of the 33 rendered, so a slice cut short would show.
    for (UInt32 channels : {1u, 3u, 8u}) {
        OpenUnit k(TestKernelEntry, fourcc("tker"));
        setChannels(k.unit(), channels, channels);
        ASSERT_EQ(AudioUnitInitialize(k.unit()), noErr) << channels;
        RenderHarness hk(k.unit(), channels);
        for (auto& in : hk.input) tamblor::test::Noise(channels).fill(in);
        ASSERT_EQ(hk.render(33), noErr);
        for (UInt32 c = 0; c < channels; ++c) {
            EXPECT_EQ(hk.output[c][32], 2 * hk.input[c][32]);
        }
    }
}

TEST(AUBaseRender, RefusesWhatItCannotRender) {
    GainUnit g;
    AudioUnit u = g.unit();
    UInt32 maxFrames = 0, size = 4;
    AudioUnitGetProperty(u, kAudioUnitProperty_MaximumFramesPerSlice, 0, 0, &maxFrames, &size);
    ASSERT_EQ(AudioUnitInitialize(u), noErr);
    RenderHarness h(u, 2);
    EXPECT_EQ(h.render(maxFrames), noErr);
    // The limit is inclusive: maxFrames itself renders and one frame more is refused.
    EXPECT_EQ(h.render(maxFrames + 1), kAudioUnitErr_TooManyFramesToProcess);
    // The unit runs with two channels, so a render with fewer or more is refused.
    EXPECT_EQ(h.render(64, 1), kAudioUnitErr_FormatNotSupported);
    EXPECT_EQ(h.render(64, 3), kAudioUnitErr_FormatNotSupported);
    h.callbackResult = -42;
    // An error from the input callback reaches the host unchanged.
    EXPECT_EQ(h.render(64), -42);
    // Setting a zeroed callback structure takes the input away, which then counts as having no
    // connection.
    AURenderCallbackStruct none{};
    AudioUnitSetProperty(u, kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0, &none, sizeof none);
    EXPECT_EQ(h.render(64), kAudioUnitErr_NoConnection);
    // A larger maximum while initialised takes effect at once.
    UInt32 bigger = 4096;
    EXPECT_EQ(AudioUnitSetProperty(u, kAudioUnitProperty_MaximumFramesPerSlice, 0, 0, &bigger, 4), noErr);
    // A new harness is needed because it connects its callback again, after the empty one above
    // removed it.
    RenderHarness h2(u, 2);
    EXPECT_EQ(h2.render(4096), noErr);
}

TEST(AUBaseRender, ChannelConfigurations) {
    // The gain unit accepts only the pairs in its table. Three in and three out are equal and
    // still refused, because that pair is not listed.
    struct Case {
        UInt32 in, out;
        ComponentResult want;
    } cases[] = {{1, 1, noErr},
                 {2, 2, noErr},
                 {1, 2, kAudioUnitErr_FormatNotSupported},
                 {2, 1, kAudioUnitErr_FormatNotSupported},
                 {3, 3, kAudioUnitErr_FormatNotSupported}};
    for (auto& c : cases) {
        GainUnit g;
        // Input and output formats are set one after the other, and the pair they form is judged
        // by Initialize.
        setChannels(g.unit(), c.in, c.out);
        EXPECT_EQ(AudioUnitInitialize(g.unit()), c.want) << c.in << "->" << c.out;
    }
    // Without a table: any equal count.
    OpenUnit k(TestKernelEntry, fourcc("tker"));
    // The kernel unit rendered 1, 3 and 8 channels above, so here the unequal counts are what gets
    // refused.
    setChannels(k.unit(), 2, 1);
    EXPECT_EQ(AudioUnitInitialize(k.unit()), kAudioUnitErr_FormatNotSupported);
}

TEST(AUBaseRender, ChannelChangeWhileInitialisedRebuildsOrRollsBack) {
    GainUnit g;
    AudioUnit u = g.unit();
    ASSERT_EQ(AudioUnitInitialize(u), noErr);
    // Input alone to 1 channel: 1 in, 2 out is not a configuration, so it is undone.
    CAStreamBasicDescription mono(44100, 1);
    EXPECT_EQ(AudioUnitSetProperty(u, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0, &mono, sizeof mono),
              kAudioUnitErr_FormatNotSupported);
    AudioStreamBasicDescription now{};
    UInt32 size = sizeof now;
    AudioUnitGetProperty(u, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0, &now, &size);
    // The undo has to cover both the reported format and the ability to render, which the next
    // render checks with two channels.
    EXPECT_EQ(now.mChannelsPerFrame, 2u);
    RenderHarness h(u, 2);
    EXPECT_EQ(h.render(64), noErr);
    // Between renders a host changes both sides while uninitialised.
    AudioUnitUninitialize(u);
    setChannels(u, 1, 1);
    ASSERT_EQ(AudioUnitInitialize(u), noErr);
    UInt32 channels = 0;
    size = 4;
    AudioUnitGetProperty(u, kTestProperty_Channels, 0, 0, &channels, &size);
    // The unit's own count must follow the new formats once it is initialised again.
    EXPECT_EQ(channels, 1u);
    RenderHarness h1(u, 1);
    EXPECT_EQ(h1.render(64), noErr);
    EXPECT_EQ(h1.render(64, 2), kAudioUnitErr_FormatNotSupported);
}

TEST(AUBaseRender, SampleRateChangeWhileInitialisedReinitialises) {
    GainUnit g;
    AudioUnit u = g.unit();
    ASSERT_EQ(AudioUnitInitialize(u), noErr);
    // The counter is a global that other tests move as well, so only its difference from this
    // reading means anything.
    const int before = gGainInitializations;
    Float64 rate = 96000;
    ASSERT_EQ(AudioUnitSetProperty(u, kAudioUnitProperty_SampleRate, kAudioUnitScope_Output, 0, &rate, sizeof rate),
              noErr);
    EXPECT_EQ(gGainInitializations, before + 1);
    // The same rate again changes nothing.
    ASSERT_EQ(AudioUnitSetProperty(u, kAudioUnitProperty_SampleRate, kAudioUnitScope_Output, 0, &rate, sizeof rate),
              noErr);
    EXPECT_EQ(gGainInitializations, before + 1);
    Float64 now = 0;
    UInt32 size = sizeof now;
    AudioUnitGetProperty(u, kAudioUnitProperty_SampleRate, kAudioUnitScope_Output, 0, &now, &size);
    EXPECT_EQ(now, 96000.0);
    RenderHarness h(u, 2);
    EXPECT_EQ(h.render(256), noErr);
}

TEST(AUBaseRender, ScheduledParametersSplitTheSlice) {
    GainUnit g;
    AudioUnit u = g.unit();
    ASSERT_EQ(AudioUnitInitialize(u), noErr);
    RenderHarness h(u, 2);
    // With a constant input of 1.0, each output sample equals the gain in force at that frame.
    for (auto& in : h.input) std::fill(in.begin(), in.end(), 1.0f);
    AudioUnitParameterEvent ev[2]{};
    ev[0].scope = kAudioUnitScope_Global;
    ev[0].parameter = 0;
    ev[0].eventType = kParameterEvent_Immediate;
    // From frame 100 on the gain is 0.25.
    ev[0].eventValues.immediate = {100, 0.25f};
    ev[1] = ev[0];
    ev[1].eventType = kParameterEvent_Ramped;
    ev[1].parameter = 0;
    // The ramp starts at frame 200 and takes 50 frames from 0.5 to 1.5, so the gain stays at 1.5
    // from frame 250 to the end of the slice.
    ev[1].eventValues.ramp = {200, 50, 0.5f, 1.5f};
    ASSERT_EQ(AudioUnitScheduleParameters(u, ev, 2), noErr);
    ASSERT_EQ(h.render(300), noErr);
    // Frames 99 and 100 lie on either side of the first event, so a split one frame early or late
    // would fail here.
    EXPECT_EQ(h.output[0][99], 1.0f);
    EXPECT_EQ(h.output[0][100], 0.25f);
    EXPECT_EQ(h.output[0][199], 0.25f);
    EXPECT_EQ(h.output[0][200], 0.5f);
    EXPECT_EQ(h.output[1][299], 1.5f);
    // Events apply to one render only.
    ASSERT_EQ(h.render(300), noErr);
    // The ramp's end value stays in the parameter, so the next render begins at 1.5 and not at the
    // old gain.
    EXPECT_EQ(h.output[0][0], 1.5f);
    ev[0].parameter = 9;
    // An unknown parameter is refused when it is scheduled, before any render.
    EXPECT_EQ(AudioUnitScheduleParameters(u, ev, 1), kAudioUnitErr_InvalidParameter);
}

TEST(AUBaseProperties, BuiltInsAnswerFromTheUnit) {
    GainUnit g;
    AudioUnit u = g.unit();
    Float64 seconds = 0;
    UInt32 size = 8;
    EXPECT_EQ(AudioUnitGetProperty(u, kAudioUnitProperty_Latency, 0, 0, &seconds, &size), noErr);
    EXPECT_EQ(seconds, 0.01);
    EXPECT_EQ(AudioUnitGetProperty(u, kAudioUnitProperty_TailTime, 0, 0, &seconds, &size), noErr);
    EXPECT_EQ(seconds, 0.5);
    // Both pairs of the gain unit's table fit here; the second is its stereo one.
    AUChannelInfo ch[2];
    size = sizeof ch;
    EXPECT_EQ(AudioUnitGetProperty(u, kAudioUnitProperty_SupportedNumChannels, 0, 0, ch, &size), noErr);
    EXPECT_EQ(ch[1].outChannels, 2);
    ComponentDescription view{};
    size = sizeof view;
    EXPECT_EQ(AudioUnitGetProperty(u, kAudioUnitProperty_GetUIComponentList, 0, 0, &view, &size), noErr);
    EXPECT_EQ(view.componentSubType, fourcc("tgvw"));
    EXPECT_EQ(CallComponentVersion(u), 0x10203);
    OpenUnit k(TestKernelEntry, fourcc("tker"));
    // A unit without a tail time does not know the property at all, rather than answering zero.
    EXPECT_EQ(AudioUnitGetProperty(k.unit(), kAudioUnitProperty_TailTime, 0, 0, &seconds, &size),
              kAudioUnitErr_InvalidProperty);
}

// The base answers a channel-count property for the unit that declares one: 4 read-only bytes at any
// scope, the count the unit keeps; a unit that declares none does not know the id.
TEST(AUBaseProperties, DeclaredChannelCountIsTheUnitsOwn) {
    OpenUnit k(TestKernelEntry, fourcc("tker"));
    AudioUnit u = k.unit();
    auto read = [&](AudioUnitScope scope) {
        // Starting from 99 keeps a read that writes nothing from passing as the expected 0.
        UInt32 channels = 99, size = sizeof channels;
        EXPECT_EQ(AudioUnitGetProperty(u, kTestProperty_Channels, scope, 0, &channels, &size), noErr) << scope;
        EXPECT_EQ(size, 4u);
        return channels;
    };
    for (AudioUnitScope scope : {kAudioUnitScope_Global, kAudioUnitScope_Input, kAudioUnitScope_Output}) {
        UInt32 size = 0;
        // It starts as true, so the check below passes only if the call really writes false.
        Boolean writable = true;
        ASSERT_EQ(AudioUnitGetPropertyInfo(u, kTestProperty_Channels, scope, 0, &size, &writable), noErr) << scope;
        EXPECT_EQ(size, 4u);
        EXPECT_FALSE(writable);
        EXPECT_EQ(read(scope), 0u) << "before Initialize";
    }
    setChannels(u, 3, 3);
    ASSERT_EQ(AudioUnitInitialize(u), noErr);
    EXPECT_EQ(read(kAudioUnitScope_Input), 3u);
    UInt32 one = 1;
    EXPECT_EQ(AudioUnitSetProperty(u, kTestProperty_Channels, kAudioUnitScope_Global, 0, &one, sizeof one),
              kAudioUnitErr_PropertyNotWritable);
    // The refused write of 1 must not reach the count, which stays at the 3 channels in use.
    EXPECT_EQ(read(kAudioUnitScope_Global), 3u);

    OpenUnit m(TestMidiEntry, fourcc("tmid"), kAudioUnitType_MusicEffect);
    UInt32 size = 0;
    EXPECT_EQ(AudioUnitGetPropertyInfo(m.unit(), kTestProperty_Channels, kAudioUnitScope_Global, 0, &size, nullptr),
              kAudioUnitErr_InvalidProperty);
}

// The caller owns the returned reference and must release it. A failed read is reported but does
// not stop the test, so null may come back.
CFPropertyListRef classInfo(AudioUnit u) {
    CFPropertyListRef p = nullptr;
    UInt32 size = sizeof p;
    EXPECT_EQ(AudioUnitGetProperty(u, kAudioUnitProperty_ClassInfo, 0, 0, &p, &size), noErr);
    return p;
}

TEST(AUBaseState, ClassInfoRoundTripIsByteIdentical) {
    GainUnit a;
    // 0.3125 is 5/16, which a float holds exactly.
    AudioUnitSetParameter(a.unit(), 0, kAudioUnitScope_Global, 0, 0.3125f, 0);
    AudioUnitSetParameter(a.unit(), 1, kAudioUnitScope_Global, 0, 20000.0f, 0);
    CFPropertyListRef saved = classInfo(a.unit());
    std::string xml = xmlOf(saved);
    ASSERT_FALSE(xml.empty());
    GainUnit b;
    EXPECT_EQ(AudioUnitSetProperty(b.unit(), kAudioUnitProperty_ClassInfo, 0, 0, &saved, sizeof saved), noErr);
    EXPECT_EQ(param(b.unit(), 0), 0.3125f);
    EXPECT_EQ(param(b.unit(), 1), 20000.0f);
    CFPropertyListRef again = classInfo(b.unit());
    // Comparing the serialised text covers the entire state, including keys that the two parameter
    // reads above do not touch.
    EXPECT_EQ(xmlOf(again), xml);
    CFRelease(again);
    CFRelease(saved);
}

// The copy is shallow: it shares its values with the original, but replacing or removing a key
// leaves the original alone. The caller releases it.
CFMutableDictionaryRef mutableCopy(CFPropertyListRef p) {
    return CFDictionaryCreateMutableCopy(nullptr, 0, (CFDictionaryRef)p);
}

TEST(AUBaseState, BadClassInfoIsRefusedAndChangesNothing) {
    GainUnit a;
    AudioUnitSetParameter(a.unit(), 0, kAudioUnitScope_Global, 0, 0.75f, 0);
    CFPropertyListRef good = classInfo(a.unit());
    CFDataRef data = (CFDataRef)CFDictionaryGetValue((CFDictionaryRef)good, CFSTR("data"));
    std::vector<CFPropertyListRef> bad;
    // Each entry of the list owns one reference, released in the loop below. The constant string
    // is retained so that it fits the same rule.
    bad.push_back(CFRetain(CFSTR("not a dictionary")));
    for (const char* key : {"version", "type", "subtype", "manufacturer", "data"}) {
        CFMutableDictionaryRef d = mutableCopy(good);
        // CFSTR accepts only literals, so a key held in a variable needs the function behind the
        // macro. The string it returns is constant and is not released.
        CFDictionaryRemoveValue(d, __CFStringMakeConstantString(key));
        bad.push_back(d);
    }
    {
        CFMutableDictionaryRef d = mutableCopy(good);  // another unit's state
        SInt32 other = (SInt32)fourcc("tker");
        CFNumberRef n = CFNumberCreate(nullptr, kCFNumberSInt32Type, &other);
        CFDictionarySetValue(d, CFSTR("subtype"), n);
        // The dictionary holds its own reference to the number, so the local one can go at once.
        CFRelease(n);
        bad.push_back(d);
    }
    {
        CFMutableDictionaryRef d = mutableCopy(good);
        // The key is present but holds a boolean where a string belongs.
        CFDictionarySetValue(d, CFSTR("name"), kCFBooleanTrue);
        bad.push_back(d);
    }
    // Lengths run from 0 to one byte short of the whole; the full length is left out because that
    // is the good state.
    for (CFIndex len = 0; len < CFDataGetLength(data); ++len) {  // every truncation of the parameters
        CFMutableDictionaryRef d = mutableCopy(good);
        CFDataRef cut = CFDataCreate(nullptr, CFDataGetBytePtr(data), len);
        CFDictionarySetValue(d, CFSTR("data"), cut);
        CFRelease(cut);
        bad.push_back(d);
    }
    GainUnit b;
    // 1.25 differs from the 0.75 in the altered states, so a state applied in part before being
    // refused would show in the final comparison.
    AudioUnitSetParameter(b.unit(), 0, kAudioUnitScope_Global, 0, 1.25f, 0);
    CFPropertyListRef before = classInfo(b.unit());
    for (size_t i = 0; i < bad.size(); ++i) {
        EXPECT_EQ(AudioUnitSetProperty(b.unit(), kAudioUnitProperty_ClassInfo, 0, 0, &bad[i], sizeof bad[i]),
                  kAudioUnitErr_InvalidPropertyValue)
            << i;
        CFRelease(bad[i]);
    }
    CFPropertyListRef after = classInfo(b.unit());
    EXPECT_EQ(xmlOf(after), xmlOf(before));
    CFRelease(after);
    CFRelease(before);
    CFRelease(good);
}

// The class info of a unit with its parameter `id` set to `value` in the saved bytes.
CFPropertyListRef withSavedValue(CFPropertyListRef good, AudioUnitParameterID id, float value) {
    CFDataRef data = (CFDataRef)CFDictionaryGetValue((CFDictionaryRef)good, CFSTR("data"));
    std::vector<UInt8> bytes(CFDataGetBytePtr(data), CFDataGetBytePtr(data) + CFDataGetLength(data));
    // The first 8 bytes are skipped; after them come 8-byte records, each a 32-bit id followed by
    // the 32 bits of a float, both most significant byte first. The first record's id is at offset
    // 8 and its value at 12.
    for (size_t at = 8; at + 8 <= bytes.size(); at += 8) {
        UInt32 saved =
            UInt32(bytes[at]) << 24 | UInt32(bytes[at + 1]) << 16 | UInt32(bytes[at + 2]) << 8 | bytes[at + 3];
        if (saved != id) continue;
        UInt32 bits;
        std::memcpy(&bits, &value, 4);
        // The value's bits are written from the top byte down: 1.5 is 0x3FC00000 and becomes 3F C0
        // 00 00.
        for (int k = 0; k < 4; ++k) bytes[at + 4 + size_t(k)] = UInt8(bits >> (24 - 8 * k));
    }
    CFMutableDictionaryRef d = mutableCopy(good);
    CFDataRef changed = CFDataCreate(nullptr, bytes.data(), (CFIndex)bytes.size());
    CFDictionarySetValue(d, CFSTR("data"), changed);
    CFRelease(changed);
    return d;
}

TEST(AUBaseState, RestoredValuesAreRefusedWhenNotFiniteAndClampedToTheirRange) {
    GainUnit a;
    CFPropertyListRef good = classInfo(a.unit());
    // The gain is limited to 0 through 2 and the cutoff to 20 through 20000. A finite value
    // outside comes back as the nearer limit, so 1e30 gives 2. Infinities are refused like NaN,
    // although a clamp could have handled them.
    const struct {
        AudioUnitParameterID id;
        float saved;
        ComponentResult result;
        float restored;  // when accepted
    } cases[] = {
        {0, 1.5f, noErr, 1.5f},
        {0, 2.0f, noErr, 2.0f},
        {0, 1e30f, noErr, 2.0f},
        {0, -1e30f, noErr, 0.0f},
        {0, -0.5f, noErr, 0.0f},
        {1, 1e9f, noErr, 20000.0f},
        {1, 0.0f, noErr, 20.0f},
        {0, NAN, kAudioUnitErr_InvalidPropertyValue, 0},
        {0, INFINITY, kAudioUnitErr_InvalidPropertyValue, 0},
        {1, -INFINITY, kAudioUnitErr_InvalidPropertyValue, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "parameter " << c.id << " saved as " << c.saved);
        GainUnit b;
        // Neither starting value matches any restored one, so an accepted state that was ignored
        // and a refused one that was applied both fail.
        AudioUnitSetParameter(b.unit(), 0, kAudioUnitScope_Global, 0, 0.25f, 0);
        AudioUnitSetParameter(b.unit(), 1, kAudioUnitScope_Global, 0, 440.0f, 0);
        CFPropertyListRef state = withSavedValue(good, c.id, c.saved);
        EXPECT_EQ(AudioUnitSetProperty(b.unit(), kAudioUnitProperty_ClassInfo, 0, 0, &state, sizeof state), c.result);
        // The unit is given the address of the reference, but the test keeps ownership and
        // releases it whatever the result.
        CFRelease(state);
        if (c.result == noErr) {
            EXPECT_EQ(param(b.unit(), c.id), c.restored);
        } else {
            EXPECT_EQ(param(b.unit(), 0), 0.25f) << "a refused state changes nothing";
            EXPECT_EQ(param(b.unit(), 1), 440.0f) << "a refused state changes nothing";
        }
    }
    CFRelease(good);
}

TEST(AUBasePresets, FactoryPresetsAndThePresentOne) {
    GainUnit g;
    AudioUnit u = g.unit();
    CFArrayRef list = nullptr;
    UInt32 size = sizeof list;
    ASSERT_EQ(AudioUnitGetProperty(u, kAudioUnitProperty_FactoryPresets, 0, 0, &list, &size), noErr);
    ASSERT_EQ(CFArrayGetCount(list), 2);
    // The preset belongs to the array's contents, so it is read before the array is released.
    auto* half = static_cast<const AUPreset*>(CFArrayGetValueAtIndex(list, 1));
    EXPECT_EQ(half->presetNumber, 1);
    // The number alone selects the preset; the name may be null, and the unit fills in its own
    // when asked below.
    AUPreset choose{1, nullptr};
    ASSERT_EQ(AudioUnitSetProperty(u, kAudioUnitProperty_PresentPreset, 0, 0, &choose, sizeof choose), noErr);
    EXPECT_EQ(param(u, 0), 0.5f);
    AUPreset present{};
    size = sizeof present;
    ASSERT_EQ(AudioUnitGetProperty(u, kAudioUnitProperty_PresentPreset, 0, 0, &present, &size), noErr);
    EXPECT_EQ(present.presetNumber, 1);
    EXPECT_TRUE(CFEqual(present.presetName, CFSTR("Half")));
    // The name inside the returned preset comes with a reference that the caller has to release,
    // separately from the list.
    CFRelease(present.presetName);
    CFRelease(list);
    // The present preset's name travels with the class info.
    CFPropertyListRef saved = classInfo(u);
    // The dictionary only lends the name, so there is nothing to release besides the dictionary
    // itself.
    EXPECT_TRUE(CFEqual(CFDictionaryGetValue((CFDictionaryRef)saved, CFSTR("name")), CFSTR("Half")));
    CFRelease(saved);
}

TEST(AUBaseEntry, ErrorsFromConstructorsAndInitialize) {
    // Each way a constructor can throw has its own result: a failed allocation gives memFullErr, a
    // thrown code is passed on as it is, and anything else gives -1.
    struct Case {
        ThrowMode mode;
        ComponentResult open;
    } cases[] = {{ThrowMode::BadAlloc, memFullErr}, {ThrowMode::Code, -12345}, {ThrowMode::Other, -1}};
    for (auto& c : cases) {
        // This must be set before the unit is opened, because the constructor runs during the
        // open.
        gThrowMode = c.mode;
        OpenUnit t(TestThrowerEntry, fourcc("tthr"));
        EXPECT_EQ(t.openResult, c.open);
        // A failed open must not leave an instance in the component's storage.
        EXPECT_EQ(t.record.storage, nullptr);
    }
    // In this mode the constructor succeeds and the error comes from Initialize.
    gThrowMode = ThrowMode::InitializeCode;
    OpenUnit t(TestThrowerEntry, fourcc("tthr"));
    ASSERT_EQ(t.openResult, noErr);
    EXPECT_EQ(AudioUnitInitialize(t.unit()), kAudioUnitErr_InvalidElement);
    RenderHarness h(t.unit(), 2);
    // A failed Initialize leaves the unit uninitialised, so rendering is still refused.
    EXPECT_EQ(h.render(16), kAudioUnitErr_Uninitialized);
    // Resetting the mode lets the same instance initialise after its failure, and keeps the shared
    // global from affecting later tests.
    gThrowMode = ThrowMode::None;
    EXPECT_EQ(AudioUnitInitialize(t.unit()), noErr);
}

TEST(AUBaseEntry, BundleTableListsTheEntries) {
    const TamblorAUBundleTable* table = bundleTableForTest();
    ASSERT_NE(table, nullptr);
    bool found = false;
    // The entry is searched for by name, so its position in the table does not matter.
    for (UInt32 i = 0; i < table->count; ++i)
        if (!strcmp(table->entries[i].name, "TestMidiEntry")) {
            found = true;
            // The table must point at the very function that the tests open directly.
            EXPECT_EQ(table->entries[i].entry, &TestMidiEntry);
            EXPECT_EQ(table->entries[i].desc.componentType, fourcc("aumf"));
        }
    EXPECT_TRUE(found);
}

}  // namespace

namespace tamblor::au {
const TamblorAUBundleTable* bundleTable();
}
// This sits outside the unnamed namespace so that it matches the declaration near the top, through
// which the tests reach the table.
const TamblorAUBundleTable* bundleTableForTest() { return tamblor::au::bundleTable(); }
