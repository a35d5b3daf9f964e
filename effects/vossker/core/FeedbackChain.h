#pragma once
// The pieces every delay line of these effects shares: the cubic read, the resonant low-pass of
// the feedback path, the DC blocker, the arctangent write (Saturation.h), the time glide, and the
// fixed control blocks at which parameters are taken.
#include <cmath>
#include <cstdint>

#include <emmintrin.h>

#include "Saturation.h"

namespace delaydsp {

// Catmull-Rom cubic through y0..y3, between y1 (f = 0) and y2 (f = 1).
inline float catmullRom(float y0, float y1, float y2, float y3, float f) {
    const float c1 = 0.5f * (y2 - y0);
    const float c3 = 1.5f * (y1 - y2) + 0.5f * (y3 - y0);
    const float c2 = y0 - y1 + c1 - c3;
    return ((c3 * f + c2) * f + c1) * f + y1;
}

// The same cubic on four lanes at once, in the same order of operations.
inline __m128 catmullRom4(__m128 y0, __m128 y1, __m128 y2, __m128 y3, __m128 f) {
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 c1 = _mm_mul_ps(half, _mm_sub_ps(y2, y0));
    const __m128 c3 =
        _mm_add_ps(_mm_mul_ps(_mm_set1_ps(1.5f), _mm_sub_ps(y1, y2)), _mm_mul_ps(half, _mm_sub_ps(y3, y0)));
    const __m128 c2 = _mm_sub_ps(_mm_add_ps(_mm_sub_ps(y0, y1), c1), c3);
    return _mm_add_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(c3, f), c2), f), c1), f), y1);
}

// The cubic around line[j] .. line[j + 1] of a power-of-two line.
inline float readCubic(const float* line, int32_t mask, int32_t j, float f) {
    return catmullRom(line[(j - 1) & mask], line[j & mask], line[(j + 1) & mask], line[(j + 2) & mask], f);
}

// The input as the feedback path takes it. A sample that is not a number, is infinite, or lies beyond
// 2^64 (far above any audio, and far enough below the float range that no sum or filter of the path
// can overflow) enters as silence: one such sample would otherwise stay in a line, a filter or the
// envelope for good. Every other sample passes unchanged.
constexpr float kLoudestInput = 0x1p64f;
inline float usableInput(float x) { return std::fabs(x) <= kLoudestInput ? x : 0.0f; }
inline __m128 usableInput(__m128 x) {
    const __m128 magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), x);
    return _mm_and_ps(x, _mm_cmple_ps(magnitude, _mm_set1_ps(kLoudestInput)));
}

// Coefficients of the feedback low-pass for one control block.
struct FilterCoefficients {
    float a0 = 1, a1 = 0, b1 = 0, b2 = 0;
    float freq = 0;          // after the Nyquist limit
    bool inPath = false;     // the filter's output is used (freq at or below 19 kHz)
    bool atNyquist = false;  // limited to half the rate: the filter passes its input unchanged
};

// Rounding the design to float can put a pole on or past the unit circle (a corner far below the
// sample rate, such as 20 Hz at 384 kHz and above, or one very close to half the rate), where the
// filter's memory grows from any input until it is infinite. Such a design is moved to the nearest
// coefficients whose poles lie inside, b2 below 1 and |b1| below 1 + b2; any other is left as it is.
inline void keepPolesInside(float& b1, float& b2) {
    if (!(b2 < 1.0f)) b2 = std::nextafter(1.0f, 0.0f);
    const double room = 1.0 + static_cast<double>(b2);
    if (!(std::fabs(static_cast<double>(b1)) < room)) {
        float most = static_cast<float>(room);
        while (static_cast<double>(most) >= room) most = std::nextafter(most, 0.0f);
        b1 = std::copysign(most, b1);
    }
}

