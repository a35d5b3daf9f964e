/*
 * Draws two sample histories as one connected trace, with the channel difference across and the
 * sum down, and sums both while drawing to find the mean direction for the dot. The histories are
 * read in place at draw time through plain pointers, so they must stay readable for the number of
 * samples set. The dot's angle is the one value here that carries over from draw to draw, which
 * makes its speed depend on how often the control is painted.
 */
#include "VGOrvane.h"

#include <cmath>

VGOrvane::VGOrvane(const CRect& size, CControlListener* listener, long tag, CColor* palette, float* left, float* right,
                   long count)
    : VGControl(size, listener, tag, palette),
      innerRect(3, 3, 3, 3),
      samplesL(left),
      samplesR(right),
      length(count > 0 ? int32_t(count) : 0) {}

VGOrvane::~VGOrvane() = default;

void VGOrvane::setSamples(float count) {
    // The count is held within 0 to length, since draw indexes both histories up to it without a
    // further check.
    displaySamples = vgTrunc(count);
    if (displaySamples < 0) displaySamples = 0;
    if (displaySamples > length) displaySamples = length;
    setDirty();
}

void VGOrvane::draw(CDrawContext* context) {
    KTLDrawContext* oc = beginDraw(context);
    const int32_t W = width, H = height;
    const CColor* p = palette;
    oc->setFillColor(kWhiteCColor);
    oc->setFrameColor(kWhiteCColor);
    oc->fillRect(CRect(0, 0, W, H));
    oc->drawRect(CRect(0, 0, W, H));
    oc->setFrameColor(kBlackCColor);
    oc->drawEllipse(CRect(1, 1, W - 1, H - 1));

    innerRect = CRect(3, 3, W - 3, H - 3);
    oc->setFillColor(darkColor(p[2]));
    oc->fillEllipse(innerRect);

    guideLeft = vgTrunc(3 + 0.3 * (W - 6));
    guideTop = vgTrunc(3 + 0.3 * (H - 6));
    guideRight = vgTrunc((W - 3) - 0.3 * (W - 6));
    guideBottom = vgTrunc((H - 3) - 0.3 * (H - 6));
    oc->setLineWidth(2);
    oc->setFrameColor(p[1]);
    const int32_t cx = (3 + W - 3) / 2 - 1;
    oc->moveTo(CPoint(cx, guideTop));
    oc->lineTo(CPoint(cx, guideBottom));
    oc->moveTo(CPoint(guideLeft, guideTop));
    oc->lineTo(CPoint(guideRight, guideBottom));
    oc->moveTo(CPoint(guideRight, guideTop));
    oc->lineTo(CPoint(guideLeft, guideBottom));

    CColor trace = p[0];
    trace.alpha = 128;
    oc->setFillColor(trace);
    oc->setFrameColor(trace);
    oc->setLineWidth(1);
    const double iw = innerRect.width(), ih = innerRect.height();
    float M = 0.f, S = 0.f;
    // With either history null nothing is read and no trace appears, but the dot still moves on.
    const int32_t count = samplesL && samplesR ? displaySamples : 0;
    for (int32_t i = 0; i < count; ++i) {
        const double L = samplesL[i], R = samplesR[i];
        // The factor is 1 / sqrt(2), a rotation by 45 degrees: L = R = 0.5 gives m = 0 and s =
        // 0.707, a point on the vertical axis.
        const double m = (L - R) * 0.7071067812, s = (L + R) * 0.7071067812;
        // Saturating conversions: a sample that is not a number or far over full scale still gives a
        // point (off the control), never an undefined one.
        const CPoint point(vgTrunc(innerRect.left + std::trunc((m + 1) * 0.5 * iw) - 1),
                           vgTrunc(innerRect.top + std::trunc((s + 1) * 0.5 * ih)));
        if (i == 0)
            oc->moveTo(point);
        else
            oc->lineTo(point);
        M += float(m);
        S += float(s);
    }

    // The sums describe an axis, not a heading, so both signs flip together to keep the dot in the
    // upper half, where y is negative. A left-only signal with M = S = 1 becomes (-1, -1), up and
    // to the left.
    if (S > 0.f) {
        M = -M;
        S = -S;
    }
    // An empty or silent trace sums to zero, for which atan2 would point right; straight up is
    // used instead.
    if (S > -1e-5f && M > -1e-5f) {
        M = 0.f;
        S = -1.f;
    }
    const float a = float(std::atan2(S, M));
    // Each draw goes a fifth of the way: from 0 towards -1.571 the angle becomes -0.314, then
    // -0.565.
    float next = float(double(needleAngle) * 0.8 + double(a) * 0.2);
    // A trace of non-finite samples leaves the dot where it was.
    if (std::isfinite(next)) needleAngle = next;
    const int32_t px = innerRect.left + vgTrunc((std::cos(needleAngle) + 1) * 0.5 * iw);
    const int32_t py = innerRect.top + vgTrunc((std::sin(needleAngle) + 1) * 0.5 * ih);
    oc->setFillColor(p[1]);
    oc->fillEllipse(CRect(px - 4, py + 4, px + 2, py + 10));
    endDraw(context, oc);
}

void VGOrvane::mouse(CDrawContext* context, CPoint& /*where*/, long buttons) { toggleMouse(context, buttons); }
