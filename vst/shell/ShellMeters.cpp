#include "ShellMeters.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include <emmintrin.h>

#include "CProcess.h"

// The peak of |x| over a channel, a sample that is not a number counting as infinite. Four samples at a time:
// a NaN is noted apart and then makes the whole result infinite, so whatever the running maximum made of it
// does not matter and the result is the same as comparing one sample at a time.
static float channelPeak(const float* x, int32_t frames, float peak) {
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    __m128 most = _mm_set1_ps(peak);
    __m128 unordered = _mm_setzero_ps();
    int32_t i = 0;
    for (; i + 4 <= frames; i += 4) {
        const __m128 v = _mm_loadu_ps(x + i);
        unordered = _mm_or_ps(unordered, _mm_cmpunord_ps(v, v));
        most = _mm_max_ps(_mm_and_ps(v, magnitude), most);
    }
    most = _mm_max_ps(most, _mm_shuffle_ps(most, most, _MM_SHUFFLE(1, 0, 3, 2)));
    most = _mm_max_ps(most, _mm_shuffle_ps(most, most, _MM_SHUFFLE(2, 3, 0, 1)));
    peak = _mm_cvtss_f32(most);
    bool sawNaN = _mm_movemask_ps(unordered) != 0;
    for (; i < frames; ++i) {
        const float a = std::fabs(x[i]);
        if (std::isnan(a)) sawNaN = true;
        else peak = std::max(peak, a);
    }
    return sawNaN ? INFINITY : peak;
}

void ShellMeters::track(float** outputs, int32_t channels, int32_t frames) {
    const int32_t meters = std::min<int32_t>(channels, kMaxMeters);
    for (int32_t c = 0; c < meters; ++c) currentPeak[c] = channelPeak(outputs[c], frames, currentPeak[c]);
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

int32_t ShellMeters::readSilence(const CProcess& process, int32_t* values, int32_t* clips) {
    const int32_t meters = std::clamp<int32_t>(process.GetNumChannels(), 0, kMaxMeters);
    for (int32_t i = 0; i < meters; ++i) values[i] = clips[i] = 0;
    return meters;
}
