#include "TBKnobOne.h"

#include <cstdio>

#include "TBDrawing.h"
#include "TBGrommetKnob.h"

TBKnobOne::TBKnobOne(TBEditor* editor, long x, long y, long width, long height, long parameterID)
    : TBQDControl(editor, x, y, width, height, 16384, parameterID, 2.0f TB_QD_LOG(0))
{
    clipToBounds = true;
    ratioMode = 0;
    pointerScale = 1.5f;
    startAngle = 1.25f * 3.1415927f;
    rangeAngle = -1.5f * 3.1415927f;
    compute();
    radius = (bounds.right - bounds.left) * 0.5f;
    pi = 3.1415927f;
    twoPi = 6.2831855f;
    dragStartX = dragStartY = 0;
    dragStartValue = dragFactor = dragHeight = 0.0f;
}

void TBKnobOne::setRatio(long mode) { ratioMode = static_cast<SInt32>(mode); }

void TBKnobOne::setStartAngle(float angle)
{
    startAngle = angle;
    compute();
}

void TBKnobOne::setRangeAngle(float angle)
{
    rangeAngle = angle;
    compute();
}

void TBKnobOne::compute()
{
    tbknob::Angles a{startAngle, rangeAngle, halfGap, invRange, startFraction};
    tbknob::compute(a);
    halfGap = a.halfGap;
    invRange = a.invRange;
    startFraction = a.startFraction;
}

void TBKnobOne::valueToPoint(Point& point)
{
    point = tbknob::valueToPoint({startAngle, rangeAngle, halfGap, invRange, startFraction}, radius, tbRawValue(*this));
}

float TBKnobOne::valueFromPoint(Point& point)
{
    return tbknob::valueFromPoint({startAngle, rangeAngle, halfGap, invRange, startFraction}, radius, point);
}

void TBKnobOne::mouseDown(long x, long y)
{
    dragStartX = static_cast<SInt32>(x);
    dragStartY = static_cast<SInt32>(y);
    dragStartValue = tbRawValue(*this) * (1.0f / 16384.0f);
    dragHeight = static_cast<float>(bounds.bottom - bounds.top);
    dragFactor = (1.0f / dragHeight) * 0.25f;
}

void TBKnobOne::mouseTrack(long x, long y)
{
    tbSetRawValue(*this, TBGrommetKnob::dragValue(dragStartX, dragStartY, dragStartValue, dragFactor, x, y));
}

void TBKnobOne::mouseUp(long, long) {}

void TBKnobOne::formatReadout(SInt32 value, float valueMin, float valueMax, int ratio, const char* unit, char* out,
                              size_t outSize)
{
    const float f = value / 16384.0f;
    const float X = valueMin + (valueMax - valueMin) * f;
    if (ratio == 1) {
        if (X > 0) tbFormat(out, outSize, "1:%3.1f%s", X + 1.0f, unit);
        else tbFormat(out, outSize, "%3.1f:1%s", 1.0f - X, unit);
    } else {
        tbFormat(out, outSize, "%3.1f%s", X, unit);
    }
}

void TBKnobOne::drawQD()
{
    const Rect hub = TBGrommetKnob::drawRing(editor, offscreenRect, scale, tbRawValue(*this), backColor);
    char unit[256];
    tbToC(labelStr, unit);
    char* text = reinterpret_cast<char*>(valueText);
    formatReadout(tbRawValue(*this), valueMin, valueMax, ratioMode, unit, text, sizeof valueText);
    TBGrommetKnob::drawReadout(*this, hub, text);
}
