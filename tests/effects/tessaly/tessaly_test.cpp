// The waveshaper: its polynomial sum against cos(nθ) in double precision and the figures a user
// reads off a scope, the kernel's stride and silence flag, and the unit's parameters and property.
#include <gtest/gtest.h>

#include <AUComponentEntry.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <numbers>
#include <vector>

#include "tessaly.h"
#include "testsupport.h"

namespace {

using Levels = float[tessaly_dsp::kLevels];
// The figures hold to a few float steps near full scale (the weighted sum is gathered into one
// polynomial before it meets the samples).
constexpr double kFigure = 4e-7;
constexpr int kOrders[tessaly_dsp::kLevels] = {1, 2, 3, 4, 5, 7};

// T_n(x) = cos(n acos x) inside [-1, 1].
double reference(const Levels& levels, double x) {
    double sum = 0, y = 0;
    for (int k = 0; k < tessaly_dsp::kLevels; ++k) {
        const double g = std::pow(10.0, levels[k] / 20.0);
        sum += g;
        y += g * std::cos(kOrders[k] * std::acos(x));
    }
    return y / sum;
}

float shaped(const Levels& levels, float x) { return tessaly_dsp::shape(tessaly_dsp::weights(levels), x); }

TEST(TessalyShaper, FiguresAtChosenInputs) {
    struct Case {
        Levels levels;
        float x, expected;
    };
    const Case cases[] = {
        {{0, -60, -60, -60, -60, -60}, 0.0f, 0.0f},
        {{0, -60, -60, -60, -60, -60}, 0.5f, 0.496517301f},
        {{0, -60, -60, -60, -60, -60}, 1.0f, 1.0f},
        {{0, -60, -60, -60, -60, -60}, -1.0f, -0.996019721f},
        {{0, -60, -60, -60, -60, -60}, 0.25f, 0.247702837f},
        {{0, 0, 0, 0, 0, 0}, 1.0f, 1.0f},
        {{0, 0, 0, 0, 0, 0}, 0.0f, 0.0f},
        {{0, 0, 0, 0, 0, 0}, -1.0f, -1.0f / 3},
        {{-60, 0, -60, -60, -60, -60}, 0.0f, -0.994029582f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "x " << c.x << " levels " << c.levels[0] << "," << c.levels[1]);
        EXPECT_NEAR(shaped(c.levels, c.x), c.expected, kFigure);
        EXPECT_NEAR(shaped(c.levels, c.x), reference(c.levels, c.x), 2e-6);
    }
}

// The weighted sum at x = -1, where every T_n is (-1)^n, from the unit's own weights, in double.
double sumAtMinusOne(const tessaly_dsp::Weights& w) {
    double sum = 0, y = 0;
    for (int k = 0; k < tessaly_dsp::kLevels; ++k) {
        sum += w.g[k];
        y += kOrders[k] % 2 ? -double(w.g[k]) : double(w.g[k]);
    }
    return y / sum;
}

TEST(TessalyShaper, FullScaleComesOutExact) {
    // Every T_n(1) is 1: x = 1 gives exactly 1. At x = -1 the output is the weighted sum of the (-1)^n
    // rounded once, and at x = 0 it is exactly 0 when the 2nd and 4th levels are equal (T2(0) = -1 and
    // T4(0) = 1 cancel). Through one sample and through the block form alike.
    const Levels cases[] = {
        // clang-format off
        {0, -60, -60, -60, -60, -60},   {0, 0, 0, 0, 0, 0},         {-60, 0, -60, -60, -60, -60},
        {-60, -60, 0, -60, -60, -60},   {-60, -60, -60, 0, -60, -60}, {-60, -60, -60, -60, 0, -60},
        {-60, -60, -60, -60, -60, 0},   {0, -6, -12, -18, -24, -30}, {-30, -24, -18, -12, -6, 0},
        {-3, -9, -20, -30, -41, -6},    {-60, -3, -60, -3, -60, -60}, {6, -60, -60, -60, -60, -60},
        {700, 700, 700, 700, 700, 700}, {-200, -200, -200, -200, -200, -200}, {-12, 0, -12, -60, -60, -12},
        // clang-format on
    };
    for (const Levels& levels : cases) {
        SCOPED_TRACE(testing::Message() << "levels " << levels[0] << "," << levels[1] << "," << levels[2] << ","
                                        << levels[3] << "," << levels[4] << "," << levels[5]);
        const tessaly_dsp::Weights w = tessaly_dsp::weights(levels);
        const float atMinusOne = static_cast<float>(sumAtMinusOne(w));
        EXPECT_EQ(tessaly_dsp::shape(w, 1.0f), 1.0f);
        EXPECT_EQ(tessaly_dsp::shape(w, -1.0f), atMinusOne);
        if (levels[1] == levels[3]) {
            EXPECT_EQ(tessaly_dsp::shape(w, 0.0f), 0.0f);
        }
        std::vector<float> block = {1, -1, 0.5f, 1, -1, 1, 1, -1, -1, 1, 1};
        tessaly_dsp::process(w, block.data(), block.data(), uint32_t(block.size()), 1);
        for (size_t n : {0u, 3u, 5u, 6u, 9u, 10u}) EXPECT_EQ(block[n], 1.0f) << "sample " << n;
        for (size_t n : {1u, 4u, 7u, 8u}) EXPECT_EQ(block[n], atMinusOne) << "sample " << n;
    }
}

TEST(TessalyShaper, FullScaleHoldsAtAnyLevels) {
    // Levels drawn at random over the knobs' range and beyond. x = 1 always gives 1 and x = 0 gives 0
    // with equal 2nd and 4th levels; x = -1 gives the weighted sum rounded once from a quarter of full
    // scale up, and below that lies within 2^-25 of it (the halves it is the difference of are floats
    // near 1/2).
    tamblor::test::Noise noise(tamblor::test::seed());
    SCOPED_TRACE(tamblor::test::seedText());
    for (int i = 0; i < 4000; ++i) {
        Levels levels;
        for (float& l : levels) l = i % 2 ? -30.0f + 30.0f * noise.next() : -75.0f + 95.0f * noise.next();
        if (i % 3 == 0) levels[3] = levels[1];
        const tessaly_dsp::Weights w = tessaly_dsp::weights(levels);
        const double exact = sumAtMinusOne(w);
        SCOPED_TRACE(testing::Message() << "levels " << levels[0] << "," << levels[1] << "," << levels[2] << ","
                                        << levels[3] << "," << levels[4] << "," << levels[5]);
        ASSERT_EQ(tessaly_dsp::shape(w, 1.0f), 1.0f);
        if (std::fabs(exact) >= 0.25) {
            ASSERT_EQ(tessaly_dsp::shape(w, -1.0f), static_cast<float>(exact));
        } else {
            ASSERT_LE(std::fabs(tessaly_dsp::shape(w, -1.0f) - exact), 0x1p-25);
        }
        if (levels[1] == levels[3]) {
            ASSERT_EQ(tessaly_dsp::shape(w, 0.0f), 0.0f);
        }
    }
}

TEST(TessalyShaper, EachLevelBringsOutItsHarmonic) {
    // A full-scale cosine over one period; the DFT of the output holds the harmonics at the levels'
    // relative amplitudes.
    const int N = 256;
    for (int up = 0; up < tessaly_dsp::kLevels; ++up) {
        SCOPED_TRACE(testing::Message() << "order " << kOrders[up] << " at 0 dB");
        Levels levels;
        for (int k = 0; k < tessaly_dsp::kLevels; ++k) levels[k] = k == up ? 0.0f : -60.0f;
        std::vector<float> in(N), out(N);
        for (int n = 0; n < N; ++n) in[n] = static_cast<float>(std::cos(2 * std::numbers::pi * n / N));
        tessaly_dsp::process(tessaly_dsp::weights(levels), in.data(), out.data(), N, 1);
        const double total = 1.0 + 5 * 0.001;
        for (int h = 1; h <= 8; ++h) {
            std::complex<double> bin = 0;
            for (int n = 0; n < N; ++n) bin += double(out[n]) * std::polar(1.0, -2 * std::numbers::pi * h * n / N);
            const double amplitude = 2 * std::abs(bin) / N;
            double expected = 0;
            for (int k = 0; k < tessaly_dsp::kLevels; ++k)
                if (kOrders[k] == h) expected = (k == up ? 1.0 : 0.001) / total;
            EXPECT_NEAR(amplitude, expected, 2e-6) << "harmonic " << h;
        }
    }
}

TEST(TessalyShaper, BlocksShapeEverySampleAsOneSampleDoes) {
    // The block form runs several samples at a time; every sample must come out as shape() gives
    // it, bit for bit, whatever the length (remainders included), in place or not.
    tamblor::test::Noise noise(tamblor::test::seed(), 1.2f);
    SCOPED_TRACE(tamblor::test::seedText());
    const Levels levels = {-3, -9, -20, -30, -41, -6};
    const tessaly_dsp::Weights w = tessaly_dsp::weights(levels);
    for (uint32_t frames : {1u, 3u, 4u, 7u, 8u, 13u, 64u, 515u}) {
        std::vector<float> in(frames), out(frames), inPlace;
        noise.fill(in);
        inPlace = in;
        tessaly_dsp::process(w, in.data(), out.data(), frames, 1);
        tessaly_dsp::process(w, inPlace.data(), inPlace.data(), frames, 1);
        for (uint32_t n = 0; n < frames; ++n) {
            const float expected = tessaly_dsp::shape(w, in[n]);
            ASSERT_EQ(std::memcmp(&out[n], &expected, sizeof expected), 0) << frames << " frames, sample " << n;
            ASSERT_EQ(std::memcmp(&inPlace[n], &expected, sizeof expected), 0) << frames << " frames, sample " << n;
        }
    }
}

// The weighted sum of T_n(x) in double, by the recurrence T_n+1 = 2x·T_n − T_n−1 (any x).
double sumByRecurrence(const Levels& levels, double x) {
    double t[8] = {1, x};
    for (int n = 2; n < 8; ++n) t[n] = 2 * x * t[n - 1] - t[n - 2];
    double sum = 0, y = 0;
    for (int k = 0; k < tessaly_dsp::kLevels; ++k) {
        const double g = std::pow(10.0, levels[k] / 20.0);
        sum += g;
        y += g * t[kOrders[k]];
    }
    return y / sum;
}

TEST(TessalyShaper, PolynomialStaysWithinFloatStepsOfTheWeightedSum) {
    // The per-sample polynomial carries the normalisation in its coefficients; at any levels it must
    // stay far below hearing from the sum it stands for: within 1e-5 (-100 dBFS) over full scale,
    // and within 4e-5·|x|^7 beyond it, where the 7th power grows.
    const Levels cases[] = {
        // clang-format off
        {0, -60, -60, -60, -60, -60}, {0, 0, 0, 0, 0, 0},           {-60, 0, -60, -60, -60, -60},
        {-60, -60, -60, -60, -60, 0}, {-60, -60, -60, 0, -60, 0},   {-12, -3, -40, -7, -25, -1},
        {700, 700, 700, 700, 700, 700}, {-200, -200, -200, -200, -200, -200}, {6, -60, -60, -60, -60, -60},
        // clang-format on
    };
    for (const Levels& levels : cases) {
        SCOPED_TRACE(testing::Message() << "levels " << levels[0] << "," << levels[1] << "," << levels[2] << ","
                                        << levels[3] << "," << levels[4] << "," << levels[5]);
        const tessaly_dsp::Weights w = tessaly_dsp::weights(levels);
        double worst = 0;
        float worstX = 0;
        // Float steps across [0, 1] (a prime stride reaches every exponent), both signs, and 1 itself.
        constexpr uint32_t kOne = 0x3F800000u;
        for (uint32_t bits = 0;; bits = std::min(bits + 4099, kOne)) {
            float x;
            std::memcpy(&x, &bits, sizeof x);
            for (float v : {x, -x}) {
                const double error = std::fabs(tessaly_dsp::shape(w, v) - sumByRecurrence(levels, v));
                if (error > worst) worst = error, worstX = v;
            }
            if (bits == kOne) break;
        }
        EXPECT_LE(worst, 1e-5) << "at x " << worstX;
        for (float x : {1.0001f, 1.25f, 2.0f, 4.0f, 16.0f}) {
            for (float v : {x, -x}) {
                const double scale = std::pow(double(x), 7);
                EXPECT_NEAR(tessaly_dsp::shape(w, v), sumByRecurrence(levels, v), 4e-5 * scale) << "x " << v;
            }
        }
    }
}

TEST(TessalyShaper, UnsafeLevelsGiveFiniteOutput) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Non-finite levels count as their defaults; huge ones are held at +700 dB.
    Levels withNaN = {nan, -60, -60, -60, -60, inf};
    EXPECT_EQ(shaped(withNaN, 0.5f), shaped(Levels{0, -60, -60, -60, -60, -60}, 0.5f));
    Levels huge = {800, 1e30f, -60, -60, -60, -60};
    EXPECT_EQ(shaped(huge, 0.5f), shaped(Levels{700, 700, -60, -60, -60, -60}, 0.5f));
    EXPECT_TRUE(std::isfinite(shaped(huge, 0.5f)));
    // Above 0 dB and below -60 dB the levels stay as given.
    Levels loud = {6, -60, -60, -60, -60, -60};
    EXPECT_NEAR(shaped(loud, 0.5f), reference(loud, 0.5), 2e-6);
    Levels quiet = {-200, -200, -200, -200, -200, -200};
    EXPECT_TRUE(std::isfinite(shaped(quiet, 0.5f)));
    // Input beyond full scale grows with the 7th power: not limited.
    Levels seventh = {-60, -60, -60, -60, -60, 0};
    EXPECT_GT(shaped(seventh, 2.0f), 1000.0f);
}

