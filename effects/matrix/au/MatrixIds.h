#pragma once
// What the matrix unit and its view share: parameter and property ids, and the view's subtype.
#include <AudioUnit/AudioUnit.h>

#include "MatrixParams.h"

namespace matrix_ids {

enum : AudioUnitParameterID {
    kMidGainParam = matrix_params::kMidGain,
    kSideGainParam = matrix_params::kSideGain,
    kEncodeParam = matrix_params::kEncode,  // 0 converts left/right to mid/side, anything else back
    kNumParams = matrix_params::kNumParams,
};

// The unit's input channel count (4 bytes, read-only).
constexpr AudioUnitPropertyID kChannelCountProperty = 64000;

constexpr char kViewSubtype[] = "lrms";

}  // namespace matrix_ids
