/*
 * Supplies the factory that CSkelwingGroup::initialize registers under the name "SkelwingView".
 */
#include "CSkelwingView.h"

CCustomView* CSkelwingView::create() { return new CSkelwingView; }
