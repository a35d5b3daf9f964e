// The binaural plug-in served through the RTAS library: what the host sees, how controls reach the effect,
// rendering, bypass, latency, meters, tempo and the controls state.
#include <gtest/gtest.h>
#include <tamblor/fourcc.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "CBinauralNoUIGroup.h"
#include "CBinauralNoUIProcess.h"
#include "CBinauralNoUIView.h"
#include "ControlValue.h"
#include "RTASLibrary.h"
#include "binaural.h"
#include "rtasabi.h"
#include "testsupport.h"

extern "C" {
int32_t NewMachOPlugIn(const char* bundlePath, int32_t abiVersion);
int32_t CloseMachOPlugIn(void);
int32_t Dispatcher(int32_t selector, void* record);
}

namespace {

using tamblor::test::Noise;

// SetUp makes no process; tests create their own, often two to compare, and pass the ids around.
// TearDown unloads the plug-in while most of those processes are still alive. host.context points
// at `tempo`, so getTempo reports what that member holds at the time of the call.
class BinauralShell : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(NewMachOPlugIn("binaural-vst.so", RTAS_ABI_VERSION), kRTASNoErr);
        host.size = sizeof host;
        host.version = 2;
        host.context = &tempo;
        host.getTempo = [](void* ctx, double* bpm) -> int32_t {
            *bpm = *static_cast<double*>(ctx);
            return 0;
        };
    }
    void TearDown() override { CloseMachOPlugIn(); }

    // A null argument means the fixture's host. A process without any host therefore cannot be
    // made here, and the tempo test fills in the record itself for that.
    int32_t create(const RTASHostInterface* h = nullptr) {
        RTASCreateProcess r{sizeof r, 0, 44100, h ? h : &host, 0};
        EXPECT_EQ(Dispatcher(kRTASSelCreateProcess, &r), kRTASNoErr);
        return r.instance;
    }
    binaural* effectOf(int32_t id) {
        auto* p = dynamic_cast<CBinauralNoUIProcessRTAS*>(RTASFindProcess(id));
        return p ? p->getEffect() : nullptr;
    }
    void set(int32_t id, int32_t index, int32_t value) {
        RTASControlValue r{sizeof r, id, index, value};
        ASSERT_EQ(Dispatcher(kRTASSelSetControlValue, &r), kRTASNoErr);
    }
    int32_t get(int32_t id, int32_t index) {
        RTASControlValue r{sizeof r, id, index, 0};
        EXPECT_EQ(Dispatcher(kRTASSelGetControlValue, &r), kRTASNoErr);
        return r.value;
    }
    // Asks the plug-in which control value stands for a displayed number. Nothing is set; callers
    // pass the result to set().
    int32_t fromNumber(int32_t id, int32_t index, double number) {
        RTASControlText t{};
        t.size = sizeof t;
        t.instance = id;
        t.index = index;
        t.number = number;
        EXPECT_EQ(Dispatcher(kRTASSelControlValueFromNumber, &t), kRTASNoErr);
        return t.value;
    }
    // One input channel and two outputs. Callers pass offset pointers to cut a long buffer into
    // host blocks.
    void render(int32_t id, const float* in, float* left, float* right, int32_t frames) {
        const float* ins[] = {in};
        float* outs[] = {left, right};
        RTASRender r{sizeof r, id, ins, outs, frames};
        ASSERT_EQ(Dispatcher(kRTASSelRender, &r), kRTASNoErr);
    }
    std::vector<uint8_t> state(int32_t id) {
        // The first call, with data null, brings back the size; the buffer is allocated from it
        // before the second call fills it.
        RTASChunk r{sizeof r, id, RTAS_CONTROLS_STATE_CHUNK, 0, nullptr};
        EXPECT_EQ(Dispatcher(kRTASSelGetChunkSize, &r), kRTASNoErr);
        std::vector<uint8_t> data(size_t(r.dataSize));
        r.data = data.data();
        EXPECT_EQ(Dispatcher(kRTASSelGetChunk, &r), kRTASNoErr);
        return data;
    }

    double tempo = 120;
    RTASHostInterface host{};
};

