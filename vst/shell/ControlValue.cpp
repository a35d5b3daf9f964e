#include "ControlValue.h"

#include <cmath>

float controlLongToFloat(int32_t v) {
    float f = float(v);
    return float((double(f) + 2147483648.0) / 4294967295.0);
}

int32_t controlFloatToLong(float x) {
    if (!(x <= 1.0f)) x = 1.0f;
    if (x < 0.0f) x = 0.0f;
    double v = std::floor(double(x) * 4294967295.0 - 2147483648.0 + 0.5);
    // x = 1 lands on 2^31 - 1 exactly; the clamp only keeps the cast defined.
    if (v > 2147483647.0) v = 2147483647.0;
    return int32_t(v);
}
