// The library's controls: value spans, step counts, the kept value of each kind.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "CPluginControl.h"

namespace {

// How a plug-in reads a control value as 0..1 (single precision, as the shells do).
float toFloat(int32_t v) { return float((double(float(v)) + 2147483648.0) / 4294967295.0); }

TEST(RtasControls, StepCountsFollowTheStepArgument) {
    // The count is the number of whole steps that fit in the span, plus one: 0..1 by 0.1 gives 10
    // + 1 = 11. 0.1f is slightly more than 0.1, so 1 / 0.1f falls just short of 10 and plain
    // truncation would lose a step. A step wider than the span, zero or negative gives 1.
    struct Case {
        double min, max, step;
        int32_t steps;
    } cases[] = {
        // clang-format off
        {0, 1, 0.1, 11},   {-1, 1, 0.1, 21},    {0, 1, 0.1f, 11},   {-1, 1, 0.1f, 21},  {-120, 0, 0.1f, 1201},
        {-39, 3, 420, 1},  {0, 60, 60, 2},      {-60, 0, 600, 1},   {0, 1, 0.01, 101},  {-12, 12, 240, 1},
        {0, 10, 0.1, 101}, {-60, 60, 0.1, 1201}, {0, 1, 0, 1},      {0, 1, -1, 1},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.min << ".." << c.max << " by " << c.step);
        EXPECT_EQ(CPluginControl_Linear::StepCount(c.min, c.max, c.step), c.steps);
        CPluginControl_Linear control(FourCC("knb1"), "x\ny", c.min, c.max, c.step, c.min);
        EXPECT_EQ(control.GetNumSteps(), c.steps);
    }
}

TEST(RtasControls, LinearDefaultsSpanTheWholeRange) {
    CPluginControl_Linear mid(FourCC("knb1"), "Gain\nGan", 0, 1, 0.1, 0.5);
    // 0.5 is halfway through 0..1 and so lands on 0, the middle of the int32 range. The cases
    // below pin the ends, and a default of 7 in -1..1 is clamped to the top.
    EXPECT_EQ(mid.GetDefaultValue(), 0);
    EXPECT_EQ(mid.GetValue(), 0);
    CPluginControl_Linear bottom(FourCC("knb1"), "a\nb", -1, 1, 0.1, -1);
    EXPECT_EQ(bottom.GetDefaultValue(), INT32_MIN);
    CPluginControl_Linear top(FourCC("knb1"), "a\nb", -1, 1, 0.1, 1);
    EXPECT_EQ(top.GetDefaultValue(), INT32_MAX);
    CPluginControl_Linear outside(FourCC("knb1"), "a\nb", -1, 1, 0.1, 7);
    EXPECT_EQ(outside.GetDefaultValue(), INT32_MAX);
    // Linear values are kept as given: the step is only the host's nudge.
    EXPECT_EQ(mid.SetValue(12345), 12345);
    EXPECT_NEAR(mid.ValueToNumber(0), 0.5, 1e-9);
    EXPECT_EQ(mid.NumberToValue(std::nan("")), INT32_MAX);
}

TEST(RtasControls, OnOffKeepsOnlyTheEnds) {
    CPluginControl_OnOff c(FourCC("bypa"), "Master Bypass\nBypass", false);
    EXPECT_EQ(c.GetDefaultValue(), INT32_MIN);
    // The sign decides: 0 and above become the top value, anything negative the bottom.
    EXPECT_EQ(c.SetValue(0), INT32_MAX);
    EXPECT_EQ(c.SetValue(-1), INT32_MIN);
    EXPECT_EQ(c.SetValue(INT32_MAX), INT32_MAX);
    EXPECT_EQ(c.GetNumSteps(), 2);
    // float(INT32_MAX) rounds up to 2147483648, so the quotient is a hair above 1 and narrowing to
    // float brings it back to exactly 1.
    EXPECT_EQ(toFloat(INT32_MAX), 1.0f);
    EXPECT_EQ(toFloat(INT32_MIN), 0.0f);
}

