#pragma once
// What the waveshaper unit and its view share: parameter and property ids, and the view's subtype.
#include <AudioUnit/AudioUnit.h>

namespace tessaly_ids {

// One level per polynomial, in decibels: T1, T2, T3, T4, T5 and T7.
enum : AudioUnitParameterID {
    kFundamentalParam = 0,
    kSecondParam = 1,
    kThirdParam = 2,
    kFourthParam = 3,
    kFifthParam = 4,
    kSeventhParam = 5,
    kNumParams = 6,
};

// The unit's input channel count (4 bytes, read-only).
constexpr AudioUnitPropertyID kChannelCountProperty = 64000;

constexpr char kViewSubtype[] = "tess";

}  // namespace tessaly_ids
