/*
 * Runs a two-state button drawn as nested discs beside a caption. layOut splits the control into
 * circle and caption and has to run before drawing, as the constructor sees to; a press flips the
 * raw value between 0 and 1, and drawQD hands the state to drawTarget. Both helpers are static and
 * take the control or its parts as arguments.
 */
#include "TBTargetButton.h"

#include "TBDrawing.h"
#include "TBEditor.h"

TBTargetButton::TBTargetButton(TBEditor* editor, long x, long y, long width, long height, long parameterID)
    : TBQDControl(editor, x, y, width, height, 1, parameterID, 3.0f TB_QD_LOG(0)) {
    clipToBounds = true;
    layOut(*this, textRect, circleRect);
    // Starts off whatever the parameter holds, without telling the view: it has not taken this
    // control yet and would write the 0 into the parameter.
    tbSetRawValueQuietly(*this, 0);
}

void TBTargetButton::layOut(TBQDControl& control, Rect& textRect, Rect& circleRect) {
    const Rect& r = control.offscreenRect;
    const short H = r.bottom - r.top;
    // The circle gets a square of side H at the left, the caption what remains.
    textRect = Rect{r.top, static_cast<short>(r.left + H), r.bottom, r.right};
    circleRect = Rect{r.top, r.left, r.bottom, static_cast<short>(r.left + H)};
    // The size is fitted to seven digits instead of the real caption. An octal escape ends after
    // three digits, so \007 is the length byte and 0123456 the text.
    control.fontSize = 1280;
    control.adjustFontSize(const_cast<unsigned char*>(reinterpret_cast<const unsigned char*>("\0070123456")),
                           textRect.right - textRect.left, textRect.bottom - textRect.top);
}

void TBTargetButton::mouseDown(long, long) { tbSetRawValue(*this, flipped(tbRawValue(*this))); }

void TBTargetButton::mouseTrack(long x, long y) {
    if (tbInside(*this, x, y)) tbSetRawValue(*this, flipped(tbRawValue(*this)));
}

void TBTargetButton::mouseUp(long, long) {}

void TBTargetButton::drawTarget(TBEditor* editor, const Rect& circleRect, const Rect& textRect, float scale,
                                RGBColor controlBack, short fontSize, const unsigned char* nameStr, bool on) {
    const short pen = static_cast<short>(scale);
    PenSize(pen, pen);
    RGBColor fore = editor->getForeColor();
    RGBForeColor(&fore);
    PaintOval(&circleRect);

    const short ch = circleRect.bottom - circleRect.top;
    const short cw = circleRect.right - circleRect.left;
    // Discs are painted from the largest inwards because each covers the middle of the one before:
    // a 48-pixel circle gets a ring disc 36 wide and a centre 24 wide.
    Rect ring = circleRect;
    InsetRect(&ring, cw >> 3, ch >> 3);
    RGBForeColor(&controlBack);
    PaintOval(&ring);

    Rect centre = circleRect;
    InsetRect(&centre, cw >> 2, ch >> 2);
    PenSize(pen, pen);
    if (on) {
        RGBColor hilite = editor->getHiliteColor();
        RGBForeColor(&hilite);
        PaintOval(&centre);
        RGBColor dim = tbDim(hilite);
        RGBForeColor(&dim);
        FrameOval(&centre);
    } else {
        RGBColor back = editor->getBackColor();
        RGBColor light = tbLight(back);
        RGBForeColor(&light);
        PaintOval(&centre);
        RGBForeColor(&back);
        FrameOval(&centre);
    }

    TextFont(21);
    TextSize(fontSize);
    TextMode(srcOr);
    RGBColor text = editor->getTextColor();
    RGBForeColor(&text);
    FontInfo fi;
    GetFontInfo(&fi);
    const short th = textRect.bottom - textRect.top;
    // Centres the line vertically: 48 rows with ascent 24 and descent 8 put the baseline 16 above
    // the bottom.
    MoveTo(static_cast<short>(textRect.left + 3),
           static_cast<short>(textRect.bottom - fi.descent - ((th - (fi.ascent + fi.descent)) >> 1)));
    DrawString(nameStr);
}

void TBTargetButton::drawQD() {
    drawTarget(editor, circleRect, textRect, scale, backColor, fontSize, nameStr, tbRawValue(*this) == 1);
}
