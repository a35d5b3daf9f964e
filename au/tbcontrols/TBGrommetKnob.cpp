/*
 * Turns drags into raw values of 0 to 16384 and paints the knob from them. A click stores the
 * starting point and value, and each tracking call computes the new value from that start. Drawing
 * takes the ring's position from the raw value but the printed number from the parameter's value.
 * The angle conversions, drag arithmetic, ring and read-out drawing keep no state of this class,
 * so another knob can use them.
 */
#include "TBGrommetKnob.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "TBDrawing.h"
#include "TBEditor.h"

namespace tbknob {

// Derives what both conversions need, so it has to run after either angle changes. The starting
// geometry of 225 degrees with a sweep of -270 gives a startFraction of 0.833 and a halfGap of 45
// degrees.
void compute(Angles& a) {
    a.invRange = 1.0f / a.rangeAngle;
    a.startFraction = -(a.invRange * a.startAngle);
    a.halfGap = (6.2831855f - std::fabs(a.rangeAngle)) * 0.5f;
}

// Angles run counterclockwise from the right, while v grows downward, hence the minus before the
// sine. With the starting geometry, 0 lands at the lower left, 8192 at the top and 16384 at the
// lower right. Adding 0.5 makes the cast round.
Point valueToPoint(const Angles& a, float radius, SInt32 value) {
    const float angle = (value / 16384.0f - a.startFraction) / a.invRange;
    Point p;
    p.h = static_cast<short>(radius + std::cos(angle) * radius + 0.5f);
    p.v = static_cast<short>(radius - std::sin(angle) * radius + 0.5f);
    return p;
}

// Inverse of valueToPoint, but as a fraction of 0 to 1. A point in the gap between the sweep's
// ends snaps to the nearer end, each end owning halfGap of it.
float valueFromPoint(const Angles& a, float radius, Point point) {
    const float twoPi = 6.2831855f;
    float b = std::atan2(radius - point.v, point.h - radius);
    if (b < 0) b += twoPi;
    b -= a.startAngle;
    auto fold = [twoPi](float x) {
        if (x < 0) x += twoPi;
        if (x > twoPi) x -= twoPi;
        return x;
    };
    if (a.rangeAngle >= 0) {
        const float f = fold(b);
        if (f > a.rangeAngle + a.halfGap) return 0.0f;
        if (f > a.rangeAngle) return 1.0f;
        if (b > a.rangeAngle + a.halfGap) b -= twoPi;
        if (b < -a.halfGap) b += twoPi;
        return b * a.invRange;
    }
    // For a clockwise sweep the angle is measured from the far end, which makes it positive; the
    // 1.0 added at the end turns it back into a fraction from the start.
    b -= a.rangeAngle;
    const float f = fold(b);
    if (f > a.halfGap - a.rangeAngle) return 1.0f;
    if (f > -a.rangeAngle) return 0.0f;
    // Brings the unfolded angle into the sweep. With the starting geometry, a point at 330 degrees
    // gives 375 here, which becomes 15, and 15 / -270 + 1 is 0.944.
    if (b > a.halfGap - a.rangeAngle) b -= twoPi;
    if (b < -a.halfGap) b += twoPi;
    return b * a.invRange + 1.0f;
}

void Motion::initMotion(float width) {
    pointerScale = 1.5f;
    startAngle = 1.25f * 3.1415927f;
    rangeAngle = -1.5f * 3.1415927f;
    compute();
    radius = width * 0.5f;
    pi = 3.1415927f;
    twoPi = 6.2831855f;
    dragStartX = dragStartY = 0;
    dragStartValue = 0;
    dragFactor = 0;
    dragHeight = 0;
}

void Motion::setStartAngle(float angle) {
    startAngle = angle;
    compute();
}

void Motion::setRangeAngle(float angle) {
    rangeAngle = angle;
    compute();
}

void Motion::compute() {
    Angles a{startAngle, rangeAngle, halfGap, invRange, startFraction};
    // The qualifier is needed: the member of the same name hides the free function.
    tbknob::compute(a);
    halfGap = a.halfGap;
    invRange = a.invRange;
    startFraction = a.startFraction;
}

// The braces fill Angles by position, so this order must match its fields.
Point Motion::pointFor(SInt32 value) const {
    return valueToPoint({startAngle, rangeAngle, halfGap, invRange, startFraction}, radius, value);
}

float Motion::valueFor(Point point) const {
    return valueFromPoint({startAngle, rangeAngle, halfGap, invRange, startFraction}, radius, point);
}

// The value is kept as a fraction, and the factor makes four control heights of travel cover the
// whole range: 200 pixels for a knob 50 high.
void Motion::startDrag(long x, long y, SInt32 value, const Rect& bounds) {
    dragStartX = static_cast<SInt32>(x);
    dragStartY = static_cast<SInt32>(y);
    dragStartValue = value * (1.0f / 16384.0f);
    dragHeight = static_cast<float>(bounds.bottom - bounds.top);
    dragFactor = (1.0f / dragHeight) * 0.25f;
}

}  // namespace tbknob

