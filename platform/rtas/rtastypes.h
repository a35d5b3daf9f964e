#pragma once
// Plain types of the RTAS plug-in library.
#include <cstdint>

typedef uint32_t OSType;

// A four-char code read big-endian.
constexpr OSType FourCC(const char (&s)[5]) {
    return (OSType(uint8_t(s[0])) << 24) | (OSType(uint8_t(s[1])) << 16) | (OSType(uint8_t(s[2])) << 8) |
           OSType(uint8_t(s[3]));
}

// Rectangles and points as the host's view calls carry them (16-bit, top-left origin).
struct PlugInRect {
    int16_t top, left, bottom, right;
};
struct PlugInPoint {
    int16_t v, h;
};
