// skelwing-au: the pitch-shifting delay's component entry (an effect that takes MIDI).
#include <AUComponentEntry.h>

#include "skelwing.h"

TAMBLOR_AU_ENTRY(skelwing, fourcc("aumf"), fourcc("+skw"), fourcc("TMBR"));
