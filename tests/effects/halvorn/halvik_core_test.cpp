// The compander core: the per-bin rule against a double-precision reference, the tables and
// coefficients, learning, reset, and the curve resampling of restored state.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "HalvikCore.h"
#include "testsupport.h"

using namespace halvik;

namespace {

// Spectra are packed into N floats: bin k keeps its real part at index k and its imaginary part at
// N - k, while bins 0 and N/2 have a real part alone.
constexpr int N = SpectEngine::kFrameSize;
constexpr double kRate = 44100.0;

Values defaults() {
    Values v{};
    for (int i = 0; i < kNumParams; ++i) v[i] = kParams[i].defaultValue.au;
    return v;
}

// Passes the engine's per-hop callback on to the core. It holds references, so a value changed
// between two renders is what the core sees at the next hop.
struct Hook : SpectEngine::Client {
    Hook(HalvikCore& c, Values& v) : core(c), values(v) {}
    void processSpect() override { core.processSpect(values); }
    HalvikCore& core;
    Values& values;
};

// The fixture is built afresh for each test. Tests that loop over several cases go back to a known
// state themselves, with engine.cleanup(), default values and start().
class HalvornCore : public ::testing::Test {
protected:
    // The engine is set up before the core, and the core reads whatever `values` holds at that
    // moment, so a test that needs other settings from the outset writes them before calling this.
    void start(uint32_t channels) {
        engine.initialize(channels);
        core.initialize(values, kRate);
    }
    // Stores the value and tells the core at once, which the learn and reset switches and the
    // rebuilt gain table are tested through. Tests that write `values` directly rely on
    // processSpect() to pick up the change.
    void set(Param id, float v) {
        values[id] = v;
        core.parameterUpdate(values);
    }
    // Renders `hops` hops of a signal that repeats every hop, so every full frame is the same.
    void renderPeriodic(int hops, const std::vector<float>& periodL, const std::vector<float>& periodR) {
        for (int h = 0; h < hops; ++h) {
            // Rendering is in place, so the period is copied again for each hop; otherwise the
            // output of one hop would become the input of the next.
            std::vector<float> l = periodL, r = periodR;
            float* io[2] = {l.data(), r.data()};
            engine.render(io, io, SpectEngine::kHopSize, hook);
        }
    }

