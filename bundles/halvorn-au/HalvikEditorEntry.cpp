// halvorn-au: the entry of the unit's view.
#include <AUViewEntry.h>

#include "HalvikEditor.h"

TAMBLOR_AU_VIEW_ENTRY(HalvikEditor, "tbhv");