TBGrommetKnob::TBGrommetKnob(TBEditor* editor, long x, long y, long width, long height, long parameterID, long log)
    : TBQDControl(editor, x, y, width, height, 16384, parameterID, 2.0f TB_QD_LOG(log)) {
    (void)log;
    clipToBounds = true;
    ratioMode = 0;
    integerIncrement = 0;
    initMotion(static_cast<float>(bounds.right - bounds.left));
    indexText = 0;
    // Slots that are not set later print as empty text.
    std::memset(indexStrings, 0, sizeof indexStrings);
    // The flag only picks how the starting value is read from the parameter.
    TB_CLEAR_LOG_MAPPING(*this);
}

void TBGrommetKnob::setRatio(long mode) { ratioMode = static_cast<SInt32>(mode); }
void TBGrommetKnob::setIntegerIncrement(long mode) { integerIncrement = static_cast<SInt32>(mode); }
void TBGrommetKnob::setIndexText(long mode) { indexText = static_cast<SInt32>(mode); }

// A bad index or null text is ignored. At most 16 characters are kept, and the terminator is
// written by hand because strncpy adds none to a longer text.
void TBGrommetKnob::setIndexString(const char* text, long index) {
    if (index < 0 || index > 49 || !text) return;
    std::strncpy(indexStrings[index], text, 16);
    indexStrings[index][16] = 0;
}

void TBGrommetKnob::valueToPoint(Point& point) { point = pointFor(tbRawValue(*this)); }

float TBGrommetKnob::valueFromPoint(Point& point) { return valueFor(point); }

void TBGrommetKnob::mouseDown(long x, long y) { startDrag(x, y, tbRawValue(*this), bounds); }

// Up and right raise the value, down and left lower it. Working from the drag's start keeps
// rounding from adding up. On a knob 50 high, 20 pixels up from 0.5 gives 0.5 + 20 * 0.005 = 0.6,
// which is 9830. The first test is negated so that a NaN also ends as 0.
SInt32 TBGrommetKnob::dragValue(long startX, long startY, float startValue, float factor, long x, long y) {
    const double v = (((startY - y) + (x - startX)) * factor + startValue) * 16384.0;
    // The Carbon control pins the value to 0..16384; pin here first so the conversion stays defined.
    if (!(v > -1.0)) return 0;
    if (v > 16384.0) return 16384;
    return static_cast<SInt32>(v);
}

void TBGrommetKnob::mouseTrack(long x, long y) {
    tbSetRawValue(*this, dragValue(dragStartX, dragStartY, dragStartValue, dragFactor, x, y));
}

void TBGrommetKnob::mouseUp(long, long) {}

// The factor is 300 / 16384, so the full range turns the ring by 300 degrees. Value 0 gives start
// 240, notch edge 180 and lamp 210; 8192 gives 30, 330 and 0, the lamp at the top. The lamp sits
// midway in the 60 degree notch.
TBGrommetKnob::RingAngles TBGrommetKnob::ringAngles(SInt32 value) {
    float a = value * 0.018310547f - 120.0f;
    float a1 = a + 300.0f;
    float a2 = a + 330.0f;
    if (a1 >= 360.0f) a1 -= 360.0f;
    if (a2 >= 360.0f) a2 -= 360.0f;
    if (a < 0.0f) a += 360.0f;
    return {a, a1, a2};
}

// The dot's centre travels on an ellipse inset by half a dot, so the dot stays within the ring's
// edge. In an 80 by 80 rectangle at the origin with g = 10, angle 0 gives left 35 and top 0.
Rect TBGrommetKnob::dotRect(const Rect& r, float g, float t) {
    const short d = static_cast<short>(g * 0.5f);
    const float innerW = static_cast<float>((r.right - d) - (r.left + d));
    const float innerH = static_cast<float>((r.bottom - d) - (r.top + d));
    const float rad = t * (3.1415927f / 180.0f);
    Rect dot;
    dot.left = static_cast<short>((std::sin(rad) + 1.0f) * innerW * 0.5f);
    dot.top = static_cast<short>(static_cast<short>((1.0f - std::cos(rad)) * innerH * 0.5f) + r.top);
    dot.right = static_cast<short>(dot.left + g);
    dot.bottom = static_cast<short>(dot.top + g);
    return dot;
}

