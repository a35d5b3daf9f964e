// The decimator's block engine against a double-precision model of its quantiser, and the
// figures a user hears: one block of delay, held group averages, safe out-of-range parameters.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "DecimateEngine.h"
#include "testsupport.h"

using decimator::DecimateEngine;
using decimator::kBlockSize;

namespace {

// Keeping the top p bits of a 32-bit two's-complement sample floors it to a multiple of 2^(1-p).
double keepBits(double v, int p) {
    if (p <= 0) return 0.0;
    if (p >= 32) return std::trunc(v * 2147483648.0) / 2147483648.0;
    const double step = std::ldexp(1.0, 1 - p);
    return std::floor(v / step) * step;
}

double model(double average, double depth) {
    const double bits = std::pow(2.0, depth);
    const int p = static_cast<int>(bits);
    const double fraction = bits - p;
    const double low = keepBits(average, p);
    return low + (keepBits(average, p + 1) - low) * fraction;
}

// Runs a constant through the engine for two blocks; returns the second block's first sample.
float dcThrough(float value, float depth, float average) {
    DecimateEngine e;
    e.initialize();
    e.setParameters(depth, average);
    std::vector<float> l(2 * kBlockSize, value), r(2 * kBlockSize, -value);
    e.process(l.data(), r.data(), static_cast<uint32_t>(l.size()));
    EXPECT_EQ(l[kBlockSize - 1], 0.0f) << "the first block plays silence";
    return l[kBlockSize];
}

TEST(DecimateEngine, QuantisesConstantsAfterOneBlock) {
    struct Case {
        float in, depth, expected;
    };
    const Case cases[] = {
        // clang-format off
        {0.3f, 0.0f, 0.0f},        {-0.3f, 0.0f, -1.0f},     {0.7f, 1.0f, 0.5f},
        {-0.1f, 1.0f, -0.5f},      {0.3f, 1.5f, 0.207106769f}, {0.3f, 3.0f, 0.296875f},
        {-0.3f, 3.0f, -0.3046875f}, {0.3f, 2.0f, 0.25f},      {-0.3f, 2.0f, -0.375f},
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "in " << c.in << " depth " << c.depth);
        const float out = dcThrough(c.in, c.depth, 0.0f);
        EXPECT_NEAR(out, c.expected, 1e-7);
        EXPECT_NEAR(out, model(c.in, c.depth), 1e-7);
    }
}

TEST(DecimateEngine, MatchesTheModelOverDepthsAndGroupSizes) {
    tamblor::test::Noise noise(tamblor::test::seed(), 0.95f);
    SCOPED_TRACE(tamblor::test::seedText());
    const float depths[] = {0.0f, 0.5f, 1.0f, 1.5f, 2.3f, 3.0f, 4.1f, 4.9f, 5.0f};
    const float averages[] = {0.0f, 1.0f, 2.0f, 3.7f, 5.0f, 8.0f};
    for (float depth : depths)
        for (float average : averages) {
            SCOPED_TRACE(testing::Message() << "depth " << depth << " average " << average);
            DecimateEngine e;
            e.initialize();
            e.setParameters(depth, average);
            std::vector<float> in(2 * kBlockSize), l, r(2 * kBlockSize, 0.0f);
            noise.fill(in);
            // On a grid of 2^-12, so every group sum is exact in float as in double: the model then
            // sees the very mean the engine quantises, whatever order it adds in.
            for (float& x : in) x = std::round(x * 4096.0f) / 4096.0f;
            l = in;
            e.process(l.data(), r.data(), static_cast<uint32_t>(l.size()));
            const int F = 1 << static_cast<int>(average);
            for (int c = 0; c < kBlockSize; c += F) {
                double sum = 0;
                for (int i = 0; i < F; ++i) sum += in[c + i];
                const double expected = model(sum / F, depth);
                for (int i = 0; i < F; ++i) ASSERT_NEAR(l[kBlockSize + c + i], expected, 2e-7) << "frame " << c + i;
            }
        }
}

