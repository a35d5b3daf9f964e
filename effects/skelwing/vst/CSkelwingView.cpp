#include "CSkelwingView.h"

#include "ISkelwingCustomUI.h"

void CSkelwingView::draw(PlugInRect update) {
    if (customUI) customUI->draw(update.left, update.top, update.right, update.bottom);
}

void CSkelwingView::mouse(PlugInPoint where) {
    if (customUI) customUI->mouseDown(where.h, where.v);
}

CCustomView* CSkelwingView::create() { return new CSkelwingView; }
