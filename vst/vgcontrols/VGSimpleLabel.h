/*
 * Declares a caption control that adds no state of its own to the base class, just drawing and
 * mouse handling.
 */
#pragma once
// Caption under a knob.
#include "VGControl.h"

class VGSimpleLabel : public VGControl {
public:
    VGSimpleLabel(const CRect& size, CControlListener* listener, long tag, CColor* palette);
    ~VGSimpleLabel() override;

    void draw(CDrawContext* context) override;
    void mouse(CDrawContext* context, CPoint& where, long buttons = -1) override;
};
