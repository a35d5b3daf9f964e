/*
 * Fills the offscreen canvas with a panel colour and centres the control's name on it, sized first
 * for the box and then for the caption itself. drawLabel is static and takes the control as an
 * argument, so other control classes can share it.
 */
#include "TBSimpleLabel.h"

#include "TBDrawing.h"
#include "TBEditor.h"

TBSimpleLabel::TBSimpleLabel(TBEditor* editor, long x, long y, long width, long height)
    : TBQDControl(editor, x, y, width, height, 1, -1, 3.0f TB_QD_LOG(0)) {
    labelColor = backColor;
}

// The inherited backColor is left alone; draw still uses it behind the panel.
void TBSimpleLabel::setBackColor(RGBColor color) { labelColor = color; }

short TBSimpleLabel::drawLabel(TBQDControl& c, RGBColor labelColor) {
    const Rect& r = c.offscreenRect;
    const short W = r.right - r.left;
    const short H = r.bottom - r.top;
    const short pen = static_cast<short>(c.scale);
    PenSize(pen, pen);
    RGBForeColor(&labelColor);
    PaintRect(&r);
    TextFont(21);
    // A ceiling for adjustFontSize to lower. Measuring ten digits (octal 012 is the length byte)
    // gives captions in equal boxes the same size unless one is too wide.
    c.fontSize = 1280;
    c.adjustFontSize(const_cast<unsigned char*>(reinterpret_cast<const unsigned char*>("\0120123456789")), W, H);
    // A caption wider than ten digits ("makeup gain") takes a smaller size rather than lose its ends.
    c.shrinkFontToFit(reinterpret_cast<const char*>(c.nameStr + 1), c.nameStr[0], W);
    TextMode(srcOr);
    RGBColor text = c.editor->getTextColor();
    RGBForeColor(&text);
    // The baseline sits a third of the text size above the bottom: size 30 and a bottom of 60 give
    // 50.
    MoveTo(static_cast<short>(r.left + ((W - StringWidth(c.nameStr)) >> 1)),
           static_cast<short>(r.bottom + c.fontSize * (-0.3333)));
    DrawString(c.nameStr);
    return c.fontSize;
}

void TBSimpleLabel::drawQD() { drawLabel(*this, labelColor); }