// The names in one string are separated by newlines and run from the longest to the shortest form.
// Format 0 goes with one channel and format 1 with two. The counts are asserted before the array
// entries behind them are read.
TEST_F(BinauralShell, HostSeesOneMonoToStereoPlugIn) {
    RTASGroupInfo g{};
    g.size = sizeof g;
    ASSERT_EQ(Dispatcher(kRTASSelGetGroupInfo, &g), kRTASNoErr);
    EXPECT_STREQ(g.makerName, "Tamblor\n");
    EXPECT_EQ(g.manufacturer, FourCC("TMBR"));
    EXPECT_STREQ(g.names, "Tamblor +binaural\n+binaural\n+bin");
    EXPECT_EQ(g.version, 1);
    ASSERT_EQ(g.numProperties, 1);
    EXPECT_EQ(g.properties[0], 14);
    EXPECT_STREQ(g.viewNames, "NoUIView");
    ASSERT_EQ(g.numTypes, 1);
    RTASTypeInfo t{};
    t.size = sizeof t;
    ASSERT_EQ(Dispatcher(kRTASSelGetTypeInfo, &t), kRTASNoErr);
    EXPECT_EQ(t.productCode, FourCC("+bin"));
    EXPECT_EQ(t.typeCode, FourCC("+bin"));
    EXPECT_EQ(t.thirdValue, 512);
    EXPECT_STREQ(t.names, "Tamblor +binaural\n+binaural\n+bin");
    EXPECT_EQ(t.optionWord, 6);
    ASSERT_EQ(t.numProperties, 3);
    EXPECT_EQ(t.properties[0], 8);
    EXPECT_EQ(t.properties[1], 48);
    EXPECT_EQ(t.properties[2], 29);
    EXPECT_EQ(t.inputFormat, 0);
    EXPECT_EQ(t.outputFormat, 1);
    EXPECT_EQ(t.inputChannels, 1);
    EXPECT_EQ(t.outputChannels, 2);
    EXPECT_STREQ(t.pageTables, "BinauralPageTables");
}

