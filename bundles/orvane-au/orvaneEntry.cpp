// orvane-au: the phase scope's component entry.
#include <AUComponentEntry.h>

#include "orvane.h"

TAMBLOR_AU_ENTRY(orvane, fourcc("aufx"), fourcc("Orvn"), fourcc("TMBR"));
