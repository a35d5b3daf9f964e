/*
 * Default behaviour of views, and the value, dirty and background handling of controls. A view
 * reaches its window only through pParentFrame, set by attached and cleared by removed, so
 * redraws, idle steps and edit gestures do nothing while it is detached.
 */
#include "cview.h"

#include "cbitmap.h"
#include "cframe.h"

CView::CView(const CRect& r) : size(r), mouseableArea(r) {}

CView::~CView() = default;

void CView::draw(CDrawContext* /*context*/) { setDirty(false); }

void CView::mouse(CDrawContext* /*context*/, CPoint& /*where*/, long /*buttons*/) {}

bool CView::hitTest(const CPoint& where, long /*buttons*/) { return mouseableArea.pointInside(where); }

// This overwrites the mouseable area, so a custom one has to be set again afterwards.
void CView::setViewSize(const CRect& rect) {
    size = rect;
    mouseableArea = rect;
    setDirty();
}

bool CView::attached(CFrame* frame) {
    pParentFrame = frame;
    return true;
}

bool CView::removed(CFrame* /*frame*/) {
    pParentFrame = nullptr;
    return true;
}

void CView::doIdleStuff() {
    if (pParentFrame) pParentFrame->doIdleStuff();
}

void CView::redraw() {
    if (pParentFrame) pParentFrame->draw(this);
}

CControl::CControl(const CRect& r, CControlListener* l, long t, CBitmap* background) : CView(r), listener(l), tag(t) {
    setBackground(background);
}

CControl::~CControl() {
    if (pBackground) pBackground->forget();
}

void CControl::setBackground(CBitmap* background) {
    // Taken before the old one is dropped: setting the same bitmap again could otherwise delete
    // it.
    if (background) background->remember();
    if (pBackground) pBackground->forget();
    pBackground = background;
    setDirty();
}

void CControl::bounceValue() {
    if (value > vmax)
        value = vmax;
    else if (value < vmin)
        value = vmin;
}

bool CControl::checkDefaultValue(CDrawContext* context, long button) {
    // The whole mask must match, so an added kShift (25 instead of 17) is refused.
    if (button != (kLButton | kControl)) return false;
    float before = getValue();
    setValue(getDefaultValue());
    if (getValue() != before) {
        setDirty();
        if (listener) listener->valueChanged(context, this);
    }
    // True even when the value was already the default, as the click is still used up.
    return true;
}

bool CControl::isDirty() const { return bDirty || value != oldValue; }

void CControl::setDirty(bool val) {
    bDirty = val;
    // The present value becomes the baseline: after 0.2 moves to 0.7, the control stays dirty
    // until this stores 0.7.
    if (!val) oldValue = value;
}

void CControl::beginEdit() {
    if (pParentFrame) pParentFrame->beginEdit(tag);
}

void CControl::endEdit() {
    if (pParentFrame) pParentFrame->endEdit(tag);
}
