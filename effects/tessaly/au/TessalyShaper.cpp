#include "TessalyShaper.h"

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tessaly_dsp {

Weights weights(const float (&levels)[kLevels]) {
    Weights w{};
    float sum = 0.0f;
    for (int k = 0; k < kLevels; ++k) {
        float p = levels[k];
        if (!std::isfinite(p)) p = kDefaultLevels[k];
        if (p > kMaxLevel) p = kMaxLevel;
        w.g[k] = powf(10.0f, p * 0.05f);
        sum += w.g[k];
    }
    w.norm = sum != 0.0f ? 1.0f / sum : 0.0f;
    // T1 = x, T2 = 2x² − 1, T3 = 4x³ − 3x, T4 = 8x⁴ − 8x² + 1, T5 = 16x⁵ − 20x³ + 5x,
    // T7 = 64x⁷ − 112x⁵ + 56x³ − 7x, collected by power (in double, rounded once).
    const double g0 = w.g[0], g1 = w.g[1], g2 = w.g[2], g3 = w.g[3], g4 = w.g[4], g5 = w.g[5];
    const double even[3] = {g3 - g1, 2 * g1 - 8 * g3, 8 * g3};
    const double odd[4] = {g0 - 3 * g2 + 5 * g4 - 7 * g5, 4 * g2 - 20 * g4 + 56 * g5, 16 * g4 - 112 * g5, 64 * g5};
    for (int k = 0; k < 3; ++k) w.even[k] = static_cast<float>(even[k]);
    for (int k = 0; k < 4; ++k) w.odd[k] = static_cast<float>(odd[k]);
    return w;
}

const Weights& WeightCache::refresh(const float (&levels)[kLevels]) {
    std::memcpy(levels_, levels, sizeof levels_);
    weights_ = weights(levels);
    valid_ = true;
    return weights_;
}

void process(const Weights& w, const float* src, float* dst, uint32_t frames, uint32_t stride) {
    uint32_t i = 0;
    if (stride == 1) {
#if defined(__SSE2__)
        // Four samples at a time, each lane doing what shape() does, in the same order: the
        // results are the same floats.
        const __m128 e0 = _mm_set1_ps(w.even[0]), e1 = _mm_set1_ps(w.even[1]), e2 = _mm_set1_ps(w.even[2]);
        const __m128 o0 = _mm_set1_ps(w.odd[0]), o1 = _mm_set1_ps(w.odd[1]), o2 = _mm_set1_ps(w.odd[2]),
                     o3 = _mm_set1_ps(w.odd[3]);
        const __m128 norm = _mm_set1_ps(w.norm);
        auto lanes = [&](__m128 x) {
            const __m128 u = _mm_mul_ps(x, x);
            const __m128 even = _mm_add_ps(e0, _mm_mul_ps(u, _mm_add_ps(e1, _mm_mul_ps(u, e2))));
            const __m128 odd =
                _mm_add_ps(o0, _mm_mul_ps(u, _mm_add_ps(o1, _mm_mul_ps(u, _mm_add_ps(o2, _mm_mul_ps(u, o3))))));
            return _mm_mul_ps(norm, _mm_add_ps(even, _mm_mul_ps(x, odd)));
        };
        for (; i + 8 <= frames; i += 8) {
            const __m128 a = _mm_loadu_ps(src + i), b = _mm_loadu_ps(src + i + 4);
            _mm_storeu_ps(dst + i, lanes(a));
            _mm_storeu_ps(dst + i + 4, lanes(b));
        }
        if (i + 4 <= frames) {
            _mm_storeu_ps(dst + i, lanes(_mm_loadu_ps(src + i)));
            i += 4;
        }
#endif
        for (; i < frames; ++i) dst[i] = shape(w, src[i]);
        return;
    }
    for (; i < frames; ++i) {
        *dst = shape(w, *src);
        src += stride;
        dst += stride;
    }
}

}  // namespace tessaly_dsp
