// The bundle's factory, called by the VST entry glue.
#include <new>

#include "orvane.h"

AudioEffect* createEffectInstance(audioMasterCallback audioMaster) {
    try {
        return new orvane(audioMaster);
    } catch (const std::bad_alloc&) {
        return nullptr;  // no half-built effect reaches the host
    }
}
