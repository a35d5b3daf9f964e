#pragma once
// The host callback an RTAS process gives its VST effect in place of a VST host: every request the effect
// makes is answered by the effect's own dispatcher, under the same number.
#include "aeffect.h"

VstIntPtr shellHostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);
