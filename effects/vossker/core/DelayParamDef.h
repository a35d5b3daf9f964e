#pragma once
// How the delay units describe a parameter, and the property their views read.
#include <cstdint>

namespace delaydsp {

// The input channel count, read-only, 4 bytes.
constexpr uint32_t kChannelCountProperty = 64000;

// Parameter units by their AudioUnit codes.
enum Unit : uint32_t {
    kGeneric = 0,
    kIndexed = 1,
    kBoolean = 2,
    kPercent = 3,
    kHertz = 8,
    kDegrees = 15,
    kMilliseconds = 24
};

struct ParamDef {
    const char* name;
    Unit unit;
    float minValue, maxValue, defaultValue;
    bool logarithmic;
};

}  // namespace delaydsp
