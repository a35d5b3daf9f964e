/*
 * Creates the view for the factory that CMatrixGroup registers.
 */
#include "CMatrixView.h"

CCustomView* CMatrixView::create() { return new CMatrixView; }
