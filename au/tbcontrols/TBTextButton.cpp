/*
 * Runs a two-state switch drawn as a capsule with a lamp in it. The constructor derives the text
 * and lamp boxes from offscreenRect, presses and drags write 0 or 1 to the raw value, and drawQD
 * turns that value and the inverse flag into the lit state for drawButton. The geometry and
 * drawing helpers are static and get what they need as arguments.
 */
#include "TBTextButton.h"

#include "TBDrawing.h"
#include "TBEditor.h"

TBTextButton::TBTextButton(TBEditor* editor, long x, long y, long width, long height, long parameterID)
    : TBQDControl(editor, x, y, width, height, 1, parameterID, 3.0f TB_QD_LOG(0)) {
    clipToBounds = true;
    textRect = textRectFor(offscreenRect);
    lampRect = lampRectFor(offscreenRect);
    buttonHeight = offscreenRect.bottom - offscreenRect.top;
    buttonWidth = offscreenRect.right - offscreenRect.left;
    // Length byte 0 marks the lit caption as unset, and drawButton then falls back to nameStr.
    onStr[0] = 0;
    inverse = false;
}

// For a box 200 by 48 at the origin e is 6, giving top 6, left 18, bottom 42 and right 152. The
// strip left free at the right holds the lamp, which spans 164 to 188.
Rect TBTextButton::textRectFor(const Rect& r) {
    const short h = r.bottom - r.top;
    const short e = h >> 3;
    return Rect{static_cast<short>(r.top + e), static_cast<short>(r.left + 3 * e), static_cast<short>(r.top + 7 * e),
                static_cast<short>(r.right - h)};
}

Rect TBTextButton::lampRectFor(const Rect& r) {
    const short h = r.bottom - r.top;
    const short q = h >> 2;
    return Rect{static_cast<short>(r.top + q), static_cast<short>(r.right - 3 * q), static_cast<short>(r.top + 3 * q),
                static_cast<short>(r.right - q)};
}

void TBTextButton::setOnStr(const char* text) { tbToPascal(text, onStr); }

void TBTextButton::setInverse(bool value) { inverse = value; }

void TBTextButton::mouseDown(long, long) { tbSetRawValue(*this, valueAfterClick(tbRawValue(*this))); }

// Sets the state from the position alone, 1 inside and 0 outside, whatever it was before.
void TBTextButton::mouseTrack(long x, long y) { tbSetRawValue(*this, valueAfterTrack(tbInside(*this, x, y))); }

void TBTextButton::mouseUp(long, long) {}

short TBTextButton::drawButton(TBEditor* editor, const Rect& r, float scale, RGBColor controlBack,
                               const unsigned char* nameStr, const unsigned char* onStr, bool lit, const Rect& textRect,
                               const Rect& lampRect) {
    FontInfo fi;
    TextFont(21);
    TextSize(1280);
    GetFontInfo(&fi);
    const short size = tbShort(((textRect.bottom - textRect.top) * 1280) / tbLine(fi));
    TextSize(size);
    // Read again at the final size, since the baseline below depends on these metrics.
    GetFontInfo(&fi);
    const short line = fi.ascent + fi.descent;

    const short pen = static_cast<short>(scale);
    const short H = r.bottom - r.top;
    PenSize(pen, pen);
    RGBColor fore = editor->getForeColor();
    RGBForeColor(&fore);
    // Two circles as wide as the height and a rectangle from centre to centre form the capsule.
    Rect a{r.top, r.left, r.bottom, static_cast<short>(r.left + H)};
    PaintOval(&a);
    Rect b{r.top, static_cast<short>(r.right - H), r.bottom, r.right};
    PaintOval(&b);
    Rect c{r.top, static_cast<short>(r.left + (H >> 1)), r.bottom, static_cast<short>(r.right - (H >> 1))};
    PaintRect(&c);

    RGBForeColor(&controlBack);
    // Sixteenths of the height set the inner capsule: H = 48 gives s = 3, a rim of 9 and end
    // circles 30 wide, which is also the height left between the rims.
    const short s = H >> 4;
    Rect d{static_cast<short>(r.top + 3 * s), static_cast<short>(r.left + 3 * s), static_cast<short>(r.bottom - 3 * s),
           static_cast<short>(r.left + 13 * s)};
    PaintOval(&d);
    Rect e{static_cast<short>(r.top + 3 * s), static_cast<short>(r.right - 13 * s),
           static_cast<short>(r.bottom - 3 * s), static_cast<short>(r.right - 3 * s)};
    PaintOval(&e);
    Rect f{static_cast<short>(r.top + 3 * s), static_cast<short>(r.left + (H >> 1)),
           static_cast<short>(r.bottom - 3 * s), static_cast<short>(r.right - (H >> 1))};
    PaintRect(&f);

    if (lit) {
        RGBColor hilite = editor->getHiliteColor();
        RGBForeColor(&hilite);
        PaintOval(&lampRect);
        RGBColor dim = tbDim(hilite);
        RGBForeColor(&dim);
        FrameOval(&lampRect);
    } else {
        RGBColor back = editor->getBackColor();
        RGBColor light = tbLight(back);
        RGBForeColor(&light);
        PaintOval(&lampRect);
        RGBForeColor(&back);
        FrameOval(&lampRect);
    }

    TextMode(srcOr);
    RGBColor text = editor->getTextColor();
    RGBForeColor(&text);
    MoveTo(textRect.left, static_cast<short>(textRect.bottom - (fi.descent - (line >> 4))));
    DrawString(lit && onStr[0] ? onStr : nameStr);
    return size;
}

void TBTextButton::drawQD() {
    // Stores the size that drawButton worked out, since a static method has no object to keep it
    // in.
    fontSize = drawButton(editor, offscreenRect, scale, backColor, nameStr, onStr, isLit(tbRawValue(*this), inverse),
                          textRect, lampRect);
}