// freq in Hz (positive), resonance 0..100.
inline FilterCoefficients filterCoefficients(float freq, float resonance, double sampleRate) {
    FilterCoefficients c;
    const double half = sampleRate / 2;
    c.atNyquist = freq >= half;
    c.freq = c.atNyquist ? static_cast<float>(half) : freq;
    c.inPath = c.freq <= 19000.0f;
    if (c.atNyquist) return c;
    const float r = static_cast<float>(c.freq / sampleRate);
    const float q = static_cast<float>(((-0.01 * resonance) + 1) * 1.314213562373095 + 0.1);
    const float k = r >= 0.1f ? static_cast<float>(std::tan((0.5 - r) * M_PI)) : 1.0f / (r * 3.1415927f);
    const float j = 1.0f / (q * k + k * k + 1.0f);
    c.a0 = j;
    c.a1 = 2.0f * j;
    c.b1 = 2.0f * (1.0f - k * k) * j;
    c.b2 = (k * k + 1.0f - q * k) * j;
    keepPolesInside(c.b1, c.b2);
    return c;
}

// Direct form I; always runs, so the state follows the signal even while its output is unused.
// At the Nyquist limit the design has a double pole on the unit circle that float rounding drives
// without bound; there the filter is a wire and its state stays cleared.
// One step of the feedback filter on vector lanes, a channel per lane, in the same order as the scalar
// filter: y = a0·x + a1·x1 + a0·x2 − b1·y1 − b2·y2; the lanes' history moves along.
inline __m128 filterStep(__m128 x, __m128 a0, __m128 a1, __m128 b1, __m128 b2, __m128& x1, __m128& x2, __m128& y1,
                         __m128& y2) {
    const __m128 y =
        _mm_sub_ps(_mm_sub_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(a0, x), _mm_mul_ps(a1, x1)), _mm_mul_ps(a0, x2)),
                              _mm_mul_ps(b1, y1)),
                   _mm_mul_ps(b2, y2));
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
}

struct FeedbackFilter {
    float x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    // The value the feedback path goes on with: the filter's output when it is in the path, else x.
    float run(const FilterCoefficients& c, float x) {
        if (c.atNyquist) {
            clear();
            return x;
        }
        const float y = c.a0 * x + c.a1 * x1 + c.a0 * x2 - c.b1 * y1 - c.b2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return c.inPath ? y : x;
    }
    void clear() { x1 = x2 = y1 = y2 = 0; }
};

inline float dcPole(double sampleRate) { return static_cast<float>(1.0 - 126.0 / sampleRate); }

struct DCBlocker {
    float zPrev = 0, vPrev = 0;
    float run(float v, float pole) {
        float z = v - vPrev + pole * zPrev;
        // A decaying output would otherwise settle on a subnormal that the pole cannot round away.
        if (std::fabs(z) < 1e-30f) z = 0;
        vPrev = v;
        zPrev = z;
        return z;
    }
    void clear() { zPrev = vPrev = 0; }
};

// The running delay time moves towards its target by a step fixed per control block, and stops on
// the target once a step reaches or passes it, or once the step is too small to move it at all
// (it would otherwise stall a few hundredths of a millisecond short, off a tempo lock's grid).
struct Glide {
    float step = 0;
    void aim(float running, float target, double sampleRate) {
        step = static_cast<float>((static_cast<double>(target) - running) / (0.1 * sampleRate));
    }
    float advance(float running, float target) {
        const float next = running + step;
        if ((target - next) * step <= 0 || next == running) {
            step = 0;
            return target;
        }
        return next;
    }
};

// Parameters are taken, and ramps restart, every kControlBlock frames of the unit's own clock, so
// what a unit plays does not depend on how the host slices its buffers.
constexpr uint32_t kControlBlock = 64;

// The host tempo as a lock quantum: tempo / 60 in single precision, times the sample rate. Zero
// when the host gives no usable tempo: none, or one no music has, beyond 2^-20 .. 2^20 beats a
// second (a lock would divide by a quantum that is 0 or infinite in single precision, or a quotient
// that overflows).
inline float beatsPerSecond(double tempo) {
    const float b = static_cast<float>(tempo * static_cast<double>(0.016666668f));
    return b >= 0x1p-20f && b <= 0x1p20f ? b : 0.0f;
}

// A value from the host, inside [lo, hi]; NaN becomes the default.
inline float clampParameter(float v, float lo, float hi, float dflt) {
    if (std::isnan(v)) return dflt;
    return v < lo ? lo : (v > hi ? hi : v);
}

}  // namespace delaydsp