// A unit constructed in this process, with kernels for `channels`.
struct Unit {
    explicit Unit(UInt32 channels) {
        unit.GetInput(0)->SetStreamFormat(CAStreamBasicDescription(44100.0, channels));
        unit.GetOutput(0)->SetStreamFormat(CAStreamBasicDescription(44100.0, channels));
        status = unit.DoInitialize();
    }
    tessaly unit{nullptr};
    ComponentResult status;
};

TEST(TessalyKernel, StrideAndSilence) {
    Unit u(2);
    ASSERT_EQ(u.status, noErr);
    tessaly::tessalyKernel kernel(&u.unit);
    // Interleaved stereo: each channel on its own, the other left alone.
    std::vector<float> interleaved = {0.5f, 7.0f, 0.25f, 7.0f, 1.0f, 7.0f};
    bool silence = false;
    kernel.Process(interleaved.data(), interleaved.data(), 3, 2, silence);
    EXPECT_NEAR(interleaved[0], 0.496517301f, kFigure);
    EXPECT_NEAR(interleaved[2], 0.247702837f, kFigure);
    EXPECT_NEAR(interleaved[4], 1.0f, kFigure);
    EXPECT_EQ(interleaved[1], 7.0f);
    EXPECT_FALSE(silence);

    struct Case {
        float second, fourth;
        bool silent;
    };
    // Silence in stays silence out only when the even orders cancel at 0.
    const Case cases[] = {{-60, -60, true}, {0, -60, false}, {-60, 0, false}, {-12, -12, true}};
    for (const Case& c : cases) {
        u.unit.SetParameter(tessaly_ids::kSecondParam, c.second);
        u.unit.SetParameter(tessaly_ids::kFourthParam, c.fourth);
        std::vector<float> zeros(16, 0.0f), out(16, 1.0f);
        bool flag = true;
        kernel.Process(zeros.data(), out.data(), 16, 1, flag);
        EXPECT_EQ(flag, c.silent) << "2nd " << c.second << " 4th " << c.fourth;
        if (!c.silent) {
            EXPECT_NE(out[0], 0.0f);
        }
    }
}

