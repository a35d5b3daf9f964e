/*
 * Draws a two-state switch as three concentric ellipses and hands mouse input to toggleMouse. The
 * inherited value is the only state: above 0.5 the centre takes the highlight colour, otherwise a
 * light base colour.
 */
#include "VGTargetButton.h"

VGTargetButton::VGTargetButton(const CRect& size, CControlListener* listener, long tag, CColor* palette)
    : VGControl(size, listener, tag, palette) {
    value = 0.f;
}

VGTargetButton::~VGTargetButton() = default;

void VGTargetButton::draw(CDrawContext* context) {
    KTLDrawContext* oc = beginDraw(context);
    const CColor* p = palette;
    oc->setFillColor(kWhiteCColor);
    oc->setFrameColor(kWhiteCColor);
    oc->fillRect(CRect(0, 0, width, height));
    oc->drawRect(CRect(0, 0, width, height));

    CRect r1(1, 1, width - 1, height - 1);
    const int32_t w1 = r1.width(), h1 = r1.height();
    oc->setFillColor(p[1]);
    oc->fillEllipse(r1);
    CRect r2 = r1;
    // Adding 0.5 rounds the eighth to the nearest pixel: an r1 40 wide loses 5 on each side.
    r2.inset(vgTrunc(w1 * 0.125 + 0.5), vgTrunc(h1 * 0.125 + 0.5));
    oc->setFillColor(kWhiteCColor);
    oc->fillEllipse(r2);
    CRect r3 = r1;
    // Taken from r1, not r2, so at a width of 40 the inset is 10 and the white band is 5 wide.
    r3.inset(vgTrunc(w1 * 0.25 + 0.5), vgTrunc(h1 * 0.25 + 0.5));

    const bool on = value > 0.5f;
    oc->setLineWidth(1);
    oc->setFillColor(on ? p[2] : lightColor(p[0]));
    oc->setFrameColor(on ? darkColor(p[2]) : p[0]);
    oc->fillEllipse(r3);
    oc->drawEllipse(r3);
    endDraw(context, oc);
}

void VGTargetButton::mouse(CDrawContext* context, CPoint& /*where*/, long buttons) { toggleMouse(context, buttons); }
