#include "CBinauralNoUIView.h"

#include "IBinauralCustomUI.h"

void CBinauralNoUIView::draw(PlugInRect update) {
    if (customUI) customUI->draw(update.left, update.top, update.right, update.bottom);
}

void CBinauralNoUIView::mouse(PlugInPoint where) {
    if (customUI) customUI->mouseDown(where.h, where.v);
}

CCustomView* CBinauralNoUIView::create() { return new CBinauralNoUIView; }
