#pragma once
// An in-place effect: ProcessBufferLists gets the same list as input and output, so writing
// into the input buffers is writing the output.
#include <AUEffectBase.h>

class AUInlineEffectBase : public AUEffectBase {
public:
    // Always in place; the flag is accepted for callers that pass it.
    explicit AUInlineEffectBase(ComponentInstance inInstance, bool /*inProcessesInPlace*/ = true)
        : AUEffectBase(inInstance, true) {}
};
