/*
 * Passes drawing and mouse clicks on to the custom UI, and ignores both while none is attached.
 */
#include "CQuenmireView.h"

#include "IQuenmireCustomUI.h"

void CQuenmireView::draw(PlugInRect update) {
    if (customUI) customUI->draw(update.left, update.top, update.right, update.bottom);
}

void CQuenmireView::mouse(PlugInPoint where) {
    if (customUI) customUI->mouseDown(where.h, where.v);
}

CCustomView* CQuenmireView::create() { return new CQuenmireView; }
