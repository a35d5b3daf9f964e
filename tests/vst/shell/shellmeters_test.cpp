// The output meters' peak tracking: the largest magnitude since the last read, a sample that is not a number
// counting as a clip, whatever the block length and wherever the odd sample falls.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "ShellMeters.h"

namespace {

// The largest magnitude wherever it lies in a block of any length, of either sign, a sample that is not a
// number counting as infinity, and the peak carried from block to block.
TEST(ShellMeters, PeakAnywhereInTheBlock) {
    for (int32_t frames = 1; frames <= 11; ++frames)
        for (int32_t at = 0; at < frames; ++at)
            for (float loud : {0.75f, -0.75f, NAN, -INFINITY}) {
                std::vector<float> left(size_t(frames), 0.25f), right(size_t(frames), -0.125f);
                left[size_t(at)] = loud;
                float* outputs[2] = {left.data(), right.data()};
                ShellMeters m;
                m.track(outputs, 2, frames);
                const float expected = std::isfinite(loud) ? std::fabs(loud) : INFINITY;
                ASSERT_EQ(m.peak(0), expected) << frames << " frames, loud sample at " << at;
                ASSERT_EQ(m.peak(1), 0.125f) << frames << " frames";
                right[0] = 0.5f;
                m.track(outputs, 2, frames);
                ASSERT_EQ(m.peak(0), expected);
                ASSERT_EQ(m.peak(1), 0.5f);
            }
}

// The peak one sample at a time, in double precision.
float referencePeak(const std::vector<float>& x, float start) {
    double peak = start;
    for (float v : x) peak = std::isnan(v) ? INFINITY : std::max(peak, std::fabs(double(v)));
    return float(peak);
}

TEST(ShellMeters, PeakIsTheLargestMagnitudeAndNaNReadsAsInfinite) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> level(-1.5f, 1.5f);
    const struct {
        float odd;  // written at each position in turn (0: none)
        float start;
    } cases[] = {{0, 0}, {-3.0f, 0}, {NAN, 0}, {-INFINITY, 0}, {0, 2.5f}, {NAN, 0.25f}, {-0.0f, 0}};
    for (const auto& c : cases) {
        for (int frames : {0, 1, 3, 4, 5, 7, 8, 63, 64, 67}) {
            for (int at = c.odd == 0 ? -1 : 0; at < frames; ++at) {
                std::vector<float> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
                for (float& v : left) v = level(rng);
                for (float& v : right) v = level(rng) * 0.5f;
                if (at >= 0) left[size_t(at)] = c.odd;
                ShellMeters meters;
                meters.peak(0) = c.start;
                meters.peak(1) = c.start;
                float* outs[2] = {left.data(), right.data()};
                meters.track(outs, 2, frames);
                SCOPED_TRACE(testing::Message() << "odd " << c.odd << " at " << at << " of " << frames);
                EXPECT_EQ(meters.peak(0), referencePeak(left, c.start));
                EXPECT_EQ(meters.peak(1), referencePeak(right, c.start));
            }
        }
    }
}

}  // namespace
