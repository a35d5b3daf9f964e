// The morphing filter served through the RTAS library: what the host sees, the controls and how they reach
// the effect, the curve data items, render, latency and a saved session restored.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "CQuenmireProcess.h"
#include "ControlValue.h"
#include "RTASLibrary.h"
#include "ShellMeters.h"
#include "quenmire.h"
#include "rtasabi.h"
#include "rtasinprocess.h"
#include "testsupport.h"

namespace {

using tamblor::test::Noise;
using namespace tamblor::test::rtas;

// Runs the filter through the library's dispatcher, as a host does: it asks for types and
// controls, sets controls, saves and restores chunks and renders. effectOf reaches the effect
// object behind an instance, so a test can compare what the host sent or was told with what the
// effect holds. The host interface answers tempo requests from the fixture's tempo member. The
// library is opened and closed around each fixture test. ShellMeters is tested at the end on plain
// buffers, without the library.
class QuenmireShell : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(NewMachOPlugIn("quenmire-vst.so", RTAS_ABI_VERSION), kRTASNoErr);
        host.size = sizeof host;
        host.version = 2;
        host.context = &tempo;
        host.getTempo = [](void* ctx, double* bpm) -> int32_t {
            *bpm = *static_cast<double*>(ctx);
            return 0;
        };
    }
    void TearDown() override { CloseMachOPlugIn(); }

    int32_t create(int32_t type = 1) { return tamblor::test::rtas::create(type, &host); }
    quenmire* effectOf(int32_t id) {
        auto* p = dynamic_cast<CQuenmireProcessRTAS*>(RTASFindProcess(id));
        return p ? p->getEffect() : nullptr;
    }

    double tempo = 120;
    RTASHostInterface host{};
};

TEST_F(QuenmireShell, HostSeesTwoEffectTypes) {
    RTASGroupInfo g{};
    g.size = sizeof g;
    ASSERT_EQ(Dispatcher(kRTASSelGetGroupInfo, &g), kRTASNoErr);
    EXPECT_STREQ(g.makerName, "Tamblor\n");
    EXPECT_EQ(g.manufacturer, FourCC("TMBR"));
    // One string carries the name in three lengths, longest first, separated by newlines.
    EXPECT_STREQ(g.names, "Tamblor +quenmire\n+quenmire\n+qnm");
    ASSERT_EQ(g.numProperties, 1);
    EXPECT_EQ(g.properties[0], 14);
    EXPECT_STREQ(g.viewNames, "NoUIView");
    ASSERT_EQ(g.numTypes, 2);
    const struct {
        const char* code;
        int32_t format, channels;
    } expected[] = {{"+qn1", 0, 1}, {"+qn2", 1, 2}};
    // The type index is the same number create takes: 0 for mono, 1 for stereo.
    for (int32_t i = 0; i < 2; ++i) {
        RTASTypeInfo t{};
        t.size = sizeof t;
        t.typeIndex = i;
        ASSERT_EQ(Dispatcher(kRTASSelGetTypeInfo, &t), kRTASNoErr);
        EXPECT_EQ(t.productCode, FourCC("+qnm"));
        EXPECT_EQ(t.typeCode, code(expected[i].code));
        EXPECT_EQ(t.thirdValue, 1);
        EXPECT_STREQ(t.names, "Tamblor +quenmire\n+quenmire\n+qnm");
        EXPECT_EQ(t.optionWord, 6);
        ASSERT_GE(t.numProperties, 3);
        EXPECT_EQ(t.properties[0], 8);
        EXPECT_EQ(t.properties[1], 48);
        EXPECT_EQ(t.properties[2], 30);
        EXPECT_EQ(t.inputFormat, expected[i].format);
        EXPECT_EQ(t.outputFormat, expected[i].format);
        EXPECT_EQ(t.inputChannels, expected[i].channels);
        EXPECT_EQ(t.outputChannels, expected[i].channels);
        EXPECT_STREQ(t.pageTables, "QuenmirePageTables");
    }
}

