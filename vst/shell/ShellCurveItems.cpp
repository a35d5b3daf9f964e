/*
 * Converts curves by shifting each float's 32-bit pattern, so the stored bytes do not depend on
 * the processor's byte order.
 */
#include "ShellCurveItems.h"

#include <cmath>
#include <cstring>

void writeCurveItem(const float* curve, uint8_t* data) {
    for (int32_t i = 0; i < kCurveItemPoints; ++i) {
        uint32_t u;
        // Copies the bits unchanged: 1.0 is 0x3F800000 and is stored as 3F 80 00 00.
        std::memcpy(&u, curve + i, 4);
        uint8_t* p = data + 4 * i;
        p[0] = uint8_t(u >> 24);
        p[1] = uint8_t(u >> 16);
        p[2] = uint8_t(u >> 8);
        p[3] = uint8_t(u);
    }
}

bool readCurveItem(const uint8_t* data, int32_t dataSize, bool positive, float* curve) {
    if (!data || dataSize < kCurveItemBytes) return false;
    // Collected locally first, so a bad point halfway leaves the caller's curve untouched.
    float read[kCurveItemPoints];
    for (int32_t i = 0; i < kCurveItemPoints; ++i) {
        const uint8_t* p = data + 4 * i;
        const uint32_t u = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
        std::memcpy(read + i, &u, 4);
        if (!std::isfinite(read[i]) || (positive && !(read[i] > 0.0f))) return false;
    }
    std::memcpy(curve, read, sizeof read);
    return true;
}
