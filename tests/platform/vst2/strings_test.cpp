// The value texts effects show through the layer's helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "audioeffectx.h"

namespace {

// Exists to reach the text helpers, which are members of the effect class. It needs no host.
struct Plain : AudioEffectX {
    Plain() : AudioEffectX(nullptr, 1, 1) {}
    void processReplacing(float**, float**, VstInt32) override {}
};

std::string f2s(float v, VstInt32 maxLen = 23) {
    Plain e;
    char buf[64];
    // Filling the buffer first means the terminating zero must come from float2string. maxLen has
    // to stay below 64, the size of the buffer.
    std::memset(buf, 'x', sizeof buf);
    e.float2string(v, buf, maxLen);
    return buf;
}

std::string i2s(VstInt32 v, VstInt32 maxLen = 23) {
    Plain e;
    char buf[64];
    e.int2string(v, buf, maxLen);
    return buf;
}

}  // namespace

// Sign and point count among the eight places, so -12 has room for four decimals and 12 for five.
// Digits are cut, not rounded: 0.7f is slightly below 0.7 and shows as 0.699999. Eight digits
// before the point leave no room for it and give "Huge!".
TEST(Vst2Strings, FloatToStringUsesEightPlacesAndTruncates) {
    const struct {
        float v;
        const char* text;
    } cases[] = {
        // clang-format off
        {0.0f, "0.000000"},       {0.5f, "0.500000"},      {1.0f, "1.000000"},      {1.0f / 7.0f, "0.142857"},
        {0.7f, "0.699999"},       {-12.0f, "-12.0000"},    {12.0f, "12.00000"},     {-0.25f, "-0.25000"},
        {1234567.0f, "1234567."}, {9999999.0f, "9999999."}, {12345678.0f, "Huge!"}, {-12345678.0f, "-Huge!"},
        {INFINITY, "Huge!"},      {-INFINITY, "-Huge!"},   {NAN, "NaN"},
        // clang-format on
    };
    for (const auto& c : cases) EXPECT_EQ(f2s(c.v), c.text) << c.v;
}

TEST(Vst2Strings, FloatToStringRespectsMaxLen) {
    EXPECT_EQ(f2s(0.5f, 4), "0.50");
    EXPECT_EQ(f2s(-12.0f, 0), "");
    // Writes at most maxLen characters and the terminating zero.
    Plain e;
    char buf[16];
    std::memset(buf, 'x', sizeof buf);
    // "0.123" fills indices 0 to 4, the zero goes to 5, and 6 must stay untouched.
    e.float2string(0.123f, buf, 5);
    EXPECT_EQ(buf[5], '\0');
    EXPECT_EQ(buf[6], 'x');
}

TEST(Vst2Strings, IntToString) {
    EXPECT_EQ(i2s(0), "0");  // a zero shows as "0", not as nothing
    EXPECT_EQ(i2s(1), "1");
    EXPECT_EQ(i2s(11), "11");
    EXPECT_EQ(i2s(-42), "-42");
    EXPECT_EQ(i2s(99999999), "99999999");
    // Without a point to fit in, eight digits still show, and the ninth brings "Huge!".
    EXPECT_EQ(i2s(100000000), "Huge!");
    EXPECT_EQ(i2s(-100000000), "-Huge!");
    EXPECT_EQ(i2s(123456, 3), "123");
}

TEST(Vst2Strings, DecibelsHertzMilliseconds) {
    Plain e;
    char buf[32];
    e.dB2string(1.0f, buf, 23);
    EXPECT_STREQ(buf, "0.000000");
    // Zero and negative levels have no logarithm, so they show as minus infinity.
    e.dB2string(0.0f, buf, 23);
    EXPECT_STREQ(buf, "-oo");
    e.dB2string(-1.0f, buf, 23);
    EXPECT_STREQ(buf, "-oo");
    // Both conversions take a length in samples and need the rate first: 48000 / 480 is 100 Hz,
    // and 4800 · 1000 / 48000 is 100 ms.
    e.setSampleRate(48000);
    e.Hz2string(480.0f, buf, 23);
    EXPECT_STREQ(buf, "100.0000");
    e.ms2string(4800.0f, buf, 23);
    EXPECT_STREQ(buf, "100.0000");
}

TEST(Vst2Strings, CopyAndAppendStayInBounds) {
    char buf[8];
    std::memset(buf, 'x', sizeof buf);
    // The limit counts characters without the zero, so the buffer needs one byte more: here the
    // zero lands at index 4.
    vst_strncpy(buf, "abcdefghij", 4);
    EXPECT_STREQ(buf, "abcd");
    EXPECT_EQ(buf[5], 'x');
    // This limit is the total length, not the number appended, so just two of the three letters
    // fit after "abcd".
    vst_strncat(buf, "XYZ", 6);
    EXPECT_STREQ(buf, "abcdXY");
    vst_strncpy(buf, nullptr, 4);
    EXPECT_STREQ(buf, "");
}