// Host controls count from 1, so control i is rows[i - 1]. The step count includes both ends: 0 to
// 1 in 11 steps and -1 to 1 in 21 steps both move by 0.1, and 1 to 11 in 11 steps moves by 1.
TEST_F(BinauralShell, ControlList) {
    struct Row {
        std::string id;
        std::string name;
        int32_t kind;
        double min, max;
        int32_t steps;
        // The position within the control's travel from 0 to 1. A negative number skips the check,
        // as for LFO Mult, whose default is checked at the end as the text "3".
        float defaultFraction;
        bool automatable;
    };
    std::vector<Row> rows = {
        {"bypa", "Master Bypass\nBypass", kRTASControlOnOff, 0, 1, 2, 0, true},
        {"knb1", "Gain\nGan", kRTASControlLinearGain, 0, 1, 11, 0.5f, true},
        {"knb2", "Azimuth\nAzm", kRTASControlLinear, 0, 1, 11, 0.5f, true},
        {"but1", "LFO Sync\nSnc", kRTASControlOnOff, 0, 1, 2, 0, true},
        {"knb3", "LFO Mult\nLfM", kRTASControlDiscrete, 1, 11, 11, -1, true},
        {"but2", "Filter Set\nFlt", kRTASControlOnOff, 0, 1, 2, 0, true},
        {"knb4", "Envelope Speed\nSpd", kRTASControlLinear, -1, 1, 21, 0.5f, true},
        {"knb5", "Envelope Time\nTme", kRTASControlLinear, 0, 1, 11, 0, true},
    };
    // The default envelope is a straight rise: point k has value and time (k - 1) / 7, from 0 for
    // the first to 1 for the eighth.
    for (int k = 1; k <= 8; ++k) {
        std::string n = std::to_string(k);
        rows.push_back(
            {"env" + n, "Envelope V" + n + "\nEV" + n, kRTASControlLinear, 0, 1, 11, float(k - 1) / 7, true});
    }
    for (int k = 1; k <= 8; ++k) {
        std::string n = std::to_string(k);
        // The first and last times cannot be automated. The effect pins them:
        // ControlKReachesParameterK sends 0.5 to control 17 and finds 0, and sends 0.2 to control
        // 24 and finds 1.
        rows.push_back({"ent" + n, "Envelope T" + n + "\nET" + n, kRTASControlLinear, 0, 1, 11, float(k - 1) / 7,
                        k != 1 && k != 8});
    }
    int32_t id = create();
    RTASControlValue n{sizeof n, id, 0, 0};
    ASSERT_EQ(Dispatcher(kRTASSelGetNumControls, &n), kRTASNoErr);
    // Eight single controls, eight values and eight times. Fatal, because the loop below indexes
    // the table up to 24.
    ASSERT_EQ(n.value, 24);
    for (int32_t i = 1; i <= 24; ++i) {
        const Row& row = rows[size_t(i - 1)];
        SCOPED_TRACE(row.id);
        RTASControlInfo info{};
        info.size = sizeof info;
        info.instance = id;
        info.index = i;
        ASSERT_EQ(Dispatcher(kRTASSelGetControlInfo, &info), kRTASNoErr);
        EXPECT_EQ(tamblor::fourCCText(info.id), row.id);
        EXPECT_EQ(info.name, row.name);
        EXPECT_EQ(info.kind, row.kind);
        EXPECT_EQ(info.min, row.min);
        EXPECT_EQ(info.max, row.max);
        EXPECT_EQ(info.numSteps, row.steps);
        EXPECT_EQ(info.automatable, row.automatable);
        EXPECT_EQ(info.value, info.defaultValue);
        if (row.defaultFraction >= 0) {
            EXPECT_NEAR(controlLongToFloat(info.defaultValue), row.defaultFraction, 1e-6);
        }
    }
    RTASControlText t{};
    t.size = sizeof t;
    t.instance = id;
    t.index = 5;
    t.value = get(id, 5);
    ASSERT_EQ(Dispatcher(kRTASSelControlValueToText, &t), kRTASNoErr);
    EXPECT_STREQ(t.text, "3");
}

// The host's step d of "LFO Mult" is the effect's divide d, from the default on and however the value came.
TEST_F(BinauralShell, LfoMultStepIsTheEffectsDivide) {
    int32_t id = create();
    binaural* fx = effectOf(id);
    ASSERT_NE(fx, nullptr);
    // Read before any control is set, so it shows that the default reaches the effect too.
    EXPECT_EQ(fx->lfoDivide, 3);
    // Each step is sent in two encodings whose 32-bit values may differ slightly. For d = 4 the
    // second is 3/10 = 0.3, and both have to settle on step 4; cutting off instead of rounding
    // could drop to step 3.
    for (int32_t d = 1; d <= 11; ++d) {
        set(id, 5, fromNumber(id, 5, d));
        EXPECT_EQ(fx->lfoDivide, d) << "from the number";
        set(id, 5, controlFloatToLong(float(d - 1) / 10));  // as an editor knob with integer snap sends it
        EXPECT_EQ(fx->lfoDivide, d) << "from the nominal fraction";
    }
}

