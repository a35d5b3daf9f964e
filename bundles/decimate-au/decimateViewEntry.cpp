// decimate-au: the entry of the decimator's view.
#include <AUViewEntry.h>

#include "decimateView.h"

TAMBLOR_AU_VIEW_ENTRY(decimateView, "10mt");
