/*
 * Checks the test helpers themselves, since a helper that misses a fault would let other suites
 * pass wrongly. After noise, guard zones, block splitting and value counts comes the matching of
 * problems against a known finding, first line by line, then as whole sets.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "knownfindings.h"
#include "testsupport.h"

using namespace tamblor::test;

TEST(Support, NoiseIsDeterministicAndBounded) {
    Noise a(42), b(42);
    for (int i = 0; i < 10000; ++i) {
        float x = a.next();
        // Both generators must draw in every pass, or they fall out of step.
        ASSERT_EQ(x, b.next());
        ASSERT_LE(std::abs(x), 1.0f);
    }
}

TEST(Support, GuardedBufferSeesOverrun) {
    GuardedBuffer<float> g(16);
    EXPECT_TRUE(g.intact());
    // With 64 guard elements on each side this is storage_[80] of 144, so the write stays inside
    // the vector and only changes a canary.
    g.data()[16] = 0.0f;  // one past the end
    EXPECT_FALSE(g.intact());
}

TEST(Support, BlockPatternCoversEveryFrameOnce) {
    std::vector<int> seen(1000, 0);
    // A round takes 151 frames: six rounds reach 906, then come 13 and a block cut from 137 to 81.
    forEachBlock(1000, {13, 137, 1}, [&](size_t off, size_t n) {
        for (size_t i = 0; i < n; ++i) ++seen[off + i];
    });
    for (int s : seen) ASSERT_EQ(s, 1);
}

TEST(Support, CountsNonFiniteAndSubnormal) {
    // 1e-40 lies below the smallest normal float, about 1.18e-38; 0 and 1 must land in no count.
    std::vector<float> v{0.f, 1.f, NAN, INFINITY, 1e-40f};
    auto c = countValues(v);
    EXPECT_EQ(c.nan, 1u);
    EXPECT_EQ(c.inf, 1u);
    EXPECT_EQ(c.subnormal, 1u);
}

// A known finding's line matches a whole problem line, '*' standing for any run of characters.
TEST(Support, KnownFindingLinesMatchWhole) {
    EXPECT_TRUE(matchesLine("bank: parameter 5 is *, restored 0", "bank: parameter 5 is 0.851744, restored 0"));
    EXPECT_FALSE(matchesLine("bank: parameter 5 is *, restored 0", "bank: parameter 5 is 0.851744, restored 0.5"));
    // After the literal 5 a space is due, and 52 has a 2 there.
    EXPECT_FALSE(matchesLine("bank: parameter 5 is *, restored 0", "bank: parameter 52 is 0.8, restored 0"));
    EXPECT_FALSE(matchesLine("no text for value 0", "parameter 6: no text for value 0"));
    EXPECT_FALSE(matchesLine("parameter 6: no text", "parameter 6: no text for value 0"));
    EXPECT_TRUE(matchesLine("*", "anything"));
    EXPECT_TRUE(matchesLine("a*b*c", "a-b-b-c"));
    EXPECT_FALSE(matchesLine("a*b*c", "a-b-b-c-"));
    EXPECT_TRUE(matchesLine("", ""));
    EXPECT_FALSE(matchesLine("", "x"));
}

// A finding holds while every problem is one of its lines and each of its lines is among the problems; a
// report of one string is taken line by line.
TEST(Support, KnownFindingHoldsOnlyForItsLines) {
    const std::vector<std::string> expected = {"late by * frames", "no meter"};
    // One line may cover several problems: both late reports fit the first.
    EXPECT_TRUE(matchFinding(expected, {"late by 896 frames", "no meter", "late by 12 frames"}).holds());
    const auto extra = matchFinding(expected, {"late by 896 frames", "no meter", "clips on silence"});
    EXPECT_EQ(extra.unexpected, std::vector<std::string>{"clips on silence"});
    EXPECT_TRUE(extra.missing.empty());
    const auto gone = matchFinding(expected, {"late by 896 frames"});
    EXPECT_TRUE(gone.unexpected.empty());
    EXPECT_EQ(gone.missing, std::vector<std::string>{"no meter"});
    EXPECT_FALSE(matchFinding(expected, {}).holds());
    // The closing newline adds no empty last line.
    EXPECT_EQ(problemLines("late by 896 frames\nno meter\n"),
              (std::vector<std::string>{"late by 896 frames", "no meter"}));
    EXPECT_EQ(problemLines(""), std::vector<std::string>{});
    EXPECT_EQ(problemLines("one"), std::vector<std::string>{"one"});
}
