/*
 * Maps a value between 0 and 1 to a handle position on a horizontal track and maps mouse positions
 * back to values. Both directions use the same two track ends, fixed at construction from the
 * control's size, so the handle follows the pointer. The display limits affect the printed text
 * alone, not the stored value.
 */
#include "VGSlider.h"

#include <cstdio>

VGSlider::VGSlider(const CRect& size, CControlListener* listener, long tag, CColor* palette)
    : VGControl(size, listener, tag, palette), trackLeft((3 * height) / 4), trackRight(width - (3 * height) / 4) {
    value = 0.f;
}

VGSlider::~VGSlider() = default;

void VGSlider::valueText(char* out, size_t size) const {
    // With limits -24 and 24 a value of 0.75 shows as 12.00.
    const float shown = displayMin + (displayMax - displayMin) * value;
    std::snprintf(out, size, "%4.2f %s", static_cast<double>(shown), unitText);
}

float VGSlider::positionValue(int32_t x) const {
    // A slider no wider than one and a half times its height has no track: each side of it is an end.
    const int32_t span = trackRight - trackLeft;
    if (span <= 0) return x - trackLeft < 0 ? 0.f : 1.f;
    return static_cast<float>(x - trackLeft) / static_cast<float>(span);
}

void VGSlider::draw(CDrawContext* context) {
    KTLDrawContext* oc = beginDraw(context);
    const int32_t W = width, H = height;
    const CColor* p = palette;
    oc->setFillColor(kWhiteCColor);
    oc->setFrameColor(kWhiteCColor);
    oc->fillRect(CRect(0, 0, W, H));
    oc->drawRect(CRect(0, 0, W, H));

    // For a 200 by 20 control the track runs from 15 to 185, so value 0.5 puts the handle at 100,
    // and positionValue(100) gives 85 / 170 = 0.5.
    const int32_t pos = trackLeft + vgTrunc(static_cast<double>(trackRight - trackLeft) * value);
    const int32_t o = vgTrunc(H * 0.25 + 0.5);
    const int32_t e = vgTrunc(H * 0.125 + 0.5);
    const int32_t half = vgTrunc(H * 0.5 + 0.5);
    const int32_t top = H - o;
    oc->setFillColor(p[0]);
    oc->fillEllipse(CRect(0, top, o, H));
    // The groove is drawn in two pieces that stop half a height short of the handle's centre.
    // Three quarters of the height at each track end leave room for that gap and one round cap, so
    // at value 0 the left piece shrinks to its cap.
    oc->fillRect(CRect(e, top, pos - vgTrunc(H * 0.625 + 0.5), H));
    oc->fillEllipse(CRect(pos - half - o, top, pos - half, H));
    oc->fillEllipse(CRect(pos + half, top, pos + half + o, H));
    oc->fillRect(CRect(pos + half + e, top, W - e, H));
    oc->fillEllipse(CRect(vgTrunc(W - (H * 0.25 + 0.5)), top, W, H));

    const int32_t g = vgTrunc(H * 0.5 - 1);
    const CRect handle(pos - g, 1, pos + g, H - 1);
    oc->setFillColor(p[2]);
    oc->setFrameColor(darkColor(p[2]));
    oc->fillEllipse(handle);
    oc->drawEllipse(handle);

    const double k = H * 0.125 + 0.5;
    const int32_t t = vgTrunc(3 * k);
    textRect = CRect(t, 0, W - t, H - vgTrunc(k));
    // The size is fitted to the caption; the value text is then drawn at that same size.
    fitFontSize(oc, labelText, W - 2 * t, textRect.height());
    textRect.bottom -= 2;
    oc->setFontColor(p[3]);
    oc->drawString(labelText, textRect, 0, kLeftText);
    char text[300];
    valueText(text, sizeof text);
    oc->drawString(text, textRect, 0, kRightText);
    endDraw(context, oc);
}

// The mouse position shares its origin with size, so size.left comes off to give the local x that
// positionValue expects.
void VGSlider::mouse(CDrawContext* context, CPoint& where, long buttons) {
    // Along the track; Shift moves a tenth as fast.
    dragMouse(
        context, where, buttons, [this](const CPoint& p) { return positionValue(p.h - size.left); }, 10.f);
}
