// vossker-au: the granular delay's component entry.
#include <AUComponentEntry.h>

#include "vossker.h"

TAMBLOR_AU_ENTRY(vossker, fourcc("aumf"), fourcc("+vsk"), fourcc("TMBR"));
