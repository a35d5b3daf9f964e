/*
 * Draws and edits eight points that live in the effect's parameters, with no copy kept here. A
 * click lends its time to the cursor, and setValue then uses the cursor to choose which point to
 * move. Edits go straight to the effect, not through the listener. The effect pointer is used
 * unchecked and must be valid for as long as the control is.
 */
#include "VGEnvelope.h"

#include <cmath>

#include "audioeffect.h"

VGEnvelope::VGEnvelope(const CRect& size, AudioEffect* fx, CControlListener* listener, long tag, CColor* palette,
                       long ft, long fv)
    : VGControl(size, listener, tag, palette),
      effect(fx),
      firstTime(static_cast<int32_t>(ft)),
      firstValue(static_cast<int32_t>(fv)) {}

VGEnvelope::~VGEnvelope() = default;

void VGEnvelope::setCursor(float c) {
    cursor = c;
    setDirty(true);
}

void VGEnvelope::setValue(float v) {
    float T[8];
    for (int k = 0; k < 8; ++k) T[k] = effect->getParameter(firstTime + k);
    for (int i = 0; i < 7; ++i) {
        // Finds the segment holding the cursor, open at its start and closed at its end. Points
        // sharing one time form an empty segment that is skipped, and a cursor at or before the
        // first time or past the last changes nothing.
        if (!(T[i] < cursor && cursor <= T[i + 1])) continue;
        if (T[i + 1] - cursor > cursor - T[i]) {
            // The first point keeps its time and only its value changes; the last is treated
            // likewise below. For times 0.2 and 0.5 with the cursor at 0.3, the earlier point is
            // nearer and moves to 0.3.
            if (i != 0) effect->setParameter(firstTime + i, cursor);
            effect->setParameter(firstValue + i, v);
        } else {
            // A tie moves the later point.
            if (i + 1 != 7) effect->setParameter(firstTime + i + 1, cursor);
            effect->setParameter(firstValue + i + 1, v);
        }
        return;
    }
}

void VGEnvelope::mouse(CDrawContext* /*context*/, CPoint& where, long /*buttons*/) {
    // Undoes the mapping used in draw, with its 6 pixel margin on every side. In a control 112
    // wide, a click 56 pixels from the left edge gives 0.5.
    const float x = static_cast<float>(where.h - sizeRect.left - 6) / static_cast<float>(width - 12);
    const float y = static_cast<float>(where.v - sizeRect.top - 6) / static_cast<float>(height - 12);
    // Clicks in the margin are ignored. Written as a positive test, it also rejects the NaN or
    // infinity that a width or height of exactly 12 would produce.
    if (!(x > 0.f && x < 1.f && y >= 0.f && y <= 1.f)) return;
    // The cursor is only borrowed for the edit, so the displayed position is put back afterwards.
    const float saved = cursor;
    cursor = x;
    setDirty(true);
    setValue(y);
    cursor = saved;
    setDirty(true);
}

void VGEnvelope::draw(CDrawContext* context) {
    KTLDrawContext* oc = beginDraw(context);
    const int32_t W = width, H = height;
    const CColor* p = palette;
    oc->setLineWidth(1);
    oc->setFillColor(CColor{240, 240, 240, 255});
    oc->setFrameColor(kBlackCColor);
    oc->fillRect(CRect(0, 0, W, H));
    oc->drawRect(CRect(0, 0, W, H));

    auto px = [&](float t) { return vgTrunc(t * static_cast<float>(W - 12) + 6); };
    // Values grow downwards: 0 is at the top margin and 1 at the bottom.
    auto py = [&](float v) { return vgTrunc(v * static_cast<float>(H - 12) + 6); };
    auto drawPoint = [&](const CPoint& pt) {
        oc->setFillColor(p[2]);
        oc->fillEllipse(CRect(pt.h - 2, pt.v - 2, pt.h + 2, pt.v + 2));
    };

    float Tprev = effect->getParameter(firstTime);
    float Vprev = effect->getParameter(firstValue);
    CPoint prev(px(Tprev), py(Vprev));
    drawPoint(prev);
    for (int i = 0; i < 7; ++i) {
        const float Tn = effect->getParameter(firstTime + i + 1);
        const float Vn = effect->getParameter(firstValue + i + 1);
        const CPoint next(px(Tn), py(Vn));
        drawPoint(next);
        oc->setFillColor(p[1]);
        oc->setFrameColor(p[1]);
        oc->moveTo(prev);
        if (std::fabs(Vprev - Vn) <= 0.5f) {
            oc->lineTo(next);
        } else {
            // Values are cyclic: leave through one edge and come back through the other.
            const int32_t off = Vprev > Vn ? H : -H;
            oc->lineTo(CPoint(next.h, next.v + off));
            oc->moveTo(next);
            oc->lineTo(CPoint(prev.h, prev.v - off));
        }
        prev = next;
        Vprev = Vn;
    }

    const int32_t xc = vgTrunc(static_cast<float>(W - 12) * cursor + 6);
    oc->setFillColor(p[0]);
    oc->setFrameColor(p[0]);
    oc->moveTo(CPoint(xc, 6));
    oc->lineTo(CPoint(xc, H - 6));
    endDraw(context, oc);
}
