// The modulated delay's engine: tables and shapes, locks, delay length, freeze, polarity, the
// second head, and the limit cases.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "DelayEngine.h"
#include "delayrig.h"
#include "testsupport.h"

namespace {

using namespace dly;
using Values = DelayEngine::Values;

using Rig = tamblor::test::DelayRig<DelayEngine>;

Values defaults() { return tamblor::test::defaultValues<Values>(kParams); }

TEST(DelayEngine, TablesAtTheirQuarters) {
    const int32_t n = kTableLength;
    struct Case {
        Shape shape;
        float at0, atQuarter, atHalf, atThreeQuarters;
    } cases[] = {
        {kSine, 0, 1, 0, -1},          {kTriangle, -1, 0, 1, 0},       {kSquare, 1, 1, -1, -1},
        {kRampUp, -1, -0.5f, 0, 0.5f}, {kRampDown, 1, 0.5f, 0, -0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        const float* t = lfoTable(c.shape);
        EXPECT_NEAR(t[0], c.at0, 1e-6);
        EXPECT_NEAR(t[n / 4], c.atQuarter, 1e-6);
        EXPECT_NEAR(t[n / 2], c.atHalf, 1e-6);
        EXPECT_NEAR(t[3 * n / 4], c.atThreeQuarters, 1e-6);
    }
    // The last entry is one step short of the wrap, -1 + 4 / n, and not a copy of entry 0.
    EXPECT_EQ(lfoTable(kTriangle)[n - 1], -4 * (static_cast<float>(n - 1) / static_cast<float>(n)) + 3);
}

// One rig goes through all the steps, so their order matters: 5.0 and above keep the table of the
// step before. That is why 5.0 is expected once with the sine and once with the ramp up.
TEST(DelayEngine, ShapeSelection) {
    struct Step {
        float shape;
        Shape table;
        bool random;
    } steps[] = {{1.5f, kTriangle, false}, {4.99f, kRampDown, false}, {0.2f, kSine, false},
                 {5.0f, kSine, false},     {3.2f, kRampUp, false},    {5.0f, kRampUp, false},
                 {5.9f, kRampUp, true},    {6.0f, kRampUp, true},     {2.9f, kSquare, false}};
    Rig rig;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.shape);
        Values v = defaults();
        v[kLfoShape] = s.shape;
        rig.run(v, 128);
        EXPECT_EQ(rig.engine.shape(), s.table);
        EXPECT_EQ(rig.engine.randomShape(), s.random);
    }
}

TEST(DelayEngine, LocksAt120Bpm) {
    // 88200 / 22052 is just under 4 and its whole part, 3, divides the quantum: 88200 / 3 = 29400.
    // The nearer quarter, 22050, is not chosen.
    EXPECT_EQ(DelayEngine::lock(22052, 88200), 29400.0f);
    struct Case {
        float freq, locked;
    } cases[] = {{1, 1}, {0.3f, 0.5f}, {0.7f, 0.5f}, {3.5f, 3.5f}, {10, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.freq);
        Values v = defaults();
        v[kLfoFreq] = c.freq;
        v[kLfoLock] = 1;
        // 500 ms is 22050 samples, exactly a quarter of the quantum, but the 2 samples added to
        // every delay make it 22052, which locks to a third.
        v[kTime] = 500;
        v[kTimeLock] = 1;
        Rig rig;
        rig.run(v, 3 * 44100, {.tempo = 120});
        EXPECT_EQ(rig.engine.timeQuantum(), 88200.0f);
        EXPECT_EQ(rig.engine.lfoQuantum(), 0.5f);
        EXPECT_FLOAT_EQ(rig.engine.running(kLfoFreq), c.locked);
        EXPECT_EQ(rig.engine.delaySamples(0), 29400.0f);
    }
}

// Without a tempo, or with one of 0, neither lock applies and nothing reads outside a table.
TEST(DelayEngine, LocksWithoutATempoStayUnlocked) {
    // The NAN case matters because a comparison such as tempo <= 0 is false for it.
    for (double tempo : {0.0, -5.0, double(NAN)}) {
        Values v = defaults();
        v[kLfoLock] = 1;
        v[kTimeLock] = 1;
        v[kLfoDepth] = 50;
        v[kTime] = 500;
        Rig rig;
        rig.run(v, 3 * 44100, {.tempo = tempo});
        EXPECT_TRUE(rig.finite);
        EXPECT_EQ(rig.engine.timeQuantum(), 0.0f);
        EXPECT_EQ(rig.engine.running(kLfoFreq), 1.0f);
    }
}