// Every host control k from 2 to 24 moves the effect's parameter k, and no other.
TEST_F(BinauralShell, ControlKReachesParameterK) {
    // Expected and sent value differ for controls 17 and 24, the pinned end times. The gain is
    // given more room, 1e-4 against 1e-6 elsewhere, and switches and pinned times must match
    // exactly.
    struct Case {
        int32_t index;
        float value;     // host control as 0..1
        float expected;  // the effect's getParameter(index) afterwards
        float tolerance;
    } cases[] = {{2, 0.75f, 0.75f, 1e-4f}, {3, 0.8f, 0.8f, 1e-6f},  {4, 1.0f, 1.0f, 0},     {5, 0.5f, 0.5f, 1e-6f},
                 {6, 1.0f, 1.0f, 0},       {7, 0.9f, 0.9f, 1e-6f},  {8, 0.3f, 0.3f, 1e-6f}, {9, 0.6f, 0.6f, 1e-6f},
                 {12, 0.1f, 0.1f, 1e-6f},  {16, 0.4f, 0.4f, 1e-6f}, {17, 0.5f, 0.0f, 0},    {18, 0.2f, 0.2f, 1e-6f},
                 {21, 0.5f, 0.5f, 1e-6f},  {23, 0.9f, 0.9f, 1e-6f}, {24, 0.2f, 1.0f, 0}};
    // A new process per case, because setting one parameter can move others and the changes would
    // pile up.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        int32_t id = create();
        binaural* fx = effectOf(id);
        // Covers the numbers 0 to 24, so parameters 0 and 1, which no case sets, are watched for
        // unwanted changes as well.
        float before[25];
        for (int k = 0; k < 25; ++k) before[k] = fx->getParameter(k);
        set(id, c.index, controlFloatToLong(c.value));
        EXPECT_NEAR(fx->getParameter(c.index), c.expected, c.tolerance);
        for (int k = 0; k < 25; ++k) {
            // The angle and the position stop the LFO; the speed and the position move the angle along the
            // envelope.
            if (k == c.index || ((c.index == 3 || c.index == 8) && k == 7) ||
                ((c.index == 7 || c.index == 8) && k == 3))
                continue;
            // Exact equality: a parameter that was not addressed must not even be rounded again.
            EXPECT_EQ(fx->getParameter(k), before[k]) << "parameter " << k;
        }
        RTASInstance del{sizeof del, id};
        Dispatcher(kRTASSelDeleteProcess, &del);
    }
}

// Master bypass reaches the effect only as its bypass state at the next render: the dry input, one block late.
TEST_F(BinauralShell, MasterBypassGivesTheDryInputOneBlockLate) {
    int32_t id = create();
    binaural* fx = effectOf(id);
    set(id, 1, INT32_MAX);
    // Setting the control leaves the effect's flag alone until a render picks it up.
    EXPECT_FALSE(fx->bypass);
    const int frames = 1024;
    std::vector<float> in(frames), l(frames), r(frames);
    Noise(7).fill(in);
    // Ten blocks of 100 and a last one of 24, so the host's blocks do not line up with the 128
    // samples of the effect's latency.
    for (int off = 0; off < frames; off += 100)
        render(id, in.data() + off, l.data() + off, r.data() + off, std::min(100, frames - off));
    EXPECT_TRUE(fx->bypass);
    // The first 256 samples, twice the delay, are left out. From there output i has to equal input
    // i - 128 bit for bit, so sample 256 is compared with input 128.
    for (int i = 256; i < frames; ++i) {
        ASSERT_EQ(l[size_t(i)], in[size_t(i - 128)]) << i;
        ASSERT_EQ(r[size_t(i)], in[size_t(i - 128)]) << i;
    }
    set(id, 1, INT32_MIN);
    // 64 frames are fewer than the effect's 128, yet the one render call is enough to take the
    // flag back.
    render(id, in.data(), l.data(), r.data(), 64);
    EXPECT_FALSE(fx->bypass);
}

TEST_F(BinauralShell, LatencyIs128WhateverTheBlock) {
    int32_t id = create();
    std::vector<float> in(4096, 0.1f), l(4096), r(4096);
    // Sizes below, equal to, above and not divisible by 128, so a latency that followed the host's
    // block would show.
    for (int32_t frames : {1, 64, 128, 1000, 4096}) {
        render(id, in.data(), l.data(), r.data(), frames);
        RTASControlValue lat{sizeof lat, id, 0, 0};
        ASSERT_EQ(Dispatcher(kRTASSelGetLatency, &lat), kRTASNoErr);
        EXPECT_EQ(lat.value, 128);
    }
}