// Paints from the outside in, each layer covering the middle of the one before: the 300 degree
// wedge becomes a ring only once the face lies on it. An 80 pixel ring has dots of 10, a face of
// 60 and a hub of 40.
Rect TBGrommetKnob::drawRing(TBEditor* editor, const Rect& r, float scale, SInt32 value, RGBColor controlBack) {
    const RGBColor back = editor->getBackColor();
    const RGBColor lightBack = tbLight(back);
    const RGBColor hilite = editor->getHiliteColor();
    const RGBColor dimHilite = tbDim(hilite);
    const RGBColor fore = editor->getForeColor();
    TextFont(21);
    const float g = (r.bottom - r.top) / 8.0f;
    const short pen = static_cast<short>(scale);
    PenSize(pen, pen);

    const RingAngles ang = ringAngles(value);
    RGBForeColor(&fore);
    PaintArc(&r, static_cast<short>(ang.start), 300);

    // These two dots round off the ends of the arc.
    Rect dot = dotRect(r, g, ang.start);
    PaintOval(&dot);
    dot = dotRect(r, g, ang.notchEdge);
    PaintOval(&dot);
    dot = dotRect(r, g, ang.lamp);
    RGBForeColor(&hilite);
    PaintOval(&dot);
    PenSize(pen, pen);
    RGBForeColor(&dimHilite);
    FrameOval(&dot);

    const short m = static_cast<short>(g);
    Rect face = r;
    InsetRect(&face, m, m);
    RGBForeColor(&controlBack);
    PaintOval(&face);

    Rect hub = face;
    InsetRect(&hub, m, m);
    RGBForeColor(&lightBack);
    PaintOval(&hub);
    RGBForeColor(&back);
    FrameOval(&hub);
    return hub;
}

void TBGrommetKnob::drawReadout(TBQDControl& c, const Rect& hub, const char* text) {
    const short hw = hub.right - hub.left;
    const short hh = hub.bottom - hub.top;
    c.fontSize = 128;
    // The octal escape ends after three digits, so this is a Pascal string of length 4 holding
    // 0123.
    c.adjustFontSize(const_cast<unsigned char*>(reinterpret_cast<const unsigned char*>("\0040123")), hw, hh);
    // Sized for four digits; a longer read-out ("-60.000 dB") takes a smaller size where it would
    // otherwise run past the knob's edges and lose its sign.
    const short len = static_cast<short>(std::strlen(text));
    c.shrinkFontToFit(text, len, c.offscreenRect.right - c.offscreenRect.left);
    TextMode(srcOr);
    RGBColor textColor = c.editor->getTextColor();
    RGBForeColor(&textColor);
    MoveTo(static_cast<short>(hub.left + ((hw - TextWidth(text, 0, len)) >> 1)),
           static_cast<short>(hub.bottom - hh * 0.333));
    DrawText(text, 0, len);
}

// The unit decides first, then ratio, index and integer mode in that order. Frequencies come in as
// Hz and times as ms, whichever unit of the pair the text holds: 1500 with " Hz" gives "1.50 kHz".
// `unit` must have room for the longer name.
void TBGrommetKnob::formatReadout(float p, char* unit, int ratio, int indexMode, int integer, const char (*strings)[32],
                                  char* out, size_t outSize) {
    char number[300];
    // Fewer decimals as the number grows: 12.34 prints as 12.3, 1.234 as 1.23. Negative numbers
    // take the last branch, with three decimals.
    auto bySize = [&number](float v) {
        if (v >= 10.0f)
            std::snprintf(number, sizeof number, "%3.1f", v);
        else if (v >= 1.0f)
            std::snprintf(number, sizeof number, "%3.2f", v);
        else
            std::snprintf(number, sizeof number, "%3.3f", v);
    };
    if (!std::strcmp(unit, " Hz") || !std::strcmp(unit, " kHz")) {
        if (p >= 1000.0f) {
            p /= 1000.0f;
            std::strcpy(unit, " kHz");
        } else {
            std::strcpy(unit, " Hz");
        }
        bySize(p);
    } else if (!std::strcmp(unit, " s") || !std::strcmp(unit, " ms")) {
        if (p >= 1000.0f) {
            p /= 1000.0f;
            std::strcpy(unit, " s");
        } else {
            std::strcpy(unit, " ms");
        }
        bySize(p);
    } else if (ratio == 1) {
        // The sign picks the side: 3 prints as 1:4.0, -3 as 4.0:1, and 0 as 1.0:1.
        if (p > 0)
            std::snprintf(number, sizeof number, "1:%3.1f", p + 1.0f);
        else
            std::snprintf(number, sizeof number, "%3.1f:1", 1.0f - p);
    } else if (indexMode == 1) {
        // Automation can bring any value here; only the table's own slots have a text.
        number[0] = 0;
        if (p >= 0.0f && p < 50.0f) {
            // The cast drops the fraction, so 2.9 picks slot 2.
            std::strncpy(number, strings[static_cast<int>(p)], 31);
            number[31] = 0;
        }
    } else if (integer == 1) {
        std::snprintf(number, sizeof number, "%2.0f", p);
    } else {
        bySize(p);
    }
    tbFormat(out, outSize, "%s%s", number, unit);
}

void TBGrommetKnob::drawQD() {
    const Rect hub = drawRing(editor, offscreenRect, scale, tbRawValue(*this), backColor);
    char unit[256];
    tbToC(labelStr, unit);
    const float p = tbParameterValue(*this);
    char* text = reinterpret_cast<char*>(valueText);
    formatReadout(p, unit, ratioMode, indexText, integerIncrement, indexStrings, text, sizeof valueText);
    // The label holds the unit, so a rewritten one is stored back and read again on the next draw.
    // That is why formatReadout accepts both names of a pair.
    tbToPascal(unit, labelStr);
    drawReadout(*this, hub, text);
}
