/*
 * Paints a plate with a badge for the maker's word on the left and a title bar on the right, and
 * changes its value when clicked. The constructor splits the offscreen rectangle once, and drawQD
 * derives its shapes from those two parts and the height. Later shapes cover parts of earlier
 * ones, so the painting order matters.
 */
#include "TBLogo.h"

#include "TBDrawing.h"
#include "TBEditor.h"
#include "TBTargetButton.h"

// The badge takes six heights and the title the rest: with H = 40 and a width of 600, the badge
// ends at 240. The control is bound to no parameter, so a view has to handle its value changes
// itself.
TBLogo::TBLogo(TBEditor* editor, long x, long y, long width, long height)
    : TBQDControl(editor, x, y, width, height, 1, -1, 3.0f TB_QD_LOG(0)) {
    const Rect& r = offscreenRect;
    const short H = r.bottom - r.top;
    titleRect = Rect{r.top, static_cast<short>(r.left + 6 * H), r.bottom, r.right};
    badgeRect = Rect{r.top, r.left, r.bottom, static_cast<short>(r.left + 6 * H)};
    tbToPascal("tamblor", makerStr);
}

void TBLogo::mouseDown(long, long) { tbSetRawValue(*this, TBTargetButton::flipped(tbRawValue(*this))); }

// While the pointer is inside, each tracking call passes the value through flipped again; outside,
// the value stays as it is.
void TBLogo::mouseTrack(long x, long y) {
    if (tbInside(*this, x, y)) tbSetRawValue(*this, TBTargetButton::flipped(tbRawValue(*this)));
}

void TBLogo::mouseUp(long, long) {}

void TBLogo::drawQD() {
    const Rect& r = offscreenRect;
    const short T = r.top, B = r.bottom;
    const short H = B - T;
    const short pen = static_cast<short>(scale);
    const RGBColor fore = editor->getForeColor();
    const RGBColor back = editor->getBackColor();
    const RGBColor lightBack = tbLight(back);
    const RGBColor lightFore = tbLight(fore);
    const Rect& tr = titleRect;
    const Rect& br = badgeRect;
    const short halfH = static_cast<short>(H * 0.5);

    // Title bar: rounded right end and the body.
    PenSize(pen, pen);
    Rect end{tr.top, static_cast<short>(tr.right - H), tr.bottom, tr.right};
    RGBForeColor(&lightBack);
    PaintOval(&end);
    RGBForeColor(&fore);
    FrameOval(&end);
    // Covers the left half of the framed oval, leaving just its right half as the rounded end. On
    // the left it runs half a height under the badge, so no gap shows beside the badge's round
    // end.
    Rect body{T, static_cast<short>(tr.left - halfH), B, static_cast<short>(tr.right - halfH)};
    RGBForeColor(&lightBack);
    PaintRect(&body);
    RGBForeColor(&fore);
    MoveTo(body.right, body.top);
    LineTo(body.left, body.top);
    // QuickDraw's pen hangs below its position, so the lower line is raised by the pen's height to
    // stay inside the bar.
    MoveTo(body.right, static_cast<short>(body.bottom - pen));
    LineTo(body.left, static_cast<short>(body.bottom - pen));

    // Title groove.
    const short t = static_cast<short>(T + H * 0.25);
    const short b = static_cast<short>(B - H * 0.125);
    const short d = b - t;
    const short gr = static_cast<short>(tr.right - d * 0.5);
    RGBForeColor(&back);
    Rect grooveEnd{t, static_cast<short>(gr - d), b, gr};
    PaintOval(&grooveEnd);
    Rect groove{t, static_cast<short>(tr.left - H * 0.5), b, static_cast<short>(tr.right - d)};
    PaintRect(&groove);

    // Badge.
    PenSize(static_cast<short>(2 * pen), static_cast<short>(2 * pen));
    Rect left{T, br.left, B, static_cast<short>(br.left + H)};
    Rect right{T, static_cast<short>(br.right - H), B, br.right};
    for (Rect* o : {&left, &right}) {
        RGBForeColor(&lightFore);
        PaintOval(o);
        RGBForeColor(&fore);
        FrameOval(o);
    }
    // Painted after both ovals, to hide their inner halves and outlines.
    Rect badge{T, static_cast<short>(br.left + H * 0.5), B, static_cast<short>(br.right - H * 0.5)};
    RGBForeColor(&lightFore);
    PaintRect(&badge);
    RGBForeColor(&fore);
    MoveTo(badge.right, badge.top);
    LineTo(badge.left, badge.top);
    MoveTo(badge.right, static_cast<short>(badge.bottom - 2 * pen));
    LineTo(badge.left, static_cast<short>(badge.bottom - 2 * pen));

    // Badge groove.
    PenSize(pen, pen);
    RGBForeColor(&backColor);
    const short bl = static_cast<short>(br.left + d * 0.5);
    const short brr = static_cast<short>(br.right - d * 0.5);
    Rect g1{t, bl, b, static_cast<short>(bl + d)};
    PaintOval(&g1);
    Rect g2{t, static_cast<short>(brr - d), b, brr};
    PaintOval(&g2);
    // Starts and ends at the centres of the two round ends, so the three shapes join into one
    // slot.
    Rect g3{t, static_cast<short>(br.left + d), b, static_cast<short>(br.right - d)};
    PaintRect(&g3);

    // Maker word.
    FontInfo fi;
    TextFont(21);
    // Measuring at a large size keeps the rounding of the font metrics small; the result is then
    // scaled to the height. Font and face have to be set first, because the metrics depend on
    // them.
    TextSize(1280);
    TextFace(condense);
    GetFontInfo(&fi);
    fontSize = tbShort((H * 1280) / tbLine(fi) + 3);
    TextSize(fontSize);
    GetFontInfo(&fi);
    TextMode(srcOr);
    RGBColor backCopy = back;
    RGBForeColor(&backCopy);
    MoveTo(static_cast<short>(br.left + (((br.right - br.left) - StringWidth(makerStr)) >> 1)),
           static_cast<short>(B - H * 0.125));
    DrawString(makerStr);

    // Title.
    TextFont(21);
    TextSize(1280);
    TextFace(extend);
    GetFontInfo(&fi);
    fontSize = tbShort(((b - t) * 1280) / tbLine(fi));
    TextSize(fontSize);
    // The metrics are read again because the base line below needs the descent at the final size,
    // which puts the descenders' lower edge on the groove's bottom.
    GetFontInfo(&fi);
    TextMode(srcOr);
    RGBForeColor(&backColor);
    MoveTo(static_cast<short>(tr.left + (((tr.right - tr.left) - StringWidth(nameStr)) >> 1)),
           static_cast<short>(b - fi.descent));
    DrawString(nameStr);
}
