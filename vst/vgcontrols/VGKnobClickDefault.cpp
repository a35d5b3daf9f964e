// Kept alone in its object file so that a module defining its own answer never pulls it in.
#include "VGKnobBase.h"

__attribute__((weak)) bool vgKnobCommandClickDefault() { return false; }
