// The two mid/side conversions both matrix builds call: figures, gains, in place against separate
// buffers, and the round trip through mid/side and back.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "MatrixDSP.h"
#include "testsupport.h"

namespace {

using Convert = void (*)(const float*, const float*, float*, float*, uint32_t, float, float);

// Runs each row twice through the same function pointer, once into separate outputs and once over
// its own inputs, and expects the same figures from both.
TEST(MatrixDSP, ConversionTable) {
    struct Case {
        const char* what;
        Convert convert;
        // The gains come first here, but the conversions take them last, after the sample count.
        float gm, gs, l, r, out0, out1;
    };
    const float quarter = 0.251188636f;  // -12 dB
    // In the last row the mid is 0.5 * 2 = 1 and the side 0.5 * 0.5 = 0.25, so the outputs are
    // their sum 1.25 and their difference 0.75.
    const Case cases[] = {
        {"L only to mid/side", matrix_dsp::encode, 1, 1, 1.0f, 0.0f, 0.5f, 0.5f},
        {"and back", matrix_dsp::decode, 1, 1, 0.5f, 0.5f, 1.0f, 0.0f},
        {"mid -12 dB", matrix_dsp::encode, quarter, 1, 0.75f, 0.25f, 0.5f * quarter, 0.25f},
        {"side -12 dB", matrix_dsp::encode, 1, quarter, 0.75f, 0.25f, 0.5f, 0.25f * quarter},
        {"decode with gains", matrix_dsp::decode, 2, 0.5f, 0.5f, 0.5f, 1.25f, 0.75f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (bool inPlace : {false, true}) {
            // -9 appears in no expected result, so an output that was not written shows.
            float l = c.l, r = c.r, o0 = -9, o1 = -9;
            if (inPlace) {
                // Both inputs must be read before either output is stored. For L 1, R 0, storing
                // the mid 0.5 over L first would make the side 0.25 where 0.5 is due.
                c.convert(&l, &r, &l, &r, 1, c.gm, c.gs);
                o0 = l;
                o1 = r;
            } else {
                c.convert(&l, &r, &o0, &o1, 1, c.gm, c.gs);
                EXPECT_EQ(l, c.l);
                EXPECT_EQ(r, c.r);
            }
            EXPECT_FLOAT_EQ(o0, c.out0) << (inPlace ? "in place" : "separate");
            EXPECT_FLOAT_EQ(o1, c.out1) << (inPlace ? "in place" : "separate");
        }
    }
}

TEST(MatrixDSP, GainsFromDecibels) {
    // 10^(-12 / 20) is about 0.2512.
    EXPECT_FLOAT_EQ(matrix_dsp::gainFromDecibels(-12.0f), 0.25118864f);
    EXPECT_EQ(matrix_dsp::gainFromDecibels(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(matrix_dsp::gainFromDecibels(6.0f), 1.99526238f);
    // A NaN or infinite level counts as 0 dB; huge ones stay inside the float range.
    EXPECT_EQ(matrix_dsp::gainFromDecibels(std::numeric_limits<float>::quiet_NaN()), 1.0f);
    EXPECT_EQ(matrix_dsp::gainFromDecibels(std::numeric_limits<float>::infinity()), 1.0f);
    // The limit works at both ends: a huge positive level stays finite, and a huge negative one
    // gives exactly 0.
    EXPECT_TRUE(std::isfinite(matrix_dsp::gainFromDecibels(1e30f)));
    EXPECT_EQ(matrix_dsp::gainFromDecibels(-1e30f), 0.0f);
}

TEST(MatrixDSP, InPlaceEqualsSeparateAndRoundTripsThroughMidSide) {
    SCOPED_TRACE(tamblor::test::seedText());
    const uint32_t n = 4096;
    std::vector<float> l(n), r(n);
    tamblor::test::Noise(tamblor::test::seed(), 1.0f).fill(l);
    tamblor::test::Noise(tamblor::test::seed() + 1, 1.0f).fill(r);
    std::vector<float> m(n), s(n), l2 = l, r2 = r;
    // Gains other than 1 bring real rounding into the comparison, so equal results need the same
    // arithmetic on both paths.
    matrix_dsp::encode(l.data(), r.data(), m.data(), s.data(), n, 0.7f, 1.3f);
    matrix_dsp::encode(l2.data(), r2.data(), l2.data(), r2.data(), n, 0.7f, 1.3f);
    EXPECT_EQ(l2, m);
    EXPECT_EQ(r2, s);

    std::vector<float> back0(n), back1(n);
    // Unity gains here, because gains applied on the way in would not cancel on the way back.
    matrix_dsp::encode(l.data(), r.data(), m.data(), s.data(), n, 1, 1);
    matrix_dsp::decode(m.data(), s.data(), back0.data(), back1.data(), n, 1, 1);
    for (uint32_t i = 0; i < n; ++i) {
        // About two float rounding steps at 1.0, each near 1.2e-7.
        ASSERT_NEAR(back0[i], l[i], 2.5e-7f) << i;
        ASSERT_NEAR(back1[i], r[i], 2.5e-7f) << i;
    }
    // Inputs on a coarse grid survive exactly.
    float gl[] = {0.5f, -0.25f, 1.0f, 0.125f}, gr[] = {0.25f, 0.75f, -1.0f, 0.0f}, mm[4], ss[4], ol[4], orr[4];
    // Halved sums of such values fit a float exactly: 0.5 and 0.25 give 0.375 and 0.125, which add
    // and subtract back to 0.5 and 0.25.
    matrix_dsp::encode(gl, gr, mm, ss, 4, 1, 1);
    matrix_dsp::decode(mm, ss, ol, orr, 4, 1, 1);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(ol[i], gl[i]);
        EXPECT_EQ(orr[i], gr[i]);
    }
}

}  // namespace