// With no modulation the line is read L + 2 samples back: the output is the written signal
// (atan of the input plus 1e-6) L + 1 samples late, mixed with the dry input.
TEST(DelayEngine, DelayLength) {
    Values v = defaults();
    v[kTime] = 10;  // 441 samples
    v[kFeedback] = 0;
    v[kMix] = 100;
    Rig rig(1);
    // Three seconds let the delay time settle, as the exact length is checked next.
    rig.run(v, 3 * 44100);
    EXPECT_EQ(rig.engine.delaySamples(0), 443.0f);
    std::vector<float> in(2048), out(2048);
    tamblor::test::Noise(5, 0.5f).fill(in);
    rig.engine.process(in.data(), nullptr, out.data(), nullptr, 2048, v.data(), 0);
    double worst = 0;
    // The first 442 outputs still come from what the rig wrote before this input, so they are left
    // out.
    for (size_t i = 442; i < in.size(); ++i)
        worst = std::max(worst, std::fabs(out[i] - (std::atan(double(in[i - 442])) + 1e-6)));
    EXPECT_LT(worst, 2e-6);
}

TEST(DelayEngine, FreezeRepeatsTheLine) {
    Values v = defaults();
    v[kTime] = 10;
    v[kMix] = 100;
    Rig rig(1);
    rig.run(v, 44100);
    v[kFreeze] = 1;
    // Four times the loop length, enough to compare several repeats.
    std::vector<float> in(4 * 443, 0.0f), out(in.size());
    tamblor::test::Noise(9).fill(in);  // ignored while frozen
    rig.engine.process(in.data(), nullptr, out.data(), nullptr, static_cast<uint32_t>(in.size()), v.data(), 0);
    // After the first block the loop of trunc(d) = 443 samples repeats exactly.
    for (size_t i = 443 + 64; i < out.size(); ++i) ASSERT_EQ(out[i], out[i - 443]) << i;
    // A silent line would also repeat exactly, so this makes sure there is a signal in the loop.
    EXPECT_GT(std::fabs(out[600]), 0.0f);
}

// At 100 percent the feedback factor is 1, which is not yet above the limit, and with polarity 0
// the factor is negative however large the percentage.
TEST(DelayEngine, DCBlockerOnlyWithPositiveFeedbackAbove100) {
    struct Case {
        float polarity, feedback;
        bool active;
    } cases[] = {{0, 200, false}, {0, 150, false}, {1, 100, false}, {1, 150, true}};
    for (const Case& c : cases) {
        Values v = defaults();
        v[kPolarity] = c.polarity;
        v[kFeedback] = c.feedback;
        Rig rig;
        rig.run(v, 1024);
        EXPECT_EQ(rig.engine.dcActive(), c.active) << c.polarity << " " << c.feedback;
        EXPECT_TRUE(rig.finite);
    }
}

// Ramp down at depth 100 and 3.5 Hz with two heads: the delay keeps shrinking (pitch up) and each
// head is silent where its ramp wraps, so the wrap makes no click.
TEST(DelayEngine, TwoHeadsShiftUpWithoutAClickAtTheWrap) {
    Values v = defaults();
    v[kTime] = 70;
    v[kLfoDepth] = 100;
    v[kLfoFreq] = 3.5f;
    v[kLfoShape] = 4.9f;
    v[kTwoHead] = 1;
    v[kFeedback] = 0;
    v[kMix] = 100;
    Rig rig(1);
    rig.run(v, 44100);
    const float* tri = lfoTable(kTriangle);
    int wraps = 0;
    float before = rig.engine.delaySamples(0);
    // One sample per call, so that delay and phase can be read after every sample and no wrap is
    // missed.
    std::vector<float> in(1), out(1);
    for (int i = 0; i < 44100; ++i) {
        in[0] = std::sin(2 * M_PI * 440 * i / 44100.0) * 0.5f;
        rig.engine.process(in.data(), nullptr, out.data(), nullptr, 1, v.data(), 0);
        const float d = rig.engine.delaySamples(0);
        // The span is 3087 samples at 70 ms, so the wrap from the bottom of the ramp to its top
        // lengthens the delay by about 6174, far above this threshold. Everywhere else the delay
        // may only shrink, apart from rounding.
        if (d > before + 100) {
            ++wraps;
            // The head that jumped carries no weight there.
            EXPECT_NEAR(1 + tri[static_cast<int32_t>(rig.engine.phase(0))], 0.0f, 1e-3);
        } else {
            EXPECT_LE(d, before + 1e-3f);
        }
        before = d;
    }
    // One second at 3.5 Hz holds at least three wraps. Without this count the weight check could
    // pass by never running.
    EXPECT_GE(wraps, 3);
}

