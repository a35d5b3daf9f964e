// decimate-au: the decimator's component entry.
#include <AUComponentEntry.h>

#include "decimate.h"

TAMBLOR_AU_ENTRY(decimate, fourcc("aufx"), fourcc("Dcmt"), fourcc("TMBR"));