// A plug-in may truncate or round value * (steps - 1); both must give the step the host shows, for every step,
// whatever value inside the step's range the host or an editor sent.
TEST(RtasControls, DiscreteStepsReachTruncatingAndRoundingReaders) {
    struct Case {
        int32_t min, max;
    } cases[] = {{1, 11}, {10, 512}, {0, 1}, {-3, 3}, {0, 34}};
    for (const auto& c : cases) {
        CPluginControl_Discrete control(FourCC("knb3"), "x\ny", c.min, c.max, c.min);
        // Steps are counted from zero, so 1..11 has top 10 and eleven steps.
        int32_t top = c.max - c.min;
        ASSERT_EQ(control.GetNumSteps(), top + 1);
        for (int32_t step = 0; step <= top; ++step) {
            SCOPED_TRACE(testing::Message() << c.min << ".." << c.max << " step " << step);
            int32_t kept = control.StepValue(step);
            float x = toFloat(kept);
            // The kept value must read at or just above step / top, and less than half a step
            // beyond it. For step 2 of 1..11 that means from about 0.2 to just under 0.25: lower
            // would truncate to 1, higher would round to 3.
            EXPECT_EQ(int32_t(x * float(top)), step);
            EXPECT_EQ(int32_t(double(x) * top), step);
            EXPECT_EQ(std::lround(double(x) * top), step);
            EXPECT_EQ(control.ValueToNumber(kept), c.min + step);
            EXPECT_EQ(control.Quantize(kept), kept);
            // The nominal value of the step, as an editor knob with integer snap sends it, keeps the step.
            double nominal = double(step) / top;
            // The trip through float can move the fraction slightly to either side of step / top,
            // and Quantize must still find the same step.
            int32_t sent = CPluginControl::FractionToValue(float(nominal));
            EXPECT_EQ(control.Quantize(sent), kept);
            EXPECT_EQ(control.NumberToValue(c.min + step), kept);
        }
        EXPECT_EQ(control.StepValue(0), INT32_MIN);
        EXPECT_EQ(control.StepValue(top), INT32_MAX);
    }
}

TEST(RtasControls, DiscreteDefaultIsTheGivenStep) {
    CPluginControl_Discrete lfoMult(FourCC("knb3"), "LFO Mult\nLfM", 1, 11, 3);
    float x = toFloat(lfoMult.GetDefaultValue());
    // Number 3 of 1..11 is step 2, so x * 10 truncates to 2 and adding the minimum gives 3.
    EXPECT_EQ(int(x * 10) + 1, 3);
    char text[32];
    lfoMult.ValueToText(lfoMult.GetDefaultValue(), text, sizeof text);
    EXPECT_STREQ(text, "3");
    CPluginControl_Discrete samples(FourCC("knb3"), "Samples\nsmp", 10, 512, 200);
    EXPECT_EQ(10 + int(toFloat(samples.GetDefaultValue()) * 502), 200);
}

TEST(RtasControls, LogTimeMapsLogarithmically) {
    CPluginControl_LogTime c(FourCC("knb1"), "time\nTime", 0.02, 10.0, 1.0);
    EXPECT_NEAR(c.ValueToNumber(INT32_MIN), 0.02, 1e-12);
    EXPECT_NEAR(c.ValueToNumber(INT32_MAX), 10.0, 1e-9);
    EXPECT_NEAR(c.ValueToNumber(c.GetDefaultValue()), 1.0, 1e-6);
    // The middle of the range is the geometric mean, about 0.447, where a linear control would
    // give 5.01.
    EXPECT_NEAR(c.ValueToNumber(0), std::sqrt(0.02 * 10.0), 1e-6);
}

TEST(RtasControls, FractionConversionIsMonotonicAndExactAtTheEnds) {
    EXPECT_EQ(CPluginControl::FractionToValue(0), INT32_MIN);
    EXPECT_EQ(CPluginControl::FractionToValue(1), INT32_MAX);
    EXPECT_EQ(CPluginControl::FractionToValue(0.5), 0);
    EXPECT_EQ(CPluginControl::FractionToValue(-3), INT32_MIN);
    // NaN goes to the top, as it does in NumberToValue.
    EXPECT_EQ(CPluginControl::FractionToValue(std::nan("")), INT32_MAX);
    // Starting from INT32_MIN makes the first check demand that 0.001 already leaves the bottom
    // value.
    int32_t last = INT32_MIN;
    for (int i = 1; i <= 1000; ++i) {
        int32_t v = CPluginControl::FractionToValue(i / 1000.0);
        EXPECT_GT(v, last);
        last = v;
    }
}

}  // namespace
