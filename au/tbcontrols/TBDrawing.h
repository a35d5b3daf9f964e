#pragma once
// Small helpers the TB controls share: the palette's light, dim, blended and averaged forms,
// length-prefixed string conversions and access to the Carbon control's raw value.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "TBQDControl.h"

// Each component moved half way to white.
inline RGBColor tbLight(RGBColor c) {
    return RGBColor{static_cast<unsigned short>((c.red + 0xFFFF) >> 1),
                    static_cast<unsigned short>((c.green + 0xFFFF) >> 1),
                    static_cast<unsigned short>((c.blue + 0xFFFF) >> 1)};
}

// Each component halved.
inline RGBColor tbDim(RGBColor c) {
    return RGBColor{static_cast<unsigned short>(c.red >> 1), static_cast<unsigned short>(c.green >> 1),
                    static_cast<unsigned short>(c.blue >> 1)};
}

// trunc(a × d) + trunc(b × (1 − d)) per component; d is expected in 0..1.
inline RGBColor tbBlend(RGBColor a, RGBColor b, float d) {
    auto mix = [d](unsigned short x, unsigned short y) {
        const float e = 1.0f - d;
        const long v = static_cast<long>(x * d) + static_cast<long>(y * e);
        return static_cast<unsigned short>(v < 0 ? 0 : (v > 0xFFFF ? 0xFFFF : v));
    };
    return RGBColor{mix(a.red, b.red), mix(a.green, b.green), mix(a.blue, b.blue)};
}

// Component-wise average.
inline RGBColor tbAverage(RGBColor a, RGBColor b) {
    return RGBColor{static_cast<unsigned short>((a.red + b.red) >> 1),
                    static_cast<unsigned short>((a.green + b.green) >> 1),
                    static_cast<unsigned short>((a.blue + b.blue) >> 1)};
}

// A C string as a length-prefixed string of at most 255 characters.
inline void tbToPascal(const char* text, unsigned char* out) {
    size_t n = text ? std::strlen(text) : 0;
    if (n > 255) n = 255;
    out[0] = static_cast<unsigned char>(n);
    if (n) std::memcpy(out + 1, text, n);
}

// A length-prefixed string as a C string; out holds 256 bytes.
inline void tbToC(const unsigned char* str, char* out) {
    const size_t n = str[0];
    std::memcpy(out, str + 1, n);
    out[n] = 0;
}

// The Carbon control's raw value and range; a control whose Carbon control could not be created
// reads 0 and ignores changes.
inline SInt32 tbRawValue(const TBControl& c) { return c.controlRef ? GetControl32BitValue(c.controlRef) : 0; }
inline SInt32 tbRawMinimum(const TBControl& c) { return c.controlRef ? GetControl32BitMinimum(c.controlRef) : 0; }
inline SInt32 tbRawMaximum(const TBControl& c) { return c.controlRef ? GetControl32BitMaximum(c.controlRef) : 0; }
inline void tbSetRawValue(TBControl& c, SInt32 v) {
    if (c.controlRef) SetControl32BitValue(c.controlRef, v);
}

// Sets the value while the control counts as not ready, so the change is not reported to the view.
// Constructors use it: the view does not know the control yet and would take the change for a user
// edit of its parameter.
inline void tbSetRawValueQuietly(TBControl& c, SInt32 v) {
    const bool wasReady = c.ready;
    c.ready = false;
    tbSetRawValue(c, v);
    c.ready = wasReady;
}

// The mouse tests of the library: against the size the control holds, which after a draw is the
// offscreen size.
inline bool tbInside(const TBControl& c, long x, long y) { return x >= 0 && x <= c.width && y >= 0 && y <= c.height; }

// The bound parameter's current value on the unit.
inline float tbParameterValue(const TBControl& c) { return c.parameter.GetValue(); }

// Line height of a font, never 0 (it divides the text sizes).
inline int tbLine(const FontInfo& fi) {
    const int line = fi.ascent + fi.descent;
    return line > 0 ? line : 1;
}

#ifdef TAMBLOR_TB_LOG_MAPPING
#define TB_CLEAR_LOG_MAPPING(control) ((control).logMapping = 0)
#else
#define TB_CLEAR_LOG_MAPPING(control) ((void)0)
#endif

// snprintf for read-outs that may be cut at the buffer's end on purpose.
__attribute__((format(printf, 3, 4))) inline void tbFormat(char* out, size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(out, size, format, args);
    va_end(args);
}

inline short tbShort(double v) {
    // Coordinates beyond the 16-bit range are pinned rather than wrapped.
    if (!(v > -32767.0)) return -32767;
    if (v > 32767.0) return 32767;
    return static_cast<short>(v);
}
