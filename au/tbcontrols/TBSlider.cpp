/*
 * Draws a horizontal bar whose length follows the control's value, and sets that value from the
 * pointer's position. A press is handled as the first step of a drag, and both go through
 * valueForX, which reverses the bar width computed in draw.
 */
#include "TBSlider.h"

#include "TBDrawing.h"

namespace {
// Close to 1/255: brings colour components of 0 to 255 into Quartz's 0 to 1.
const float kUnit = 0.003921569f;
}

TBSlider::TBSlider(TBEditor* editor, long parameterID, long x, long y, long width, long height, TBColor fill,
                   TBColor bar)
    : TBControl(editor, x, y, width, height, 0x7FFF, parameterID) {
    fillColor = fill;
    barColor = bar;
    inset = 1;
    ready = true;
}

SInt32 TBSlider::valueForX(long x, long width, long inset, SInt32 maximum) {
    // With width 102, inset 1 and maximum 32767, x = 51 gives 50/100 of the maximum, 16383. When
    // the insets leave no width, the early return avoids a division by zero.
    const long span = width - 2 * inset;
    if (span <= 0) return x < inset ? 0 : maximum;
    if (x < inset) x = inset;
    if (x > width - inset) x = width - inset;
    return static_cast<SInt32>(static_cast<float>(x - inset) / static_cast<float>(span) * maximum);
}

void TBSlider::mouseDown(long x, long y) { mouseTrack(x, y); }

void TBSlider::mouseTrack(long x, long) { tbSetRawValue(*this, valueForX(x, width, inset, tbRawMaximum(*this))); }

void TBSlider::mouseUp(long, long) {}

void TBSlider::draw(CGContextRef c, unsigned long portBottom) {
    // Quartz counts y upward from the bottom: a portBottom of 370 and a bounds.bottom of 50 put
    // the lower edge at 320.
    const CGRect r =
        CGRectMake(bounds.left, static_cast<CGFloat>(static_cast<long>(portBottom) - bounds.bottom), width, height);
    CGContextSetShouldAntialias(c, false);
    CGContextSetRGBFillColor(c, fillColor.red * kUnit, fillColor.green * kUnit, fillColor.blue * kUnit, 1.0f);
    CGContextFillRect(c, r);
    const CGRect inner = CGRectInset(r, inset, inset);
    const SInt32 maximum = tbRawMaximum(*this);
    const CGFloat barWidth = maximum > 0 ? tbRawValue(*this) * (1.0f / maximum) * inner.size.width : 0.0f;
    const CGRect bar = CGRectMake(inner.origin.x, inner.origin.y, barWidth, inner.size.height);
    CGContextSetRGBStrokeColor(c, barColor.red * kUnit, barColor.green * kUnit, barColor.blue * kUnit, 0.45f);
    CGContextSetLineWidth(c, 1.0f);
    // Insetting by half the line width keeps the outline inside the bar. At value 0 the inset
    // exceeds the width, CGRectInset returns the null rectangle and no bar appears.
    CGContextStrokeRect(c, CGRectInset(bar, 0.5f, 0.5f));
    CGContextSetRGBFillColor(c, barColor.red * kUnit, barColor.green * kUnit, barColor.blue * kUnit, 1.0f);
    CGContextFillRect(c, CGRectInset(bar, 1.0f, 1.0f));
}
