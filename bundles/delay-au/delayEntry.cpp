// delay-au: the modulated delay's component entry.
#include <AUComponentEntry.h>

#include "delay.h"

TAMBLOR_AU_ENTRY(delay, fourcc("aufx"), fourcc("+dla"), fourcc("TMBR"));
