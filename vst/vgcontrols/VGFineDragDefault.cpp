// Kept alone in its object file so that a module defining its own modifier never pulls it in.
#include "VGKnobBase.h"

__attribute__((weak)) long vgFineDragModifier() { return kControl; }
