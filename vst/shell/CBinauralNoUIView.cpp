/*
 * Supplies the function the group registers to create its view.
 */
#include "CBinauralNoUIView.h"

CCustomView* CBinauralNoUIView::create() { return new CBinauralNoUIView; }
