// The pitch-shifting delay engine alone: its tables, the head speed, the delay it gives at rest, the
// tempo lock (with and without a tempo), the glide, saturation, block edges and values out of range.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "SkelwingEngine.h"
#include "testsupport.h"

namespace {

using skw::Engine;
using skw::Scaling;

constexpr double kRate = 44100.0;

std::unique_ptr<Engine> makeEngine(Scaling scaling) {
    auto e = std::make_unique<Engine>(scaling);
    e->allocate();
    return e;
}

// Natural units: pitch 0, octave 0, mix 100, feedback 0 — the wet signal is the line read at rest.
void setPlainDelay(Engine& e, float timeMs) {
    e.timeTarget = timeMs;
    e.pitch = 0;
    e.octave = 0;
    e.mixTarget = 100;
    e.feedbackTarget = 0;
    e.depthTarget = 50;
    e.timeLock = 0;
}

// Runs mono blocks of `block` frames over `in`.
std::vector<float> run(Engine& e, const std::vector<float>& in, size_t block, double rate = kRate, float clock = 0) {
    std::vector<float> out(in.size());
    for (size_t pos = 0; pos < in.size(); pos += block) {
        const auto n = int32_t(std::min(block, in.size() - pos));
        e.process(in.data() + pos, out.data() + pos, nullptr, nullptr, n, rate, clock);
    }
    return out;
}

// Brings the time glide to its goal: one block longer than the glide's 0.1 s.
void settle(Engine& e, double rate = kRate, float clock = 0) {
    std::vector<float> zeros(size_t(rate * 0.1) + 64, 0.0f);
    run(e, zeros, zeros.size(), rate, clock);
}

TEST(SkelwingTables, RatiosFromTheirNames) {
    float ratio[skw::kNumRatios];
    skw::buildRatioTable(ratio);
    struct Case {
        int index;
        double value;
    };
    const Case cases[] = {{0, 1.0},       {2, 16.0 / 15}, {3, 10.0 / 9},   {12, 9.0 / 7},   {17, 10.0 / 7},
                          {19, 1.5},      {20, 14.0 / 9}, {21, 11.0 / 7},  {24, 5.0 / 3},   {31, 13.0 / 7},
                          {32, 15.0 / 8}, {34, 2.0},      {1, 1.05946314}, {18, 1.49830711}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(ratio[c.index], float(c.value)) << skw::kRatioNames[c.index];
    // The equal-tempered semitones, in order.
    const int semitones[12] = {0, 1, 4, 8, 11, 14, 16, 18, 22, 25, 29, 33};
    for (int k = 0; k < 12; ++k) EXPECT_FLOAT_EQ(ratio[semitones[k]], float(std::exp2(k / 12.0))) << k;
    for (int k = 1; k < skw::kNumRatios; ++k) EXPECT_GT(ratio[k], ratio[k - 1]) << "steps rise: " << k;
}

TEST(SkelwingTables, NotesPickStepAndOctave) {
    struct Case {
        int note;
        float tuning;
        int step, octave;
    };
    const Case cases[] = {
        // clang-format off
        {69, 0.0f, 24, 0}, {69, 1.0f, 25, 0}, {60, 0.0f, 0, 0},  {71, 0.0f, 32, 0},  {71, 0.6f, 33, 0},
        {30, 0.0f, 15, -3}, {0, 0.0f, 0, -3}, {120, 0.0f, 0, 3}, {127, 0.0f, 19, 3}, {127, 0.5f, 18, 3},
        {49, 0.49f, 2, -1}, {84, 1.0f, 0, 2},
        // clang-format on
    };
    for (const Case& c : cases) {
        const skw::NoteChoice n = skw::chooseNote(c.note, c.tuning);
        EXPECT_EQ(n.step, c.step) << c.note << " " << c.tuning;
        EXPECT_EQ(n.octave, c.octave) << c.note << " " << c.tuning;
    }
}

TEST(SkelwingEngine, WindowIsATriangleTheHeadsReadExactly) {
    auto e = makeEngine(Scaling::natural);
    const int32_t n = Engine::kWindowLength;
    EXPECT_EQ(e->window[0], -1.0f);
    EXPECT_EQ(e->window[n / 4], 0.0f);
    EXPECT_EQ(e->window[n / 2], 1.0f);
    EXPECT_FLOAT_EQ(e->window[n - 1], -0.999996185f);
    for (int32_t i = 0; i < n; ++i) ASSERT_EQ(Engine::windowValue(i), e->window[i]) << i;
}

TEST(SkelwingEngine, HeadIncrementTruncatesTowardZero) {
    Engine natural(Scaling::natural), normalised(Scaling::normalised);
    struct Case {
        float pitch, octave;
        double increment;
    };
    const Case naturalCases[] = {
        {34, 1, 3.0},    {0, -3, -0.875}, {34, 1.9f, 3.0},       {0, -1.9f, -0.5},       {19, 0, 0.5},
        {19.9f, 0, 0.5}, {0, 3.1f, 7.0},  {0, -3.0001f, -0.875}, {24.1f, 0.1f, 2.0 / 3},
    };
    for (const Case& c : naturalCases)
        EXPECT_NEAR(natural.headIncrementFor(c.pitch, c.octave), c.increment, 1e-6) << c.pitch << " " << c.octave;
    // 0..1 values: pitch step trunc(35 v), octave trunc(6 v - 3).
    const Case normalisedCases[] = {
        {1, float(1.1 / 6 + 0.5), 3.0}, {0, 0, -0.875},
        {0.5f, 0.5f, 10.0 / 7 - 1},     {19.1f / 35, 0.5f, 0.5},
        {0, float(3.1 / 6 + 0.5), 7.0}, {0, float(-3.0001 / 6 + 0.5), -0.875},
    };
    for (const Case& c : normalisedCases)
        EXPECT_NEAR(normalised.headIncrementFor(c.pitch, c.octave), c.increment, 1e-6) << c.pitch << " " << c.octave;
}

// At rest the output is the saturated, DC-blocked input (plus the line's small offset), u + 1 samples late.
TEST(SkelwingEngine, AtRestTheOutputIsTheSaturatedInputDelayed) {
    auto e = makeEngine(Scaling::natural);
    setPlainDelay(*e, 10.0f);  // u = 441 samples
    settle(*e);
    ASSERT_EQ(e->timeCurrent, 10.0f);

    std::vector<float> in(4096);
    tamblor::test::Noise(tamblor::test::seed(), 0.8f).fill(in);
    const auto out = run(*e, in, 512);

    // An independent double-precision reference of the DC blocker.
    const double pole = double(float(1.0 - 126.0 / kRate));
    std::vector<double> blocked(in.size());
    double prevIn = 0, prevOut = 0;
    for (size_t n = 0; n < in.size(); ++n) {
        blocked[n] = in[n] - prevIn + pole * prevOut;
        prevIn = in[n];
        prevOut = blocked[n];
    }
    const size_t delay = 441 + 1;
    for (size_t n = 0; n < in.size(); ++n) {
        const double expected = (n >= delay ? std::atan(blocked[n - delay]) : 0.0) + 1e-6;
        ASSERT_NEAR(out[n], expected, 2e-6) << "sample " << n;
    }
}

// The time glide covers F / (0.1 S) of what is left at each block and stops on its goal.
TEST(SkelwingEngine, TimeGlidesFromItsStartByBlockShares) {
    for (size_t block : {64u, 512u, 4410u, 8192u}) {
        SCOPED_TRACE(block);
        auto e = makeEngine(Scaling::natural);
        setPlainDelay(*e, 200.0f);
        std::vector<float> in(block, 0.0f), out(block);
        double expected = 0.3;
        for (int b = 0; b < 20; ++b) {
            e->process(in.data(), out.data(), nullptr, nullptr, int32_t(block), kRate, 0);
            expected += std::min(1.0, double(block) / (0.1 * kRate)) * (200.0 - expected);
            ASSERT_NEAR(e->timeCurrent, expected, 1e-4 * expected) << "block " << b;
            ASSERT_GT(e->timeCurrent, 0.0f);
            ASSERT_LE(e->timeCurrent, 200.0f);
        }
        if (block >= 4410) {
            EXPECT_EQ(e->timeCurrent, 200.0f);
        }
    }
}

// A glide whose step lands exactly on its goal stops there (and would otherwise run on until the delay
// reaches zero, where the head wrap never ends).
TEST(SkelwingEngine, GlideLandingExactlyOnItsGoalStops) {
    struct Case {
        Scaling scaling;
        double rate;
        float current, target, step;  // step used only for the normalised engine (the VST sets it)
        int32_t frames;
    };
    const Case cases[] = {
        // natural: (10 - 9.5) / 4096 = 2^-13 per sample, landing after 4096 of 8192 frames
        {Scaling::natural, 40960.0, 9.5f, 10.0f, 0, 8192},
        {Scaling::normalised, 44100.0, 0.25f, 0.5f, 0.125f, 1000},
        {Scaling::normalised, 44100.0, 0.75f, 0.5f, -0.0625f, 1000},
    };
    for (const Case& c : cases) {
        auto e = makeEngine(c.scaling);
        e->timeCurrent = c.current;
        e->timeTarget = c.target;
        e->timeStep = c.step;
        std::vector<float> in(size_t(c.frames), 0.1f), out(size_t(c.frames));
        e->process(in.data(), out.data(), nullptr, nullptr, c.frames, c.rate, 0);
        EXPECT_EQ(e->timeCurrent, c.target);
        EXPECT_EQ(e->timeStep, 0.0f);
    }
}

// A step pointing away from the goal (left by a change from another thread) snaps at once.
TEST(SkelwingEngine, GlideStepPointingAwaySnaps) {
    auto e = makeEngine(Scaling::normalised);
    e->timeCurrent = 0.4f;
    e->timeTarget = 0.5f;
    e->timeStep = -0.001f;
    float in[16] = {}, out[16];
    e->process(in, out, nullptr, nullptr, 16, kRate, 0);
    EXPECT_EQ(e->timeCurrent, 0.5f);
}

// The lock makes the delay the unit (tempo ÷ 60 × S) divided or multiplied by a whole number; without a
// usable tempo the lock stays open. Seen through an impulse's echo.
TEST(SkelwingEngine, TimeLockWithAndWithoutTempo) {
    struct Case {
        float timeMs, clock;
        size_t delay;  // u
    };
    const Case cases[] = {
        {1000, 2.0f, 44100}, {700, 2.0f, 44100},  {3000, 2.0f, 88200}, {300, 2.0f, 88200 / 6},
        {700, 0.0f, 30870},  {700, -2.0f, 30870}, {700, NAN, 30870},   {700, INFINITY, 30870},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.timeMs << " ms, clock " << c.clock);
        auto e = makeEngine(Scaling::natural);
        setPlainDelay(*e, c.timeMs);
        e->timeLock = 1;
        settle(*e, kRate, c.clock);
        std::vector<float> in(c.delay + 100, 0.0f);
        in[0] = 1.0f;
        const auto out = run(*e, in, 4096, kRate, c.clock);
        size_t peak = 0;
        for (size_t n = 1; n < out.size(); ++n) {
            if (std::fabs(out[n]) > std::fabs(out[peak])) peak = n;
        }
        EXPECT_EQ(peak, c.delay + 1);
        EXPECT_NEAR(out[peak], std::atan(1.0) + 1e-6, 1e-5);
    }
}

TEST(SkelwingEngine, LoudFeedbackStaysSaturated) {
    auto e = makeEngine(Scaling::natural);
    e->timeTarget = 5;
    e->pitch = 19;
    e->octave = 1;
    e->feedbackTarget = 200;
    e->mixTarget = 50;
    e->depthTarget = 100;
    std::vector<float> in(44100), in2(44100), out(44100), out2(44100);
    tamblor::test::Noise(tamblor::test::seed(), 10.0f).fill(in);
    tamblor::test::Noise(tamblor::test::seed() + 1, 10.0f).fill(in2);
    for (size_t pos = 0; pos < in.size(); pos += 441)
        e->process(in.data() + pos, out.data() + pos, in2.data() + pos, out2.data() + pos, 441, kRate, 0);
    const float bound = float(M_PI / 2 + 1e-6);
    float worst = 0;
    for (int32_t i = 0; i < Engine::kLineLength; ++i)
        worst = std::max({worst, std::fabs(e->line1[i]), std::fabs(e->line2[i])});
    EXPECT_LE(worst, bound);
    EXPECT_GT(worst, 1.45f);  // the saturation was reached
    for (size_t n = 0; n < out.size(); ++n) ASSERT_TRUE(std::isfinite(out[n]) && std::isfinite(out2[n]));
}

// With every value at rest the block size changes nothing, down to the bit: blocks of one sample against
// long ones, with heads sweeping close behind the write (short times, full loop depth) and feedback, where
// a head reads what the last few samples wrote, and further back.
TEST(SkelwingEngine, AtRestBlockSizeChangesNothing) {
    struct Case {
        Scaling scaling;
        float time, pitch, octave, feedback, depth, mix;
        bool stereo;
    };
    const Case cases[] = {
        // clang-format off
        {Scaling::natural, 1, 34, 0, 150, 100, 50, true},      // heads 1 sample per sample faster
        {Scaling::natural, 1.5f, 0, -3, 200, 100, 100, false},  // slower heads, mono
        {Scaling::natural, 3, 19, 1, 90, 97, 30, true},
        {Scaling::natural, 20, 34, 0, 60, 50, 50, true},  // heads well behind the write
        {Scaling::normalised, 0, 0.99f, 0.5f, 0.8f, 1, 0.5f, true},
        {Scaling::normalised, 0.02f, 0.2f, 0.1f, 1, 1, 1, false},
        // clang-format on
    };
    std::vector<float> in1(9000), in2(9000);
    tamblor::test::Noise(tamblor::test::seed(), 0.9f).fill(in1);
    tamblor::test::Noise(tamblor::test::seed() + 1, 0.9f).fill(in2);
    for (const Case& c : cases) {
        auto render = [&](size_t block) {
            auto e = makeEngine(c.scaling);
            e->timeTarget = e->timeCurrent = c.time;
            e->timeStep = 0;
            e->pitch = c.pitch;
            e->octave = c.octave;
            e->feedbackTarget = e->feedbackCurrent = c.feedback;
            e->depthTarget = e->depthCurrent = c.depth;
            e->mixTarget = e->mixCurrent = c.mix;
            std::vector<float> out1(in1.size()), out2(in1.size());
            for (size_t pos = 0; pos < in1.size(); pos += block) {
                const auto n = int32_t(std::min(block, in1.size() - pos));
                e->process(in1.data() + pos, out1.data() + pos, c.stereo ? in2.data() + pos : nullptr,
                           c.stereo ? out2.data() + pos : nullptr, n, kRate, 0);
            }
            out1.insert(out1.end(), out2.begin(), out2.end());
            return out1;
        };
        const auto single = render(1);
        for (size_t block : {size_t(4096), size_t(333)}) {
            const auto blocked = render(block);
            for (size_t n = 0; n < single.size(); ++n)
                ASSERT_EQ(single[n], blocked[n]) << "time " << c.time << ", block " << block << ", sample " << n;
        }
    }
}

TEST(SkelwingEngine, EmptyBlockOnlySnapsTheRamps) {
    auto e = makeEngine(Scaling::natural);
    setPlainDelay(*e, 800);
    e->feedbackTarget = 120;
    e->mixTarget = 30;
    e->depthTarget = 70;
    const int32_t write = e->writeIndex;
    float out = 42.0f;
    e->process(nullptr, &out, nullptr, nullptr, 0, kRate, 0);
    EXPECT_EQ(e->feedbackCurrent, 120.0f);
    EXPECT_EQ(e->mixCurrent, 30.0f);
    EXPECT_EQ(e->depthCurrent, 70.0f);
    EXPECT_EQ(e->timeCurrent, 0.3f);
    EXPECT_EQ(e->writeIndex, write);
    EXPECT_EQ(out, 42.0f);
}

// Values a host may send outside the ranges: the render returns, the output is finite, and the ends of
// the ranges are what plays.
TEST(SkelwingEngine, ValuesOutOfRangeAreBroughtBack) {
    struct Case {
        const char* what;
        float time, pitch, feedback, octave, depth, mix, lock;
    };
    const float nan = NAN, inf = INFINITY;
    const Case cases[] = {
        // clang-format off
        {"time 0", 0, 0, 0, 0, 50, 100, 0},        {"time negative", -20, 5, 50, -1, 50, 100, 0},
        {"time NaN", nan, 3, 50, 1, 50, 100, 0},    {"time infinite", inf, 3, 50, 1, 50, 100, 1},
        {"octave huge", 100, 34, 50, 1e9f, 50, 100, 0}, {"octave NaN", 100, 34, 50, nan, 50, 100, 0},
        {"pitch NaN", 100, nan, 50, 0, 50, 100, 0}, {"pitch huge", 100, -1e9f, 50, -1e9f, 50, 100, 0},
        {"depth NaN", 100, 10, 50, 0, nan, 100, 0}, {"depth negative", 100, 10, 50, 0, -50, 100, 0},
        {"mix and feedback NaN", 100, 10, nan, 0, 50, nan, nan},
        {"everything huge", 1e30f, 1e30f, 1e30f, 1e30f, 1e30f, 1e30f, 1e30f},
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto e = makeEngine(Scaling::natural);
        e->timeTarget = c.time;
        e->pitch = c.pitch;
        e->feedbackTarget = c.feedback;
        e->octave = c.octave;
        e->depthTarget = c.depth;
        e->mixTarget = c.mix;
        e->timeLock = c.lock;
        std::vector<float> in(3 * 4096);
        tamblor::test::Noise(tamblor::test::seed(), 0.5f).fill(in);
        const auto out = run(*e, in, 4096, kRate, 2.0f);
        const auto counts = tamblor::test::countValues(out);
        EXPECT_TRUE(counts.finite());
        EXPECT_TRUE(std::isfinite(e->timeCurrent));
        EXPECT_GT(e->timeCurrent, 0.0f);  // gliding up from 0.3 ms, never down to zero
        EXPECT_LE(e->timeCurrent, 5000.0f);
        EXPECT_GE(std::fabs(e->headIncrement), 0.0f);
        EXPECT_LE(std::fabs(e->headIncrement), 15.0f);
    }
}

// A sine through "3:2" comes out at one and a half times its frequency.
TEST(SkelwingEngine, ThreeToTwoRaisesAFifth) {
    auto e = makeEngine(Scaling::natural);
    setPlainDelay(*e, 100);
    e->pitch = 19;
    settle(*e);
    const double f = 440.0;
    const size_t total = 1 << 15;
    std::vector<float> in(total);
    for (size_t n = 0; n < total; ++n) in[n] = float(0.5 * std::sin(2 * M_PI * f * double(n) / kRate));
    const auto out = run(*e, in, 512);
    // Magnitude at one frequency over the second half (the line is full by then), Hann weighted.
    auto level = [&](double hz) {
        double re = 0, im = 0;
        const size_t from = total / 2, len = total - from;
        for (size_t n = 0; n < len; ++n) {
            const double w = 0.5 - 0.5 * std::cos(2 * M_PI * double(n) / double(len));
            re += w * out[from + n] * std::cos(2 * M_PI * hz * double(n) / kRate);
            im += w * out[from + n] * std::sin(2 * M_PI * hz * double(n) / kRate);
        }
        return std::hypot(re, im);
    };
    const double fifth = level(1.5 * f), original = level(f);
    EXPECT_GT(fifth, 20 * original);
    for (double hz = 300; hz <= 1200; hz += 25) {
        if (std::fabs(hz - 1.5 * f) > 30) {
            EXPECT_GT(fifth, 5 * level(hz)) << hz << " Hz";
        }
    }
}

}  // namespace
