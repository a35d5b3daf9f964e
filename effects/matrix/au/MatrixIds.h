#pragma once
// What the matrix unit and its view share: parameter and property ids, and the view's subtype.
#include <AudioUnit/AudioUnit.h>

namespace matrix_ids {

enum : AudioUnitParameterID {
    kMidGainParam = 0,   // "mid gain", dB
    kSideGainParam = 1,  // "side gain", dB
    kEncodeParam = 2,    // "encode": 0 converts left/right to mid/side, anything else back
    kNumParams = 3,
};

// The unit's input channel count (4 bytes, read-only).
constexpr AudioUnitPropertyID kChannelCountProperty = 64000;

constexpr char kViewSubtype[] = "lrms";

}  // namespace matrix_ids
