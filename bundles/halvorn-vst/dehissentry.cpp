// The bundle's factory, called by the VST entry glue.
#include <new>

#include "dehiss.h"

AudioEffect* createEffectInstance(audioMasterCallback audioMaster) {
    try {
        return new dehiss(audioMaster, dehiss::kVstPrograms, dehiss::kNumParams);
    } catch (const std::bad_alloc&) {
        return nullptr;  // no half-built effect reaches the host
    }
}
