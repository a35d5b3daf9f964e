/*
 * Declares a control that adds no fields: what it shows comes from the inherited value, palette
 * and size.
 */
#pragma once
// Circular switch (the colour-scheme button).
#include "VGControl.h"

class VGTargetButton : public VGControl {
public:
    VGTargetButton(const CRect& size, CControlListener* listener, long tag, CColor* palette);
    ~VGTargetButton() override;

    void draw(CDrawContext* context) override;
    void mouse(CDrawContext* context, CPoint& where, long buttons = -1) override;
};
