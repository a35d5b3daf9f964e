/*
 * Works as a thin shell around the TBTargetButton helpers, which supply the layout, the next value
 * and the painting. The Carbon control's raw value is the only on/off state, read afresh for each
 * click and draw.
 */
#include "TBButtonTwo.h"

#include "TBDrawing.h"
#include "TBTargetButton.h"

TBButtonTwo::TBButtonTwo(TBEditor* editor, long x, long y, long width, long height, long parameterID)
    : TBQDControl(editor, x, y, width, height, 1, parameterID, 3.0f TB_QD_LOG(0)) {
    clipToBounds = true;
    TBTargetButton::layOut(*this, textRect, circleRect);
    // Starts off whatever the parameter holds, without telling the view (see TBTargetButton).
    tbSetRawValueQuietly(*this, 0);
}

void TBButtonTwo::mouseDown(long, long) { tbSetRawValue(*this, TBTargetButton::flipped(tbRawValue(*this))); }

void TBButtonTwo::mouseTrack(long x, long y) {
    // Dragging outside leaves the value as it is.
    if (tbInside(*this, x, y)) tbSetRawValue(*this, TBTargetButton::flipped(tbRawValue(*this)));
}

void TBButtonTwo::mouseUp(long, long) {}

void TBButtonTwo::drawQD() {
    // Only a raw value of exactly 1 is drawn as on.
    TBTargetButton::drawTarget(editor, circleRect, textRect, scale, backColor, fontSize, nameStr,
                               tbRawValue(*this) == 1);
}
