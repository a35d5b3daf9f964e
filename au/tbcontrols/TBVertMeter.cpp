/*
 * Shows one level on twelve round lamps. The constructor turns decibel marks into amplitude limits
 * once, and drawQD then compares the level with them to colour each lamp from the top down. The
 * mouse handlers only switch showLabels, which the next drawing reads.
 */
#include "TBVertMeter.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "TBDrawing.h"
#include "TBEditor.h"

TBVertMeter::TBVertMeter(TBEditor* editor, long x, long y, long width, long height)
    : TBQDControl(editor, x, y, width, height, 0x7FFF, -1, 2.0f TB_QD_LOG(0)) {
    // Descending, 13 marks for 12 lamps; two equal neighbours would make lampColor divide by zero.
    static const float marks[13] = {6, 0, -3, -6, -9, -12, -15, -18, -24, -36, -48, -60, -120};
    for (int i = 0; i < 13; ++i) {
        lampMarks[i] = marks[i];
        lampLevels[i] = static_cast<float>(std::pow(10.0, marks[i] / 20.0));
    }
    meterRect = offscreenRect;
    showLabels = false;
    // 1/36 of the height, a third of the lamp pitch: a height of 360 gives 10, and lamps 30 apart.
    lampStep = (meterRect.bottom - meterRect.top) * 0.027777778f;
    tbSetRawValueQuietly(*this, 0);
}

void TBVertMeter::mouseDown(long, long) { showLabels = !showLabels; }

// Overrides the toggle of mouseDown while tracking: labels show just while tbInside holds.
void TBVertMeter::mouseTrack(long x, long y) { showLabels = tbInside(*this, x, y); }

void TBVertMeter::mouseUp(long, long) {}

// Blends in proportion between the limits: with lo 0.708 (-3 dB) and hi 1.0, a level of 0.854 is
// half lit. NaN fails both tests and stays unlit.
RGBColor TBVertMeter::lampColor(float level, float lo, float hi, RGBColor lit, RGBColor unlit) {
    if (level > hi) return lit;
    if (level >= lo) return tbBlend(lit, unlit, (level - lo) / (hi - lo));
    return unlit;
}

void TBVertMeter::drawLamp(TBQDControl& c, const Rect& lamp, RGBColor color, const char* label) {
    const short pen = static_cast<short>(c.scale);
    PenMode(srcOr);
    RGBForeColor(&color);
    PaintOval(&lamp);
    // The frame is twice the normal pen; the size is put back before the early return, so lamps
    // without a label leave it right too.
    PenSize(static_cast<short>(2 * pen), static_cast<short>(2 * pen));
    RGBColor fore = c.editor->getForeColor();
    RGBForeColor(&fore);
    FrameOval(&lamp);
    PenSize(pen, pen);
    if (!label) return;

    const short lh = lamp.bottom - lamp.top;
    FontInfo fi;
    TextFont(21);
    // Measures the font at a large trial size, then scales to the lamp. With a lamp 20 high and a
    // line of 1600 at size 1280, 16 would fill the lamp, and 0.7 of that leaves a margin. The
    // result replaces the control's fontSize.
    TextSize(1280);
    GetFontInfo(&fi);
    c.fontSize = tbShort(static_cast<int>((lh * 1280) / tbLine(fi)) * 0.7);
    TextSize(c.fontSize);
    GetFontInfo(&fi);
    RGBColor text = c.editor->getTextColor();
    RGBForeColor(&text);
    TextMode(srcOr);
    const short len = static_cast<short>(std::strlen(label));
    // Centres the label on both axes. For a height of 20, ascent 9 and descent 3, the baseline
    // lies 7 above the lamp's bottom.
    MoveTo(static_cast<short>(lamp.left + (((lamp.right - lamp.left) - TextWidth(label, 0, len)) >> 1)),
           static_cast<short>(lamp.bottom - ((lh - (fi.ascent + fi.descent)) >> 1) - fi.descent));
    DrawText(label, 0, len);
}

void TBVertMeter::drawQD() {
    const short pen = static_cast<short>(scale);
    PenSize(pen, pen);
    RGBBackColor(&backColor);
    const float level = tbRawValue(*this) * 0.00003051851f;
    const RGBColor hilite = editor->getHiliteColor();
    const RGBColor back = editor->getBackColor();
    for (int i = 0; i < 12; ++i) {
        const RGBColor color = lampColor(level, lampLevels[i + 1], lampLevels[i], hilite, back);
        Rect lamp;
        lamp.top = static_cast<short>(i * lampStep * 3 + meterRect.top);
        lamp.left = meterRect.left;
        lamp.right = meterRect.right;
        lamp.bottom = static_cast<short>(lamp.top + (meterRect.right - meterRect.left));
        char label[32];
        if (showLabels) std::snprintf(label, sizeof label, "%3.0f", lampMarks[i]);
        drawLamp(*this, lamp, color, showLabels ? label : nullptr);
    }
}
