/*
 * Holds an envelope of eight points and draws it with lines that may wrap from one edge of the
 * value range to the other. A click goes through mouseDown to editAt, which changes the arrays
 * drawQD reads; getPoint and setPoint work at `position` instead. Times must ascend, because both
 * searches walk the segments in order.
 */
#include "TBEnvelope.h"

#include <cmath>

#include "TBDrawing.h"
#include "TBEditor.h"

TBEnvelope::TBEnvelope(TBEditor* editor, long x, long y, long width, long height)
    : TBQDControl(editor, x, y, width, height, 0x7FFF, -1, 2.0f TB_QD_LOG(0)) {
    // A flat envelope with evenly spaced points until the owner sets one.
    times = new float[8];
    values = new float[8];
    for (int i = 0; i < 8; ++i) {
        times[i] = i / 7.0f;
        values[i] = 0.0f;
    }
    position = 0.0f;
    output = 0.0f;
}

TBEnvelope::~TBEnvelope() {
    delete[] times;
    delete[] values;
}

// Copies eight floats from each array, so the caller keeps ownership of its own.
void TBEnvelope::setEnvelope(float* newTimes, float* newValues) {
    for (int i = 0; i < 8; ++i) {
        times[i] = newTimes[i];
        values[i] = newValues[i];
    }
}

float TBEnvelope::valueAt(const float* t, const float* v, float pos) {
    for (int i = 0; i < 7; ++i) {
        // A segment of zero length can't match, so the division below has a nonzero divisor. A
        // position outside the times falls through to the last value.
        if (t[i] <= pos && pos < t[i + 1]) {
            const float f = (pos - t[i]) / (t[i + 1] - t[i]);
            float a = v[i], b = v[i + 1];
            if (std::fabs(b - a) <= 0.5f) return a + f * (b - a);
            // Lifting the lower end by 1 makes the line cross the edge: from 0.95 to 0.05, b
            // becomes 1.05, and at f = 0.75 the result 1.025 folds to 0.025.
            if (a < b)
                a += 1.0f;
            else
                b += 1.0f;
            float out = a + f * (b - a);
            if (out > 1.0f) out -= 1.0f;
            return out;
        }
    }
    return v[7];
}

void TBEnvelope::editAt(float* t, float* v, float pos, float value) {
    for (int i = 0; i < 7; ++i) {
        if (t[i] < pos && pos <= t[i + 1]) {
            // A tie goes to the later point. The chosen inner point moves to a place within its
            // own segment, so the times stay in order; the two end points take the value but keep
            // their times.
            const int k = (t[i + 1] - pos) <= (pos - t[i]) ? i + 1 : i;
            v[k] = value;
            if (k != 0 && k != 7) t[k] = pos;
            return;
        }
    }
}

float TBEnvelope::getPoint() {
    output = valueAt(times, values, position);
    return output;
}

void TBEnvelope::setPoint(float value) { editAt(times, values, position, value); }

void TBEnvelope::mouseDown(long x, long y) {
    // Six pixels on each side are margin, where a click edits nothing. y grows downward, so value
    // 0 lies at the top.
    const float tx = (x - 6) / static_cast<float>((bounds.right - bounds.left) - 12);
    const float ty = (y - 6) / static_cast<float>((bounds.bottom - bounds.top) - 12);
    if (!(tx > 0.0f && tx < 1.0f && ty >= 0.0f && ty <= 1.0f)) return;
    editAt(times, values, tx, ty);
    tbSetRawValue(*this, static_cast<SInt32>(ty * tx * tbRawMaximum(*this)));
}

void TBEnvelope::drawQD() {
    const Rect& r = offscreenRect;
    const float W = static_cast<float>(r.right - r.left);
    const short H = r.bottom - r.top;
    const RGBColor grey{0xF000, 0xF000, 0xF000};
    RGBForeColor(&grey);
    PaintRect(&r);
    const short pen = static_cast<short>(scale);
    PenSize(pen, pen);
    auto px = [W](float t) { return tbShort(std::trunc((W - 12) * t + 6)); };
    auto py = [H](float v) { return tbShort(std::trunc((H - 12) * v + 6)); };

    const RGBColor hilite = editor->getHiliteColor();
    RGBForeColor(&hilite);
    const short d = static_cast<short>(2 * scale);
    for (int i = 0; i < 8; ++i) {
        const short x = px(times[i]), y = py(values[i]);
        Rect dot{static_cast<short>(y - d), static_cast<short>(x - d), static_cast<short>(y + d),
                 static_cast<short>(x + d)};
        PaintOval(&dot);
    }

    RGBColor fore = editor->getForeColor();
    RGBForeColor(&fore);
    for (int i = 0; i < 7; ++i) {
        const short x0 = px(times[i]), y0 = py(values[i]);
        const short x1 = px(times[i + 1]), y1 = py(values[i + 1]);
        const float dv = values[i + 1] - values[i];
        if (std::fabs(dv) <= 0.5f) {
            MoveTo(x0, y0);
            LineTo(x1, y1);
        } else {
            // The shorter way runs off one edge and comes back in at the other.
            const short shift = dv > 0 ? static_cast<short>(-H) : H;
            // With H = 100, going from 0.05 to 0.95 gives y0 = 10 and y1 = 89: the first line ends
            // at -11 and the second starts at 110.
            MoveTo(x0, y0);
            LineTo(x1, static_cast<short>(y1 + shift));
            MoveTo(x0, static_cast<short>(y0 - shift));
            LineTo(x1, y1);
        }
    }

    RGBColor back = editor->getBackColor();
    RGBForeColor(&back);
    MoveTo(px(position), 6);
    LineTo(px(position), static_cast<short>(H - 6));
    RGBForeColor(&foreColor);
    FrameRect(&r);
}
