/*
 * Passes the library's draw and mouse calls to the custom UI, ignoring them while none is set.
 */
#include "CShellView.h"

#include "CShellCustomUI.h"

void CShellView::draw(PlugInRect update) {
    if (customUI) customUI->draw(update.left, update.top, update.right, update.bottom);
}

void CShellView::mouse(PlugInPoint where) {
    if (customUI) customUI->mouseDown(where.h, where.v);
}

CCustomView* CShellView::create() { return new CShellView; }
