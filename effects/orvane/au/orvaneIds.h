#pragma once
// What the phase-scope unit and its view share: the parameter, the display properties and sizes.
#include <AudioUnit/AudioUnit.h>

#include "OrvaneAnalysis.h"
#include "OrvaneParams.h"

namespace orvaneids {

enum : AudioUnitParameterID {
    kSamplesParam = orvane_params::kSamples.au.id,  // how many of the 512 history samples the scope draws
};

enum : AudioUnitPropertyID {
    kChannelCountProperty = 64000,  // UInt32
    kHistoryLProperty = 64001,      // 512 floats, oldest first; announced when new data is there
    kHistoryRProperty = 64002,
    kBitLevelsLProperty = 64003,  // 24 floats, bit 8 first
    kBitLevelsRProperty = 64004,
    kPeakLProperty = 64005,  // float
    kPeakRProperty = 64006,
};
constexpr UInt32 kHistoryBytes = sizeof(float) * OrvaneAnalysis::kHistory;
constexpr UInt32 kBitLevelBytes = sizeof(float) * OrvaneAnalysis::kBits;

// Frames rendered between two announcements: the count must pass this.
constexpr UInt32 kRefreshFrames = 4096;

}  // namespace orvaneids
