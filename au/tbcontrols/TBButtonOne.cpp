/*
 * Couples mouse input to a stored on/off value and leaves geometry, value rules and painting to
 * the shared TBTextButton helpers. A press derives the new value from the old one, while a drag
 * derives it only from whether the pointer is inside.
 */
#include "TBButtonOne.h"

#include "TBDrawing.h"
#include "TBTextButton.h"

TBButtonOne::TBButtonOne(TBEditor* editor, long x, long y, long width, long height, long parameterID)
    : TBQDControl(editor, x, y, width, height, 1, parameterID, 3.0f TB_QD_LOG(0)) {
    clipToBounds = true;
    textRect = TBTextButton::textRectFor(offscreenRect);
    lampRect = TBTextButton::lampRectFor(offscreenRect);
    buttonHeight = offscreenRect.bottom - offscreenRect.top;
    buttonWidth = offscreenRect.right - offscreenRect.left;
    onStr[0] = 0;
    inverse = false;
}

// A null text gives an empty string, and text beyond 255 characters is cut.
void TBButtonOne::setOnStr(const char* text) { tbToPascal(text, onStr); }

void TBButtonOne::setInverse(bool value) { inverse = value; }

void TBButtonOne::mouseDown(long, long) { tbSetRawValue(*this, TBTextButton::valueAfterClick(tbRawValue(*this))); }

void TBButtonOne::mouseTrack(long x, long y) {
    tbSetRawValue(*this, TBTextButton::valueAfterTrack(tbInside(*this, x, y)));
}

// Press and drag have already written the value, so release has nothing to add.
void TBButtonOne::mouseUp(long, long) {}

void TBButtonOne::drawQD() {
    fontSize = TBTextButton::drawButton(editor, offscreenRect, scale, backColor, nameStr, onStr,
                                        TBTextButton::isLit(tbRawValue(*this), inverse), textRect, lampRect);
}
