#pragma once
// The ids the skelwing unit and its view share: its parameters and its channel-count property.
#include <AudioUnit/AudioUnit.h>

namespace skw {

enum ParameterID : AudioUnitParameterID {
    kTime = 0,
    kPitchShift = 1,
    kFeedback = 2,
    kOctave = 3,
    kLoopDepth = 4,
    kMix = 5,
    kTimeLock = 6,
    kMidiTuning = 7,
    kNumParameters = 8,
};

// The input channel count (UInt32, read-only; 0 until the unit has been initialised).
constexpr AudioUnitPropertyID kChannelCountProperty = 64000;

}  // namespace skw