TEST_F(BinauralShell, ControlsStateRoundTripsAndRestoresEveryControl) {
    int32_t a = create(), b = create();
    // The seed goes into the trace so that a failing random set can be repeated.
    Noise noise(tamblor::test::seed());
    SCOPED_TRACE(tamblor::test::seedText());
    // The random bits cover negative and positive control values, so switches and stepped controls
    // also get values between their end points.
    for (int32_t k = 1; k <= 24; ++k) set(a, k, int32_t(noise.nextInt()));
    std::vector<uint8_t> saved = state(a);
    RTASChunk r{sizeof r, b, RTAS_CONTROLS_STATE_CHUNK, int32_t(saved.size()), saved.data()};
    ASSERT_EQ(Dispatcher(kRTASSelSetChunk, &r), kRTASNoErr);
    for (int32_t k = 1; k <= 24; ++k) EXPECT_EQ(get(b, k), get(a, k)) << k;
    // Starts at 2 because control 1, the bypass, reaches the effect through a render, and none has
    // run here.
    for (int32_t k = 2; k <= 24; ++k) EXPECT_EQ(effectOf(b)->getParameter(k), effectOf(a)->getParameter(k)) << k;
    // Saving the restored process gives the same bytes, so a state does not drift when it is
    // loaded and saved repeatedly.
    EXPECT_EQ(state(b), saved);
}

// The RTAS build renders what the VST build renders for the same parameter values.
TEST_F(BinauralShell, RendersLikeTheVstEffect) {
    int32_t id = create();
    Noise noise(11);
    // Entries 0 and 1 stay unused so that values[k] belongs to control k.
    std::vector<int32_t> values(25);
    for (int32_t k = 2; k <= 24; ++k) values[size_t(k)] = get(id, k);
    const std::pair<int32_t, float> changes[] = {{3, 0.3f}, {2, 0.6f}, {7, 0.8f}, {5, 0.35f}, {10, 0.9f}, {19, 0.5f}};
    for (const auto& c : changes) set(id, c.first, controlFloatToLong(c.second));
    // Stands in for a VST host that answers 0 to every request. It captures nothing and so
    // converts to the callback pointer.
    auto silentHost = [](AEffect*, VstInt32, VstInt32, VstIntPtr, void*, float) -> VstIntPtr { return 0; };
    binaural vst(silentHost);
    for (int32_t k = 2; k <= 24; ++k) vst.setParameter(k, controlLongToFloat(values[size_t(k)]));
    // The changes follow the starting values in the order the RTAS process got them, since angle
    // and LFO speed affect each other. They are read back from the controls so that both effects
    // receive the same float.
    for (const auto& c : changes) vst.setParameter(c.first, controlLongToFloat(get(id, c.first)));
    const int frames = 8192;
    std::vector<float> in(frames), l(frames), r(frames), vl(frames), vr(frames);
    noise.fill(in);
    // 24 blocks of 333 and a last one of 200. Both effects get the same cuts, which the exact
    // comparison below relies on.
    for (int off = 0; off < frames; off += 333) {
        int n = std::min(333, frames - off);
        render(id, in.data() + off, l.data() + off, r.data() + off, n);
        float* ins[] = {in.data() + off};
        float* outs[] = {vl.data() + off, vr.data() + off};
        vst.processReplacing(ins, outs, n);
    }
    for (int i = 0; i < frames; ++i) {
        ASSERT_EQ(l[size_t(i)], vl[size_t(i)]) << i;
        ASSERT_EQ(r[size_t(i)], vr[size_t(i)]) << i;
    }
}