TEST(DecimateEngine, SliceLengthsDoNotChangeTheOutput) {
    const size_t total = 5000;
    std::vector<float> inL(total), inR(total);
    tamblor::test::Noise(tamblor::test::seed(), 0.8f).fill(inL);
    tamblor::test::Noise(tamblor::test::seed() + 1, 0.8f).fill(inR);
    auto run = [&](size_t slice) {
        DecimateEngine e;
        e.initialize();
        e.setParameters(2.5f, 2.0f);
        std::vector<float> l = inL, r = inR;
        for (size_t pos = 0; pos < total; pos += slice) {
            const size_t n = std::min(slice, total - pos);
            e.process(l.data() + pos, r.data() + pos, static_cast<uint32_t>(n));
        }
        l.insert(l.end(), r.begin(), r.end());
        return l;
    };
    const std::vector<float> whole = run(total);
    for (size_t slice : {1, 64, 256, 300, 512, 1000}) EXPECT_EQ(run(slice), whole) << "slices of " << slice;
}

TEST(DecimateEngine, WithoutAveragingEachSampleIsQuantisedUnderTheSettingsTheBlockEndedWith) {
    // Without averaging the block is quantised as it plays; each output sample must equal the
    // one-sample quantiser under the settings in force when its block was gathered in full, bit
    // for bit, including full scale, beyond it, NaN and values too small to keep.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    tamblor::test::Noise noise(tamblor::test::seed(), 1.1f);
    SCOPED_TRACE(tamblor::test::seedText());
    const float specials[] = {1.0f, -1.0f, 1.5f, -3.0f, nan, 0.0f, -0.0f, 1e-12f, -3e-10f, 0.99999994f};
    for (float depth : {5.0f, 5.4f, 3.0f, 2.5f, 0.0f}) {
        SCOPED_TRACE(testing::Message() << "depth " << depth);
        std::vector<float> in(3 * kBlockSize), r(in.size());
        noise.fill(in);
        for (size_t k = 0; k < std::size(specials); ++k) in[kBlockSize + 37 * k] = specials[k];
        noise.fill(r);
        std::vector<float> l = in;
        DecimateEngine e, settings;
        e.initialize();
        settings.initialize();
        settings.setParameters(depth, 0.0f);
        // The first block is gathered under other settings that change before it ends; the
        // second block is gathered in slices of 5 frames, under other settings for a while
        // (back before it ends) while the first one plays.
        e.setParameters(1.0f, 0.0f);
        e.process(l.data(), r.data(), 100);
        e.setParameters(depth, 0.0f);
        e.process(l.data() + 100, r.data() + 100, kBlockSize - 100);
        for (size_t pos = kBlockSize; pos < in.size(); pos += 5) {
            const uint32_t n = static_cast<uint32_t>(std::min<size_t>(5, in.size() - pos));
            if (pos == kBlockSize + 100) e.setParameters(2.0f, 0.0f);
            if (pos == kBlockSize + 200) e.setParameters(depth, 0.0f);
            e.process(l.data() + pos, r.data() + pos, n);
        }
        for (size_t n = 0; n + kBlockSize < in.size(); ++n) {
            const float expected = settings.quantise(in[n]);
            ASSERT_EQ(std::memcmp(&l[n + kBlockSize], &expected, sizeof expected), 0)
                << "frame " << n << " in " << in[n] << " out " << l[n + kBlockSize] << " expected " << expected;
        }
    }
}

TEST(DecimateEngine, AnImpulseLeavesOneBlockLater) {
    DecimateEngine e;
    e.initialize();
    e.setParameters(5.0f, 0.0f);
    std::vector<float> l(3 * kBlockSize, 0.0f);
    l[0] = 0.5f;
    e.process(l.data(), nullptr, static_cast<uint32_t>(l.size()));
    for (size_t n = 0; n < l.size(); ++n) EXPECT_EQ(l[n], n == kBlockSize ? 0.5f : 0.0f) << "frame " << n;
}