TEST_F(QuenmireShell, ControlListAndStereoMode) {
    const int32_t stereo = create(1), mono = create(0);
    EXPECT_EQ(effectOf(stereo)->stereoMode, 1);
    EXPECT_EQ(effectOf(mono)->stereoMode, 0);
    EXPECT_EQ(effectOf(stereo)->getNumPrograms(), 16);
    struct Expected {
        const char* id;
        const char* name;
        int32_t steps;
    };
    // The step counts follow from range and resolution with both ends included: depth -2..2 by
    // 0.01 gives 401, tilt -3..3 by 0.01 gives 601, makeup -60..60 dB by 0.1 gives 1201, and the
    // divisors 1..11 give 11.
    const Expected list[] = {{"bypa", "Master Bypass\nBypass", 2},
                             {"knb1", "depth\ndep", 401},
                             // clang-format off
                             {"knb2", "tilt\ntlt", 601},           {"knb3", "filter\nflt", 101},
                             {"but1", "learn\nlrn", 2},            {"but2", "reset\nrst", 2},
                             {"but3", "logscale\nlog", 2},         {"knb4", "makeup gain\ngan", 1201},
                             {"but4", "autogain\nagn", 2},         {"but5", "stereolink\nlnk", 2},
                             {"but6", "lfo sync\nlsy", 2},         {"knb5", "lfo divisor\nldv", 11},
                             // clang-format on
                             {"knb6", "lfo speed\nspd", 101}};
    RTASControlValue count{sizeof count, stereo, 0, 0};
    ASSERT_EQ(Dispatcher(kRTASSelGetNumControls, &count), kRTASNoErr);
    ASSERT_EQ(count.value, 13);
    for (int32_t i = 0; i < 13; ++i) {
        SCOPED_TRACE(list[i].id);
        RTASControlInfo c{};
        c.size = sizeof c;
        c.instance = stereo;
        // Controls count from 1 with the bypass first, so list[i] is control i + 1. From 2 on, the
        // control number is also the effect's parameter index.
        c.index = i + 1;
        ASSERT_EQ(Dispatcher(kRTASSelGetControlInfo, &c), kRTASNoErr);
        EXPECT_EQ(c.id, code(list[i].id));
        EXPECT_STREQ(c.name, list[i].name);
        EXPECT_EQ(c.numSteps, list[i].steps);
        EXPECT_TRUE(c.automatable);
    }
}

// Every position of the divisor control reaches that divisor; the default is 3.
TEST_F(QuenmireShell, LfoDivisorAtEveryStep) {
    const int32_t id = create();
    EXPECT_EQ(effectOf(id)->lfoDivisor, 3);
    // Divisor 3 sits at (3 - 1) / 10 = 0.2; a conversion that cut the result off instead of
    // rounding could land on 2.
    for (int d = 1; d <= 11; ++d) {
        set(id, quenmire::kLfoDivide, fromNumber(id, quenmire::kLfoDivide, d));
        EXPECT_EQ(effectOf(id)->lfoDivisor, d);
    }
}

TEST_F(QuenmireShell, ControlsReachTheEffect) {
    const int32_t id = create();
    quenmire* fx = effectOf(id);
    set(id, quenmire::kDepth, fromNumber(id, quenmire::kDepth, 1.0));
    EXPECT_NEAR(fx->depth, 1.0f, 1e-4);
    set(id, quenmire::kMakeup, fromNumber(id, quenmire::kMakeup, -6.0));
    EXPECT_NEAR(20 * std::log10(fx->gain), -6.0, 0.01);
    set(id, quenmire::kTilt, fromNumber(id, quenmire::kTilt, -3.0));
    EXPECT_NEAR(fx->tiltDb, -3.0f, 1e-5);
    set(id, 1, fromNumber(id, 1, 1));
    std::vector<float> l(256, 0.5f), r(256, 0.25f), ol(256), orr(256);
    // Bypass and the host's tempo are checked once a block has been rendered. The latency is then
    // read with bypass on and has to stay 1024, or the host's delay compensation would shift.
    render(id, l, r, ol, orr);
    EXPECT_TRUE(fx->bypass);
    EXPECT_EQ(fx->tempo, 120.0f);
    RTASControlValue lat{sizeof lat, id, 0, 0};
    ASSERT_EQ(Dispatcher(kRTASSelGetLatency, &lat), kRTASNoErr);
    EXPECT_EQ(lat.value, 1024);
}