// A new RTAS instance starts where a new VST instance does: the controls' starting values arrive together.
TEST_F(BinauralShell, ADefaultInstanceRendersLikeADefaultVstEffect) {
    int32_t id = create();
    // The middle of -180 to 180. Setting the speed or the position moves the angle along the
    // envelope, so starting values sent one after another could leave it elsewhere.
    EXPECT_EQ(effectOf(id)->azimuth, 0.0f);
    auto silentHost = [](AEffect*, VstInt32, VstInt32, VstIntPtr, void*, float) -> VstIntPtr { return 0; };
    binaural vst(silentHost);
    const int frames = 4096;
    std::vector<float> in(frames), l(frames), r(frames), vl(frames), vr(frames);
    Noise(5).fill(in);
    render(id, in.data(), l.data(), r.data(), frames);
    float* ins[] = {in.data()};
    float* outs[] = {vl.data(), vr.data()};
    vst.processReplacing(ins, outs, frames);
    EXPECT_EQ(l, vl);
    EXPECT_EQ(r, vr);
}

// A project reopens as it was saved: an angle set directly after the LFO ran, or an LFO still running.
TEST_F(BinauralShell, AProjectPlaysBackAsSaved) {
    // The order inside a case matters: setting the angle stops the LFO, while the speed and the
    // position move the angle.
    struct Case {
        const char* name;
        std::vector<std::pair<int32_t, float>> controls;  // index, value 0..1, in the user's order
    } cases[] = {
        {"angle after a running LFO", {{7, 0.9f}, {2, 0.6f}, {3, 0.75f}}},
        {"LFO running", {{11, 0.9f}, {8, 0.3f}, {7, 0.8f}}},
        {"position after the points", {{10, 0.8f}, {8, 0.45f}, {12, 0.2f}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t a = create(), b = create();
        // Process a gets the edits one by one as a user makes them; b later gets the saved state
        // in a single call and has to end up in the same place.
        for (const auto& [index, value] : c.controls) set(a, index, controlFloatToLong(value));
        std::vector<uint8_t> saved = state(a);
        RTASChunk r{sizeof r, b, RTAS_CONTROLS_STATE_CHUNK, int32_t(saved.size()), saved.data()};
        ASSERT_EQ(Dispatcher(kRTASSelSetChunk, &r), kRTASNoErr);
        const binaural &fa = *effectOf(a), &fb = *effectOf(b);
        // The angle may differ by a thousandth of a degree while speed and position must match
        // exactly. The samples are accordingly compared to 1e-4 and not bit for bit.
        EXPECT_NEAR(fb.azimuth, fa.azimuth, 1e-3);
        EXPECT_EQ(fb.lfoSpeed, fa.lfoSpeed);
        EXPECT_EQ(fb.lfoPosition, fa.lfoPosition);
        const int frames = 8192;
        std::vector<float> in(frames), la(frames), ra(frames), lb(frames), rb(frames);
        Noise(9).fill(in);
        render(a, in.data(), la.data(), ra.data(), frames);
        render(b, in.data(), lb.data(), rb.data(), frames);
        for (int i = 0; i < frames; ++i) {
            ASSERT_NEAR(lb[size_t(i)], la[size_t(i)], 1e-4) << i;
            ASSERT_NEAR(rb[size_t(i)], ra[size_t(i)], 1e-4) << i;
        }
    }
    // 0.75 of the range from -180 to 180 is 90 degrees. The speed is set to 0.9 first and the
    // angle then stops the LFO, so the reopened process has to show speed 0; a restored 0.9 would
    // carry the angle away.
    int32_t ninety = create(), reopened = create();
    set(ninety, 7, controlFloatToLong(0.9f));
    set(ninety, 3, controlFloatToLong(0.75f));
    std::vector<uint8_t> saved = state(ninety);
    RTASChunk r{sizeof r, reopened, RTAS_CONTROLS_STATE_CHUNK, int32_t(saved.size()), saved.data()};
    ASSERT_EQ(Dispatcher(kRTASSelSetChunk, &r), kRTASNoErr);
    EXPECT_NEAR(effectOf(reopened)->azimuth, 90.0f, 1e-3);
    EXPECT_EQ(effectOf(reopened)->lfoSpeed, 0.0f);
}

TEST_F(BinauralShell, TempoComesFromAHostInterfaceOfVersionTwo) {
    std::vector<float> in(128, 0.0f), l(128), r(128);
    int32_t bound = create();
    // The tempo is looked up after a render, so each process renders one block before its check.
    render(bound, in.data(), l.data(), r.data(), 128);
    EXPECT_EQ(effectOf(bound)->hostTempo, 120.0f);
    // The copy keeps getTempo and its context, so the version number is the one difference. A
    // tempo of 0 shows that the version decides and not the presence of the function.
    RTASHostInterface old = host;
    old.version = 1;
    int32_t tooOld = create(&old);
    render(tooOld, in.data(), l.data(), r.data(), 128);
    EXPECT_EQ(effectOf(tooOld)->hostTempo, 0.0f);
    RTASCreateProcess none{sizeof none, 0, 48000, nullptr, 0};
    ASSERT_EQ(Dispatcher(kRTASSelCreateProcess, &none), kRTASNoErr);
    render(none.instance, in.data(), l.data(), r.data(), 128);
    EXPECT_EQ(effectOf(none.instance)->hostTempo, 0.0f);
}

// Gives the test access to the held peaks, so that it can plant values such as NAN without finding
// audio that produces them.
class MeterProbe : public CBinauralNoUIProcessRTAS {
public:
    void peak(int i, float v) { meters.peak(i) = v; }
};

TEST_F(BinauralShell, MetersReportPeaksWithoutOverflow) {
    // Group and processes are built directly, without the Dispatcher. The group is declared first
    // and so is destroyed after the probes attached to its type.
    std::unique_ptr<CEffectGroup> group(CreateEffectGroup());
    group->initialize();
    MeterProbe probe;
    probe.Attach(group.get(), group->GetType(0), 44100, nullptr, 1);
    int32_t values[48], clips[48];
    // Full scale is 2^31, so 0.5 gives 1073741824. A peak of 1.0 would give one more than
    // INT32_MAX and is held there without counting as a clip. Anything above, and NAN or infinity,
    // reads as full scale and clipped; a negative peak reads as 0.
    struct Case {
        float peak;
        int32_t value, clip;
    } cases[] = {{0, 0, 0},           {0.5f, 1073741824, 0},    {1.0f, INT32_MAX, 0}, {1.5f, INT32_MAX, 1},
                 {NAN, INT32_MAX, 1}, {INFINITY, INT32_MAX, 1}, {-0.25f, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.peak);
        // A fresh probe per case, because peaks are held over from one query to the next.
        MeterProbe fresh;
        fresh.Attach(group.get(), group->GetType(0), 44100, nullptr, 1);
        fresh.peak(1, c.peak);
        ASSERT_EQ(fresh.getMeters(values, clips), 2);
        // The peak was planted on channel 1, so a 0 here shows that the channels are kept apart.
        EXPECT_EQ(values[0], 0);
        EXPECT_EQ(values[1], std::max(c.value, 0));
        EXPECT_EQ(clips[1], c.clip);
        // Asked after getMeters, so reading the meters must not use up the clip indication.
        EXPECT_EQ(fresh.TakeClipped(), c.clip == 1);
    }
    // The held peak decays by 0.7 per query.
    probe.peak(0, 0.5f);
    probe.getMeters(values, clips);
    probe.getMeters(values, clips);
    // The first query reports 0.5 and the second 0.5 * 0.7 = 0.35. The expectation rounds that to
    // float before scaling, because the peak is a float.
    EXPECT_EQ(values[0], int32_t(double(float(0.5 * 0.7)) * 2147483648.0));
    // A loud render raises the clip indication the host reads.
    int32_t id = create();
    set(id, 2, INT32_MAX);  // +12 dB
    // A constant input at full scale; +12 dB is a factor of nearly 4, which takes the output past
    // 1.
    std::vector<float> in(1024, 1.0f), l(1024), r(1024);
    render(id, in.data(), l.data(), r.data(), 1024);
    RTASMeters m{};
    m.size = sizeof m;
    m.instance = id;
    ASSERT_EQ(Dispatcher(kRTASSelGetMeters, &m), kRTASNoErr);
    EXPECT_EQ(m.count, 2);
    EXPECT_TRUE(m.clips[0] || m.clips[1]);
    RTASControlValue clip{sizeof clip, id, 0, 0};
    ASSERT_EQ(Dispatcher(kRTASSelGetClip, &clip), kRTASNoErr);
    EXPECT_EQ(clip.value, 1);
}

// The window: the custom UI's rectangle, and a resource-free view of that size holding the "NoUIView".
TEST_F(BinauralShell, ViewOfTheCustomUI) {
    int32_t id = create();
    // Filled with 9 so that the zeros for top and left show that the call wrote them.
    RTASRect rect{sizeof rect, id, 9, 9, 9, 9};
    ASSERT_EQ(Dispatcher(kRTASSelGetViewRect, &rect), kRTASNoErr);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.bottom, 330);
    EXPECT_EQ(rect.right, 435);
    RTASInstance view{sizeof view, id};
    ASSERT_EQ(Dispatcher(kRTASSelCreateView, &view), kRTASNoErr);
    auto* container = dynamic_cast<CNoResourceView*>(RTASFindProcess(id)->GetHostView());
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->GetRect().right, 435);
    EXPECT_EQ(container->GetRect().bottom, 330);
    // Fatal, as the sub-view is fetched by index right after.
    ASSERT_EQ(container->GetNumSubViews(), 1);
    auto* sub = dynamic_cast<CBinauralNoUIView*>(container->GetSubView(0));
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->GetRect().bottom, 330);
    EXPECT_EQ(sub->GetRect().right, 435);
    // Closing a window that never opened disables the view and leaves the process working.
    RTASViewPort vp{sizeof vp, id, nullptr};
    EXPECT_EQ(Dispatcher(kRTASSelSetViewPort, &vp), kRTASNoErr);
    // A null port disables the view although no window was ever attached to it.
    EXPECT_FALSE(sub->IsEnabled());
    RTASInstance idle{sizeof idle, id};
    EXPECT_EQ(Dispatcher(kRTASSelIdle, &idle), kRTASNoErr);
    // The index starts at 7, so the 0 expected below has to come from the call.
    RTASChoose c{sizeof c, id, 20, 30, 7};
    EXPECT_EQ(Dispatcher(kRTASSelChooseControl, &c), kRTASNoErr);
    EXPECT_EQ(c.index, 0);
    EXPECT_EQ(Dispatcher(kRTASSelDeleteView, &view), kRTASNoErr);
}

