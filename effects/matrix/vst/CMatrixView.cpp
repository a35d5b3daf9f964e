#include "CMatrixView.h"

#include "IMatrixCustomUI.h"

void CMatrixView::draw(PlugInRect update) {
    if (customUI) customUI->draw(update.left, update.top, update.right, update.bottom);
}

void CMatrixView::mouse(PlugInPoint where) {
    if (customUI) customUI->mouseDown(where.h, where.v);
}

CCustomView* CMatrixView::create() { return new CMatrixView; }
