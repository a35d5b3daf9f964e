// The conversions between host control values and effect parameter values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "CPluginControl.h"
#include "ControlValue.h"

namespace {

TEST(ControlValue, EndsMiddleAndClamps) {
    struct {
        int32_t v;
        float x;
    } toFloat[] = {{INT32_MIN, 0.0f}, {INT32_MAX, 1.0f}, {0, 0.5f}};
    for (const auto& c : toFloat) EXPECT_EQ(controlLongToFloat(c.v), c.x) << c.v;
    struct {
        float x;
        int32_t v;
    } toLong[] = {{0.0f, INT32_MIN},
                  {1.0f, INT32_MAX},
                  {0.5f, 0},
                  {1.5f, INT32_MAX},
                  {-0.2f, INT32_MIN},
                  {std::numeric_limits<float>::quiet_NaN(), INT32_MAX},
                  {std::numeric_limits<float>::infinity(), INT32_MAX},
                  {-std::numeric_limits<float>::infinity(), INT32_MIN},
                  {0.1f, -1717986912},
                  {0.2f, -1288490176}};
    for (const auto& c : toLong) EXPECT_EQ(controlFloatToLong(c.x), c.v) << c.x;
}

TEST(ControlValue, MonotonicBothWays) {
    int32_t lastLong = INT32_MIN;
    float lastFloat = 0;
    for (int i = 1; i <= 4096; ++i) {
        float x = float(i) / 4096;
        int32_t v = controlFloatToLong(x);
        EXPECT_GE(v, lastLong);
        lastLong = v;
        float back = controlLongToFloat(int32_t(int64_t(INT32_MIN) + int64_t(i) * 1048575));
        EXPECT_GE(back, lastFloat);
        lastFloat = back;
    }
}

// A host value read as a float and sent back lands within one float step, and a float sent and read back
// is the same float.
TEST(ControlValue, RoundTripsWithinAStep) {
    for (int i = 0; i <= 1000; ++i) {
        float x = float(i) / 1000;
        float back = controlLongToFloat(controlFloatToLong(x));
        EXPECT_NEAR(back, x, 1.2e-7f) << x;
        int32_t v = int32_t(int64_t(INT32_MIN) + int64_t(i) * 4294967);
        int32_t again = controlFloatToLong(controlLongToFloat(v));
        EXPECT_LE(std::llabs(int64_t(again) - v), 512) << v;  // a float holds 24 bits of the 32
    }
}

// The library's own mapping of a 0..1 fraction is the same arithmetic as the shell's.
TEST(ControlValue, AgreesWithTheLibrary) {
    for (int i = 0; i <= 100; ++i) {
        float x = float(i) / 100;
        EXPECT_EQ(CPluginControl::FractionToValue(x), controlFloatToLong(x)) << x;
    }
}

}  // namespace
