// The compander core against an independent double-precision reference, the curve's figures, the
// envelope's timing, the rebuild limit and input that is no number.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "CompandCore.h"
#include "testsupport.h"

namespace {

constexpr double kRate = 44100.0;

// Settings in the units of the parameters. Both configure and Reference read this struct, so the
// core and the reference cannot drift apart in what they are given.
struct Settings {
    double ratioParam = 0, thresholdDb = -40, knee = 0, attackMs = 20, releaseS = 0.5, makeupDb = 0;
    int mode = 0;  // 1 = RMS
    int linked = 0;
    double rate = kRate;
};

// The compander in double precision, written from its description.
class Reference {
public:
    // Turns the settings into two per-sample factors, a makeup factor and a table of 8192 gains.
    // The ratio parameter maps in two halves that meet at 1: -39 gives 1/40, 0 gives 1 and 3 gives
    // 4.
    Reference(const Settings& s, double stereoScale = 8191) : s_(s), stereoScale_(stereoScale) {
        ratio_ = s.ratioParam <= 0 ? 1 / (1 - s.ratioParam) : s.ratioParam + 1;
        // The coefficients are single-precision settings; rounded once, the recursion runs in double.
        att_ = static_cast<float>(std::pow(10.0, 1 / (s.attackMs * 0.001 * s.rate)));
        // A release time of 0 means a factor of 0: the envelope drops at once, and the division by
        // the time is avoided.
        rel_ = s.releaseS == 0 ? 0 : static_cast<float>(std::pow(0.1, 1 / (s.releaseS * s.rate)));
        makeup_ = std::pow(10.0, s.makeupDb / 20);
        const double T = s.thresholdDb, K = s.knee;
        // U and W are the upper and lower ends of the knee as linear levels. With a threshold of
        // -40 dB and a knee of 1, U lies at -34 dB (0.01995) and W 12 dB lower at -46 dB
        // (0.00501). With no knee both equal the threshold.
        const double U = K != 0 ? std::pow(10.0, (6 * K + T) / 20) : std::pow(10.0, T / 20);
        const double W = K != 0 ? std::pow(10.0, (20 * std::log10(U) - 12 * K) / 20) : U;
        const double Ud = 20 * std::log10(U), Wd = 20 * std::log10(W), R = ratio_;
        table_.resize(8192);
        for (int i = 0; i < 8192; ++i) {
            // Entry i stands for the level (i + 1) / 8192, so the logarithm never sees 0 and the
            // last entry is exactly 0 dB.
            const double L = (i + 1) / 8192.0, Ld = 20 * std::log10(L);
            double db = 0;
            // Compression acts above the knee: at -20 dB with a threshold of -40 dB and a ratio of
            // 1/40 the gain is -20 * 39/40 = -19.5 dB. Inside the knee the same line is weighted
            // from 0 at W to 1 at U, so the parts join without a step. With K at 0, U equals W and
            // the branches dividing by 12 * K are never entered.
            if (R <= 1) {
                if (L > U)
                    db = (T - Ld) * (1 - R);
                else if (L > W)
                    db = (T - Ld) * (1 - R) * (Ld - Wd) / (12 * K);
            } else {
                // Expansion acts below the knee: at -50 dB with a threshold of -40 dB and a ratio
                // of 4 the gain is -10 * 3 = -30 dB. The weight now runs the other way, from 1 at
                // W to 0 at U.
                if (L <= W)
                    db = (Ld - T) * (R - 1);
                else if (L <= U)
                    db = (Ld - T) * (R - 1) * (Ud - Ld) / (12 * K);
            }
            table_[i] = std::pow(10.0, db / 20);
        }
    }

    double gainAt(int i) const { return table_[i]; }

