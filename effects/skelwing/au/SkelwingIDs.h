#pragma once
// The ids the skelwing unit and its view share: its parameters (the table's ids) and its channel-count
// property.
#include <AudioUnit/AudioUnit.h>

#include "SkelwingParams.h"

namespace skw {

static_assert(sizeof(ParameterID) == sizeof(AudioUnitParameterID));

// The input channel count (UInt32, read-only; 0 until the unit has been initialised).
constexpr AudioUnitPropertyID kChannelCountProperty = 64000;

}  // namespace skw
