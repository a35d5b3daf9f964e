#pragma once
// Capsule-shaped switch with a caption and a state lamp.
#include "VGControl.h"

class VGTextButton : public VGControl {
public:
    VGTextButton(const CRect& size, CControlListener* listener, long tag, CColor* palette);
    ~VGTextButton() override;

    void draw(CDrawContext* context) override;
    void mouse(CDrawContext* context, CPoint& where, long buttons = -1) override;

    // Caption while on; cut at 255 characters.
    void setOnText(const char* text);
    const CRect& getOvalRect() const { return ovalRect; }

protected:
    char onText[256];
    CRect ovalRect;
};