    // Per frame, the envelopes decay and the attack ramps rise, the detector reads the sample,
    // step picks the new envelope, and lookup turns it into a gain. The state lives in the
    // members, so a second call would carry on where the first stopped.
    void process(const std::vector<float>* in, std::vector<double>* out, int channels) {
        const size_t n = in[0].size();
        for (int c = 0; c < channels; ++c) out[c].assign(n, 0);
        for (size_t i = 0; i < n; ++i) {
            for (int c = 0; c < channels; ++c) {
                // Decay and rise come before the sample is looked at, so step compares it with
                // values already moved on by one frame.
                E_[c] *= rel_;
                A_[c] *= att_;
            }
            // The stereo scale can be chosen, mono has 8191 fixed. That is why the mono cases pass
            // 8191.
            const double scale = channels == 2 ? stereoScale_ : 8191;
            if (channels == 2 && s_.linked) {
                // Both channels are stepped before the larger envelope is written to both. The
                // shared value is also what decays in the next frame, while each attack ramp stays
                // with its own channel.
                for (int c = 0; c < 2; ++c) step(detect(in[c][i]), c);
                if (E_[1] > E_[0])
                    E_[0] = E_[1];
                else
                    E_[1] = E_[0];
                // One lookup serves both channels, so they get the same gain and the stereo image
                // does not shift.
                G_[0] = G_[1] = lookup(E_[0], scale, G_[0]);
                for (int c = 0; c < 2; ++c) out[c][i] = in[c][i] * G_[0] * makeup_;
            } else {
                for (int c = 0; c < channels; ++c) {
                    G_[c] = lookup(step(detect(in[c][i]), c), scale, G_[c]);
                    out[c][i] = in[c][i] * G_[c] * makeup_;
                }
            }
        }
    }

private:
    double detect(double x) {
        // The peak detector limits levels to full scale, so an over cannot push the envelope above
        // 1.
        if (s_.mode != 1) return std::min(std::fabs(x), 1.0);
        // The running sum is single precision by design: add and drop in float, as the detector does.
        const float sq = static_cast<float>(x * x);
        // A running sum over the last 64 squares: the oldest is taken off as the newest goes on.
        // There is one window for both channels, so in stereo it covers 32 frames.
        sum_ = sum_ - window_[pos_] + sq;
        window_[pos_] = sq;
        pos_ = (pos_ + 1) % 64;
        // A window full of ones sums to 64, and 64 * 1023.984375 is exactly 65535, the highest
        // index. The clamp catches overs at the top and, at the bottom, a sum that rounding has
        // pushed slightly below 0.
        const long index = std::clamp<long>(static_cast<long>(sum_ * 1023.984375f), 0, 65535);
        return std::sqrt(static_cast<double>(index)) / 256;
    }
    // At or above the envelope the level attacks: while the ramp is still below the sample, the
    // envelope follows the ramp; once the ramp has caught up, both snap to the sample. Below the
    // envelope the level releases, and the ramp is put on the envelope so that the next attack
    // starts from there.
    double step(double c, int ch) {
        double& E = E_[ch];
        double& A = A_[ch];
        if (c >= E) {
            if (c > A) return E = A;
            // The floor keeps the ramp off 0, from where multiplying by the attack factor could
            // never lift it. The level returned is the sample's own, without the floor.
            E = A = std::max(c, 0.00001);
            return c;
        }
        return A = E;
    }
    // Interpolates between two neighbouring entries, then averages the result with the previous
    // gain, which smooths changes from sample to sample. A level of 0.5 at scale 8191 gives
    // 4095.5, halfway between entries 4095 and 4096.
    double lookup(double v, double scale, double G) const {
        const double g = v * scale;
        const int index = static_cast<int>(g);
        // At the last entry there is no neighbour above to interpolate with, so it is used alone.
        // This also bounds the index from above.
        if (index >= 8191) return 0.5 * G + 0.5 * table_[8191];
        return (table_[index] + (g - index) * (table_[index + 1] - table_[index]) + G) / 2;
    }

