#pragma once
// Plain types of the RTAS plug-in library.
#include <tamblor/fourcc.h>

#include <cstdint>

typedef uint32_t OSType;

// A four-char code read big-endian: FourCC("bypa").
inline constexpr auto& FourCC = tamblor::fourcc;

// Rectangles and points as the host's view calls carry them (16-bit, top-left origin).
struct PlugInRect {
    int16_t top, left, bottom, right;
};
struct PlugInPoint {
    int16_t v, h;
};
