#pragma once
// What the decimator unit and its view share: parameter and property ids, and the view's subtype.
#include <AudioUnit/AudioUnit.h>

namespace decimator {

enum : AudioUnitParameterID {
    kDepthParam = 0,    // "depth": 2^depth bits
    kAverageParam = 1,  // "average": groups of 2^int(average) samples
    kNumParams = 2,
};

// The unit's input channel count (4 bytes, read-only).
constexpr AudioUnitPropertyID kChannelCountProperty = 64000;

constexpr char kViewSubtype[] = "10mt";

}  // namespace decimator