    Settings s_;
    double stereoScale_;
    double ratio_, att_, rel_, makeup_;
    std::vector<double> table_;
    // The ramp starts at 1, above the envelope, so a first sample up to full scale is taken at
    // once instead of being approached over the attack time.
    double E_[2] = {0, 0}, A_[2] = {1, 1}, G_[2] = {1, 1};
    float window_[64] = {};
    float sum_ = 0;
    int pos_ = 0;
};

// CompInit comes before the fields are set and the rebuild after them, so the tables are made from
// the complete settings. Marking the threshold as pending makes sure there is something to
// rebuild.
void configure(CompandCore& core, const Settings& s) {
    core.CompInit();
    core.ratio = CompandCore::ratioFromParameter(s.ratioParam);
    core.threshold = static_cast<float>(s.thresholdDb);
    core.softKnee = static_cast<float>(s.knee);
    core.attackCoef = CompandCore::attackCoefficient(s.attackMs, s.rate);
    core.releaseCoef = CompandCore::releaseCoefficient(s.releaseS, s.rate);
    core.makeup = CompandCore::makeupFromDb(s.makeupDb);
    core.detectorMode = s.mode;
    core.linked = s.linked;
    core.thresholdPending = true;
    core.rebuildIfPending();
}

// Mono, so the right-hand pointers may be null. The core keeps its state between calls, which lets
// the tests drive it in phases: first a level, then a jump, then silence.
std::vector<float> run(CompandCore& core, const std::vector<float>& in) {
    std::vector<float> out(in.size());
    core.CompProcess(in.data(), nullptr, out.data(), nullptr, static_cast<long>(in.size()), 1);
    return out;
}

// Needs a level above 0, since the logarithm of 0 is minus infinity.
double db(double x) { return 20 * std::log10(x); }

// ---- against the reference ------------------------------------------------------------------

struct PathCase {
    const char* name;
    int channels, mode, linked;
    double ratioParam, knee;
    float stereoScale;
};

class CompandPaths : public ::testing::TestWithParam<PathCase> {};

TEST_P(CompandPaths, FollowTheReference) {
    const PathCase& p = GetParam();
    SCOPED_TRACE(tamblor::test::seedText());
    Settings s;
    s.ratioParam = p.ratioParam;
    s.knee = p.knee;
    s.attackMs = 5;
    s.releaseS = 0.1;
    s.makeupDb = 6;
    s.mode = p.mode;
    s.linked = p.linked;
    CompandCore::Options options;
    // The core and the reference must read their tables at the same scale, or the stereo gains
    // would differ slightly.
    options.stereoLookupScale = p.stereoScale;
    CompandCore core(options);
    configure(core, s);
    Reference ref(s, p.stereoScale);

    // Bursts of noise at changing levels, so the envelope attacks, releases and crosses the knee.
    const size_t n = 44100;
    tamblor::test::Noise noise(tamblor::test::seed());
    std::vector<float> in[2] = {std::vector<float>(n), std::vector<float>(n)};
    for (size_t i = 0; i < n; ++i) {
        // Each level lasts 3000 frames, so a round takes 18000 and the 44100 frames hold more than
        // two. They range from 0.9 down to 0.0001, which is -80 dB and well below the -40 dB
        // threshold.
        const double levels[] = {0.5, 0.003, 0.05, 0.9, 0.0001, 0.02};
        const double l = levels[(i / 3000) % 6];
        in[0][i] = static_cast<float>(l * noise.next());
        // The right side is 0.3 of the left and uses its own noise, so a mix-up of channels or of
        // linked and unlinked paths would be seen.
        in[1][i] = static_cast<float>(l * 0.3 * noise.next());
    }
    std::vector<float> out[2] = {std::vector<float>(n), std::vector<float>(n)};
    // Uneven blocks: the state carries across calls.
    tamblor::test::forEachBlock(n, {1, 64, 511, 4096}, [&](size_t off, size_t count) {
        // The right-hand pointers are passed in mono too; the channel count decides what is
        // processed.
        core.CompProcess(in[0].data() + off, in[1].data() + off, out[0].data() + off, out[1].data() + off,
                         static_cast<long>(count), p.channels);
    });
    std::vector<double> expect[2];
    ref.process(in, expect, p.channels);
    // The tolerance has a fixed part for samples near 0 and a part that grows with the sample,
    // because the core works in single precision and the reference in double.
    for (int c = 0; c < p.channels; ++c)
        for (size_t i = 0; i < n; ++i)
            ASSERT_NEAR(out[c][i], expect[c][i], 2e-5 + 1e-4 * std::fabs(expect[c][i])) << c << " " << i;
}

INSTANTIATE_TEST_SUITE_P(Core, CompandPaths,
                         ::testing::Values(PathCase{"MonoPeakCompress", 1, 0, 0, -9, 0, 8191},
                                           PathCase{"MonoRmsKneeCompress", 1, 1, 0, -39, 1, 8191},
                                           PathCase{"MonoPeakExpandKnee", 1, 0, 0, 3, 0.5, 8191},
                                           PathCase{"StereoUnlinkedPeak", 2, 0, 0, -9, 0.3, 8191},
                                           PathCase{"StereoLinkedRms", 2, 1, 1, -20, 0, 8191},
                                           PathCase{"StereoLinkedPeakScale8190", 2, 0, 1, -20, 1, 8190},
                                           PathCase{"StereoUnlinkedRmsExpandScale8190", 2, 1, 0, 2, 0, 8190}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the curve's figures --------------------------------------------------------------------

struct SteadyCase {
    const char* name;
    double ratioParam, thresholdDb, knee, levelDb, gainDb, toleranceDb;
};

class CompandSteady : public ::testing::TestWithParam<SteadyCase> {};

// A steady peak level settles to the curve's gain (the table is read about one entry high).
TEST_P(CompandSteady, GainForSteadyLevel) {
    // The first sample already sets the envelope, as the ramp starts above it, so the 20000
    // samples leave ample time for the gain's averaging to settle.
    const SteadyCase& c = GetParam();
    Settings s;
    s.ratioParam = c.ratioParam;
    s.thresholdDb = c.thresholdDb;
    s.knee = c.knee;
    CompandCore core;
    configure(core, s);
    const std::vector<float> in(20000, static_cast<float>(std::pow(10.0, c.levelDb / 20)));
    run(core, in);
    // The gain is read from the core's state and not worked out from the output, so the makeup
    // plays no part.
    EXPECT_NEAR(db(core.gain[0]), c.gainDb, c.toleranceDb);
}

// By the curve, -20 dB against a -40 dB threshold at 1/40 gives -20 * 39/40 = -19.5 dB, and -43 dB
// inside a knee of 1 gives 3 * 0.975 * 3/12 = +0.73 dB, a slight boost. The expander at -50 dB
// needs the wide tolerance: the level falls near entry 26, where neighbours lie about 0.33 dB
// apart, and the slope of 3 makes that 1 dB.
INSTANTIATE_TEST_SUITE_P(Core, CompandSteady,
                         ::testing::Values(SteadyCase{"RatioZeroPasses", 0, -40, 0, -20, 0, 1e-6},
                                           SteadyCase{"FortyToOneAboveThreshold", -39, -40, 0, -20, -19.5, 0.02},
                                           SteadyCase{"ExpanderBelowThreshold", 3, -40, 0, -50, -30, 1.1},
                                           SteadyCase{"ExpanderAboveThreshold", 3, -40, 0, -30, 0, 1e-6},
                                           SteadyCase{"KneeBoostsBelowThreshold", -39, -40, 1, -43, 0.7312, 0.05},
                                           SteadyCase{"KneeEndsAtLowerKneeLevel", -39, -40, 1, -46.5, 0, 1e-6}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CompandTable, ThresholdLevelsAndContinuity) {
    Settings s;
    s.ratioParam = -39;
    s.knee = 1;
    CompandCore core;
    configure(core, s);
    // The threshold of -40 dB plus 6 dB is -34 dB, and 12 dB below that is -46 dB.
    EXPECT_NEAR(core.upperKneeLevel, 0.01995262f, 1e-7);
    EXPECT_NEAR(core.lowerKneeLevel, 0.005011872f, 1e-8);
    Reference ref(s);
    // The tolerance is relative to the entry, so small gains are held as tightly as large ones.
    for (int i = 0; i < CompandCore::kGainTableSize; ++i)
        ASSERT_NEAR(core.gainTable[i], ref.gainAt(i), 2e-6 * ref.gainAt(i)) << i;
    // The curve has no step anywhere (the knee meets both straight parts).
    for (int i = 1; i < CompandCore::kGainTableSize; ++i)
        ASSERT_LT(std::fabs(db(core.gainTable[i]) - db(core.gainTable[i - 1])), 0.2) << i;
}

// ---- detectors and envelope -----------------------------------------------------------------

TEST(CompandDetectors, RmsLevels) {
    CompandCore core;
    core.CompInit();
    EXPECT_EQ(core.sqrtTable[0], 0.0f);
    // The square root of 65535 divided by 256, just short of 1.
    EXPECT_NEAR(core.sqrtTable[65535], 0.99999237f, 1e-7);
    float level = 0;
    // 64 calls fill the window. The squares sum to 16, which scales to 16383.75 and is cut to
    // index 16383, so the result is a little under 0.5.
    for (int i = 0; i < 64; ++i) level = core.CompRMSDetect(0.5f);
    EXPECT_NEAR(level, 0.49998f, 1e-5);
    // Another 64 calls push the earlier squares out. The sign vanishes in squaring, and the sum of
    // 64 lands exactly on the last index.
    for (int i = 0; i < 64; ++i) level = core.CompRMSDetect(i % 2 ? 1.0f : -1.0f);
    EXPECT_EQ(level, core.sqrtTable[65535]);
}

TEST(CompandEnvelope, FirstSampleSnaps) {
    Settings s;
    s.ratioParam = -39;
    CompandCore core;
    configure(core, s);
    // Although this is a rise from nothing, it must not take the attack time.
    run(core, {0.25f});
    EXPECT_FLOAT_EQ(core.envelope[0], 0.25f);
    EXPECT_FLOAT_EQ(core.attackRamp[0], 0.25f);
}

class CompandTiming : public ::testing::TestWithParam<double> {};

// The ramp rises 20 dB per attack time and the envelope falls 20 dB per release time.
TEST_P(CompandTiming, AttackAndReleaseSlopes) {
    const double rate = GetParam();
    Settings s;
    s.rate = rate;
    s.attackMs = 10;
    s.releaseS = 0.2;
    CompandCore core;
    configure(core, s);
    EXPECT_FLOAT_EQ(core.attackCoef, static_cast<float>(std::pow(10.0, 1 / (10 * 0.001 * rate))));
    // The expected value uses the single-precision 0.1 widened to double, which is not quite the
    // same base as the double 0.1.
    EXPECT_FLOAT_EQ(core.releaseCoef, static_cast<float>(std::pow(static_cast<double>(0.1f), 1 / (0.2 * rate))));

    // Puts the envelope and the ramp at -60 dB, the starting point for the slope measured next.
    run(core, {0.001f});
    // 441 samples at 44.1 kHz, 960 at 96 kHz.
    const int attack = static_cast<int>(std::lround(0.010 * rate));
    run(core, std::vector<float>(attack, 1.0f));  // 0.001 → 0.01 after one attack time
    EXPECT_NEAR(db(core.envelope[0]), -40.0, 0.01);
    // From -40 dB to full scale takes two more attack times. Three are given, so the envelope must
    // have arrived and rest exactly on the sample.
    run(core, std::vector<float>(3 * attack, 1.0f));
    EXPECT_FLOAT_EQ(core.envelope[0], 1.0f);
    const int release = static_cast<int>(std::lround(0.2 * rate));
    // 8820 zeros at 44.1 kHz are one release time, which takes the envelope from 0 dB to -20 dB.
    run(core, std::vector<float>(release, 0.0f));
    EXPECT_NEAR(db(core.envelope[0]), -20.0, 0.02);
}

INSTANTIATE_TEST_SUITE_P(Core, CompandTiming, ::testing::Values(44100.0, 96000.0),
                         [](const auto& info) { return std::to_string(static_cast<int>(info.param)); });

TEST(CompandCoefficients, ZeroTimesAndRatioMapping) {
    EXPECT_NEAR(CompandCore::attackCoefficient(20, 44100), 1.0026141f, 2e-7);
    // An attack of 0 is not instant: it gives 10^(1/44100), the same factor as an attack of one
    // second.
    EXPECT_NEAR(CompandCore::attackCoefficient(0, 44100), 1.0000522f, 2e-7);
    EXPECT_NEAR(CompandCore::releaseCoefficient(0.5, 44100), 0.99989558f, 2e-7);
    // A release of 0, by contrast, is instant: the envelope is multiplied by 0.
    EXPECT_EQ(CompandCore::releaseCoefficient(0, 44100), 0.0f);
    EXPECT_FLOAT_EQ(CompandCore::ratioFromParameter(-39), 1.0f / 40);
    EXPECT_FLOAT_EQ(CompandCore::ratioFromParameter(0), 1.0f);
    EXPECT_FLOAT_EQ(CompandCore::ratioFromParameter(3), 4.0f);
}

// ---- rebuild limit --------------------------------------------------------------------------

struct FakeClock {
    // Counts microseconds, as the steps of 50'000 for 50 ms show. The core reads it through a
    // plain function pointer and a context, and time moves only when a test moves it.
    std::uint64_t now = 5'000'000;
    static std::uint64_t read(void* self) { return static_cast<FakeClock*>(self)->now; }
};

// A change inside the interval stays pending and the old tables remain in use; a later call to
// rebuildIfPending picks it up. Nothing is rebuilt without such a call, however much time has
// passed.
TEST(CompandRebuildLimit, ChangesWaitForTheIntervalOfTheirKind) {
    FakeClock clock;
    CompandCore core;
    core.setClock(&FakeClock::read, &clock);
    Settings s;
    s.ratioParam = -39;
    configure(core, s);  // rebuilt at once: nothing before it
    EXPECT_FALSE(core.thresholdPending);
    EXPECT_FLOAT_EQ(core.thresholdLevel, 0.01f);

    clock.now += 50'000;  // a threshold change 50 ms after the rebuild waits
    core.threshold = -20;
    core.thresholdPending = true;
    core.rebuildIfPending();
    EXPECT_TRUE(core.thresholdPending);
    EXPECT_FLOAT_EQ(core.thresholdLevel, 0.01f);
    // 99'999 microseconds after the rebuild is still too early; the next step of 1 reaches the
    // interval exactly, and that is enough.
    clock.now += 49'999;
    core.rebuildIfPending();
    EXPECT_TRUE(core.thresholdPending);
    clock.now += 1;  // 100 ms after the rebuild
    core.rebuildIfPending();
    EXPECT_FALSE(core.thresholdPending);
    // The threshold rebuild also brings the gain table up to date, so no table rebuild may be left
    // waiting.
    EXPECT_FALSE(core.tablePending);
    EXPECT_FLOAT_EQ(core.thresholdLevel, 0.1f);

    // A ratio change within 100 ms of the threshold rebuild waits too; the table then has both.
    clock.now += 30'000;
    // A ratio of 1 makes the curve flat, so once rebuilt, the last entry must be exactly 1.
    core.ratio = 1.0f;
    core.tablePending = true;
    core.rebuildIfPending();
    EXPECT_TRUE(core.tablePending);
    // Still the old curve: full scale is 20 dB over the threshold of -20 dB, which at 1/40 gives
    // -19.5 dB, about 0.11.
    EXPECT_LT(core.gainTable[8191], 0.5f);
    // The 30 ms and these 70 ms make up the 100 ms since the threshold rebuild.
    clock.now += 70'000;
    core.rebuildIfPending();
    EXPECT_FALSE(core.tablePending);
    EXPECT_EQ(core.gainTable[8191], 1.0f);
}

// The clock stands still throughout, so with the limit on, the second rebuild would have to wait.
TEST(CompandRebuildLimit, WithoutTheLimitEveryRebuildRuns) {
    FakeClock clock;
    CompandCore::Options options;
    options.rebuildLimit = false;
    CompandCore core(options);
    core.setClock(&FakeClock::read, &clock);
    configure(core, Settings{});
    core.threshold = -10;
    core.thresholdPending = true;
    core.rebuildIfPending();
    EXPECT_FALSE(core.thresholdPending);
    EXPECT_NEAR(core.thresholdLevel, 0.31622776f, 1e-7);
}

// ---- parameters taken in their own units, and the meters

// What each parameter does to the core, as both builds set it: the setting, and the rebuild it marks.
TEST(CompandParameters, EachSettingReachesItsFieldAndMarksItsRebuild) {
    namespace P = compandparams;
    struct Case {
        P::Param row;
        double value;
        float setting;
        bool thresholdPending, tablePending;
    };
    // The two switches are cut to whole numbers, so 1.9 gives 1; NaN and 3e9, which is beyond a
    // 32-bit integer, must give 0. Ratio changes mark the table, threshold and knee changes mark
    // the threshold, and the remaining rows mark no rebuild.
    const Case cases[] = {
        {P::kRatio, -39, 1.0f / 40, false, true},
        {P::kRatio, 3, 4, false, true},
        {P::kThreshold, -30.5, -30.5f, true, false},
        {P::kSoftKnee, 0.25, 0.25f, true, false},
        {P::kAttack, 20, CompandCore::attackCoefficient(20, kRate), false, false},
        {P::kRelease, 0.5, CompandCore::releaseCoefficient(0.5, kRate), false, false},
        {P::kMakeupGain, 6, CompandCore::makeupFromDb(6), false, false},
        {P::kStereoLinked, 1.9, 1, false, false},
        {P::kRmsOrPeak, std::numeric_limits<double>::quiet_NaN(), 0, false, false},
        {P::kRmsOrPeak, 3e9, 0, false, false},
        {P::kAnalysisWindow, 250, 250, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << P::kParams[c.row].name << " " << c.value);
        const float setting = CompandCore::settingFor(c.row, c.value, kRate);
        EXPECT_FLOAT_EQ(setting, c.setting);
        CompandCore core;
        // Both flags are cleared first, so one found set afterwards was set by take.
        core.thresholdPending = core.tablePending = false;
        core.take(c.row, setting);
        EXPECT_EQ(core.thresholdPending, c.thresholdPending);
        EXPECT_EQ(core.tablePending, c.tablePending);
        // Indexed by the parameter's row, so the order must follow the enumeration. The analysis
        // window has no field among these; its place holds the setting itself.
        const float field[] = {core.ratio,  core.threshold, core.attackCoef,    core.releaseCoef,
                               core.makeup, core.softKnee,  float(core.linked), float(core.detectorMode),
                               setting};
        EXPECT_FLOAT_EQ(field[c.row], c.setting);
    }
    // Attack and release factors are worked out per sample, so they must be converted again when
    // the rate changes; a ratio need not be.
    EXPECT_TRUE(CompandCore::followsSampleRate(P::kAttack));
    EXPECT_TRUE(CompandCore::followsSampleRate(P::kRelease));
    EXPECT_FALSE(CompandCore::followsSampleRate(P::kRatio));
}

// A knee change rebuilds from the threshold as last set in the AudioUnit's core, and from the threshold
// the last rebuild rewrote in the VST effect's.
TEST(CompandParameters, AKneeChangeStartsFromTheThresholdItsBuildKeeps) {
    namespace P = compandparams;
    for (bool asSet : {true, false}) {
        SCOPED_TRACE(asSet);
        CompandCore::Options o;
        // With the limit off each rebuild runs at once, so the test needs no clock.
        o.rebuildLimit = false;
        o.kneeTakesThresholdAsSet = asSet;
        CompandCore core(o);
        core.CompInit();
        float set = -33.3f, rewritten = set;
        // A threshold the rebuild does not give back to the bit.
        for (; rewritten == set; set -= 0.01f) {
            core.take(P::kThreshold, set);
            core.rebuildIfPending();
            rewritten = core.threshold;
        }
        set += 0.01f;
        core.take(P::kSoftKnee, 0.5f);
        EXPECT_EQ(core.threshold, asSet ? set : rewritten);
        // A knee change moves both knee levels, so it goes through the threshold rebuild and not
        // only the table's.
        EXPECT_TRUE(core.thresholdPending);
    }
}

// The meters fall by 0.7 once more frames than the window have passed, then count afresh; a window that is
// no number or below 0 lets them fall at every block that has frames.
TEST(CompandMeters, FallOncePastTheWindow) {
    struct Case {
        double window;
        std::uint32_t blocks[3];
        bool fell[3];
    };
    // With a window of 4410, the first 4410 frames are not past it, one more is, and the count
    // then restarts. At 4410.9 the frame after the fall must not trigger another. At -5 or NaN a
    // block of 0 frames still lets nothing fall. The last row adds up to 4294000000 frames, just
    // under 2^32, against a window too large for 32 bits.
    const Case cases[] = {
        {4410, {4410, 1, 4411}, {false, true, true}},
        {4410.9, {4410, 1, 1}, {false, true, false}},
        {-5, {1, 0, 1}, {true, false, true}},
        {std::numeric_limits<double>::quiet_NaN(), {2, 0, 2}, {true, false, true}},
        {1e12, {4000000000u, 290000000u, 4000000u}, {false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        CompandMeters m;
        for (int k = 0; k < 4; ++k) m.peaks[k] = 1.0f;
        float expected = 1.0f;
        for (int b = 0; b < 3; ++b) {
            const bool passed = m.windowPassed(c.blocks[b], c.window);
            EXPECT_EQ(passed, c.fell[b]) << b;
            if (passed) {
                m.fall();
                // Multiplied in the same single-precision steps as the meter, so the comparison
                // can be exact.
                expected *= 0.7f;
            }
            EXPECT_EQ(m.peaks[3], expected) << b;
        }
    }
}

// ---- input that is no number, and settings out of range -------------------------------------

struct WildCase {
    const char* name;
    float sample;
};
class CompandWild : public ::testing::TestWithParam<WildCase> {};

// A wild sample in either detector, mono and stereo: the other channel's and later output stays
// finite, the lookup stays in the table, and the RMS detector recovers once the sample has left
// its window.
TEST_P(CompandWild, LaterOutputRecovers) {
    // Linking is on, so in stereo whatever the wild sample does to the left envelope can reach the
    // right channel as well.
    for (int mode : {0, 1})
        for (int channels : {1, 2}) {
            SCOPED_TRACE(std::to_string(mode) + " " + std::to_string(channels));
            Settings s;
            s.ratioParam = -39;
            s.mode = mode;
            s.linked = 1;
            CompandCore core;
            configure(core, s);
            // Leaves time to recover: the ramp rises 20 dB in 882 samples, so 64 samples of a full
            // RMS window lift the envelope by about 1.5 dB at most, and the 0.5 s release takes
            // that back in about 1600 samples.
            constexpr int n = 20000;
            // 0.01 is -40 dB, right at the default threshold, so the clean gain stays near 1.
            std::vector<float> in(n, 0.01f);
            in[100] = GetParam().sample;
            std::vector<float> right(n, 0.01f), outL(n), outR(n);
            core.CompProcess(in.data(), right.data(), outL.data(), outR.data(), n, channels);
            for (int i = 0; i < n; ++i) {
                // Only the left output at the wild sample itself may be non-finite. The right
                // output has no such exception.
                if (i != 100) {
                    ASSERT_TRUE(std::isfinite(outL[i])) << i;
                }
                if (channels == 2) {
                    ASSERT_TRUE(std::isfinite(outR[i])) << i;
                }
            }
            // A running sum cannot shed a NaN by subtraction, as NaN minus NaN is NaN again. A
            // finite sum here proves the detector does more than add and drop.
            EXPECT_TRUE(std::isfinite(core.rmsSum));
            // Well after the sample, the gain is back where a clean signal puts it.
            CompandCore clean;
            configure(clean, s);
            std::vector<float> cleanIn(n, 0.01f), cl(n), cr(n);
            clean.CompProcess(cleanIn.data(), right.data(), cl.data(), cr.data(), n, channels);
            EXPECT_NEAR(core.gain[0], clean.gain[0], 1e-3);
        }
}

// 3e19 is finite, but its square of 9e38 overflows a float to infinity. Full scale is the ordinary
// case beside the wild ones.
INSTANTIATE_TEST_SUITE_P(Core, CompandWild,
                         ::testing::Values(WildCase{"NaN", std::numeric_limits<float>::quiet_NaN()},
                                           WildCase{"PlusInf", std::numeric_limits<float>::infinity()},
                                           WildCase{"MinusInf", -std::numeric_limits<float>::infinity()},
                                           WildCase{"Huge", 3e19f}, WildCase{"FullScale", 1.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CompandWildSettings, FullScaleSquareAndNegativeRelease) {
    for (int mode : {0, 1}) {
        Settings s;
        s.ratioParam = -39;
        s.mode = mode;
        s.releaseS = -0.3;  // a factor above 1 before the clamp
        CompandCore core;
        configure(core, s);
        // Unclamped, -0.3 s would give 10^(1/13230), about 1.00017, and an envelope that grows in
        // silence.
        EXPECT_LE(core.releaseCoef, 1.0f);
        std::vector<float> square(2000);
        // A square wave of 1.5 goes past full scale on both sides, so both detectors run at the
        // top of their range.
        for (size_t i = 0; i < square.size(); ++i) square[i] = (i / 7) % 2 ? 1.5f : -1.5f;
        for (float x : run(core, square)) ASSERT_TRUE(std::isfinite(x));
        // Once the release is mended the envelope falls again.
        core.releaseCoef = CompandCore::releaseCoefficient(0.01, kRate);
        // 4410 samples are 0.1 s, ten release times of the new setting, so the envelope must be
        // far below the threshold and the gain back at 1.
        run(core, std::vector<float>(4410, 0.0f));
        EXPECT_LT(core.envelope[0], 1e-3f);
        EXPECT_NEAR(core.gain[0], 1.0f, 1e-3);
    }
}

TEST(CompandBypass, CopiesInputUntouched) {
    CompandCore core;
    Settings s;
    // The strong ratio and the 12 dB of makeup would change each of these samples if bypass let
    // any processing through.
    s.ratioParam = -39;
    s.makeupDb = 12;
    configure(core, s);
    core.bypass = true;
    std::vector<float> l = {0.5f, -0.25f, 1.0f}, r = {0.1f, 0.2f, 0.3f}, ol(3), orr(3);
    core.CompProcess(l.data(), r.data(), ol.data(), orr.data(), 3, 2);
    EXPECT_EQ(ol, l);
    EXPECT_EQ(orr, r);
}

// ---- the fast stereo path against the plain per-sample loops --------------------------------

struct ExactCase {
    const char* name;
    int mode;
    double attackMs, releaseS;
    float stereoScale;
};
class CompandExact : public ::testing::TestWithParam<ExactCase> {};

// Unlinked stereo runs two frames at a time and takes a short form of the envelope step while the
// settings allow it: its output, state and meter peaks must be the plain loops' bit for bit, through
// silence (levels under the snap floor), overs, NaN and infinities, odd and even blocks, and
// settings where the short form does not hold (a release factor above the attack factor).
TEST_P(CompandExact, UnlinkedLanesMatchThePlainLoops) {
    const ExactCase& p = GetParam();
    SCOPED_TRACE(tamblor::test::seedText());
    Settings s;
    s.ratioParam = -20;
    s.thresholdDb = -30;
    s.knee = 0.5;
    s.attackMs = p.attackMs;
    s.releaseS = p.releaseS;
    s.makeupDb = 3;
    s.mode = p.mode;
    CompandCore::Options options;
    options.stereoLookupScale = p.stereoScale;
    // Two cores with the same settings and separate state, so each path runs on its own history.
    CompandCore fast(options), plain(options);
    configure(fast, s);
    configure(plain, s);

    const size_t n = 30000;
    tamblor::test::Noise noise(tamblor::test::seed());
    std::vector<float> in[2] = {std::vector<float>(n), std::vector<float>(n)};
    for (size_t i = 0; i < n; ++i) {
        // Each level lasts 1700 frames. 3e-6 lies under the envelope's floor of 0.00001, 1.5 goes
        // over full scale, and 1e-30 has a square too small for a float, so the RMS detector sees
        // 0.
        const double levels[] = {0.5, 0.0, 3e-6, 0.05, 1.5, 0.0004, 1e-30};
        const double l = levels[(i / 1700) % 7];
        in[0][i] = static_cast<float>(l * noise.next());
        in[1][i] = static_cast<float>(l * 0.7 * noise.next());
    }
    in[0][5001] = std::numeric_limits<float>::quiet_NaN();
    in[1][9000] = std::numeric_limits<float>::infinity();
    // Finite as a sample, but its square overflows to infinity in single precision.
    in[0][12345] = -3e38f;
    std::vector<float> outFast[2] = {std::vector<float>(n), std::vector<float>(n)};
    std::vector<float> outPlain[2] = {std::vector<float>(n), std::vector<float>(n)};
    float peaks[4] = {};
    float expectPeaks[4] = {};
    // Odd counts leave one frame without a partner for the two-frame loop, and the state has to
    // carry over correctly from there.
    tamblor::test::forEachBlock(n, {1, 2, 3, 64, 511, 37}, [&](size_t off, size_t count) {
        const long frames = static_cast<long>(count);
        // Raises the peaks in the same pass as the audio: 0 and 1 hold the left and right input, 2
        // and 3 the left and right output. They accumulate over the blocks, as nothing lowers them
        // here.
        fast.processStereoWithPeaks(in[0].data() + off, in[1].data() + off, outFast[0].data() + off,
                                    outFast[1].data() + off, frames, peaks);
        plain.CompProcessPlain(in[0].data() + off, in[1].data() + off, outPlain[0].data() + off,
                               outPlain[1].data() + off, frames, 2);
        for (int c = 0; c < 2; ++c) {
            // The expected peaks come from separate passes over the input and over the plain
            // path's output, starting from the previous block's value.
            expectPeaks[c] = CompandCore::raisePeak(expectPeaks[c], in[c].data() + off, count);
            expectPeaks[2 + c] = CompandCore::raisePeak(expectPeaks[2 + c], outPlain[c].data() + off, count);
        }
        for (int k = 0; k < 4; ++k) ASSERT_EQ(peaks[k], expectPeaks[k]) << k << " at " << off;
    });
    for (int c = 0; c < 2; ++c) {
        for (size_t i = 0; i < n; ++i) {
            const float a = outFast[c][i], b = outPlain[c][i];
            // NaN equals nothing, itself included, so two NaNs have to be accepted as a match
            // explicitly.
            ASSERT_TRUE(a == b || (std::isnan(a) && std::isnan(b))) << c << " " << i << ": " << a << " vs " << b;
        }
        // Equal outputs could hide a state that has drifted, so the envelope, ramp, gain and RMS
        // sum are compared as well.
        EXPECT_EQ(fast.envelope[c], plain.envelope[c]);
        EXPECT_EQ(fast.attackRamp[c], plain.attackRamp[c]);
        EXPECT_EQ(fast.gain[c], plain.gain[c]);
    }
    EXPECT_EQ(fast.rmsSum, plain.rmsSum);

    // The same through CompProcess, in place.
    CompandCore again(options);
    configure(again, s);
    tamblor::test::forEachBlock(n, {5, 128}, [&](size_t off, size_t count) {
        // Input and output are the same buffers, so each sample must be read before it is
        // overwritten. This destroys the test signal, which is why it comes last. The blocks
        // differ from those above, yet the result must still match the plain output.
        again.CompProcess(in[0].data() + off, in[1].data() + off, in[0].data() + off, in[1].data() + off,
                          static_cast<long>(count), 2);
    });
    for (int c = 0; c < 2; ++c)
        for (size_t i = 0; i < n; ++i) {
            const float a = in[c][i], b = outPlain[c][i];
            ASSERT_TRUE(a == b || (std::isnan(a) && std::isnan(b))) << c << " " << i;
        }
}

// By the attack formula used above, -3 ms gives 10^(-1/132.3), about 0.983. That is below the
// release factor of about 0.9999, the order in which the short form does not hold. A release of 0
// covers the other extreme, a factor of 0.
INSTANTIATE_TEST_SUITE_P(Core, CompandExact,
                         ::testing::Values(ExactCase{"Peak", 0, 5, 0.1, 8191}, ExactCase{"Rms", 1, 5, 0.1, 8191},
                                           ExactCase{"PeakScale8190", 0, 1, 2, 8190},
                                           ExactCase{"PeakNoRelease", 0, 20, 0, 8191},
                                           ExactCase{"PeakNegativeAttack", 0, -3, 0.5, 8191},
                                           ExactCase{"RmsNegativeAttack", 1, -3, 0.5, 8190}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
