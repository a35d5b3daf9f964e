// compand-au: the compander's component entry.
#include <AUComponentEntry.h>

#include "Compand.h"

TAMBLOR_AU_ENTRY(Compand, fourcc("aufx"), fourcc("Cmpd"), fourcc("TMBR"));
