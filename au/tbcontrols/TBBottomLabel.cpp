/*
 * Paints a caption over a solid strip, refitting the font to the height of the offscreen rectangle
 * on each draw.
 */
#include "TBBottomLabel.h"

#include "TBDrawing.h"
#include "TBEditor.h"

TBBottomLabel::TBBottomLabel(TBEditor* editor, long x, long y, long width, long height)
    : TBQDControl(editor, x, y, width, height, 1, -1, 3.0f TB_QD_LOG(0)) {
    labelColor = RGBColor{0xEEEE, 0xE888, 0xE555};
}

void TBBottomLabel::drawQD() {
    const Rect& r = offscreenRect;
    const short W = r.right - r.left;
    const short H = r.bottom - r.top;
    const short pen = static_cast<short>(scale);
    PenSize(pen, pen);
    RGBForeColor(&labelColor);
    PaintRect(&r);

    FontInfo fi;
    TextFont(21);
    // Measured at size 1280 so the line height can be scaled: with H = 30 and a line of 1536,
    // (38400 - 7680) / 1536 gives size 20.
    TextSize(1280);
    TextFace(extend);
    GetFontInfo(&fi);
    // The text fills the height less 6 pixels.
    fontSize = tbShort((H * 1280 - 7680) / tbLine(fi));
    // The metrics are read again because the baseline below needs the descent at the final size.
    TextSize(fontSize);
    GetFontInfo(&fi);

    TextMode(srcOr);
    RGBColor text = editor->getTextColor();
    RGBForeColor(&text);
    MoveTo(static_cast<short>(r.left + ((W - StringWidth(nameStr)) >> 1)),
           static_cast<short>(r.bottom - fi.descent - 3));
    DrawString(nameStr);
}