TEST(TessalyUnit, SilentInputWithTheSecondUpIsNotFlaggedSilent) {
    Unit u(1);
    ASSERT_EQ(u.status, noErr);
    u.unit.SetParameter(tessaly_ids::kFundamentalParam, -60.0f);
    u.unit.SetParameter(tessaly_ids::kSecondParam, 0.0f);
    std::vector<double> memory(8);
    auto* list = reinterpret_cast<AudioBufferList*>(memory.data());
    std::vector<float> samples(32, 0.0f);
    list->mNumberBuffers = 1;
    list->mBuffers[0] = {1, 32 * 4, samples.data()};
    AudioUnitRenderActionFlags flags = kAudioUnitRenderAction_OutputIsSilence;
    ASSERT_EQ(u.unit.ProcessBufferLists(flags, *list, *list, 32), noErr);
    EXPECT_FALSE(flags & kAudioUnitRenderAction_OutputIsSilence);
    EXPECT_NEAR(samples[31], -0.994029582f, kFigure);
}

TEST(TessalyUnit, ChannelConfigurations) {
    for (UInt32 channels : {1u, 2u, 6u}) EXPECT_EQ(Unit(channels).status, noErr) << channels;
    tessaly unequal(nullptr);
    unequal.GetInput(0)->SetStreamFormat(CAStreamBasicDescription(44100.0, 1));
    unequal.GetOutput(0)->SetStreamFormat(CAStreamBasicDescription(44100.0, 2));
    EXPECT_EQ(unequal.DoInitialize(), kAudioUnitErr_FormatNotSupported);
}

