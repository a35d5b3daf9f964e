#include "ShellMeters.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include <emmintrin.h>

#include "CProcess.h"

void ShellMeters::track(float** outputs, int32_t channels, int32_t frames) {
    const int32_t meters = std::min<int32_t>(channels, kMaxMeters);
    // A not-a-number counts as an infinite peak. Four samples at a time: the largest magnitude does not
    // depend on the order it is looked for in.
    const __m128 sign = _mm_set1_ps(-0.0f), infinite = _mm_set1_ps(INFINITY);
    for (int32_t c = 0; c < meters; ++c) {
        const float* out = outputs[c];
        __m128 peaks = _mm_set1_ps(currentPeak[c]);
        int32_t i = 0;
        for (; i + 4 <= frames; i += 4) {
            const __m128 a = _mm_andnot_ps(sign, _mm_loadu_ps(out + i));
            const __m128 nan = _mm_cmpunord_ps(a, a);
            peaks = _mm_max_ps(peaks, _mm_or_ps(_mm_and_ps(nan, infinite), _mm_andnot_ps(nan, a)));
        }
        peaks = _mm_max_ps(peaks, _mm_shuffle_ps(peaks, peaks, _MM_SHUFFLE(1, 0, 3, 2)));
        peaks = _mm_max_ps(peaks, _mm_shuffle_ps(peaks, peaks, _MM_SHUFFLE(2, 3, 0, 1)));
        float peak = _mm_cvtss_f32(peaks);
        for (; i < frames; ++i) {
            float a = std::fabs(out[i]);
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
        if (!std::isfinite(v) || std::isnan(currentPeak[i])) v = 2.0f;  // a broken sample shows as a clip once, then decays
        heldPeak[i] = float(double(v) * 0.7);
        if (std::fabs(v) > 1.0f) {
            clips[i] = 1;
            process.SetClipped();
            values[i] = INT32_MAX;
        } else {
            clips[i] = 0;
            const double scaled = double(v) * 2147483648.0;
            values[i] = scaled >= 2147483647.0 ? INT32_MAX : int32_t(scaled);
        }
        currentPeak[i] = 0;
    }
    return meters;
}
