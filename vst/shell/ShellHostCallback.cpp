#include "ShellHostCallback.h"

VstIntPtr shellHostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    if (!effect || !effect->dispatcher) return 0;
    // Request 1 (the version query) would reach the effect as its own close, which deletes it.
    if (opcode == effClose) return 0;
    return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}
