// halvorn-au: the spectral compander's component entry.
#include <AUComponentEntry.h>

#include "Halvik.h"

TAMBLOR_AU_ENTRY(Halvik, fourcc("aufx"), fourcc("Hlvk"), fourcc("TMBR"));
