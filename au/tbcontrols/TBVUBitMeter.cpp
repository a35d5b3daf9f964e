/*
 * Draws 24 round lamps from top to bottom, in one of two modes. In decibel mode the control's raw
 * value is compared with precomputed amplitude limits; otherwise each lamp blends by its own entry
 * in bitLevels. Colour and painting of a lamp come from TBVertMeter's static functions, so a
 * change there alters both meters.
 */
#include "TBVUBitMeter.h"

#include <cmath>
#include <cstdio>

#include "TBDrawing.h"
#include "TBEditor.h"
#include "TBVertMeter.h"

TBVUBitMeter::TBVUBitMeter(TBEditor* editor, long x, long y, long width, long height, long parameterID)
    : TBQDControl(editor, x, y, width, height, 0x7FFF, parameterID, 2.0f TB_QD_LOG(0)) {
    // Must stay in descending order: 25 marks bound 24 lamps, lamp b lying between marks b + 1 and
    // b.
    static const float marks[25] = {1,   0,   -1,  -2,  -3,  -4,  -6,  -8,  -10, -12,  -14,  -16, -20,
                                    -24, -28, -32, -40, -48, -56, -64, -80, -96, -116, -128, -144};
    for (int i = 0; i < 25; ++i) {
        lampMarks[i] = marks[i];
        // Decibels to amplitude: -20 gives 0.1.
        lampLevels[i] = std::pow(10.0f, marks[i] * 0.05f);
    }
    for (float& b : bitLevels) b = 0.0f;
    meterRect = offscreenRect;
    InsetRect(&meterRect, 2, 2);
    decibelsOn = true;
    showLabels = false;
    // 1/72 of the height, a third of a lamp's pitch; drawQD multiplies by 3. A height of 480 puts
    // lamps 20 apart.
    lampStep = (meterRect.bottom - meterRect.top) * 0.0138889f;
    tbSetRawValueQuietly(*this, 0);
}

// Copies 24 values, so the caller keeps its array, which must hold at least that many. Index 0
// belongs to the lowest lamp.
void TBVUBitMeter::setBitLevels(float* levels) {
    for (int i = 0; i < 24; ++i) bitLevels[i] = levels[i];
}

void TBVUBitMeter::setDecibelsOn(bool on) { decibelsOn = on; }

void TBVUBitMeter::mouseDown(long, long) { showLabels = !showLabels; }

void TBVUBitMeter::mouseTrack(long x, long y) { showLabels = tbInside(*this, x, y); }

void TBVUBitMeter::mouseUp(long, long) {}

void TBVUBitMeter::drawQD() {
    const short pen = static_cast<short>(scale);
    PenSize(pen, pen);
    // drawLamp leaves the pen in srcOr, so copying is set again before the background is painted.
    PenMode(patCopy);
    RGBForeColor(&backColor);
    PaintRect(&offscreenRect);
    RGBBackColor(&backColor);
    // 1/32767: the raw maximum 0x7FFF becomes 1.0.
    const float level = tbRawValue(*this) * 0.00003051851f;
    const RGBColor hilite = editor->getHiliteColor();
    const RGBColor lightBack = tbLight(editor->getBackColor());
    for (int b = 0; b < 24; ++b) {
        RGBColor color;
        if (decibelsOn) {
            color = TBVertMeter::lampColor(level, lampLevels[b + 1], lampLevels[b], hilite, lightBack);
        } else {
            // Reversed, so the top lamp (b = 0) shows entry 23 and carries the label 24.
            float c = bitLevels[23 - b];
            // Limited to 0..1; a level that is not a number shows as unlit.
            if (!(c > 0.0f)) c = 0.0f;
            if (c > 1.0f) c = 1.0f;
            color = tbBlend(hilite, lightBack, c);
        }
        Rect lamp;
        lamp.top = static_cast<short>(b * lampStep * 3 + meterRect.top);
        lamp.left = meterRect.left;
        lamp.right = meterRect.right;
        lamp.bottom = static_cast<short>(lamp.top + (meterRect.right - meterRect.left));
        char label[32];
        if (showLabels) {
            if (decibelsOn)
                std::snprintf(label, sizeof label, "%3.0f", lampMarks[b]);
            else
                std::snprintf(label, sizeof label, "%2d", 24 - b);
        }
        TBVertMeter::drawLamp(*this, lamp, color, showLabels ? label : nullptr);
    }
}
