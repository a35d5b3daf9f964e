// compand-vst: the bundle's factory, called by the VST entry glue, and how its knobs take clicks:
// Shift drags finer, Command returns a knob to its default.
#include <new>

#include "VGKnobBase.h"
#include "compand.h"

TAMBLOR_VG_FINE_DRAG_MODIFIER(kShift)
TAMBLOR_VG_KNOB_COMMAND_CLICK_DEFAULT()

AudioEffect* createEffectInstance(audioMasterCallback audioMaster) {
    try {
        return new compand(audioMaster);
    } catch (const std::bad_alloc&) {
        return nullptr;  // no half-built effect reaches the host
    }
}
