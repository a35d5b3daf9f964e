// orvane-au: the entry of the unit's view.
#include <AUViewEntry.h>

#include "orvaneView.h"

TAMBLOR_AU_VIEW_ENTRY(orvaneView, "orvz");
