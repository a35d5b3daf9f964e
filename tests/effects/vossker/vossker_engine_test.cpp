// The granular delay's engine and the feedback chain it shares: figures, grain life, windows and
// the long-run and limit cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "FeedbackChain.h"
#include "VosskerEngine.h"
#include "delayrig.h"
#include "testsupport.h"

namespace {

using namespace vsk;
using Values = VosskerEngine::Values;

using Rig = tamblor::test::DelayRig<VosskerEngine>;
using tamblor::test::renderSliced;

Values defaults() { return tamblor::test::defaultValues<Values>(kParams); }

TEST(FeedbackChain, FilterCoefficients) {
    struct Case {
        float freq, resonance;
        double rate;
        float b1, b2;
    } cases[] = {
        {1000, 50, 44100, -1.87897301f, 0.898141265f},
        {5000, 0, 44100, -1.03517127f, 0.367810726f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.freq);
        const auto k = delaydsp::filterCoefficients(c.freq, c.resonance, c.rate);
        EXPECT_NEAR(k.b1, c.b1, 2e-6);
        EXPECT_NEAR(k.b2, c.b2, 2e-6);
        EXPECT_FLOAT_EQ(k.a1, 2 * k.a0);
        // Unity gain at DC: (a0 + a1 + a0) / (1 + b1 + b2).
        EXPECT_NEAR((4 * k.a0) / (1 + k.b1 + k.b2), 1.0, 1e-4);
        EXPECT_TRUE(k.inPath);
        EXPECT_FALSE(k.atNyquist);
    }
    EXPECT_FALSE(delaydsp::filterCoefficients(19500, 50, 44100).inPath);
    const auto nyquist = delaydsp::filterCoefficients(20000, 50, 32000);
    EXPECT_TRUE(nyquist.atNyquist);
    EXPECT_EQ(nyquist.freq, 16000.0f);
}

TEST(FeedbackChain, CubicMeetsItsSamplesAndTheGlideStopsOnItsTarget) {
    EXPECT_EQ(delaydsp::catmullRom(0.3f, -0.2f, 0.9f, 0.4f, 0.0f), -0.2f);
    EXPECT_FLOAT_EQ(delaydsp::catmullRom(0.3f, -0.2f, 0.9f, 0.4f, 1.0f), 0.9f);
    // A straight line stays straight.
    EXPECT_NEAR(delaydsp::catmullRom(1, 2, 3, 4, 0.25f), 2.25f, 1e-6);

    // Steps that land exactly on the target stop there instead of running on.
    delaydsp::Glide g;
    g.step = 0.25f;
    float run = 0.5f;
    for (int i = 0; i < 4; ++i) run = g.advance(run, 1.0f);
    EXPECT_EQ(run, 1.0f);
    EXPECT_EQ(g.step, 0.0f);
    // A step too small to move the value lands on the target rather than stalling short of it.
    g.step = 1e-6f;
    EXPECT_EQ(g.advance(499.95f, 500.0f), 500.0f);
}

// The feedback path's arctangent against the C library's, over the whole line and at its edges.
TEST(FeedbackChain, ArctanMatchesTheLibrary) {
    double worst = 0;
    for (double x = -40; x <= 40; x += 0.000731) worst = std::max(worst, std::fabs(delaydsp::arctan(x) - std::atan(x)));
    for (double x :
         {0.0, -0.0, 1.0, -1.0, 0.0625, 0.9375, 1e-30, 1e30, -1e30, 1e300, double(INFINITY), double(-INFINITY)})
        worst = std::max(worst, std::fabs(delaydsp::arctan(x) - std::atan(x)));
    EXPECT_LT(worst, 1e-14);
    EXPECT_TRUE(std::isnan(delaydsp::arctan(NAN)));
    // What the line holds is the float of atan + 1e-6.
    tamblor::test::Noise noise(11, 4.0f);
    int differ = 0;
    for (int i = 0; i < 100000; ++i) {
        const float v = noise.next();
        differ += delaydsp::saturate(v) != static_cast<float>(std::atan(double(v)) + 1e-6);
    }
    EXPECT_EQ(differ, 0);
}

// A batch of values (a multiple of four) through a two-lane saturation, two at a time.
template <__m128 (*Saturate)(__m128d)>
void inPairs(const float* in, float* out, int n) {
    for (int k = 0; k < n; k += 2)
        _mm_storel_pi(reinterpret_cast<__m64*>(out + k), Saturate(_mm_setr_pd(in[k], in[k + 1])));
}

// Each lane form against the scalar saturation. The two-lane form of the same arctangent gives the
// same doubles and so the same float, bit for bit; the pitch-shifting delay's form stays within one
// unit in the last place and the granular delay's single-precision form within three (a unit of 2^-20
// at least, where the arctangent all but cancels the lift). Every float from 2^-5 to 2^5 in size, of
// both signs, is tried: every case the forms choose between begins in there (the table's steps at odd
// sixteenths and its turn at 1, the octants at tan(pi/8) and tan(3 pi/8)), with a stretch of each.
// Outside it each form stays in one case whose operations are the same for every input, so every
// 509th bit pattern and the limits (zeros, infinities, NaN, the polynomial's bound at 2^52) stand for
// the rest.
TEST(FeedbackChain, LaneFormsHoldToTheScalarSaturation) {
    struct Form {
        const char* name;
        void (*run)(const float* in, float* out, int n);
        double units;  // 0: the same float, bit for bit
    } forms[] = {
        {"two-lane", inPairs<delaydsp::saturate2>, 0},
        {"polynomial", inPairs<delaydsp::saturatePolynomial2>, 1},
        {"single",
         [](const float* in, float* out, int n) {
             for (int k = 0; k < n; k += 4) _mm_storeu_ps(out + k, delaydsp::saturateSingle4(_mm_loadu_ps(in + k)));
         },
         3},
    };
    constexpr int kForms = 3;
    // How far got lies from want, in units in the last place of the larger of the two.
    auto distance = [](float got, float want) -> double {
        if (std::isnan(want) || std::isnan(got)) return std::isnan(want) && std::isnan(got) ? 0 : INFINITY;
        const float size = std::max({std::fabs(got), std::fabs(want), 0x1p-20f});
        return std::fabs(double(got) - double(want)) / std::ldexp(1.0, std::ilogb(size) - 23);
    };
    double worst[kForms] = {};
    float worstAt[kForms] = {};
    int64_t tried = 0, arctanDiffers = 0;
    constexpr int kBatch = 4096;
    alignas(16) uint32_t in[kBatch];
    alignas(16) float x[kBatch], want[kBatch], got[kBatch];
    int filled = 0;
    auto check = [&] {
        while (filled % 4) in[filled++] = 0;
        std::memcpy(x, in, sizeof(float) * size_t(filled));
        for (int k = 0; k < filled; ++k) want[k] = delaydsp::saturate(x[k]);
        // The two-lane arctangent gives the very doubles of the scalar one (but for the sign of a zero).
        for (int k = 0; k < filled; k += 2) {
            alignas(16) double lanes[2];
            _mm_store_pd(lanes, delaydsp::arctan(_mm_setr_pd(x[k], x[k + 1])));
            for (int j = 0; j < 2; ++j) {
                const double scalar = delaydsp::arctan(double(x[k + j]));
                arctanDiffers += std::isnan(scalar) ? !std::isnan(lanes[j]) : scalar != lanes[j];
            }
        }
        for (int f = 0; f < kForms; ++f) {
            forms[f].run(x, got, filled);
            for (int k = 0; k < filled; ++k) {
                if (std::memcmp(&got[k], &want[k], sizeof(float)) == 0) continue;
                const double d = distance(got[k], want[k]);
                if (d > worst[f]) worst[f] = d, worstAt[f] = x[k];
            }
        }
        tried += filled;
        filled = 0;
    };
    auto add = [&](uint32_t bits) {
        in[filled++] = bits;
        if (filled == kBatch) check();
    };
    auto bitsOf = [](float v) {
        uint32_t b;
        std::memcpy(&b, &v, sizeof b);
        return b;
    };
    for (uint32_t sign : {0u, 0x80000000u})
        for (uint32_t b = bitsOf(0x1p-5f); b <= bitsOf(0x1p5f); ++b) add(sign | b);
    for (uint64_t b = 0; b < (uint64_t(1) << 32); b += 509) add(uint32_t(b));
    for (float v : {0.0f, -0.0f, INFINITY, -INFINITY, NAN, -NAN, 0x1p52f, -0x1p52f, std::nextafter(0x1p52f, 0.0f),
                    std::nextafter(0x1p52f, INFINITY), 3.4e38f, -3.4e38f, 1e-45f, -1e-45f, -1e-6f, 1e-6f})
        add(bitsOf(v));
    check();
    EXPECT_GT(tried, int64_t(1) << 27);
    EXPECT_EQ(arctanDiffers, 0);
    for (int f = 0; f < kForms; ++f) EXPECT_LE(worst[f], forms[f].units) << forms[f].name << " at " << worstAt[f];
}

// The granular delay's own line write works on four floats at once: it stays within 3 units in
// the last place of the double arctangent rounded, keeps NaN and limits infinities.
TEST(VosskerEngine, FourWideLineWriteFollowsTheArctangent) {
    auto ulps = [](float a, float b) {
        int32_t x, y;
        std::memcpy(&x, &a, 4);
        std::memcpy(&y, &b, 4);
        return std::abs(x - y);
    };
    int worst = 0;
    alignas(16) float in[4], out[4];
    for (double x = -50; x <= 50; x += 0.0001237) {
        for (int k = 0; k < 4; ++k) in[k] = static_cast<float>(x + k * 0.00003);
        _mm_store_ps(out, delaydsp::saturateSingle4(_mm_load_ps(in)));
        for (int k = 0; k < 4; ++k) worst = std::max(worst, ulps(out[k], delaydsp::saturate(in[k])));
    }
    EXPECT_LE(worst, 3);
    const float special[4] = {float(INFINITY), -float(INFINITY), 1e30f, 0.0f};
    _mm_store_ps(out, delaydsp::saturateSingle4(_mm_loadu_ps(special)));
    for (int k = 0; k < 4; ++k) EXPECT_LE(ulps(out[k], delaydsp::saturate(special[k])), 1) << special[k];
    EXPECT_TRUE(std::isnan(_mm_cvtss_f32(delaydsp::saturateSingle4(_mm_set1_ps(NAN)))));
}

TEST(VosskerEngine, GeneratorAndRatios) {
    uint32_t x = 0;
    const uint32_t expected[] = {907633515u, 2641306770u, 4111285669u};
    for (uint32_t e : expected) EXPECT_EQ(x = VosskerEngine::randomULong(x), e);
    const auto& t = ratioTable();
    EXPECT_EQ(t[6], 1.4142135f);
    EXPECT_FLOAT_EQ(t[1], 1.05946314f);
    EXPECT_FLOAT_EQ(t[7], 1.49830711f);
    EXPECT_EQ(t[13 + 1], 16.0f / 15);
    EXPECT_EQ(t[13 + 11], 15.0f / 8);
}

TEST(VosskerEngine, TimeLockAt120Bpm) {
    const float q = static_cast<float>(delaydsp::beatsPerSecond(120) * 44100.0);
    EXPECT_EQ(q, 88200.0f);
    struct Case {
        float d, locked;
    } cases[] = {{22052, 29400}, {44102, 88200}, {132302, 88200}, {200000, 176400}};
    for (const Case& c : cases) EXPECT_EQ(VosskerEngine::lockDelay(c.d, q), c.locked) << c.d;
    for (double tempo : {0.0, -10.0, double(NAN), double(INFINITY)})
        EXPECT_EQ(delaydsp::beatsPerSecond(tempo), 0.0f) << tempo;

    // In the engine: 500 ms locks to 29400 (+2 in the line) with a tempo and stays unlocked without.
    Values v = defaults();
    v[kTime] = 500;
    v[kTimeLock] = 1;
    Rig rig;
    rig.run(v, 3 * 44100, {.tempo = 120});
    EXPECT_EQ(rig.engine.delaySamples(), 29400.0f);
    rig.run(v, 4096);
    EXPECT_EQ(rig.engine.delaySamples(), 22052.0f);
    EXPECT_TRUE(std::isfinite(rig.peak));
}

TEST(VosskerEngine, NoGrainsWithoutDensity) {
    Values v = defaults();
    v[kDensity] = 0;
    v[kMix] = 30;
    Rig rig;
    rig.run(v, 8192);
    EXPECT_EQ(rig.engine.activeGrains(), 0);
    for (size_t i = 0; i < rig.lastL.size(); ++i)
        ASSERT_EQ(rig.lastL[i], static_cast<float>(static_cast<double>(rig.lastIn[i]) * (1 - 0.01 * 30.0))) << i;
}

// With start variation each grain ends later than the one eight spawns on begins, so the spawn
// after a full house waits for a slot.
TEST(VosskerEngine, DenseLongGrainsFillEverySlotAndTheNextSpawnWaits) {
    Values v = defaults();
    v[kGrainSize] = 50;
    v[kDensity] = 200;
    v[kGStartVari] = 100;
    Rig rig;
    rig.run(v, 3 * 44100);
    int most = 0;
    bool waited = false;
    rig.step(v, 44100, [&] {
        const auto& e = rig.engine;
        most = std::max(most, e.activeGrains());
        // A spawn is due (one interval, G / 8, has passed) but every slot is busy.
        const float g = e.delaySamples() * 50 * 0.01f;
        if (e.activeGrains() == 8 && static_cast<float>(e.lastSpawn()) + g / 8 < static_cast<float>(e.now()))
            waited = true;
    });
    EXPECT_EQ(most, 8);
    EXPECT_TRUE(waited);
}

// Every slot's window against 0.5 - 0.5 cos(2 pi (now - start) w), with the long grain's flat top
// and its fade-out measured from the fade-out start.
TEST(VosskerEngine, WindowsShortAndLong) {
    struct Case {
        const char* what;
        float size, density;
        bool longGrain;
    } cases[] = {{"short grain, 50 ms", 5, 1, false}, {"long grain, 500 ms", 50, 20, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Values v = defaults();
        v[kGrainSize] = c.size;
        v[kDensity] = c.density;  // one grain at a time
        Rig rig;
        rig.run(v, 3 * 44100);
        double worst = 0, top = 0;
        int checked = 0;
        rig.step(v, 2 * 44100, [&] {
            for (int s = 0; s < kNumSlots; ++s) {
                const Grain& g = rig.engine.slot(s);
                const double now = rig.engine.now();
                if (!g.active || g.start > now) continue;
                const double fade = 0.05 * 44100;
                double expect;
                if (!c.longGrain) {
                    expect = 0.5 - 0.5 * std::cos(2 * M_PI * (now - g.start) / g.length);
                } else if (now <= g.fadeInEnd) {
                    expect = 0.5 - 0.5 * std::cos(2 * M_PI * (now - g.start) * 10 / 44100);
                } else if (now >= g.fadeOutStart) {
                    expect = 0.5 - 0.5 * std::cos(2 * M_PI * 10 / 44100 * (now - fade - g.fadeOutStart));
                } else {
                    expect = 1;
                }
                worst = std::max(worst, std::fabs(rig.engine.gain(s) - expect));
                top = std::max(top, rig.engine.gain(s));
                ++checked;
            }
        });
        EXPECT_GT(checked, 1000);
        EXPECT_LT(worst, 1e-6);
        EXPECT_NEAR(top, 1.0, 1e-5);
        EXPECT_EQ(rig.engine.slot(0).fadeInEnd == rig.engine.slot(0).fadeOutStart, !c.longGrain);
    }
}

// The played window runs as a recurrence between the points where it starts again; it must stay
// on the cosine itself over long grains and fades, across spawns, reversed and gliding grains.
TEST(VosskerEngine, RecurrentWindowsFollowTheCosine) {
    Values v = defaults();
    v[kTime] = 300;
    v[kGrainSize] = 50;  // long grains first, with fades and a flat top
    v[kDensity] = 200;
    v[kGStartVari] = 60;
    v[kGReversal] = 50;
    v[kOctVari] = 1;
    v[kTimeVari] = 20;
    v[kFeedback] = 0;  // differences would recirculate
    v[kPitch0 + 7] = 1;
    VosskerEngine fast, exact;
    ASSERT_TRUE(fast.allocate(2, 44100));
    ASSERT_TRUE(exact.allocate(2, 44100));
    exact.setExactWindows(true);
    tamblor::test::Noise noise(11);
    std::vector<float> inL(256), inR(256), out[2][2];
    for (auto& o : out) o[0].resize(256), o[1].resize(256);
    double worst = 0, peak = 0;
    int busy = 0;
    for (int block = 0; block < 10 * 44100 / 256; ++block) {
        if (block == 4 * 44100 / 256) {
            v[kGrainSize] = 5;  // short Hann grains, and the delay glides down
            v[kTime] = 120;
        }
        noise.fill(inL);
        noise.fill(inR);
        fast.process(inL.data(), inR.data(), out[0][0].data(), out[0][1].data(), 256, v.data(), 0);
        exact.process(inL.data(), inR.data(), out[1][0].data(), out[1][1].data(), 256, v.data(), 0);
        for (int c = 0; c < 2; ++c)
            for (size_t i = 0; i < 256; ++i) {
                worst = std::max(worst, static_cast<double>(std::fabs(out[0][c][i] - out[1][c][i])));
                peak = std::max(peak, static_cast<double>(std::fabs(out[1][c][i])));
            }
        busy = std::max(busy, fast.activeGrains());
        ASSERT_EQ(fast.activeGrains(), exact.activeGrains());
    }
    EXPECT_EQ(busy, 8);
    EXPECT_GT(peak, 0.1);
    EXPECT_LT(worst, 1e-6) << "peak " << peak;
}

TEST(VosskerEngine, ReversalAndPitchClasses) {
    struct Case {
        float reversal;
        bool allReversed, noneReversed;
    } cases[] = {{100, true, false}, {0, false, true}};
    for (const Case& c : cases) {
        Values v = defaults();
        v[kGrainSize] = 10;
        v[kDensity] = 200;
        v[kGReversal] = c.reversal;
        v[kPitch0] = 0;  // all classes off: unison
        Rig rig;
        rig.run(v, 2 * 44100);
        int seen = 0;
        rig.step(v, 20000, [&] {
            for (int s = 0; s < kNumSlots; ++s) {
                const Grain& g = rig.engine.slot(s);
                if (!g.active) continue;
                ++seen;
                if (c.allReversed) {
                    ASSERT_EQ(g.increment, -1.0f);
                }
                if (c.noneReversed) {
                    ASSERT_EQ(g.increment, 1.0f);
                }
            }
        });
        EXPECT_GT(seen, 0);
    }
}

TEST(VosskerEngine, HostValuesOutsideTheirRangesAreClamped) {
    float host[kNumParams];
    for (int id = 0; id < kNumParams; ++id) host[id] = NAN;
    host[kFilterFreq] = -5;
    host[kOctave] = 1e30f;
    host[kOctVari] = -3;
    host[kTime] = 1e9f;
    const Values v = VosskerEngine::clampValues(host);
    EXPECT_EQ(v[kFilterFreq], 20.0f);
    EXPECT_EQ(v[kOctave], 4.1f);  // the highest octave a note writes
    EXPECT_EQ(v[kOctVari], 0.0f);
    EXPECT_EQ(v[kTime], 10000.0f);
    EXPECT_EQ(v[kMix], 100.0f);
    EXPECT_EQ(v[kPitch0], 1.0f);
    // MIDI's octaves survive.
    host[kOctave] = -4.0001f;
    EXPECT_EQ(VosskerEngine::clampValues(host)[kOctave], -4.0001f);

    // And they play: the extreme values neither hang nor make NaN.
    Values extreme{};
    std::copy(std::begin(host), std::end(host), extreme.begin());
    extreme[kOctave] = 1e30f;
    extreme[kOctVari] = 1e30f;
    extreme[kDensity] = 1e9f;
    Rig rig;
    rig.run(extreme, 44100);
    EXPECT_TRUE(std::isfinite(rig.peak));
}

// At 32 kHz the default 20 kHz is limited to Nyquist, where the low-pass must pass the signal
// unchanged: the line holds atan of the DC-blocked input and nothing that grows.
TEST(VosskerEngine, FilterAtNyquistStaysBounded) {
    Values v = defaults();
    v[kDensity] = 0;
    Rig rig(1, 32000);
    rig.run(v, 4 * 60 * 32000, {.level = 0.9f, .block = 4096});
    EXPECT_TRUE(rig.engine.filter().atNyquist);
    float most = 0;
    for (int32_t i = 0; i < kLineLength; ++i) most = std::max(most, std::fabs(rig.engine.lineSample(0, i)));
    EXPECT_LT(most, 1.3f);

    // The last samples written, against a double reference of the DC blocker and atan.
    std::vector<float> in(4096), out(4096);
    tamblor::test::Noise noise(7, 0.9f);
    noise.fill(in);
    rig.engine.reset();
    rig.engine.process(in.data(), nullptr, out.data(), nullptr, 4096, v.data(), 0);
    const double pole = static_cast<float>(1 - 126.0 / 32000);
    double z = 0, prev = 0, worst = 0;
    const int32_t start = (rig.engine.writeIndex() - 4096) & kLineMask;
    for (int i = 0; i < 4096; ++i) {
        z = in[static_cast<size_t>(i)] - prev + pole * z;
        prev = in[static_cast<size_t>(i)];
        worst = std::max(worst, std::fabs(rig.engine.lineSample(0, start + i) - (std::atan(z) + 1e-6)));
    }
    EXPECT_LT(worst, 1e-5);
}

// Hours of running in a few seconds: the counter is moved back and grains keep coming.
TEST(VosskerEngine, SampleCounterIsRebased) {
    Values v = defaults();
    v[kTime] = 20;
    v[kDensity] = 200;
    Rig rig(1);
    rig.run(v, 5 * static_cast<size_t>(VosskerEngine::kRebase) + 12345, {.block = 4096});
    EXPECT_LT(rig.engine.now(), 2 * VosskerEngine::kRebase);
    EXPECT_GE(rig.engine.now(), VosskerEngine::kRebase);
    EXPECT_LT(rig.engine.now() - rig.engine.lastSpawn(), 100);
    EXPECT_GT(rig.engine.activeGrains(), 0);
    EXPECT_TRUE(std::isfinite(rig.peak));
}

// The engine's output depends on the parameter timeline alone, not on how calls slice it.
TEST(VosskerEngine, SameOutputForAnySlicing) {
    Values v = defaults();
    v[kGrainSize] = 30;
    v[kDensity] = 150;
    v[kGStartVari] = 40;
    v[kTimeVari] = 30;
    v[kOctVari] = 1;
    v[kPitch0 + 7] = 1;
    v[kFeedback] = 60;
    v[kTime] = 150;
    const std::vector<float> whole = renderSliced<VosskerEngine>(v, 4096, 30000, 3);
    EXPECT_EQ(whole, renderSliced<VosskerEngine>(v, 1, 30000, 3));
    EXPECT_EQ(whole, renderSliced<VosskerEngine>(v, 137, 30000, 3));
}

// Host values and tempo that change between calls, mid control block: the blocks after a change take
// the new values whether a call holds one frame or thousands.
TEST(VosskerEngine, ChangesBetweenCallsTakeEffectForAnySlicing) {
    Values a = defaults();
    a[kGrainSize] = 40;
    a[kDensity] = 180;
    a[kPitch0 + 7] = 1;
    a[kFeedback] = 50;
    a[kTime] = 500;
    a[kTimeLock] = 1;
    Values b = a;
    b[kMix] = 20;
    b[kFeedback] = 80;
    b[kOctave] = -1;
    struct Segment {
        size_t frames;
        const Values& v;
        double tempo;
    } timeline[] = {{100007, a, 120}, {5013, b, 120}, {3001, b, 0}, {7000, a, 90}};  // the time glide settles first
    const auto render = [&](uint32_t block) {
        VosskerEngine e;
        EXPECT_TRUE(e.allocate(2, 44100));
        tamblor::test::Noise noise(9);
        std::vector<float> out;
        for (const Segment& s : timeline) {
            std::vector<float> inL(s.frames), inR(s.frames), outL(s.frames), outR(s.frames);
            noise.fill(inL);
            noise.fill(inR);
            for (size_t pos = 0; pos < s.frames; pos += block) {
                const uint32_t n = static_cast<uint32_t>(std::min<size_t>(block, s.frames - pos));
                e.process(&inL[pos], &inR[pos], &outL[pos], &outR[pos], n, s.v.data(), s.tempo);
            }
            out.insert(out.end(), outL.begin(), outL.end());
            out.insert(out.end(), outR.begin(), outR.end());
        }
        return out;
    };
    const std::vector<float> whole = render(8192);
    EXPECT_EQ(whole, render(1));
    EXPECT_EQ(whole, render(300));
}

// Short delays with grains starting at or ahead of the write point, slower ones crossing it: a grain
// reads frames written a few samples before within the same call, and must see them exactly as
// frame-by-frame calls do.
TEST(VosskerEngine, GrainsAtTheWritePointMatchFrameByFrameCalls) {
    struct Case {
        const char* what;
        float time, octave, reversal;
    } cases[] = {{"unison, 20 ms", 20, 0, 0}, {"an octave down, 40 ms, half reversed", 40, -1, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Values v = defaults();
        v[kTime] = c.time;
        v[kOctave] = c.octave;
        v[kGReversal] = c.reversal;
        v[kGrainSize] = 50;
        v[kDensity] = 200;
        v[kGStartVari] = 50;
        v[kFeedback] = 90;
        v[kTimeVari] = 100;  // grains start anywhere from a delay behind to a delay ahead
        const std::vector<float> whole = renderSliced<VosskerEngine>(v, 4096, 20000, 5);
        EXPECT_EQ(whole, renderSliced<VosskerEngine>(v, 1, 20000, 5));
        EXPECT_EQ(whole, renderSliced<VosskerEngine>(v, 61, 20000, 5));
    }
}

}  // namespace