    // The order of these members matters: the core is constructed on the engine, and the hook on
    // the core and the values, so each must be declared after what it refers to.
    SpectEngine engine;
    HalvikCore core{engine};
    Values values = defaults();
    Hook hook{core, values};
};

// ---- the per-bin rule against an independent reference -------------------------------------

struct RuleCase {
    const char* what;
    // The sign of the ratio chooses the rule: 0 and up expands below the threshold, negative
    // compresses above it. An attack or release of 0 selects the fixed fastest factor.
    float threshold, ratio, attack, release, tilt, invert;
};

double referenceTilt(double tilt, int k) {
    // u is 27.09 dB, half of bin 512's 54.19 dB, so the weight is 10^-tilt at bin 1, 10^tilt at
    // bin 512 and 1 near bin 22.6. Bin 0 borrows bin 1's weight because log10(0) has no finite
    // value.
    const double u = 10.0 * std::log10(512.0);
    const int i = k == 0 ? 1 : k;
    return std::pow(10.0, (tilt / u) * (20.0 * std::log10(double(i)) - u));
}

// Gain-table target for a weighted level, straight from the definition in decibels.
double referenceTarget(double lvl, double t, double ratio) {
    const double d = 10.0 * std::log10(lvl);
    // A level is rounded up to the next whole decibel strictly above it: -60.5 dB becomes -60, and
    // exactly -60 becomes -59. Anything under -120 dB shares the -120 step.
    double b = d < -120.0 ? -120.0 : std::floor(d) + 1.0;
    if (b > -1.0) b = -1.0;  // above the top step: the top step's gain
    const double thrAmp = std::pow(10.0, t / 20.0), amp = std::pow(10.0, b / 20.0);
    // Expander example: threshold -30, ratio 1.2 and step -60 give (-60 + 30) * 1.2 = -36 dB, a
    // gain of 0.0158. A step equal to the threshold gives gain 1 in both branches.
    if (ratio >= 0) return thrAmp <= amp ? 1.0 : std::pow(10.0, (b - t) * ratio / 20.0);
    return thrAmp < amp ? std::pow(10.0, (t - b) * (-ratio) / 20.0) : 1.0;
}

TEST_F(HalvornCore, PerBinGainFollowsTheReferenceOnKnownSpectra) {
    const RuleCase cases[] = {
        {"expander", -30.0f, 1.2f, 0.05f, 0.1f, 0.0f, 0.0f},
        {"expander, tilted, fast", -45.0f, 2.5f, 0.0f, 0.0f, 0.8f, 0.0f},
        {"compressor", -48.0f, -1.2f, 0.2f, 0.03f, 0.0f, 0.0f},
        {"compressor, tilted, inverted", -20.0f, -3.0f, 0.01f, 0.5f, -1.1f, 1.0f},
        {"ratio 0", -60.0f, 0.0f, 0.5f, 0.5f, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        engine.cleanup();
        values = defaults();
        values[kThreshold] = c.threshold;
        values[kRatio] = c.ratio;
        values[kAttack] = c.attack;
        values[kRelease] = c.release;
        values[kTilt] = c.tilt;
        values[kInvert] = c.invert;
        start(1);
        std::mt19937 rng(tamblor::test::seed());
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        std::vector<double> curve(kBins), gain(kBins, 1.0);
        // The curve is written after start() because initialising keeps the curves it finds, so an
        // earlier case's curve would still be there. Weights run from 0.1 to 10.
        for (int k = 0; k < kBins; ++k) core.tweakL[k] = float(curve[k] = std::pow(10.0, unit(rng) * 2.0 - 1.0));

        const double s = c.ratio;
        const double thrP = std::pow(10.0, c.threshold / 10.0);
        // The attack is the time a gain takes to rise tenfold, with one update every 256 samples:
        // 0.05 s at 44.1 kHz gives 10^(256 / 2205), about 1.307 per hop. The release is the same
        // for a tenfold fall.
        const double rise = c.attack == 0 ? 999.99994 : std::pow(10.0, 256.0 / (c.attack * kRate));
        const double fall = c.release == 0 ? 0.001 : std::pow(0.1, 256.0 / (c.release * kRate));
        int checked = 0;
        for (int hop = 0; hop < 6; ++hop) {
            // Powers from -140 dB to +10 dB with random phases.
            std::vector<double> power(kBins);
            for (int k = 0; k < kBins; ++k) {
                power[k] = std::pow(10.0, (unit(rng) * 150.0 - 140.0) / 10.0);
                const double mag = std::sqrt(power[k]), phase = unit(rng) * 2.0 * M_PI;
                if (k == 0 || k == N / 2) {
                    // These two bins have no imaginary slot, so the random phase is reduced to a
                    // random sign.
                    engine.spectrumInL[k] = float(phase < M_PI ? mag : -mag);
                } else {
                    engine.spectrumInL[k] = float(mag * std::cos(phase));
                    engine.spectrumInL[N - k] = float(mag * std::sin(phase));
                }
            }
            core.processSpect(values);
            for (int k = 0; k < kBins; ++k) {
                const double re = engine.spectrumInL[k], im = (k == 0 || k == N / 2) ? 0.0 : engine.spectrumInL[N - k];
                const double p = re * re + im * im;
                const double lvl = p * curve[k];
                const double w = referenceTilt(c.tilt, k);
                // The tilt is an amplitude weight, hence squared against a power. It decides only
                // whether the bin is active; the target below is looked up from the level without
                // the tilt.
                const double cmp = w * w * lvl;
                const bool active = s >= 0 ? cmp < thrP : cmp > thrP;
                // An active gain falls by one factor per hop but stops at its target, and a gain
                // already below the target jumps up to it. With fall 0.001 and target 0.0158, a
                // gain of 1 lands on 0.0158 in one hop. An inactive gain climbs back and stops at
                // 1.
                gain[k] = active ? std::max(gain[k] * fall, referenceTarget(lvl, c.threshold, s))
                                 : std::min(gain[k] * rise, 1.0);
                // Float and double may round a level on the other side of a step: leave those out.
                const double d = 10.0 * std::log10(lvl);
                const bool nearStep = std::fabs(d - std::round(d)) < 1e-3 || std::fabs(cmp / thrP - 1.0) < 1e-4;
                if (nearStep) {
                    // Gains carry over from hop to hop, so the reference takes the core's value
                    // here; otherwise one skipped bin could disagree in every later hop as well.
                    gain[k] = core.gainL[k];
                    continue;
                }
                // Inverted output is the part the gain would have removed.
                const double f = c.invert > 0.5f ? 1.0 - gain[k] : gain[k];
                ASSERT_NEAR(core.gainL[k], gain[k], 2e-4 * gain[k] + 1e-9) << "hop " << hop << " bin " << k;
                // The tolerance scales with the input bin, not with the product: when inverted, 1
                // - gain can be tiny and would carry a large relative error.
                ASSERT_NEAR(engine.spectrumOutL[k], f * re, 2e-4 * std::fabs(re) + 1e-12) << "bin " << k;
                if (k != 0 && k != N / 2) {
                    ASSERT_NEAR(engine.spectrumOutL[N - k], f * im, 2e-4 * std::fabs(im) + 1e-12) << "bin " << k;
                }
                ++checked;
            }
        }
        // Guards against the near-step exclusion quietly skipping so many bins that the comparison
        // proves little: at least nine tenths must have been compared.
        EXPECT_GT(checked, 6 * kBins * 9 / 10);
    }
}

TEST_F(HalvornCore, LevelSearchMatchesALinearScan) {
    start(1);
    // Gives the index of the first step strictly above the level, or kLevels if there is none. The
    // negated comparison matters for NaN, which is below no step and so runs to kLevels, while -1
    // and minus infinity stop at 0.
    auto scan = [&](float lvl) {
        int i = 0;
        while (i < kLevels && !(lvl < core.levelTable()[i])) ++i;
        return i;
    };
    std::vector<float> probes = {0.0f,
                                 -0.0f,
                                 -1.0f,
                                 1.0f,
                                 10.0f,
                                 1e-30f,
                                 1e-40f,
                                 0.79f,
                                 0.8f,
                                 std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity(),
                                 std::numeric_limits<float>::quiet_NaN(),
                                 -std::numeric_limits<float>::quiet_NaN(),
                                 std::numeric_limits<float>::denorm_min(),
                                 std::numeric_limits<float>::max()};
    for (int i = 0; i < kLevels; ++i) {
        const float l = core.levelTable()[i];
        // A step itself belongs to the next index and the float just below it to this one, so
        // these three probes pin down which side of each edge the search takes.
        probes.insert(probes.end(), {l, std::nextafter(l, 0.0f), std::nextafter(l, 2.0f)});
    }
    tamblor::test::Noise noise(tamblor::test::seed());
    for (int i = 0; i < 20000; ++i) probes.push_back(std::pow(10.0f, noise.next() * 7.5f - 6.0f));
    for (float p : probes) ASSERT_EQ(core.levelIndex(p), scan(p)) << p;
}

TEST_F(HalvornCore, TablesAndCoefficients) {
    start(1);
    // Defaults at 44.1 kHz: attack and release 0.5 s, threshold -60 dB, window 100 ms.
    core.processSpect(values);
    // 10^(256 / (0.5 * 44100)) = 10^0.01161 = 1.027093, and the fall factor is its reciprocal
    // because both times are equal.
    EXPECT_NEAR(core.riseFactor, 1.027093f, 1e-6f);
    EXPECT_NEAR(core.fallFactor, 0.973621f, 1e-6f);
    EXPECT_NEAR(core.thresholdPower, 1e-6f, 1e-12f);
    // The window in milliseconds becomes a count of samples: 0.1 s * 44100 = 4410.
    EXPECT_EQ(engine.displayInterval, 4410u);
    for (int i = 0; i < kLevels; ++i) EXPECT_EQ(core.gainTable()[i], 1.0f) << "ratio 0 leaves every bin alone";

    values[kAttack] = 0.0f;
    values[kRelease] = 0.0f;
    values[kGain] = 6.0f;
    values[kAnalysisWindow] = -5.0f;
    core.processSpect(values);
    EXPECT_EQ(core.riseFactor, 999.99994f);
    EXPECT_EQ(core.fallFactor, 0.001f);
    EXPECT_NEAR(engine.gain, 1.9952623f, 1e-6f);
    // A negative window is held at 0 rather than wrapping round in the unsigned interval.
    EXPECT_EQ(engine.displayInterval, 0u);
    values[kAnalysisWindow] = 1e30f;  // far outside the range: still a defined interval
    core.processSpect(values);
    EXPECT_EQ(engine.displayInterval, 0xffffffffu);

    struct Entry {
        float threshold, ratio;
        int level;
        float gain;
    };
    const Entry entries[] = {
        // clang-format off
        {-30, 1.2f, -60, 0.0158489f}, {-30, 1.2f, -90, 2.51189e-4f}, {-30, 1.2f, -120, 3.98107e-6f},
        {-30, 1.2f, -29, 1.0f},       {-30, 1.2f, -1, 1.0f},         {-48, -1.2f, -36, 0.190546f},
        {-48, -1.2f, -24, 0.0363078f}, {-48, -1.2f, -12, 0.00691831f}, {-48, -1.2f, -49, 1.0f},
        {-48, -1.2f, -120, 1.0f},
        // clang-format on
    };
    for (const auto& e : entries) {
        set(kThreshold, e.threshold);
        set(kRatio, e.ratio);
        // Entry 0 of the table is the -120 dB step, so level -24 sits at index 96. With threshold
        // -48 and ratio -1.2 its gain is (-48 + 24) * 1.2 = -28.8 dB, or 0.0363.
        EXPECT_NEAR(core.gainTable()[e.level + 120], e.gain, e.gain * 1e-5f)
            << e.threshold << " " << e.ratio << " " << e.level;
    }
    // The last entry left the ratio at -1.2, and a negative ratio r maps to the slope 1 / (1 - r).
    EXPECT_NEAR(core.ratioSlope, 1.0f / 2.2f, 1e-6f);
}

TEST_F(HalvornCore, TiltCurveIsFiniteEverywhere) {
    start(1);
    for (int k = 0; k < kBins; ++k) ASSERT_EQ(core.tiltCurve[k], 1.0f) << k;
    for (float tilt : {1.0f, -3.0f}) {
        set(kTilt, tilt);
        EXPECT_NEAR(core.tiltCurve[1], std::pow(10.0f, -tilt), 1e-5f * std::pow(10.0f, -tilt));
        EXPECT_NEAR(core.tiltCurve[512], std::pow(10.0f, tilt), 1e-5f * std::pow(10.0f, tilt));
        // The weight crosses 1 between bins 22 and 23, since the square root of 512 is about 22.6.
        // For the negative tilt these two bounds are loose and mainly rule out broken values.
        EXPECT_GT(core.tiltCurve[23], tilt > 0 ? 1.0f : 0.0f);
        EXPECT_LT(core.tiltCurve[22], tilt > 0 ? 1.0f : 2.0f);
        EXPECT_EQ(core.tiltCurve[0], core.tiltCurve[1]) << "DC shares the lowest bin's weight";
    }
}

// ---- learning ---------------------------------------------------------------------------

std::vector<float> periodicNoise(uint32_t seed, float amplitude) {
    std::vector<float> v(SpectEngine::kHopSize);
    tamblor::test::Noise(seed, amplitude).fill(v);
    return v;
}

TEST_F(HalvornCore, LearningConvergesOnASteadySignal) {
    SCOPED_TRACE(tamblor::test::seedText());
    const auto l = periodicNoise(tamblor::test::seed(), 0.3f), r = periodicNoise(tamblor::test::seed() + 3, 0.1f);
    for (Param mode : {kLearnPeak, kLearnAvg}) {
        SCOPED_TRACE(mode == kLearnPeak ? "peak" : "average");
        engine.cleanup();
        values = defaults();
        start(2);
        // Curves survive a new start(), so without this the second mode would begin from the curve
        // the first one learned.
        core.tweakL.fill(1.0f);
        core.tweakR.fill(1.0f);
        renderPeriodic(4, l, r);  // fill the history: from here on every frame is the same
        // Copied before learning starts, as the spectrum the learned curve is checked against at
        // the end.
        const std::vector<float> power(core.powerL.begin(), core.powerL.end());
        const std::vector<float> powerR(core.powerR.begin(), core.powerR.end());

        set(mode, 1.0f);
        EXPECT_EQ(core.displayRecord().learning, 1);
        renderPeriodic(40, l, r);
        EXPECT_EQ(core.learning, 1);
        renderPeriodic(1, l, r);
        EXPECT_EQ(core.learning, 0) << "a pass ends by itself after 41 frames";
        EXPECT_EQ(core.learnCount, 41);
        if (mode == kLearnAvg) {
            // The first channel gathers 41 frames, the second 40.
            EXPECT_NEAR(core.learnedL[100] / power[100], 0.05f * 41, 1e-3f);
            EXPECT_NEAR(core.learnedR[100] / powerR[100], 0.05f * 40, 1e-3f);
        }
        renderPeriodic(3, l, r);
        for (int k = 0; k < kBins; ++k) ASSERT_EQ(core.tweakL[k], 1.0f) << "curves change only when learning is ended";

        set(mode, 0.0f);
        // Switching the mode off is what turns the gathered powers into a curve, and it clears the
        // count for the next pass.
        EXPECT_EQ(core.learnCount, 0);
        // The learned curve flattens the signal's spectrum: every weighted level is the mean.
        double mean = 0;
        for (float p : power) mean += p;
        mean /= kBins;
        for (int k = 0; k < kBins; ++k) {
            ASSERT_TRUE(std::isfinite(core.tweakL[k]) && core.tweakL[k] > 0) << k;
            // Each point must be the mean divided by the bin's power: a bin at twice the mean gets
            // 0.5, one at a quarter of it gets 4.
            ASSERT_NEAR(power[k] * core.tweakL[k] / mean, 1.0, 1e-3) << "bin " << k;
        }
        EXPECT_NE(core.tweakR[100], core.tweakL[100]);
    }
}

TEST_F(HalvornCore, LearningKeepsCurvesFiniteOnSilenceAndZeroPoints) {
    start(1);
    core.tweakL[5] = 2.0f;  // a drawn point
    core.tweakL[7] = 0.0f;  // a degenerate one
    const std::vector<float> silence(SpectEngine::kHopSize, 0.0f);
    set(kLearnAvg, 1.0f);
    // 41 hops make a complete pass, but with nothing gathered there is no spectrum to divide by
    // when the switch goes off.
    renderPeriodic(41, silence, silence);
    set(kLearnAvg, 0.0f);
    EXPECT_EQ(core.tweakL[5], 2.0f) << "a silent pass keeps the curve it had";
    for (int k = 0; k < kBins; ++k) ASSERT_TRUE(std::isfinite(core.tweakL[k])) << k;

    // A pass over real signal after that replaces the curve with finite positive values.
    const auto l = periodicNoise(tamblor::test::seed(), 0.5f);
    set(kLearnPeak, 1.0f);
    renderPeriodic(41, l, l);
    set(kLearnPeak, 0.0f);
    for (int k = 0; k < kBins; ++k) ASSERT_TRUE(std::isfinite(core.tweakL[k]) && core.tweakL[k] > 0) << k;
}

TEST_F(HalvornCore, ResetRestoresFlatCurves) {
    start(2);
    core.tweakL[3] = 4.0f;
    core.tweakR[9] = 0.5f;
    // Gathered powers are seeded too, since reset must clear them along with both channels'
    // curves.
    core.learnedL[2] = 1.0f;
    set(kReset, 1.0f);
    for (int k = 0; k < kBins; ++k) {
        ASSERT_EQ(core.tweakL[k], 1.0f);
        ASSERT_EQ(core.tweakR[k], 1.0f);
        ASSERT_EQ(core.learnedL[k], 0.0f);
    }
}

TEST_F(HalvornCore, CurvesOutliveReinitialisation) {
    start(2);
    core.tweakL[3] = 4.0f;
    core.tweakR[400] = 0.25f;
    core.cleanup();
    engine.cleanup();
    EXPECT_EQ(core.displayRecord().valid, 0);
    // Coming back with one channel and another rate checks that the right curve is kept even while
    // the right channel is not in use.
    engine.initialize(1);
    core.initialize(values, 96000.0);
    EXPECT_EQ(core.tweakL[3], 4.0f);
    EXPECT_EQ(core.tweakR[400], 0.25f);
    EXPECT_EQ(core.displayRecord().valid, 1);
    EXPECT_EQ(core.displayRecord().sampleRate, 96000.0f);
}

TEST_F(HalvornCore, RatioZeroPassesAndInvertSilences) {
    start(1);
    // The pattern runs from -3 to 3 and includes zeros. Equality can be exact because the gains
    // start at 1 and ratio 0 never lowers them; inverting then multiplies by 1 - 1 = 0.
    for (int k = 0; k < N; ++k) engine.spectrumInL[k] = float(k % 7) - 3.0f;
    core.processSpect(values);
    for (int k = 0; k < N; ++k) ASSERT_EQ(engine.spectrumOutL[k], engine.spectrumInL[k]) << k;
    values[kInvert] = 1.0f;
    core.processSpect(values);
    for (int k = 0; k < N; ++k) ASSERT_EQ(engine.spectrumOutL[k], 0.0f) << k;
}

TEST_F(HalvornCore, ValuesThatAreNotNumbersAreNeverActedOn) {
    // Before initialising (as a restored state may hold them) and while running.
    values.fill(std::numeric_limits<float>::quiet_NaN());
    start(2);
    const auto l = periodicNoise(tamblor::test::seed(), 0.5f);
    renderPeriodic(8, l, l);
    EXPECT_TRUE(std::isfinite(core.riseFactor) && std::isfinite(core.fallFactor));
    EXPECT_TRUE(std::isfinite(core.thresholdPower));
    values = defaults();
    values[kRatio] = 1.2f;
    core.parameterUpdate(values);
    // Written straight into `values`, so the NaN reaches the core through the per-hop callback.
    // The slope must stay at the 2.2 that ratio 1.2 gave.
    values[kRatio] = std::numeric_limits<float>::quiet_NaN();
    values[kAttack] = std::numeric_limits<float>::quiet_NaN();
    renderPeriodic(8, l, l);
    EXPECT_NEAR(core.ratioSlope, 2.2f, 1e-6f) << "the last number stays applied";
    for (int k = 0; k < kBins; ++k) ASSERT_TRUE(std::isfinite(core.gainL[k])) << k;
    for (int k = 0; k < N; ++k) ASSERT_TRUE(std::isfinite(engine.spectrumOutL[k])) << k;
}

// ---- curve resampling ---------------------------------------------------------------------

TEST(HalvornCurveResample, EveryLengthStaysInBounds) {
    struct Case {
        size_t bytes;
        const char* what;
    };
    const Case cases[] = {{2052, "exact"},
                          {4104, "double"},
                          {684, "a third"},
                          {2053, "one stray byte"},
                          {2400, "a little long"},
                          {800, "short, uneven"},
                          {4, "one value"},
                          {7, "one value and bytes"},
                          {1, "less than a value"},
                          {0, "empty"},
                          {685, "171 values and a stray byte"},
                          {1027, "256 values and three stray bytes"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Exactly the stored bytes, so the sanitiser sees any read past them.
        std::vector<unsigned char> data(c.bytes);
        // Only whole floats count as stored values: 685 bytes hold 171 of them, and the last byte
        // must be ignored.
        const size_t stored = c.bytes / 4;
        for (size_t i = 0; i < stored; ++i) {
            const float v = 1.0f + float(i);
            std::memcpy(data.data() + 4 * i, &v, 4);
        }
        // The fill value -7 is never stored, so a point the call leaves alone is recognisable, and
        // a refused input must leave all of them so.
        tamblor::test::GuardedBuffer<float> curve(kBins, -7.0f);
        const bool ok = resampleCurve(data.data(), data.size(), curve.data());
        EXPECT_TRUE(curve.intact());
        if (stored == 0) {
            EXPECT_FALSE(ok);
            for (int i = 0; i < kBins; ++i) ASSERT_EQ(curve[i], -7.0f);
            continue;
        }
        ASSERT_TRUE(ok);
        for (int i = 0; i < kBins; ++i) {
            float want;
            if (stored >= size_t(kBins)) {
                // 4104 bytes hold 1026 values, so k is 2 and point i averages 1 + 2i and 2 + 2i,
                // giving 1.5 + 2i. With 600 values k is 1, and those past the curve's length go
                // unused.
                const size_t k = stored / kBins;
                want = 1.0f + float(i * k) + float(k - 1) / 2.0f;  // mean of k consecutive values
            } else {
                // 1027 bytes give 2052 / 1027 = 1, where 1024 would give 2: each of the 256 values
                // fills one point and the last is held from there on. 800 bytes repeat each value
                // twice, then hold the last.
                const size_t k = kCurveBytes / c.bytes;  // from the length in bytes, stray bytes included
                want = 1.0f + float(std::min(i / k, stored - 1));
            }
            ASSERT_EQ(curve[i], want) << "point " << i;
        }
    }
}

TEST(HalvornCurveResample, EveryByteLengthUpToTwiceTheCurve) {
    // Whatever the length, the curve is filled from the stored values only and nothing outside
    // either buffer is touched (the sanitiser build checks the reads).
    for (size_t bytes = 0; bytes <= 2 * kCurveBytes + 8; ++bytes) {
        std::vector<unsigned char> data(bytes);
        for (size_t i = 0; i < bytes / 4; ++i) {
            // Stored values stay within 2 to 12, and so does any mean or repeat of them. A point
            // outside that range, such as the -1 fill, was not made from stored values alone.
            const float v = 2.0f + float(i % 11);
            std::memcpy(data.data() + 4 * i, &v, 4);
        }
        tamblor::test::GuardedBuffer<float> curve(kBins, -1.0f);
        ASSERT_EQ(resampleCurve(data.data(), data.size(), curve.data()), bytes >= 4) << bytes;
        ASSERT_TRUE(curve.intact()) << bytes;
        if (bytes < 4) continue;
        for (int i = 0; i < kBins; ++i) ASSERT_TRUE(curve[i] >= 2.0f && curve[i] <= 12.0f) << bytes << " " << i;
    }
}

}  // namespace
