// tessaly-au: the entry of the waveshaper's view.
#include <AUViewEntry.h>

#include "tessalyView.h"

TAMBLOR_AU_VIEW_ENTRY(tessalyView, "tess");