TEST(DelayEngine, HostValuesOutsideTheirRangesAreClamped) {
    float host[kNumParams];
    // Parameters not set below stay NAN and must come out as usable values; the time is checked
    // against its default, 1000.
    for (float& x : host) x = NAN;
    host[kFilterFreq] = -1;
    host[kResonance] = 500;
    host[kLfoDepth] = 1e6f;
    host[kLfoPhase] = 1e9f;
    host[kLfoFreq] = -3;
    const Values v = DelayEngine::clampValues(host);
    EXPECT_EQ(v[kFilterFreq], 20.0f);
    EXPECT_EQ(v[kResonance], 100.0f);
    EXPECT_EQ(v[kLfoDepth], 100.0f);
    EXPECT_EQ(v[kLfoPhase], 180.0f);
    EXPECT_EQ(v[kLfoFreq], 0.01f);
    EXPECT_EQ(v[kTime], 1000.0f);
    Values raw{};
    // The engine gets the unclamped values here, so it has to clamp them itself before they reach
    // a delay length or table index.
    std::copy(std::begin(host), std::end(host), raw.begin());
    raw[kTimeLock] = 1;
    raw[kTwoHead] = 1;
    Rig rig;
    rig.run(raw, 44100, {.tempo = 120});
    EXPECT_TRUE(rig.finite);
    // The phase becomes a table index, so the table length itself is already out of range. 3.5e6
    // lies more than three lengths up, and one subtraction would not do. As a float 1048575.99
    // rounds to 1048576, the length exactly.
    for (float p : {-0.5f, 0.0f, 1048576.0f, 3.5e6f, -3.5e6f, 1048575.99f}) {
        const float w = DelayEngine::wrapPhase(p);
        EXPECT_GE(w, 0.0f) << p;
        EXPECT_LT(w, static_cast<float>(kTableLength)) << p;
    }
}

// At 32 kHz the default 20 kHz is limited to Nyquist: the filter passes the feedback unchanged and
// nothing grows.
TEST(DelayEngine, FilterAtNyquistStaysBounded) {
    Values v = defaults();
    v[kFeedback] = 90;
    v[kPolarity] = 1;
    Rig rig(1, 32000);
    // Three minutes of signal, long enough for a slow build-up in the feedback loop to show in the
    // peak.
    rig.run(v, 3 * 60 * 32000, {.level = 0.9f, .block = 4096});
    EXPECT_TRUE(rig.engine.filter().atNyquist);
    EXPECT_TRUE(rig.finite);
    EXPECT_LT(rig.peak, 3.0f);
}

TEST(DelayEngine, EnvelopeOfAConstantInput) {
    Values v = defaults();
    v[kAutoTime] = 20;
    std::vector<float> in(20000, 0.25f), out(20000);
    for (uint32_t channels : {1u, 2u}) {
        DelayEngine e;
        ASSERT_TRUE(e.allocate(channels, 44100));
        // 20000 samples outlast the 16384 that the sum is divided by, so the average has settled
        // on the constant. The expected value is 0.5 * 20 * 0.06 = 0.6, below the cap of 1.
        e.process(in.data(), in.data(), out.data(), out.data(), 20000, v.data(), 0);
        // Mono counts its input twice, stereo adds both channels: |x| = 0.5 either way.
        EXPECT_NEAR(e.envelope(), 0.5f * 20 * 0.06f, 1e-4) << channels;
    }
}

TEST(DelayEngine, SameOutputForAnySlicing) {
    Values v = defaults();
    v[kLfoDepth] = 40;
    v[kLfoFreq] = 2;
    v[kTwoHead] = 1;
    v[kAutoTime] = 30;
    v[kFeedback] = 70;
    v[kTime] = 30;
    const std::vector<float> whole = tamblor::test::renderSliced<DelayEngine>(v, 4096, 30000, 3);
    EXPECT_EQ(whole, tamblor::test::renderSliced<DelayEngine>(v, 1, 30000, 3));
    // 137 is no multiple of the 64-sample control block, so calls end inside blocks and the state
    // carried between them is tested. Exact equality also covers the envelope, the LFO and both
    // heads.
    EXPECT_EQ(whole, tamblor::test::renderSliced<DelayEngine>(v, 137, 30000, 3));
}

}  // namespace
