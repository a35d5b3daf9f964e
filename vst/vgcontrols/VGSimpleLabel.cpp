/*
 * Paints the caption centred on a white ground that covers the whole control, at the largest
 * fitting font size less two, and hands mouse presses to the shared toggle handling.
 */
#include "VGSimpleLabel.h"

VGSimpleLabel::VGSimpleLabel(const CRect& size, CControlListener* listener, long tag, CColor* palette)
    : VGControl(size, listener, tag, palette) {}

VGSimpleLabel::~VGSimpleLabel() = default;

void VGSimpleLabel::draw(CDrawContext* context) {
    KTLDrawContext* oc = beginDraw(context, false);
    CRect all(0, 0, width, height);
    oc->setFillColor(kWhiteCColor);
    oc->setFrameColor(kWhiteCColor);
    oc->fillRect(all);
    oc->drawRect(all);
    fitFontSize(oc, labelText, width, height);
    // The reduction must follow the fit, which sets fontSize, and come before setFont uses it.
    fontSize -= 2;
    oc->setFont(fontId, fontSize, fontStyle);
    oc->setFontColor(palette[3]);
    oc->drawString(labelText, all, 0, kCenterText);
    endDraw(context, oc);
}

void VGSimpleLabel::mouse(CDrawContext* context, CPoint& /*where*/, long buttons) { toggleMouse(context, buttons); }
