/*
 * Allocates a new compander view for the caller on each call.
 */
#include "CCompandView.h"

CCustomView* CCompandView::create() { return new CCompandView; }
