// The bundle's factory, called by the VST entry glue.
#include <new>

#include "quenmire.h"

AudioEffect* createEffectInstance(audioMasterCallback audioMaster) {
    try {
        return new quenmire(audioMaster, quenmire::kVstPrograms, quenmire::kNumParams);
    } catch (const std::bad_alloc&) {
        return nullptr;  // no half-built effect reaches the host
    }
}
