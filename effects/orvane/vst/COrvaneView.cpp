/*
 * Supplies the factory that makes this window's view, owned by the caller.
 */
#include "COrvaneView.h"

CCustomView* COrvaneView::create() { return new COrvaneView; }
