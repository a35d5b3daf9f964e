/*
 * Plots sample pairs as a connected line, difference across and sum down, and adds a dot whose
 * angle follows the summed direction of the pairs. setSamples limits how many pairs are read;
 * drawQD reads them from arrays that belong to the caller and must stay valid while the control
 * can draw. pointerAngle carries over from one drawing to the next, so the dot's speed depends on
 * how often drawQD runs.
 */
#include "TBOrvane.h"

#include <cmath>

#include "TBDrawing.h"
#include "TBEditor.h"

TBOrvane::TBOrvane(TBEditor* editor, long x, long y, long width, long height, float* left, float* right, long count)
    : TBQDControl(editor, x, y, width, height, 0x7FFF, -1, 2.0f TB_QD_LOG(0)) {
    scopeRect = offscreenRect;
    const short e = static_cast<short>(3 * scale);
    InsetRect(&scopeRect, e, e);
    crossRect = scopeRect;
    InsetRect(&crossRect, static_cast<short>((scopeRect.right - scopeRect.left) * 0.3f),
              static_cast<short>((scopeRect.bottom - scopeRect.top) * 0.3f));
    sampleCount = 0;
    leftSamples = left;
    rightSamples = right;
    pointerAngle = 0.0f;
    capacity = static_cast<SInt32>(count);
}

// A NaN count fails the first comparison and gives 0; fractions are dropped, so 2.9 gives 2.
void TBOrvane::setSamples(float count) {
    // Never more pairs than the caller's arrays were declared to hold.
    if (!(count > 0.0f))
        sampleCount = 0;
    else if (count >= static_cast<float>(capacity))
        sampleCount = capacity;
    else
        sampleCount = static_cast<SInt32>(count);
}

float TBOrvane::limitSample(float v) {
    if (!(v == v)) return 0.0f;
    return v < -4.0f ? -4.0f : (v > 4.0f ? 4.0f : v);
}

// With origin 6 and span 100, -1 gives 6, 0 gives 56 and 1 gives 106.
short TBOrvane::toPixel(float v, short origin, short span) {
    return tbShort(origin + std::trunc((v + 1.0f) * span * 0.5f));
}

// A positive M flips both signs, so (0, 1) and (0, -1) steer alike: upward, as y grows downward on
// screen. When both sums are close to zero the target is straight up too. From angle 0 with S = 0
// and M = 1, atan2(-1, 0) is about -1.571 and the result about -0.314.
float TBOrvane::nextPointerAngle(float angle, float S, float M) {
    if (M > 0) {
        S = -S;
        M = -M;
    }
    if (M > -0.00001f && S > -0.00001f) {
        S = 0.0f;
        M = -1.0f;
    }
    return 0.8f * angle + 0.2f * std::atan2(M, S);
}

void TBOrvane::drawQD() {
    const short pen = static_cast<short>(scale);
    PenSize(pen, pen);
    RGBForeColor(&foreColor);
    FrameOval(&offscreenRect);
    const RGBColor dimHilite = tbDim(editor->getHiliteColor());
    RGBForeColor(&dimHilite);
    PaintOval(&scopeRect);

    RGBColor fore = editor->getForeColor();
    RGBForeColor(&fore);
    PenSize(static_cast<short>(2 * pen), static_cast<short>(2 * pen));
    const short cx = static_cast<short>((scopeRect.left + scopeRect.right) / 2);
    // The pen hangs to the right of and below its position, so a line twice the scale wide is
    // centred by starting one scale further left.
    const short ax = static_cast<short>(cx - scale);
    MoveTo(ax, crossRect.top);
    LineTo(ax, crossRect.bottom);
    MoveTo(crossRect.left, crossRect.top);
    LineTo(crossRect.right, crossRect.bottom);
    MoveTo(crossRect.right, crossRect.top);
    LineTo(crossRect.left, crossRect.bottom);

    RGBColor back = editor->getBackColor();
    RGBForeColor(&back);
    PenSize(pen, pen);
    PenMode(srcOr);
    const short sw = scopeRect.right - scopeRect.left;
    const short sh = scopeRect.bottom - scopeRect.top;
    float S = 0.0f, M = 0.0f;
    // The first pair steers the pointer even when no line is drawn.
    const SInt32 pairs = leftSamples && rightSamples ? (sampleCount > 0 ? sampleCount : (capacity > 0 ? 1 : 0)) : 0;
    for (SInt32 i = 0; i < pairs; ++i) {
        // Samples come from the render thread: one that is not a number must not stick in the
        // pointer, and one far beyond full scale is drawn at four times full scale, well outside
        // the scope, so that neither the sums nor the pen's coordinates overflow.
        const float L = limitSample(leftSamples[i]), R = limitSample(rightSamples[i]);
        const float s = (L - R) * 0.7071067812f;
        const float m = (L + R) * 0.7071067812f;
        S += s;
        M += m;
        const short px = toPixel(s, scopeRect.left, sw);
        const short py = toPixel(m, scopeRect.top, sh);
        if (i == 0)
            MoveTo(px, py);
        else
            LineTo(px, py);
    }

    pointerAngle = nextPointerAngle(pointerAngle, S, M);
    const short px =
        static_cast<short>(static_cast<short>((std::cos(pointerAngle) + 1.0f) * sw * 0.5f) + scopeRect.left - 1);
    const short py =
        static_cast<short>(scopeRect.top + static_cast<short>((std::sin(pointerAngle) + 1.0f) * sh * 0.5f));
    // PaintOval obeys the pen mode, so srcOr has to be undone before the dot is painted.
    PenMode(patCopy);
    RGBForeColor(&fore);
    // Rect lists top, left, bottom, right: a 12 by 12 dot centred 14 pixels below the computed
    // point, which keeps it inside the scope when the pointer is straight up.
    Rect dot{static_cast<short>(py + 8), static_cast<short>(px - 6), static_cast<short>(py + 20),
             static_cast<short>(px + 6)};
    PaintOval(&dot);
}
