// skelwing-au: the entry of the unit's view.
#include <AUViewEntry.h>

#include "skelwingView.h"

TAMBLOR_AU_VIEW_ENTRY(skelwingView, "+skw");