TEST_F(QuenmireShell, CurveItems) {
    const int32_t id = create();
    quenmire* fx = effectOf(id);
    // Curves 0 and 6 are the items LF0L and DF1L: the left linear curve of filter zero and the
    // left dB curve of filter one.
    fx->programCurve(0)[0] = 1.0f;
    fx->programCurve(6)[1] = -2.5f;
    const auto lf0l = chunk(id, FourCC("LF0L"));
    // 56 bytes come before the points, and 513 points of four bytes make 2052: 2108 in all.
    ASSERT_EQ(lf0l.size(), 2108u);
    // Points are stored high byte first, so 1.0 reads 3F 80 00 00. Point 1 starts at byte 60,
    // where -2.5 reads C0 20 00 00.
    EXPECT_EQ(std::vector<uint8_t>(lf0l.begin() + 56, lf0l.begin() + 60), (std::vector<uint8_t>{0x3F, 0x80, 0, 0}));
    const auto df1l = chunk(id, FourCC("DF1L"));
    ASSERT_EQ(df1l.size(), 2108u);
    EXPECT_EQ(std::vector<uint8_t>(df1l.begin() + 60, df1l.begin() + 64), (std::vector<uint8_t>{0xC0, 0x20, 0, 0}));

    // A write goes into the current program's curve and reaches the targets (filter one at position 0.5,
    // the control's default, depth 0 from the control's default: target 1, so depth 1 is set first).
    const int32_t other = create();
    quenmire* fx2 = effectOf(other);
    set(other, quenmire::kDepth, fromNumber(other, quenmire::kDepth, 1.0));
    set(other, quenmire::kFilterNumber, fromNumber(other, quenmire::kFilterNumber, 1.0));
    auto item = chunk(id, FourCC("DF1L"));
    const auto sent = item;
    EXPECT_EQ(restore(other, FourCC("DF1L"), item), kRTASNoErr);
    EXPECT_EQ(item, sent);  // the host's bytes are left as they were
    EXPECT_EQ(fx2->programCurve(6)[1], -2.5f);
    // At filter position 1 the morph takes filter one alone, so with depth 1 the target is
    // 10^(-2.5/20), about 0.75.
    const float target = fx2->target(0)[1];
    EXPECT_NEAR(target, std::pow(10.0, -2.5 * 0.05), 1e-6);

    // Short items and points that would break the gains are refused and change nothing.
    auto shortItem = sent;
    shortItem.resize(2000);
    EXPECT_NE(restore(other, FourCC("DF1L"), shortItem), kRTASNoErr);
    // Each pair names an item and the first byte of its bad value. A linear point at zero or below
    // has no finite dB value.
    for (auto [name, value] : {std::pair<const char*, uint8_t>{"LF0L", 0x00}, {"LF0R", 0xBF}, {"DF0L", 0x7F}}) {
        SCOPED_TRACE(name);
        auto bad = chunk(id, code(name));
        // 0x00000000 (zero), 0xBF800000 (-1) in a linear curve; 0x7FFFFFFF (not a number) anywhere.
        bad[56 + 40] = value;
        // Point 10 starts at byte 56 + 4·10; the other three bytes follow from the first.
        bad[57 + 40] = value == 0xBF ? 0x80 : value == 0x7F ? 0xFF : 0;
        bad[58 + 40] = value == 0x7F ? 0xFF : 0;
        bad[59 + 40] = value == 0x7F ? 0xFF : 0;
        EXPECT_EQ(restore(other, code(name), bad), kRTASErrBadChunk);
    }
    // A refused item is dropped whole, so point 10 still has its starting value of 1.
    EXPECT_EQ(fx2->programCurve(0)[10], 1.0f);
}

