// vossker-au: the entry of the unit's view.
#include <AUViewEntry.h>

#include "vosskerView.h"

TAMBLOR_AU_VIEW_ENTRY(vosskerView, "+vsk");
