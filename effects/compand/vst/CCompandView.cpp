#include "CCompandView.h"

#include "ICompandCustomUI.h"

void CCompandView::draw(PlugInRect update) {
    if (customUI) customUI->draw(update.left, update.top, update.right, update.bottom);
}

void CCompandView::mouse(PlugInPoint where) {
    if (customUI) customUI->mouseDown(where.h, where.v);
}

CCustomView* CCompandView::create() { return new CCompandView; }