// A saved session: the controls state and the eight curves, restored in either order into a new instance,
// sound as the original did.
TEST_F(QuenmireShell, SavedSessionRestores) {
    const char* items[] = {"LF0L", "LF0R", "LF1L", "LF1R", "DF0L", "DF0R", "DF1L", "DF1R"};
    for (bool curvesFirst : {false, true}) {
        SCOPED_TRACE(curvesFirst);
        const int32_t id = create();
        quenmire* fx = effectOf(id);
        Noise n(3, 20.0f);
        // Bit 1 of the index marks the dB curves 2, 3, 6 and 7, which get up to 20 dB either way.
        // The linear ones get 0.5 ± 0.4 and so stay above zero, as a restore requires.
        for (int k = 0; k < 8; ++k)
            for (int i = 0; i < 513; ++i) fx->programCurve(k)[i] = (k & 2) ? n.next() : 0.5f + n.next() / 50.0f;
        set(id, quenmire::kDepth, fromNumber(id, quenmire::kDepth, 1.5));
        set(id, quenmire::kFilterNumber, fromNumber(id, quenmire::kFilterNumber, 0.3));
        std::vector<std::pair<uint32_t, std::vector<uint8_t>>> saved;
        saved.emplace_back(RTAS_CONTROLS_STATE_CHUNK, chunk(id, RTAS_CONTROLS_STATE_CHUNK));
        for (const char* item : items) saved.emplace_back(code(item), chunk(id, code(item)));
        // The controls state was stored first; rotating by one puts it behind the eight curves.
        if (curvesFirst) std::rotate(saved.begin(), saved.begin() + 1, saved.end());

        const int32_t copy = create();
        for (auto& [chunkID, data] : saved) ASSERT_EQ(restore(copy, chunkID, data), kRTASNoErr);
        std::vector<float> l(4096), r(4096), a(4096), b(4096), c(4096), d(4096);
        Noise(5, 0.3f).fill(l);
        Noise(6, 0.3f).fill(r);
        render(id, l, r, a, b);
        render(copy, l, r, c, d);
        // Exact equality is fair here: both instances render their first block from the same
        // input, so any difference comes from the restored state.
        EXPECT_EQ(a, c);
        EXPECT_EQ(b, d);
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ(0, std::memcmp(fx->programCurve(k), effectOf(copy)->programCurve(k), 2052));
    }
}

// The render's peak per channel: the largest magnitude wherever it falls in a block (the first four-sample
// runs or the remainder), a not-a-number counting as infinite, and the peak carried from block to block.
TEST(ShellMeters, KeepEachChannelsPeak) {
    // The value goes into the left channel at index at. Both channels start from the carried peak,
    // and expected is the left peak from these two alone.
    struct Case {
        int frames, at;
        float value, carried, expected;
    };
    // Nine frames are two runs of four and one left over, so index 8 falls in the remainder, while
    // three frames have no full run. The empty block in the last row must leave 0.25 as it was.
    const Case cases[] = {{9, 2, -0.75f, 0.0f, 0.75f},  {9, 8, 0.5f, 0.0f, 0.5f},     {3, 1, -0.25f, 0.0f, 0.25f},
                          {12, 5, NAN, 0.0f, INFINITY}, {10, 9, NAN, 0.0f, INFINITY}, {8, 3, 0.125f, 0.5f, 0.5f},
                          {0, 0, 0.0f, 0.25f, 0.25f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frames << " frames, " << c.value << " at " << c.at);
        // One sample more than the block makes room for the 9 behind it, which would win if the
        // loop ran too far. The right channel is negative, so its peak is right only if the
        // magnitude is taken.
        std::vector<float> left(size_t(c.frames) + 1, 0.0625f), right(size_t(c.frames) + 1, -0.03125f);
        left[size_t(c.at)] = c.value;
        left[size_t(c.frames)] = 9.0f;  // past the block
        float* outs[2] = {left.data(), right.data()};
        ShellMeters m;
        m.peak(0) = m.peak(1) = c.carried;
        m.track(outs, 2, c.frames);
        // A block with frames lifts the peak at least to the background level, 0.0625 on the left
        // and 0.03125 on the right; an empty one keeps the carried value.
        EXPECT_EQ(m.peak(0), c.frames ? std::max(c.expected, 0.0625f) : c.expected);
        EXPECT_EQ(m.peak(1), c.frames ? std::max(c.carried, 0.03125f) : c.carried);
    }
}

}  // namespace
