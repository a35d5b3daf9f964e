// matrix-au: the entry of the mid/side matrix's view.
#include <AUViewEntry.h>

#include "matrixView.h"

TAMBLOR_AU_VIEW_ENTRY(matrixView, "lrms");
