/*
 * Draws a caption through TBSimpleLabel's shared routine, filling in labelColor, which starts as
 * the control's backColor and can be replaced.
 */
#include "TBLabel.h"

#include "TBDrawing.h"
#include "TBSimpleLabel.h"

TBLabel::TBLabel(TBEditor* editor, long x, long y, long width, long height)
    : TBQDControl(editor, x, y, width, height, 1, -1, 3.0f TB_QD_LOG(0)) {
    labelColor = backColor;
    clipToBounds = false;
}

void TBLabel::setBackColor(RGBColor color) { labelColor = color; }

void TBLabel::drawQD() { TBSimpleLabel::drawLabel(*this, labelColor); }
