#pragma once
// The waveshaper's arithmetic, plain code: six levels in decibels become weights of the cosine
// polynomials T1..T5 and T7, normalised by their sum. The normalised sum is gathered into one
// polynomial whenever the levels change, so each sample costs a few multiply-adds whatever the levels.
#include <cstdint>
#include <cstring>

#include <emmintrin.h>

namespace tessaly_dsp {

constexpr int kLevels = 6;
constexpr float kDefaultLevels[kLevels] = {0.0f, -60.0f, -60.0f, -60.0f, -60.0f, -60.0f};
// Above this the weights' sum would leave the float range.
constexpr float kMaxLevel = 700.0f;

struct Weights {
    float g[kLevels];
    // The normalised sum as one polynomial, split by parity and written around full scale: with
    // u = x² and v = u − 1, y = even + x·odd where
    //   even = even[0] + v·(even[1] + u·even[2]),
    //   odd  = odd[0] + v·(odd[1] + v·(odd[2] + v·odd[3])).
    // At x = ±1 v is 0, so the output is even[0] ± odd[0] in one rounding: the two are chosen so that
    // x = 1 gives exactly 1 and x = −1 the weighted sum rounded once (within 2^-25 when that sum lies
    // below a quarter of full scale). At x = 0 the output is even[0] − even[1], exactly 0 when the 2nd
    // and 4th weights are equal. Each coefficient is worked out in double with the normalisation in it,
    // so the normalisation costs no multiply per sample; elsewhere the result stays within a few float
    // steps of the weighted sum over the weights' sum (see the tests for the bound).
    float even[3];
    float odd[4];
};

// Weights for six levels in dB. A level that is not a finite number counts as its default;
// levels are held at or below kMaxLevel.
Weights weights(const float (&levels)[kLevels]);

inline float shape(const Weights& w, float x) {
    const float u = x * x;
    const float v = u - 1.0f;
    const float even = w.even[0] + v * (w.even[1] + u * w.even[2]);
    const float odd = w.odd[0] + v * (w.odd[1] + v * (w.odd[2] + v * w.odd[3]));
    return even + x * odd;
}

// The weights of the levels last asked for: levels rarely change between calls, and six powers
// cost more than a short block's samples.
class WeightCache {
public:
    // Compared bit for bit, so a NaN level is recognised again too.
    const Weights& get(const float (&levels)[kLevels]) {
        if (valid_ && std::memcmp(levels, levels_, sizeof levels_) == 0) return weights_;
        return refresh(levels);
    }

private:
    const Weights& refresh(const float (&levels)[kLevels]);

    float levels_[kLevels] = {};
    Weights weights_{};
    bool valid_ = false;
};

// `frames` samples from src to dst (which may be the same), both stepping by `stride`. Inline:
// a kernel runs it once per channel and call.
[[gnu::always_inline]] inline void process(const Weights& w, const float* src, float* dst, uint32_t frames,
                                           uint32_t stride) {
    uint32_t i = 0;
    if (stride == 1) {
        // Four samples at a time, each lane doing what shape() does, in the same order: the
        // results are the same floats.
        const __m128 e0 = _mm_set1_ps(w.even[0]), e1 = _mm_set1_ps(w.even[1]), e2 = _mm_set1_ps(w.even[2]);
        const __m128 o0 = _mm_set1_ps(w.odd[0]), o1 = _mm_set1_ps(w.odd[1]), o2 = _mm_set1_ps(w.odd[2]),
                     o3 = _mm_set1_ps(w.odd[3]);
        const __m128 one = _mm_set1_ps(1.0f);
        auto lanes = [&](__m128 x) {
            const __m128 u = _mm_mul_ps(x, x);
            const __m128 v = _mm_sub_ps(u, one);
            const __m128 even = _mm_add_ps(e0, _mm_mul_ps(v, _mm_add_ps(e1, _mm_mul_ps(u, e2))));
            const __m128 odd =
                _mm_add_ps(o0, _mm_mul_ps(v, _mm_add_ps(o1, _mm_mul_ps(v, _mm_add_ps(o2, _mm_mul_ps(v, o3))))));
            return _mm_add_ps(even, _mm_mul_ps(x, odd));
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
