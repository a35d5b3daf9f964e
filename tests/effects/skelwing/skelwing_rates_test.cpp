// The pitch-shifting delay engine at the lowest sample rates an RTAS host may set (from 1 Hz): the DC
// blocker's memory, the lines and the output stay finite, as at the usual rates.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "SkelwingEngine.h"
#include "testsupport.h"

namespace {

using skw::Engine;
using skw::Scaling;

class SkelwingLowRates : public ::testing::TestWithParam<double> {};

TEST_P(SkelwingLowRates, KeepTheBlockerFinite) {
    const double rate = GetParam();
    SCOPED_TRACE(tamblor::test::seedText());
    auto e = std::make_unique<Engine>(Scaling::normalised);
    e->allocate();
    e->timeTarget = 0.5f;
    e->feedbackTarget = 0.5f;  // 100 %
    e->mixTarget = 0.5f;
    std::vector<float> in1(4096), in2(4096), out1(4096), out2(4096);
    tamblor::test::Noise noise(tamblor::test::seed());
    for (int block = 0; block < 16; ++block) {
        noise.fill(in1);
        noise.fill(in2);
        e->process(in1.data(), out1.data(), in2.data(), out2.data(), int32_t(in1.size()), rate, 0.0f);
        ASSERT_TRUE(tamblor::test::countValues(out1).finite() && tamblor::test::countValues(out2).finite());
    }
    EXPECT_TRUE(std::isfinite(e->dc1Out) && std::isfinite(e->dc1In)) << e->dc1Out << " " << e->dc1In;
    EXPECT_TRUE(std::isfinite(e->dc2Out) && std::isfinite(e->dc2In)) << e->dc2Out << " " << e->dc2In;
    size_t bad = 0;
    for (int32_t i = 0; i < Engine::kLineLength; ++i) bad += !std::isfinite(e->line1[i]) + !std::isfinite(e->line2[i]);
    EXPECT_EQ(bad, 0u) << "line samples that are not finite";
}

INSTANTIATE_TEST_SUITE_P(Rates, SkelwingLowRates, ::testing::Values(1.0, 30.0, 62.0, 63.0, 64.0, 125.0, 1000.0),
                         [](const auto& info) { return "Hz" + std::to_string(int(info.param)); });

}  // namespace