TEST(TessalyUnit, ParametersPropertyAndIdentity) {
    tessaly unit(nullptr);
    const char* names[] = {"fundamental",  "2nd harmonic", "3rd harmonic",
                           "4th harmonic", "5th harmonic", "7th harmonic"};
    for (AudioUnitParameterID id = 0; id < 6; ++id) {
        AudioUnitParameterInfo info{};
        ASSERT_EQ(unit.GetParameterInfo(kAudioUnitScope_Global, id, info), noErr);
        EXPECT_STREQ(info.name, names[id]);
        EXPECT_EQ(info.unit, kAudioUnitParameterUnit_Decibels);
        EXPECT_EQ(info.minValue, -60.0f);
        EXPECT_EQ(info.maxValue, 0.0f);
        EXPECT_EQ(info.defaultValue, id == 0 ? 0.0f : -60.0f);
        EXPECT_EQ(unit.GetParameter(id), info.defaultValue);
    }
    AudioUnitParameterInfo info{};
    EXPECT_EQ(unit.GetParameterInfo(kAudioUnitScope_Global, 6, info), kAudioUnitErr_InvalidParameter);
    EXPECT_EQ(unit.GetParameterInfo(kAudioUnitScope_Output, 0, info), kAudioUnitErr_InvalidParameter);
    CFArrayRef strings = nullptr;
    EXPECT_EQ(unit.GetParameterValueStrings(kAudioUnitScope_Global, 0, &strings), kAudioUnitErr_InvalidProperty);

    UInt32 size = 0, channels = 99;
    Boolean writable = true;
    ASSERT_EQ(unit.GetPropertyInfo(64000, kAudioUnitScope_Global, 0, size, writable), noErr);
    EXPECT_EQ(size, 4u);
    EXPECT_FALSE(writable);
    ASSERT_EQ(unit.GetProperty(64000, kAudioUnitScope_Global, 0, &channels), noErr);
    EXPECT_EQ(channels, 0u) << "before Initialize";
    Unit u(2);
    ASSERT_EQ(u.unit.GetProperty(64000, kAudioUnitScope_Global, 0, &channels), noErr);
    EXPECT_EQ(channels, 2u);

    EXPECT_EQ(unit.Version(), 0x60002);
    EXPECT_FALSE(unit.SupportsTail());
    ComponentDescription desc{};
    unit.GetUIComponentDescs(&desc);
    using tamblor::au::fourcc;
    EXPECT_EQ(desc.componentType, fourcc("auvw"));
    EXPECT_EQ(desc.componentSubType, fourcc("tess"));
    EXPECT_EQ(desc.componentManufacturer, fourcc("TMBR"));
}

}  // namespace
