// The peaks the render keeps for the host's meters.
#include <gtest/gtest.h>

#include <cmath>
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

}  // namespace
