#pragma once
// Banner along the bottom edge of an editor.
#include "VGControl.h"

class VGBottomLabel : public VGControl {
public:
    VGBottomLabel(const CRect& size, CControlListener* listener, long tag, CColor* palette);
    ~VGBottomLabel() override;

    void draw(CDrawContext* context) override;
    void mouse(CDrawContext* context, CPoint& where, long buttons = -1) override;

protected:
    CColor backColor;
};
