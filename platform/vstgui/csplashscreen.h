#pragma once
// A click area that shows a bitmap over the frame; a second click hides it again.
#include "cview.h"

class CSplashScreen : public CControl {
public:
    // `toDisplay` is where the bitmap appears (frame coordinates), `offset` the part of the bitmap shown.
    CSplashScreen(const CRect& size, CControlListener* listener, long tag, CBitmap* background, CRect& toDisplay,
                  CPoint& offset);
    ~CSplashScreen() override;

    void draw(CDrawContext* context) override;
    void mouse(CDrawContext* context, CPoint& where, long buttons = -1) override;
    bool hitTest(const CPoint& where, long buttons = -1) override;

    bool isShown() const { return value > 0.5f; }

protected:
    CRect toDisplay;
    CPoint offset;
    CRect keepSize;
};
