/*
 * A left click flips the value between 0 and 1, and that value decides both what is drawn and
 * which area takes clicks. While the bitmap is up, the view is the frame's modal view, so the next
 * click comes back here to hide it. The listener hears of each flip last, after the frame has been
 * updated.
 */
#include "csplashscreen.h"

#include "cbitmap.h"
#include "cframe.h"

CSplashScreen::CSplashScreen(const CRect& r, CControlListener* l, long t, CBitmap* background, CRect& display,
                             CPoint& off)
    : CControl(r, l, t, background), toDisplay(display), offset(off), keepSize(r) {}

// The frame holds a plain pointer, which would dangle; another view's modal state is left alone.
CSplashScreen::~CSplashScreen() {
    if (pParentFrame && pParentFrame->getModalView() == this) pParentFrame->setModalView(nullptr);
}

void CSplashScreen::draw(CDrawContext* context) {
    // Hidden, it shows nothing: the views under it stay visible.
    if (isShown() && pBackground && context) pBackground->draw(context, toDisplay, offset);
    setDirty(false);
}

bool CSplashScreen::hitTest(const CPoint& where, long /*buttons*/) {
    return isShown() ? toDisplay.pointInside(where) : mouseableArea.pointInside(where);
}

void CSplashScreen::mouse(CDrawContext* context, CPoint& /*where*/, long buttons) {
    if (!bMouseEnabled) return;
    if (buttons == -1 && context) buttons = context->getMouseButtons();
    if (!(buttons & kLButton)) return;
    // Flipped first, because isShown and the drawing below read the new value.
    value = isShown() ? 0.f : 1.f;
    // Nothing to show (no bitmap, or an empty area): do not take over the frame's clicks.
    const bool visible = pBackground && pBackground->isLoaded() && !toDisplay.isEmpty();
    if (pParentFrame && visible) {
        if (isShown()) {
            pParentFrame->setModalView(this);
            pParentFrame->draw(this);
        } else {
            pParentFrame->setModalView(nullptr);
            pParentFrame->invalidate(toDisplay);
            pParentFrame->idle();
        }
    }
    setDirty(false);
    if (listener) listener->valueChanged(context, this);
}
