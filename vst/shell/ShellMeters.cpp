/*
 * Gathers each channel's largest magnitude in track, and turns it into a host meter value in read.
 * The peak builds up over any number of track calls until read clears it, while a decaying copy
 * makes the meter fall gradually.
 */
#include "ShellMeters.h"

#include <algorithm>
#include <climits>
#include <cmath>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "CProcess.h"

void ShellMeters::track(float** outputs, int32_t channels, int32_t frames) {
    const int32_t meters = std::min<int32_t>(channels, kMaxMeters);
    for (int32_t c = 0; c < meters; ++c) {
        float peak = currentPeak[c];
        int32_t i = 0;
#if defined(__SSE2__)
        // Four samples at a time: the same largest magnitude, a sample that is not a number counting as
        // infinity (the peak itself is never one).
        const __m128 sign = _mm_set1_ps(-0.0f), infinity = _mm_set1_ps(INFINITY);
        __m128 peaks = _mm_set1_ps(peak);
        for (; i + 4 <= frames; i += 4) {
            const __m128 x = _mm_loadu_ps(outputs[c] + i);
            const __m128 broken = _mm_cmpunord_ps(x, x);
            // Clears the sign bit for the magnitude and puts infinity in the lanes that are NaN.
            const __m128 a = _mm_or_ps(_mm_and_ps(broken, infinity), _mm_andnot_ps(broken, _mm_andnot_ps(sign, x)));
            peaks = _mm_max_ps(a, peaks);
        }
        alignas(16) float lanes[4];
        _mm_store_ps(lanes, peaks);
        for (float lane : lanes) peak = std::max(peak, lane);
#endif
        // Takes what the groups of four leave: of 10 frames, the last 2. Without SSE2 it takes
        // them all.
        for (; i < frames; ++i) {
            float a = std::fabs(outputs[c][i]);
            if (std::isnan(a)) a = INFINITY;
            peak = std::max(peak, a);
        }
        currentPeak[c] = peak;
    }
}

int32_t ShellMeters::read(CProcess& process, int32_t* values, int32_t* clips) {
    const int32_t meters = std::clamp<int32_t>(process.GetNumChannels(), 0, kMaxMeters);
    for (int32_t i = 0; i < meters; ++i) {
        float v = std::max(heldPeak[i], currentPeak[i]);
        if (!std::isfinite(v) || std::isnan(currentPeak[i]))
            v = 2.0f;  // a broken sample shows as a clip once, then decays
        // Each read keeps 70 percent: 2.0 followed by silence reads 1.4, then 0.98.
        heldPeak[i] = float(double(v) * 0.7);
        if (std::fabs(v) > 1.0f) {
            clips[i] = 1;
            process.SetClipped();
            values[i] = INT32_MAX;
        } else {
            clips[i] = 0;
            const double scaled = double(v) * 2147483648.0;
            // 0.5 gives 1073741824; 1.0 would give 2^31, one past the range, so it becomes
            // INT32_MAX without counting as a clip.
            values[i] = scaled >= 2147483647.0 ? INT32_MAX : int32_t(scaled);
        }
        currentPeak[i] = 0;
    }
    return meters;
}
