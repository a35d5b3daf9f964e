#pragma once
// Title bar with the maker word and the plug-in title.
#include "VGControl.h"

class VGLogo : public VGControl {
public:
    VGLogo(const CRect& size, CControlListener* listener, long tag, CColor* palette);
    ~VGLogo() override;

    void draw(CDrawContext* context) override;
    void mouse(CDrawContext* context, CPoint& where, long buttons = -1) override;
};