TEST(DecimateEngine, ResetSilencesTheBlocksAndKeepsThePosition) {
    DecimateEngine e;
    e.initialize();
    e.setParameters(5.0f, 0.0f);
    std::vector<float> l(100, 0.25f);
    e.process(l.data(), nullptr, 100);
    e.reset();
    EXPECT_EQ(e.blockPos, 100);
    std::vector<float> more(2 * kBlockSize, 0.25f);
    e.process(more.data(), nullptr, static_cast<uint32_t>(more.size()));
    // The block half gathered before the reset completes after 156 more frames; it plays its
    // cleared first 100 frames as silence, then what came in after the reset.
    for (size_t n = 0; n < 256; ++n) ASSERT_EQ(more[n], 0.0f) << n;
    for (size_t n = 256; n < 156 + kBlockSize; ++n) ASSERT_EQ(more[n], 0.25f) << n;
}

TEST(DecimateEngine, OutOfRangeParametersStaySafe) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float depth, average;
        int groupSize;
    };
    const Case cases[] = {
        {5.0f, 9.0f, 256}, {5.0f, 31.0f, 256}, {5.0f, -1.0f, 1}, {5.0f, nan, 1}, {5.0f, 1e30f, 256},
        {nan, 0.0f, 1},    {1e30f, 0.0f, 1},   {-inf, 0.0f, 1},  {inf, 2.0f, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "depth " << c.depth << " average " << c.average);
        DecimateEngine e;
        e.initialize();
        std::vector<float> l(3 * kBlockSize), r(3 * kBlockSize);
        tamblor::test::Noise(7, 1.0f).fill(l);
        tamblor::test::Noise(8, 1.0f).fill(r);
        e.setParameters(c.depth, c.average);
        e.process(l.data(), r.data(), static_cast<uint32_t>(l.size()));
        EXPECT_EQ(e.groupSize, c.groupSize);
        EXPECT_TRUE(tamblor::test::countValues(l).finite());
        EXPECT_TRUE(tamblor::test::countValues(r).finite());
    }
    // NaN depth counts as full depth: the output is the input, one block late.
    DecimateEngine e;
    e.initialize();
    e.setParameters(nan, 0.0f);
    std::vector<float> l(2 * kBlockSize, 0.375f);
    e.process(l.data(), nullptr, static_cast<uint32_t>(l.size()));
    EXPECT_EQ(l[kBlockSize], 0.375f);
}

TEST(DecimateEngine, FullScaleAndNaNAveragesConvertSafely) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float in, depth, lo, hi;
    };
    const Case cases[] = {
        {1.0f, 5.0f, 0.9999999f, 1.0f}, {-1.0f, 5.0f, -1.0f, -1.0f}, {4.0f, 5.0f, 0.9999999f, 1.0f},
        {-4.0f, 5.0f, -1.0f, -1.0f},    {1.0f, 1.5f, 0.0f, 1.0f},    {nan, 5.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "in " << c.in << " depth " << c.depth);
        const float out = dcThrough(c.in, c.depth, 0.0f);
        EXPECT_GE(out, c.lo);
        EXPECT_LE(out, c.hi);
    }
}

TEST(DecimateEngine, GroupSizeFollowsTheIntegerPartOfAverage) {
    const std::pair<float, int> cases[] = {{0.0f, 1}, {1.0f, 2}, {3.7f, 8}, {8.0f, 256}};
    for (const auto& [average, F] : cases) {
        DecimateEngine e;
        e.initialize();
        e.setParameters(5.0f, average);
        EXPECT_EQ(e.groupSize, F);
        EXPECT_EQ(e.groupScale, 1.0f / F);
        EXPECT_EQ(e.lastAverage, std::trunc(average));
    }
}

}  // namespace
