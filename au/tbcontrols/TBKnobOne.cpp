/*
 * A rotary knob that takes its ring, dragging and read-out placement from TBGrommetKnob's static
 * functions and its angles from tbknob::Motion. It differs in the text, which is computed from the
 * raw value and the displayed range instead of the parameter's value.
 */
#include "TBKnobOne.h"

#include <cstdio>

#include "TBDrawing.h"
#include "TBGrommetKnob.h"

TBKnobOne::TBKnobOne(TBEditor* editor, long x, long y, long width, long height, long parameterID)
    : TBQDControl(editor, x, y, width, height, 16384, parameterID, 2.0f TB_QD_LOG(0)) {
    // The maximum of 16384 given to the base is the full scale that the dragging and formatReadout
    // divide by.
    clipToBounds = true;
    ratioMode = 0;
    initMotion(static_cast<float>(bounds.right - bounds.left));
}

void TBKnobOne::setRatio(long mode) { ratioMode = static_cast<SInt32>(mode); }

void TBKnobOne::valueToPoint(Point& point) { point = pointFor(tbRawValue(*this)); }

float TBKnobOne::valueFromPoint(Point& point) { return valueFor(point); }

void TBKnobOne::mouseDown(long x, long y) { startDrag(x, y, tbRawValue(*this), bounds); }

void TBKnobOne::mouseTrack(long x, long y) {
    tbSetRawValue(*this, TBGrommetKnob::dragValue(dragStartX, dragStartY, dragStartValue, dragFactor, x, y));
}

void TBKnobOne::mouseUp(long, long) {}

// Interpolates linearly and prints one decimal at any size, leaving the unit as it is. Over -10 to
// 10, a value of 12288 gives X = 5: "5.0", or "1:6.0" in ratio mode, where 4096 gives "6.0:1".
void TBKnobOne::formatReadout(SInt32 value, float valueMin, float valueMax, int ratio, const char* unit, char* out,
                              size_t outSize) {
    const float f = value / 16384.0f;
    const float X = valueMin + (valueMax - valueMin) * f;
    if (ratio == 1) {
        if (X > 0)
            tbFormat(out, outSize, "1:%3.1f%s", X + 1.0f, unit);
        else
            tbFormat(out, outSize, "%3.1f:1%s", 1.0f - X, unit);
    } else {
        tbFormat(out, outSize, "%3.1f%s", X, unit);
    }
}

void TBKnobOne::drawQD() {
    const Rect hub = TBGrommetKnob::drawRing(editor, offscreenRect, scale, tbRawValue(*this), backColor);
    char unit[256];
    tbToC(labelStr, unit);
    char* text = reinterpret_cast<char*>(valueText);
    formatReadout(tbRawValue(*this), valueMin, valueMax, ratioMode, unit, text, sizeof valueText);
    TBGrommetKnob::drawReadout(*this, hub, text);
}
