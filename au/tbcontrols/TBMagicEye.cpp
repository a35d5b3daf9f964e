/*
 * Shows one or two amplitudes as bright arcs on a dim oval and prints the louder one in the
 * middle. The setters only store values; drawQD later turns each level into a table index, the
 * index into decibels and the decibels into angles. The table is built once in the constructor.
 * The base class makes its enlarged offscreen world the current port before calling drawQD, so
 * coordinates here are that world's pixels.
 */
#include "TBMagicEye.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "TBDrawing.h"
#include "TBEditor.h"
#include "TBGrommetKnob.h"

TBMagicEye::TBMagicEye(TBEditor* editor, long x, long y, long width, long height, long orient)
    : TBQDControl(editor, x, y, width, height, 0x7FFF, -1, 2.0f TB_QD_LOG(0)) {
    eyeRect = offscreenRect;
    const short e = static_cast<short>(3 * scale);
    InsetRect(&eyeRect, e, e);
    pupilRect = eyeRect;
    InsetRect(&pupilRect, static_cast<short>((eyeRect.right - eyeRect.left) * 0.3f),
              static_cast<short>((eyeRect.bottom - eyeRect.top) * 0.3f));
    channels = 2;
    orientation = static_cast<SInt32>(orient);
    leftLevel = rightLevel = 0.0f;
    dbTable = new float[32768];
    // Entry i holds the decibels of (i + 1) / 32768; the added one keeps log10 away from zero.
    // Entry 0 is about -90.3 dB and entry 32767 is 0 dB.
    for (int i = 0; i < 32768; ++i) dbTable[i] = static_cast<float>(20.0 * std::log10((i + 1) * (1.0 / 32768.0)));
    // Negative, about -1.99, so a decibel value times it runs from 0 degrees at full scale to 180
    // at silence.
    degreesPerDb = 180.0f / dbTable[0];
}

TBMagicEye::~TBMagicEye() { delete[] dbTable; }

void TBMagicEye::setLeft(float level) { leftLevel = level; }
void TBMagicEye::setRight(float level) { rightLevel = level; }
void TBMagicEye::setChannels(float count) {
    // The count comes from the unit's record; one that does not fit a short leaves it as it was.
    if (count > -32769.0f && count < 32768.0f) channels = static_cast<SInt16>(count);
}

int TBMagicEye::tableIndex(float level) {
    const float i = level * 32768.0f;
    if (!(i > 0.0f)) return 0;
    if (i >= 32767.0f) return 32767;
    return static_cast<int>(i);
}

// QuickDraw angles start at twelve o'clock and grow clockwise. Level 0.5 is about -6.02 dB, or 11
// degrees after truncation: with a non-zero orientation the left arc covers 0 to 11, otherwise 11
// to 179. The fixed third arc keeps a two-degree sliver lit when the other two have no span.
void TBMagicEye::arcs(long orientation, float l, float r, float dpd, Arc out[3]) {
    if (orientation != 0) {
        out[0] = {0, static_cast<short>(l * dpd)};
        out[1] = {static_cast<short>(360 - r * dpd), static_cast<short>(r * dpd)};
        out[2] = {359, 2};
    } else {
        out[0] = {static_cast<short>(l * dpd), static_cast<short>(180 - l * dpd)};
        out[1] = {-180, static_cast<short>(180 - r * dpd)};
        out[2] = {179, 2};
    }
}

void TBMagicEye::drawQD() {
    const float l = dbTable[tableIndex(leftLevel)];
    float r = l, shown = l;
    if (channels != 1) {
        r = dbTable[tableIndex(rightLevel)];
        shown = l > r ? l : r;
    }

    const short pen = static_cast<short>(scale);
    PenSize(pen, pen);
    RGBForeColor(&foreColor);
    FrameOval(&offscreenRect);
    const RGBColor hilite = editor->getHiliteColor();
    const RGBColor dimHilite = tbDim(hilite);
    RGBForeColor(&dimHilite);
    PaintOval(&eyeRect);

    RGBForeColor(&hilite);
    Arc a[3];
    arcs(orientation, l, r, degreesPerDb, a);
    for (const Arc& arc : a) PaintArc(&eyeRect, arc.start, arc.span);

    RGBColor fore = editor->getForeColor();
    RGBForeColor(&fore);
    PaintOval(&pupilRect);

    char unit[256];
    tbToC(labelStr, unit);
    char* text = reinterpret_cast<char*>(valueText);
    tbFormat(text, sizeof valueText, "%3.1f%s", shown, unit);
    const short pw = pupilRect.right - pupilRect.left;
    const short ph = pupilRect.bottom - pupilRect.top;
    TextFont(21);
    // adjustFontSize only lowers fontSize, so it is reset for each drawing. The sample is a Pascal
    // string: length byte 4, then its digits.
    fontSize = 128;
    adjustFontSize(const_cast<unsigned char*>(reinterpret_cast<const unsigned char*>("\0040123")), pw, ph);
    // Sized for four digits; a longer read-out takes a smaller size rather than run past the eye.
    const short len = static_cast<short>(std::strlen(text));
    shrinkFontToFit(text, len, offscreenRect.right - offscreenRect.left);
    TextMode(srcOr);
    RGBColor back = editor->getBackColor();
    RGBForeColor(&back);
    MoveTo(static_cast<short>(pupilRect.left + ((pw - TextWidth(text, 0, len)) >> 1)),
           static_cast<short>(pupilRect.bottom - ph * 0.333));
    DrawText(text, 0, len);
}
