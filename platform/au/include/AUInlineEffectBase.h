#pragma once
// An in-place effect: ProcessBufferLists gets the same list as input and output, so writing
// into the input buffers is writing the output.
#include <AUEffectBase.h>

class AUInlineEffectBase : public AUEffectBase {
public:
    explicit AUInlineEffectBase(ComponentInstance inInstance) : AUEffectBase(inInstance, true) {}
};
