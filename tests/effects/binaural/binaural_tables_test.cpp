// The impulse-response tables: the properties the filter relies on and the interpolation between angles.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>

#include "HrirTable.h"

namespace {

// Builds both impulse-response tables anew for each test, so no test sees another's state. The
// layout tests pin where entries point in the shared data block. The content tests then measure
// the responses themselves, and the last two run the interpolation and hold its left and right
// outputs against entries looked up by angle. Expected interpolation values come from the same
// tables, so those tests rest on the layout and level checks for the data being right.
class BinauralTables : public ::testing::Test {
protected:
    // A fatal failure here skips the test body, but GoogleTest still calls TearDown, so both
    // tables reach freeHrirTable even when the build reports failure.
    void SetUp() override { ASSERT_TRUE(buildHrirTables(one, two)); }
    void TearDown() override {
        freeHrirTable(one);
        freeHrirTable(two);
    }
    static double energy(const float* r) {
        double e = 0;
        for (int n = 0; n < kHrirTaps; ++n) e += double(r[n]) * r[n];
        return e;
    }
    // Exact float comparison works because the angles are small multiples of 5, which a float
    // holds exactly; 92.5 would find no entry. A miss records a failure without stopping the test,
    // and entry 0 is returned so that the reference stays valid.
    const HrirEntry& at(const HrirTable& t, float angle) {
        for (int i = 0; i < t.count; ++i)
            if (t.entries[i].angle == angle) return t.entries[i];
        ADD_FAILURE() << "no entry at " << angle;
        return t.entries[0];
    }
    HrirTable one, two;
};

TEST_F(BinauralTables, LayoutAndGains) {
    ASSERT_EQ(one.count, 37);
    ASSERT_EQ(two.count, 7);
    // Compared as bits, so even a change in the last place of a gain fails.
    EXPECT_EQ(std::bit_cast<uint32_t>(one.inputGain), 0x3E86B3A0u);
    EXPECT_EQ(std::bit_cast<uint32_t>(two.inputGain), 0x3F0A6037u);
    for (int i = 0; i < one.count; ++i) EXPECT_EQ(one.entries[i].angle, 5.0f * float(i));
    for (int i = 0; i < two.count; ++i) EXPECT_EQ(two.entries[i].angle, 30.0f * float(i));
    // The data block's order: table one from 180 down, near then far; table two far up, near down.
    EXPECT_EQ(at(one, 180).nearEar, kHrirData[0]);
    // These compare addresses, not samples: an entry has to point into the data block, and a copy
    // would fail. Table one's 37 angles with two ears take rows 0 to 73, table two's 7 angles rows
    // 74 to 87.
    EXPECT_EQ(at(one, 0).farEar, kHrirData[73]);
    EXPECT_EQ(at(two, 0).farEar, kHrirData[74]);
    EXPECT_EQ(at(two, 180).farEar, kHrirData[80]);
    EXPECT_EQ(at(two, 180).nearEar, kHrirData[81]);
    EXPECT_EQ(at(two, 0).nearEar, kHrirData[87]);
}

TEST_F(BinauralTables, TableOneIsShortAndContinuousAtFrontAndBack) {
    for (int i = 0; i < one.count; ++i)
        for (const float* r : {one.entries[i].nearEar, one.entries[i].farEar})
            for (int n = 128; n < kHrirTaps; ++n) ASSERT_EQ(r[n], 0.0f) << one.entries[i].angle << " tap " << n;
    // The ears trade sides at 0 and 180 degrees, so equal responses there let a source cross
    // without a jump.
    for (float a : {0.0f, 180.0f})
        for (int n = 0; n < kHrirTaps; ++n) ASSERT_EQ(at(one, a).nearEar[n], at(one, a).farEar[n]) << a;
}

TEST_F(BinauralTables, TableTwoEarsDifferAtFrontAndBack) {
    // The louder ear changes side across 0 and 180 degrees: near is louder in front, far behind.
    EXPECT_GT(energy(at(two, 0).nearEar), 1.2 * energy(at(two, 0).farEar));
    EXPECT_GT(energy(at(two, 180).farEar), 1.1 * energy(at(two, 180).nearEar));
}

TEST_F(BinauralTables, LevelsAreThoseTheInputGainsExpect) {
    // Energies within a factor of two of the levels the fixed input gains were set for.
    struct Case {
        HrirTable* table;
        float angle;
        bool nearEar;
        double energy;
    } cases[] = {{&one, 0, true, 0.8206},   {&one, 45, true, 1.2931},  {&one, 45, false, 0.0837},
                 {&one, 90, true, 2.1983},  {&one, 90, false, 0.0721}, {&one, 135, true, 0.9941},
                 {&one, 180, true, 0.2638}, {&two, 0, true, 0.3920},   {&two, 0, false, 0.2081},
                 {&two, 90, true, 0.5264},  {&two, 90, false, 0.0231}, {&two, 180, true, 0.0990},
                 {&two, 180, false, 0.2725}};
    for (const auto& c : cases) {
        const HrirEntry& e = at(*c.table, c.angle);
        const double got = energy(c.nearEar ? e.nearEar : e.farEar);
        // For 0.8206 the accepted range is 0.4103 to 1.6412, both ends excluded.
        EXPECT_GT(got, c.energy / 2) << c.angle << (c.nearEar ? " near" : " far");
        EXPECT_LT(got, c.energy * 2) << c.angle << (c.nearEar ? " near" : " far");
    }
}

TEST_F(BinauralTables, InterpolationPicksTheEarsBySide) {
    std::vector<float> left(kHrirTaps), right(kHrirTaps);
    // An ASSERT in a lambda leaves only the lambda, so a mismatch at one angle still lets the
    // following angles run.
    auto expectPair = [&](const float* l, const float* r, const char* what) {
        for (int n = 0; n < kHrirTaps; ++n) {
            ASSERT_NEAR(left[size_t(n)], l[n], 1e-7f) << what << " tap " << n;
            ASSERT_NEAR(right[size_t(n)], r[n], 1e-7f) << what << " tap " << n;
        }
    };
    interpolateImpulseResponses(one, 90.0f, left.data(), right.data());
    expectPair(at(one, 90).farEar, at(one, 90).nearEar, "90");
    // Angles past 180 mirror onto the table with the ears swapped: 270 reads the entry at 360 -
    // 270 = 90, and the near ear becomes the left.
    interpolateImpulseResponses(one, 270.0f, left.data(), right.data());
    expectPair(at(one, 90).nearEar, at(one, 90).farEar, "270");
    interpolateImpulseResponses(one, 180.0f, left.data(), right.data());
    expectPair(at(one, 180).nearEar, at(one, 180).farEar, "180");
    interpolateImpulseResponses(one, 0.0f, left.data(), right.data());
    expectPair(at(one, 0).farEar, at(one, 0).nearEar, "0");

    std::vector<float> l(kHrirTaps), r(kHrirTaps);
    auto mean = [&](const float* a, const float* b, std::vector<float>& out) {
        for (int n = 0; n < kHrirTaps; ++n) out[size_t(n)] = 0.5f * (a[n] + b[n]);
    };
    // 92.5 lies halfway between the entries at 90 and 95, so each weighs 0.5. For table two the
    // midpoint of 0 and 30 is 15, which shows that the step follows the table.
    interpolateImpulseResponses(one, 92.5f, left.data(), right.data());
    mean(at(one, 90).farEar, at(one, 95).farEar, l);
    mean(at(one, 90).nearEar, at(one, 95).nearEar, r);
    expectPair(l.data(), r.data(), "92.5");
    interpolateImpulseResponses(two, 15.0f, left.data(), right.data());
    mean(at(two, 0).farEar, at(two, 30).farEar, l);
    mean(at(two, 0).nearEar, at(two, 30).nearEar, r);
    expectPair(l.data(), r.data(), "table two at 15");
}

TEST_F(BinauralTables, AnglesOffTheCircleStayInTheTable) {
    std::vector<float> left(kHrirTaps, -1), right(kHrirTaps, -1);
    // NaN compares false with every bound, so it can slip past a plain range check and become a
    // bad index; the others lie on either side of the circle.
    for (float a : {std::nanf(""), -30.0f, 400.0f, INFINITY, -INFINITY}) {
        interpolateImpulseResponses(one, a, left.data(), right.data());
        for (int n = 0; n < kHrirTaps; ++n)
            ASSERT_TRUE(std::isfinite(left[size_t(n)]) && std::isfinite(right[size_t(n)]));
    }
}

}  // namespace
