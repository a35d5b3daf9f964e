#pragma once
// The host's 32-bit control values and the effect's 0..1 parameter values, as every VST/RTAS shell and editor
// converts between them.
#include <cstdint>

// v = -2^31 gives 0, v = 2^31 - 1 gives 1.
float controlLongToFloat(int32_t v);
// x is clamped to 0..1 (not a number counts as 1): 0 gives -2^31, 1 gives 2^31 - 1, 0.5 gives 0.
int32_t controlFloatToLong(float x);
