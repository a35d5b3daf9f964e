// Read-out strings, value mappings and geometry of the TB controls, checked without a window.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "TBButtonZero.h"
#include "TBEnvelope.h"
#include "TBGrommetKnob.h"
#include "TBKnobOne.h"
#include "TBMagicEye.h"
#include "TBOrvane.h"
#include "TBSlider.h"
#include "TBSliderTwo.h"
#include "TBSpect.h"
#include "TBTextButton.h"
#include "TBTextDisplay.h"
#include "testsupport.h"

namespace {

// Every ordered comparison with NaN is false, so a limit written as a plain comparison may not
// catch it. The cases below fix the result each mapping must give instead.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// `unit` is what the buffer holds before the call and `unitAfter` what it must hold afterwards,
// because formatReadout rewrites the unit in place.
struct GrommetCase {
    float p;
    const char* unit;
    int ratio, index, integer;
    const char* text;
    const char* unitAfter;
};

TEST(TBReadoutGrommet, FormatsByUnitAndMode) {
    // Zeroed, so a slot that is not filled reads as an empty string. With 50 slots the last valid
    // index is 49, which makes the index case 50 the first one past the end.
    char strings[50][32] = {};
    std::strcpy(strings[4], "fifth");
    std::strcpy(strings[0], "unison");
    // Ratio mode shows |p| + 1 and puts it on the right for a positive p: 3 gives 1:4.0, -3 gives
    // 4.0:1. Otherwise the decimals shrink as the shown number grows, counted after the change of
    // unit: 0.500, 1.50, 15.0. Negative numbers get three, hence -24.000. An index is cut, not
    // rounded, so 4.7 reads slot 4.
    const GrommetCase cases[] = {
        {440, " Hz", 0, 0, 0, "440.0 Hz", " Hz"},
        {2000, " Hz", 0, 0, 0, "2.00 kHz", " kHz"},
        {440, " kHz", 0, 0, 0, "440.0 Hz", " Hz"},  // the stored unit follows the value back
        {1000, " Hz", 0, 0, 0, "1.00 kHz", " kHz"},
        {15000, " Hz", 0, 0, 0, "15.0 kHz", " kHz"},
        {0.5f, " Hz", 0, 0, 0, "0.500 Hz", " Hz"},
        {250, " s", 0, 0, 0, "250.0 ms", " ms"},
        {1500, " s", 0, 0, 0, "1.50 s", " s"},
        {3, " ", 1, 0, 0, "1:4.0 ", " "},
        {-3, " ", 1, 0, 0, "4.0:1 ", " "},
        {0, " ", 1, 0, 0, "1.0:1 ", " "},
        {-24, " dB", 0, 0, 0, "-24.000 dB", " dB"},
        {5, " dB", 0, 0, 0, "5.00 dB", " dB"},
        {3, " %", 0, 0, 1, " 3 %", " %"},
        {4.7f, "", 0, 1, 0, "fifth", ""},
        {0, "", 0, 1, 0, "unison", ""},
        // Automation may move an index knob anywhere: no table slot, no text.
        {-1, "", 0, 1, 0, "", ""},
        {50, "", 0, 1, 0, "", ""},
        {1e9f, "", 0, 1, 0, "", ""},
        {kNaN, "", 0, 1, 0, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        char unit[256];
        // A fresh writable copy for each case: the call may change it, and a unit left over from
        // the case before would hide a wrong switch.
        std::strcpy(unit, c.unit);
        char out[256];
        TBGrommetKnob::formatReadout(c.p, unit, c.ratio, c.index, c.integer, strings, out, sizeof out);
        EXPECT_STREQ(out, c.text);
        EXPECT_STREQ(unit, c.unitAfter);
    }
}

// Number and unit together need more than the 256 bytes given, so the text has to be cut and still
// end in a terminator.
TEST(TBReadoutGrommet, LongUnitStaysInsideTheBuffer) {
    tamblor::test::GuardedBuffer<char> out(256);
    char unit[256];
    std::memset(unit, 'x', 255);
    unit[255] = 0;
    // The index flag is 0, so no string table is needed and null can be passed.
    TBGrommetKnob::formatReadout(12345.0f, unit, 0, 0, 0, nullptr, out.data(), out.size());
    EXPECT_TRUE(out.intact());
    // 255 characters plus the terminator use the buffer to its last byte. The number is written
    // first, so it survives whole and only the unit is shortened.
    EXPECT_EQ(std::strlen(out.data()), 255u);
    EXPECT_EQ(std::string(out.data(), 7), "12345.0");
}

// `value` is the control position from 0 to 16384, which is spread linearly over `min` to `max`
// before it is formatted.
struct KnobOneCase {
    SInt32 value;
    float min, max;
    int ratio;
    const char* unit;
    const char* text;
};

TEST(TBReadoutKnobOne, LinearOverTheDisplayedRange) {
    // Halfway over 1 to 100 is 1 + 0.5 * 99 = 50.5. Position 15213 over -39 to 3 gives about
    // -0.002, still negative, so the ratio reads 1.0:1 and not 1:1.0.
    const KnobOneCase cases[] = {
        {0, -39, 3, 1, "", "40.0:1"},
        {15213, -39, 3, 1, "", "1.0:1"},  // the control step just below 0
        {16384, -39, 3, 1, "", "1:4.0"},
        {8192, 1, 100, 0, " ms", "50.5 ms"},
        {16384, 1, 100, 0, " ms", "100.0 ms"},  // never switched to seconds
        {0, -60, 0, 0, " dB", "-60.0 dB"},      // one decimal, not three
        {16384, 20, 20000, 0, " Hz", "20000.0 Hz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        char out[256];
        TBKnobOne::formatReadout(c.value, c.min, c.max, c.ratio, c.unit, out, sizeof out);
        EXPECT_STREQ(out, c.text);
    }
}

// The text is 20 * log10(x), so 0.5 gives -6.02. Gains above 1 carry a plus sign, and -120 drops
// to one decimal. Zero, negative numbers and NaN have no usable logarithm and share one text.
TEST(TBReadoutTextDisplay, DecibelText) {
    const struct {
        float x;
        const char* text;
    } cases[] = {
        {1.0f, "0.00 dB"}, {10.0f, "+20.00 dB"}, {0.001f, "-60.00 dB"}, {0.000001f, "-120.0 dB"},
        {0.0f, "-oo dB"},  {-1.0f, "-oo dB"},    {kNaN, "-oo dB"},      {0.5f, "-6.02 dB"},
    };
    for (const auto& c : cases) {
        char out[64];
        TBTextDisplay::formatDb(c.x, out, sizeof out);
        EXPECT_STREQ(out, c.text) << c.x;
    }
}

TEST(TBReadoutSliderTwo, ValueTextAndMouseMapping) {
    char out[256];
    // With both flags off the value is linear, so the full position 16384 shows the maximum
    // itself.
    TBSliderTwo::formatValue(TBSliderTwo::displayValue(16384, 10, 512, false, false), "samples", out, sizeof out);
    EXPECT_STREQ(out, "512.00 samples");
    // Both flags: a scaled value of 3.7 is cut to 3 first, then raised: 2^3.
    TBSliderTwo::formatValue(TBSliderTwo::displayValue(6063, 0, 10, true, true), "bits", out, sizeof out);
    EXPECT_STREQ(out, "8.00 bits");
    // The first flag alone raises two to the scaled value without cutting it: 3584 / 16384 * 16 =
    // 3.5, and 2^3.5 is 11.31.
    TBSliderTwo::formatValue(TBSliderTwo::displayValue(3584, 0, 16, true, false), "x", out, sizeof out);
    EXPECT_STREQ(out, "11.31 x");
    // The second flag alone cuts 3.7 to 3. The space before the unit stays even when the unit is
    // empty.
    TBSliderTwo::formatValue(TBSliderTwo::displayValue(6063, 0, 10, false, true), "", out, sizeof out);
    EXPECT_STREQ(out, "3.00 ");

    // 340 x 15 window pixels: the mouse maps from x = 3 to x = 337.
    EXPECT_EQ(TBSliderTwo::valueForX(-20, 340, 15, 0, 16384), 0);
    EXPECT_EQ(TBSliderTwo::valueForX(3, 340, 15, 0, 16384), 0);
    // (170 - 3) / 334 is exactly one half. Positions outside the 3 to 337 span are held at the
    // ends of the range.
    EXPECT_EQ(TBSliderTwo::valueForX(170, 340, 15, 0, 16384), 8192);
    EXPECT_EQ(TBSliderTwo::valueForX(337, 340, 15, 0, 16384), 16384);
    EXPECT_EQ(TBSliderTwo::valueForX(900, 340, 15, 0, 16384), 16384);
}

TEST(TBReadoutSlider, MouseMapping) {
    EXPECT_EQ(TBSlider::valueForX(-5, 100, 1, 0x7FFF), 0);
    EXPECT_EQ(TBSlider::valueForX(1, 100, 1, 0x7FFF), 0);
    // This slider keeps one pixel free at each side, so 98 of the 100 pixels count. The middle
    // gives 16383.5, which is cut to 16383; the range ends at 0x7FFF here, not at 16384.
    EXPECT_EQ(TBSlider::valueForX(50, 100, 1, 0x7FFF), static_cast<SInt32>(49.0f / 98.0f * 0x7FFF));
    EXPECT_EQ(TBSlider::valueForX(99, 100, 1, 0x7FFF), 0x7FFF);
    EXPECT_EQ(TBSlider::valueForX(500, 100, 1, 0x7FFF), 0x7FFF);
}

TEST(TBReadoutButtonZero, ImageHalfPerValue) {
    const CGRect r = CGRectMake(10, 20, 30, 8);
    const CGRect off = TBButtonZero::imageRect(r, 30, 0);
    const CGRect on = TBButtonZero::imageRect(r, 30, 1);
    EXPECT_FLOAT_EQ(off.origin.y, 12);  // one control height lower: the upper half shows
    EXPECT_FLOAT_EQ(on.origin.y, 20);
    // The image is twice as high as the control, with one state above the other. For value 1 it
    // starts at the control's own origin, so its lower half falls inside the control.
    EXPECT_FLOAT_EQ(on.size.height, 16);
    EXPECT_FLOAT_EQ(on.size.width, 30);
}

// The lamp starts at 210 degrees and travels 300 over the full range, modulo 360: position 8192
// gives 210 + 150 = 360, which is 0. The other two angles lie 30 degrees to either side of it, so
// the lamp sits in the middle of a 60-degree notch.
TEST(TBGeometryKnob, RingAnglesAndDots) {
    const struct {
        SInt32 v;
        float start, edge, lamp;
    } cases[] = {{0, 240, 180, 210}, {8192, 30, 330, 0}, {16384, 180, 120, 150}};
    for (const auto& c : cases) {
        const auto a = TBGrommetKnob::ringAngles(c.v);
        EXPECT_NEAR(a.start, c.start, 1e-3) << c.v;
        EXPECT_NEAR(a.notchEdge, c.edge, 1e-3) << c.v;
        EXPECT_NEAR(a.lamp, c.lamp, 1e-3) << c.v;
    }
    // 60 x 60 knob at scale 2: ring dots 15 pixels wide, in the middle of the ring.
    const Rect r{0, 0, 120, 120};
    // Angles run clockwise from the top. The dot centres lie on a circle of radius 60 - 7.5 =
    // 52.5; at 240 degrees the left edge is 60 - 45.47 - 7.5 = 7.03, rounded to 7.
    const Rect at240 = TBGrommetKnob::dotRect(r, 15, 240);
    EXPECT_EQ(at240.top, 79);
    EXPECT_EQ(at240.left, 7);
    EXPECT_EQ(at240.bottom, 94);
    EXPECT_EQ(at240.right, 22);
    const Rect at210 = TBGrommetKnob::dotRect(r, 15, 210);
    EXPECT_EQ(at210.top, 98);
    EXPECT_EQ(at210.left, 26);
    const Rect at0 = TBGrommetKnob::dotRect(r, 15, 0);
    EXPECT_EQ(at0.top, 0);
    EXPECT_EQ(at0.left, 53);
}

TEST(TBGeometryKnob, PointAndValueRoundTrip) {
    // Only the start angle and the sweep are given; compute fills in the rest and has to run
    // before either conversion. A sweep of 1.5 pi leaves a gap of pi / 2, so half of it is pi / 4,
    // and the start fraction is 1.25 / 1.5.
    tbknob::Angles a{1.25f * 3.1415927f, -1.5f * 3.1415927f, 0, 0, 0};
    tbknob::compute(a);
    EXPECT_NEAR(a.halfGap, 3.1415927f / 4, 1e-6);
    EXPECT_NEAR(a.startFraction, 5.0f / 6.0f, 1e-6);
    const float radius = 30;
    const Point p0 = tbknob::valueToPoint(a, radius, 0);
    EXPECT_EQ(p0.h, 9);
    EXPECT_EQ(p0.v, 51);
    const Point top = tbknob::valueToPoint(a, radius, 8192);
    EXPECT_EQ(top.h, 30);
    EXPECT_EQ(top.v, 0);
    for (SInt32 v : {0, 4096, 8192, 12288, 16384}) {
        const Point p = tbknob::valueToPoint(a, radius, v);
        // Points are whole pixels, so the way back is not exact. At radius 30 one pixel of arc is
        // about 0.007 of the range, well inside the tolerance.
        EXPECT_NEAR(tbknob::valueFromPoint(a, radius, p), v / 16384.0f, 0.02f) << v;
    }
    // The gap below the knob is split at its centre.
    EXPECT_EQ(tbknob::valueFromPoint(a, radius, Point{60, 25}), 0.0f);
    // Point lists v before h, so {60, 35} is at the bottom and right of the centre at 30, which
    // belongs to the end of the range.
    EXPECT_EQ(tbknob::valueFromPoint(a, radius, Point{60, 35}), 1.0f);
}

TEST(TBGeometryKnob, DragSweepsFourHeights) {
    // 10 pixels right and 10 up on a 60-pixel knob: 20 x 0.25 / 60 of the range.
    const float factor = (1.0f / 60.0f) * 0.25f;
    // Right and up both add, and up means a smaller y: (40 - 30) + (30 - 20) = 20 pixels. With 240
    // pixels for the full range that is 0.0833 on top of 0.5, or 9557.
    EXPECT_EQ(TBGrommetKnob::dragValue(30, 30, 0.5f, factor, 40, 20),
              static_cast<SInt32>((20 * factor + 0.5f) * 16384));
    EXPECT_EQ(TBGrommetKnob::dragValue(30, 30, 0.5f, factor, 30 + 1000, 30), 16384);
    EXPECT_EQ(TBGrommetKnob::dragValue(30, 30, 0.5f, factor, 30 - 1000, 30), 0);
    // Without movement the start value comes back unchanged, so a plain click does not make the
    // knob jump.
    EXPECT_EQ(TBGrommetKnob::dragValue(30, 30, 0.25f, factor, 30, 30), 4096);
}

TEST(TBGeometryTextButton, RectanglesOfA60By18Button) {
    // Rect lists top, left, bottom, right: 54 high and 180 wide, which is the 60 by 18 button at
    // three pixels per unit.
    const Rect r{0, 0, 54, 180};
    const Rect text = TBTextButton::textRectFor(r);
    const Rect lamp = TBTextButton::lampRectFor(r);
    EXPECT_EQ(text.top, 6);
    EXPECT_EQ(text.left, 18);
    EXPECT_EQ(text.bottom, 42);
    EXPECT_EQ(text.right, 126);
    EXPECT_EQ(lamp.top, 13);
    EXPECT_EQ(lamp.left, 141);
    EXPECT_EQ(lamp.bottom, 39);
    EXPECT_EQ(lamp.right, 167);
    EXPECT_TRUE(TBTextButton::isLit(1, false));
    EXPECT_FALSE(TBTextButton::isLit(0, false));
    // The second argument inverts the lamp, so it is lit exactly when the value and the flag
    // differ.
    EXPECT_TRUE(TBTextButton::isLit(0, true));
    EXPECT_FALSE(TBTextButton::isLit(1, true));
}

// The index is level * 32768, held to 0..32767; full level would otherwise give 32768, one past
// the last index. Converting NaN, infinity or a huge float to int is undefined in C++, so the
// limits must be applied before the conversion.
TEST(TBMagicEyeLevels, TableIndexStaysInTheTable) {
    const struct {
        float level;
        int index;
    } cases[] = {{1.0f, 32767}, {0.5f, 16384},   {1.0f / 32768, 1},
                 {0.0f, 0},     {-0.5f, 0},      {-1e30f, 0},
                 {kNaN, 0},     {100.0f, 32767}, {std::numeric_limits<float>::infinity(), 32767}};
    for (const auto& c : cases) EXPECT_EQ(TBMagicEye::tableIndex(c.level), c.index) << c.level;
}

TEST(TBMagicEyeLevels, ArcsOpenWithTheLevel) {
    const float table0 = static_cast<float>(20.0 * std::log10(1.0 / 32768.0));
    // Degrees per decibel. The bottom of the table is about -90.3 dB, so the factor is about -1.99
    // and a negative level times it gives a positive angle.
    const float dpd = 180.0f / table0;
    TBMagicEye::Arc a[3];
    // In mode 0 each arc spans 180 - level * dpd, so it is widest at 0 dB and closes at the bottom
    // of the table. The third arc is a divider two degrees wide, centred on 180.
    TBMagicEye::arcs(0, 0.0f, 0.0f, dpd, a);
    EXPECT_EQ(a[0].start, 0);
    EXPECT_EQ(a[0].span, 180);
    EXPECT_EQ(a[1].start, -180);
    EXPECT_EQ(a[1].span, 180);
    EXPECT_EQ(a[2].start, 179);
    EXPECT_EQ(a[2].span, 2);
    TBMagicEye::arcs(0, table0, table0, dpd, a);
    EXPECT_EQ(a[0].span, 0);  // silence: only the divider is bright
    EXPECT_EQ(a[1].span, 0);
    // Mode 1 works the other way round: the span is level * dpd, so both arcs are closed at 0 dB,
    // and the divider moves to 360.
    TBMagicEye::arcs(1, 0.0f, 0.0f, dpd, a);
    EXPECT_EQ(a[0].start, 0);
    EXPECT_EQ(a[0].span, 0);
    EXPECT_EQ(a[1].start, 360);
    EXPECT_EQ(a[1].span, 0);
    EXPECT_EQ(a[2].start, 359);
    TBMagicEye::arcs(1, -6.0f, -30.0f, dpd, a);
    EXPECT_EQ(a[0].span, static_cast<short>(-6.0f * dpd));
    // The second arc ends at 360, so its start moves back as it widens: 30 * 1.993 = 59.8, and
    // 300.2 is cut to 300.
    EXPECT_EQ(a[1].start, static_cast<short>(360 - -30.0f * dpd));
}

TEST(TBOrvanePointer, SmoothsTowardTheSummedDirection) {
    const float halfPi = 1.5707964f;
    // Silence and side-only content both point to the top.
    EXPECT_NEAR(TBOrvane::nextPointerAngle(0, 0, 0), -0.2f * halfPi, 1e-6);
    EXPECT_NEAR(TBOrvane::nextPointerAngle(0, 1.0f, 0), -0.2f * halfPi, 1e-6);
    // Mono content: mid positive is turned to negative, the top again.
    EXPECT_NEAR(TBOrvane::nextPointerAngle(0, 0, 2.0f), -0.2f * halfPi, 1e-6);
    float a = 0;
    // Each step covers a fifth of the remaining distance. After 60 steps 0.8^60, about 0.0000015
    // of it, is left, far below the tolerance.
    for (int i = 0; i < 60; ++i) a = TBOrvane::nextPointerAngle(a, -1.0f, -1.0f);
    EXPECT_NEAR(a, std::atan2(-1.0f, -1.0f), 1e-4);
    EXPECT_EQ(TBOrvane::limitSample(0.5f), 0.5f);
    // NaN becomes 0 and not one of the limits, while infinities are held at plus or minus 4 like
    // other samples that are too large.
    EXPECT_EQ(TBOrvane::limitSample(kNaN), 0.0f);
    EXPECT_EQ(TBOrvane::limitSample(1e30f), 4.0f);
    EXPECT_EQ(TBOrvane::limitSample(-std::numeric_limits<float>::infinity()), -4.0f);
    EXPECT_EQ(TBOrvane::toPixel(-1, 6, 668), 6);
    // -1 to 1 is spread over 668 pixels from offset 6, so 0 lands on 6 + 334 = 340.
    EXPECT_EQ(TBOrvane::toPixel(0, 6, 668), 340);
    EXPECT_EQ(TBOrvane::toPixel(1, 6, 668), 674);
    // Far outside the scope the coordinate is pinned, never wrapped.
    EXPECT_EQ(TBOrvane::toPixel(1e6f, 6, 668), 32767);
    EXPECT_EQ(TBOrvane::toPixel(-1e6f, 6, 668), -32767);
}

// Values wrap at 1 like an angle. From 0.9 to 0.1 the short way is +0.2, so position 0.2, which is
// 0.4 of the segment, gives 0.98, and 0.375 gives 1.05, reduced to 0.05. From 0.2 to 0.6 the
// direct way is shorter, so 0.65 gives plain 0.4.
TEST(TBEnvelopeCurve, ValueAlongTheShorterArc) {
    float t[8] = {0, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 0.95f, 1.0f};
    float v[8] = {0.9f, 0.1f, 0.2f, 0.6f, 0.6f, 0.6f, 0.6f, 0.3f};
    const struct {
        float pos, value;
    } cases[] = {
        // clang-format off
        {0.0f, 0.9f},
        {0.2f, 0.98f},     // through the wrap, not through 0.5
        {0.375f, 0.05f},   // past the wrap, reduced by one
        {0.55f, 0.15f},
        {0.65f, 0.4f},
        {1.0f, 0.3f},      // no segment: the last value
        {-0.5f, 0.3f},
        // clang-format on
    };
    for (const auto& c : cases) EXPECT_NEAR(TBEnvelope::valueAt(t, v, c.pos), c.value, 1e-5) << c.pos;
}

TEST(TBEnvelopeCurve, EditMovesTheNearerPoint) {
    // Evenly spaced times and equal values, set again before each edit, so that only the point
    // just edited can differ from 0.5.
    auto fresh = [](float* t, float* v) {
        for (int i = 0; i < 8; ++i) {
            t[i] = i / 7.0f;
            v[i] = 0.5f;
        }
    };
    float t[8], v[8];
    fresh(t, v);
    // The distances are 0.057 and 0.086. An inner point takes over both the time and the value of
    // the edit.
    TBEnvelope::editAt(t, v, 0.2f, 0.9f);  // between points 1 (0.143) and 2 (0.286): point 1 is nearer
    EXPECT_FLOAT_EQ(v[1], 0.9f);
    EXPECT_FLOAT_EQ(t[1], 0.2f);
    EXPECT_FLOAT_EQ(v[2], 0.5f);
    fresh(t, v);
    TBEnvelope::editAt(t, v, 0.05f, 0.1f);  // nearer the first point: its time stays 0
    EXPECT_FLOAT_EQ(v[0], 0.1f);
    EXPECT_FLOAT_EQ(t[0], 0.0f);
    fresh(t, v);
    TBEnvelope::editAt(t, v, 0.99f, 0.1f);  // the last point keeps its time
    EXPECT_FLOAT_EQ(v[7], 0.1f);
    EXPECT_FLOAT_EQ(t[7], 1.0f);
    fresh(t, v);
    // 0.125 is exactly halfway between 0 and 0.25 in binary floating point, so the tie is real;
    // the sevenths from fresh would leave it to rounding.
    float tt[8] = {0, 0.25f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1};
    std::memcpy(t, tt, sizeof t);
    TBEnvelope::editAt(t, v, 0.125f, 0.7f);  // a tie goes to the right point
    EXPECT_FLOAT_EQ(v[1], 0.7f);
    EXPECT_FLOAT_EQ(v[0], 0.5f);
    fresh(t, v);
    // This differs from valueAt, which does find a value at position 0. Here the edit is dropped
    // and the curve stays as it was.
    TBEnvelope::editAt(t, v, 0.0f, 0.7f);  // no segment holds position 0
    for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(v[i], 0.5f);
}

// The row is the number of leading entries, at most h, that are not below p: 0.3 passes 1.0 and
// 0.5 and gives 2, and an equal entry counts as well. NaN ends at h, like silence, and a height of
// 0 gives row 0.
TEST(TBSpectMapping, RowsOfAFallingTable) {
    const float table[4] = {1.0f, 0.5f, 0.25f, 0.125f};
    const struct {
        float p;
        int h, row;
    } cases[] = {{2.0f, 4, 0}, {1.0f, 4, 1}, {0.5f, 4, 2}, {0.3f, 4, 2}, {0.25f, 4, 3},
                 {0.1f, 4, 4}, {0.0f, 4, 4}, {kNaN, 4, 4}, {2.0f, 0, 0}, {0.5f, 0, 0}};
    for (const auto& c : cases) EXPECT_EQ(TBSpect::rowOf(c.p, table, c.h), c.row) << c.p << " " << c.h;
}

TEST(TBSpectMapping, CurveIndexRotation) {
    EXPECT_EQ(TBSpect::curveIndex(0, 0, 512), 0);
    EXPECT_EQ(TBSpect::curveIndex(0, 256, 512), 256);
    EXPECT_EQ(TBSpect::curveIndex(256, 256, 512), 512);  // the extra last entry
    // The sum wraps only when it exceeds n: 300 + 256 = 556, less 512, is 44, while a sum of
    // exactly 512 stays. Valid results are therefore 0 to n inclusive, and the curve needs n + 1
    // entries.
    EXPECT_EQ(TBSpect::curveIndex(300, 256, 512), 44);
    // Offsets from the record that point outside the curve are refused.
    EXPECT_EQ(TBSpect::curveIndex(0, -1, 512), -1);
    EXPECT_EQ(TBSpect::curveIndex(0, 2000, 512), -1);
    EXPECT_EQ(TBSpect::curveIndex(10, -2000000000, 512), -1);
    // 511 plus this offset does not fit in an int, and signed overflow is undefined, so a plain
    // int sum could not be checked afterwards.
    EXPECT_EQ(TBSpect::curveIndex(511, 2147483647, 512), -1);
}

TEST(TBSpectMapping, LogarithmicAxis) {
    // n = 512 over 410 pixels: bin 2 at the left edge, an octave every eighth of the width.
    EXPECT_EQ(TBSpect::xToBinEntry(0, 410, 512), 2);
    EXPECT_EQ(TBSpect::xToBinEntry(0, 400, 512), 2);
    EXPECT_EQ(TBSpect::xToBinEntry(50, 400, 512), 4);
    EXPECT_EQ(TBSpect::xToBinEntry(100, 400, 512), 8);
    // 350 of 400 pixels are seven octaves above bin 2, and 2 * 2^7 = 256.
    EXPECT_EQ(TBSpect::xToBinEntry(350, 400, 512), 256);
    // Bin 0 has no logarithm and is placed at the left edge.
    EXPECT_EQ(TBSpect::binToXEntry(0, 410, 512), 0);
    EXPECT_EQ(TBSpect::binToXEntry(2, 410, 512), 0);
    EXPECT_EQ(TBSpect::binToXEntry(4, 410, 512), 51);
    // Bin 1 lies one octave, 51.25 pixels, left of the edge. The result is not held at 0, so a
    // caller can get a negative x.
    EXPECT_EQ(TBSpect::binToXEntry(1, 410, 512), -51);
    EXPECT_EQ(TBSpect::binToXEntry(511, 410, 512), 409);
}

}  // namespace
