#include "COrvaneView.h"

#include "IOrvaneCustomUI.h"

void COrvaneView::draw(PlugInRect update)
{
    if (customUI) customUI->draw(update.left, update.top, update.right, update.bottom);
}

void COrvaneView::mouse(PlugInPoint where)
{
    if (customUI) customUI->mouseDown(where.h, where.v);
}

CCustomView* COrvaneView::create() { return new COrvaneView; }
