#include <gtest/gtest.h>

#include <cmath>

#include "testsupport.h"

using namespace tamblor::test;

TEST(Support, NoiseIsDeterministicAndBounded) {
    Noise a(42), b(42);
    for (int i = 0; i < 10000; ++i) {
        float x = a.next();
        ASSERT_EQ(x, b.next());
        ASSERT_LE(std::abs(x), 1.0f);
    }
}

TEST(Support, GuardedBufferSeesOverrun) {
    GuardedBuffer<float> g(16);
    EXPECT_TRUE(g.intact());
    g.data()[16] = 0.0f;  // one past the end
    EXPECT_FALSE(g.intact());
}

TEST(Support, BlockPatternCoversEveryFrameOnce) {
    std::vector<int> seen(1000, 0);
    forEachBlock(1000, {13, 137, 1}, [&](size_t off, size_t n) {
        for (size_t i = 0; i < n; ++i) ++seen[off + i];
    });
    for (int s : seen) ASSERT_EQ(s, 1);
}

TEST(Support, CountsNonFiniteAndSubnormal) {
    std::vector<float> v{0.f, 1.f, NAN, INFINITY, 1e-40f};
    auto c = countValues(v);
    EXPECT_EQ(c.nan, 1u);
    EXPECT_EQ(c.inf, 1u);
    EXPECT_EQ(c.subnormal, 1u);
}