// The host idles, closes and queries the window long before it first asks for the view.
TEST_F(BinauralShell, WindowCallsBeforeTheCustomUIExistsAreHarmless) {
    // No view rectangle and no view are asked for in this test, so the calls below meet a process
    // without a window side.
    int32_t id = create();
    ASSERT_NE(RTASFindProcess(id), nullptr);
    RTASViewPort vp{sizeof vp, id, nullptr};
    EXPECT_EQ(Dispatcher(kRTASSelSetViewPort, &vp), kRTASNoErr);
    RTASInstance idle{sizeof idle, id};
    EXPECT_EQ(Dispatcher(kRTASSelIdle, &idle), kRTASNoErr);
    // The bypass, the first control that maps to an effect parameter, and the last control.
    for (int32_t index : {1, 2, 24}) {
        RTASHighlight h{sizeof h, id, index, 1, 2};
        EXPECT_EQ(Dispatcher(kRTASSelSetControlHighlight, &h), kRTASNoErr);
    }
    RTASChoose c{sizeof c, id, 20, 30, 7};
    EXPECT_EQ(Dispatcher(kRTASSelChooseControl, &c), kRTASNoErr);
    EXPECT_EQ(c.index, 0);
    set(id, 3, 0);  // a host change with no window to echo it to
    std::vector<float> in(256, 0.1f), l(256), r(256);
    // A final render shows that the process still works after these calls.
    render(id, in.data(), l.data(), r.data(), 256);
}

}  // namespace
