/*
 * Paints a flat strip with its label centred in it, and lets a click flip the control's value
 * between 0 and 1. The drawing never reads that value, so the strip looks the same in both states.
 */
#include "VGBottomLabel.h"

VGBottomLabel::VGBottomLabel(const CRect& size, CControlListener* listener, long tag, CColor* palette)
    : VGControl(size, listener, tag, palette), backColor{239, 232, 229, 255} {}

VGBottomLabel::~VGBottomLabel() = default;

void VGBottomLabel::draw(CDrawContext* context) {
    KTLDrawContext* oc = beginDraw(context, false);
    CRect all(0, 0, width, height);
    oc->setFillColor(backColor);
    oc->setFrameColor(backColor);
    oc->fillRect(all);
    oc->drawRect(all);
    fitFontSize(oc, labelText, width, height);
    // The palette is indexed without a check and needs at least four entries.
    oc->setFontColor(palette[3]);
    oc->drawString(labelText, all, 0, kCenterText);
    endDraw(context, oc);
}

void VGBottomLabel::mouse(CDrawContext* context, CPoint& /*where*/, long buttons) { toggleMouse(context, buttons); }
