// compand-au: the entry of the unit's view.
#include <AUViewEntry.h>

#include "CompandEditor.h"

TAMBLOR_AU_VIEW_ENTRY(CompandEditor, "tbcp");
