/*
 * Maps a horizontal mouse position to a parameter value and paints that value back as a bar, a
 * round knob and a text readout. Mouse input is measured against bounds, in window pixels, while
 * drawing is laid out in offscreenRect. A press and a drag take the same path, and drawQD derives
 * the knob from the current raw value instead of remembering the mouse.
 */
#include "TBSliderTwo.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "TBDrawing.h"
#include "TBEditor.h"

TBSliderTwo::TBSliderTwo(TBEditor* editor, long x, long y, long width, long height, long parameterID, bool pow2,
                         bool integer)
    : TBQDControl(editor, x, y, width, height, 16384, parameterID, 3.0f TB_QD_LOG(0)) {
    clipToBounds = true;
    powerOfTwo = pow2;
    integerValue = integer;
    const Rect& r = offscreenRect;
    const short H = r.bottom - r.top;
    const short e = H >> 3;
    textRect = Rect{r.top, static_cast<short>(r.left + 3 * e), static_cast<short>(r.top + 7 * e),
                    static_cast<short>(r.right - 3 * e)};
    knobRect = Rect{0, 0, 0, 0};
    sliderHeight = H;
    sliderWidth = r.right - r.left;
}

SInt32 TBSliderTwo::valueForX(long x, long boundsWidth, long boundsHeight, SInt32 minimum, SInt32 maximum) {
    const long m = boundsHeight >> 2;
    const long end = boundsWidth - m;
    // Without travel between the two margins the division below would be by zero or run backwards,
    // so the value snaps to one end of the range.
    if (end <= m) return x < m ? minimum : maximum;
    if (x < m) x = m;
    if (x > end) x = end;
    // With width 100 and height 20 the margins lie at 5 and 95, so x = 50 gives 45/90, or 8192 of
    // 0..16384.
    return minimum + static_cast<SInt32>(static_cast<float>(x - m) / static_cast<float>(end - m) *
                                         static_cast<float>(maximum - minimum));
}

void TBSliderTwo::mouseDown(long x, long y) { mouseTrack(x, y); }

void TBSliderTwo::mouseTrack(long x, long) {
    tbSetRawValue(*this, valueForX(x, bounds.right - bounds.left, bounds.bottom - bounds.top, tbRawMinimum(*this),
                                   tbRawMaximum(*this)));
}

void TBSliderTwo::mouseUp(long, long) {}

float TBSliderTwo::displayValue(SInt32 value, float valueMin, float valueMax, bool pow2, bool integer) {
    float v = value * (1.0f / 16384.0f) * (valueMax - valueMin) + valueMin;
    // Truncation comes before the power, so both flags together give whole powers of two: 8192
    // over 0..5 is 2.5, then 2, then 4.
    if (integer) v = std::trunc(v);
    if (pow2) v = std::pow(2.0f, v);
    return v;
}

void TBSliderTwo::formatValue(float v, const char* unit, char* out, size_t outSize) {
    tbFormat(out, outSize, "%4.2f %s", v, unit);
}

void TBSliderTwo::drawQD() {
    const Rect& r = offscreenRect;
    const short T = r.top, L = r.left, B = r.bottom, R = r.right;
    const short H = B - T, W = R - L;
    // The knob centre stays three quarters of the height from both ends. With L = 0, H = 48 and
    // the minimum value, kx is 36: the left bar section runs from 6 to 6, so it is empty, and its
    // two round ends coincide.
    const short q = static_cast<short>((H * 3) >> 2);

    const SInt32 minimum = tbRawMinimum(*this), maximum = tbRawMaximum(*this);
    const float f = maximum > minimum ? static_cast<float>(tbRawValue(*this) - minimum) / (maximum - minimum) : 0.0f;
    const short kx = static_cast<short>(q + static_cast<short>(f * (W - q - q)));

    FontInfo fi;
    TextFont(21);
    TextSize(1280);
    GetFontInfo(&fi);
    // Scales the size measured at 1280 to the box: a tbLine of 1600 and a box 40 high give 32. The
    // metrics are read again because the baseline needs those of the final size.
    fontSize = tbShort(((textRect.bottom - textRect.top) * 1280) / tbLine(fi));
    TextSize(fontSize);
    GetFontInfo(&fi);
    const short line = fi.ascent + fi.descent;

    const short pen = static_cast<short>(scale);
    PenSize(pen, pen);
    RGBColor back = editor->getBackColor();
    RGBForeColor(&back);
    const short top = B - (H >> 2);
    const short h1 = H >> 1, h2 = H >> 2, h3 = H >> 3;
    Rect parts[6] = {
        {top, L, B, static_cast<short>(L + h2)},
        {top, static_cast<short>(L + h3), B, static_cast<short>(kx - (h1 + h3))},
        {top, static_cast<short>(kx - h1 - h2), B, static_cast<short>(kx - h1)},
        {top, static_cast<short>(kx + h1), B, static_cast<short>(kx + h1 + h2)},
        {top, static_cast<short>(kx + h1 + h3), B, static_cast<short>(R - h3)},
        {top, static_cast<short>(R - h2), B, R},
    };
    for (int i = 0; i < 6; ++i) {
        if (i == 1 || i == 4)
            PaintRect(&parts[i]);
        else
            PaintOval(&parts[i]);
    }

    knobRect = Rect{T, static_cast<short>(kx - h1), B, static_cast<short>(kx + h1)};
    const RGBColor hilite = editor->getHiliteColor();
    const RGBColor dimHilite = tbDim(hilite);
    RGBForeColor(&hilite);
    PaintOval(&knobRect);
    PenSize(pen, pen);
    RGBForeColor(&dimHilite);
    FrameOval(&knobRect);

    TextMode(srcOr);
    RGBColor text = editor->getTextColor();
    RGBForeColor(&text);
    const short baseline = static_cast<short>(textRect.bottom - (fi.descent - (line >> 4)));
    MoveTo(textRect.left, baseline);
    DrawString(nameStr);

    char unit[256];
    tbToC(labelStr, unit);
    char* out = reinterpret_cast<char*>(valueText);
    formatValue(displayValue(tbRawValue(*this), valueMin, valueMax, powerOfTwo, integerValue), unit, out,
                sizeof valueText);
    const short len = static_cast<short>(std::strlen(out));
    // Right-aligned by measured width, so it relies on the font and size set above.
    MoveTo(static_cast<short>(textRect.right - TextWidth(out, 0, len)), baseline);
    DrawText(out, 0, len);
}
