// tessaly-au: the waveshaper's component entry.
#include <AUComponentEntry.h>

#include "tessaly.h"

TAMBLOR_AU_ENTRY(tessaly, fourcc("aufx"), fourcc("Tsly"), fourcc("TMBR"));
