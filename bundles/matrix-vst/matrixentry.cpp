// The bundle's factory, called by the VST entry glue.
#include <new>

#include "matrix.h"

AudioEffect* createEffectInstance(audioMasterCallback audioMaster) {
    try {
        return new matrix(audioMaster);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
