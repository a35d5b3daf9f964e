// delay-au: the entry of the unit's view.
#include <AUViewEntry.h>

#include "delayView.h"

TAMBLOR_AU_VIEW_ENTRY(delayView, "+dla");
