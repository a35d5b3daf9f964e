#include "DecimateEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <emmintrin.h>

namespace decimator {

namespace {

constexpr float kScaleUp = 2147483648.0f;  // 2^31
constexpr float kScaleDown = 1.0f / 2147483648.0f;

// The top n bits of a 32-bit word.
int32_t topBits(int n) {
    if (n <= 0) return 0;
    if (n >= 32) return -1;
    return static_cast<int32_t>(~((uint32_t{1} << (32 - n)) - 1));
}

}  // namespace

float sanitizeDepth(float depth) {
    // A NaN depth acts as the default (full 32 bits). Beyond 6 every mask keeps all 32 bits and
    // below -32 nothing audible is left, so the exponent never grows into an overflowing 2^depth.
    if (std::isnan(depth)) return 5.0f;
    return std::clamp(depth, -32.0f, 6.0f);
}

float sanitizeAverage(float average) {
    // A group longer than a block would run off the block buffers, and the shift is only defined
    // for small counts: keep the exponent to 0..8, NaN as the default 0.
    if (std::isnan(average)) return 0.0f;
    return std::clamp(average, 0.0f, static_cast<float>(kMaxAverage));
}

int32_t toInt32(float v) {
    if (std::isnan(v)) return 0;
    if (v >= kScaleUp) return INT32_MAX;
    if (v <= -kScaleUp) return INT32_MIN;
    return static_cast<int32_t>(v);
}

void DecimateEngine::initialize() {
    *this = DecimateEngine{};
    inL.assign(kBlockSize, 0.0f);
    inR.assign(kBlockSize, 0.0f);
    outL.assign(kBlockSize, 0.0f);
    outR.assign(kBlockSize, 0.0f);
}

void DecimateEngine::cleanup() {
    for (auto* v : {&inL, &inR, &outL, &outR}) std::vector<float>().swap(*v);
}

void DecimateEngine::reset() {
    for (auto* v : {&inL, &inR, &outL, &outR}) std::fill(v->begin(), v->end(), 0.0f);
}

void DecimateEngine::setParameters(float depthIn, float averageIn) {
    const float depth = sanitizeDepth(depthIn);
    if (depth != lastDepth) {
        lastDepth = depth;
        bits = static_cast<float>(std::pow(2.0, static_cast<double>(depth)));
        const int p = static_cast<int>(bits);  // bits <= 64 here
        fraction = bits - static_cast<float>(p);
        maskLow = topBits(p);
        maskHigh = topBits(p + 1);
    }
    const float average = sanitizeAverage(averageIn);
    if (average != lastAverage) {
        const int shift = static_cast<int>(average);
        lastAverage = static_cast<float>(shift);
        groupSize = 1 << shift;
        groupSizeF = static_cast<float>(groupSize);
        groupScale = 1.0f / groupSizeF;
    }
}

float DecimateEngine::quantise(float average) const { return quantise(steps(), average); }

void DecimateEngine::quantiseAll(const float* in, float* out, int n) const { quantiseAll(steps(), in, out, n); }

float DecimateEngine::quantise(const Steps& s, float average) {
    const int32_t y = toInt32(average * kScaleUp);
    const int32_t low = y & s.maskLow;
    // The bit between the two masks: (y & maskHigh) - (y & maskLow), which is that bit of y with its
    // signed weight (the sign bit when p is 0).
    const int32_t step = y & (s.maskHigh ^ s.maskLow);
    const float mixed = static_cast<float>(low) + static_cast<float>(step) * s.fraction;
    return static_cast<float>(toInt32(mixed)) * kScaleDown;
}

namespace {

// Four values quantised as quantise() does when there is no bit to mix in: the kept bits, converted
// once (they convert back to themselves). Truncation below the int32 range already gives the
// minimum the scalar path saturates to; at or above 2^31, or NaN, it gives that minimum too, where
// the scalar path gives the maximum or 0. Such lanes are flagged in `bad` for the caller to redo.
inline __m128 keep4(__m128 x, __m128i low, __m128& bad) {
    const __m128 up = _mm_set1_ps(kScaleUp);
    const __m128 v = _mm_mul_ps(x, up);
    bad = _mm_or_ps(bad, _mm_cmpnlt_ps(v, up));
    return _mm_mul_ps(_mm_cvtepi32_ps(_mm_and_si128(_mm_cvttps_epi32(v), low)), _mm_set1_ps(kScaleDown));
}

// The same with every bit kept. Those lanes then come out as -1.0, which no input above -1.0 gives:
// `lowest` (the least output so far) stands in for the flags, one min instead of a compare and an or.
inline __m128 keepAll4(__m128 x, __m128& lowest) {
    const __m128 v = _mm_mul_ps(x, _mm_set1_ps(kScaleUp));
    const __m128 q = _mm_mul_ps(_mm_cvtepi32_ps(_mm_cvttps_epi32(v)), _mm_set1_ps(kScaleDown));
    lowest = _mm_min_ps(lowest, q);
    return q;
}

// Four values quantised as quantise() does, exactly for every input: truncation of an out-of-range
// value gives 0x80000000, right below the range, turned into 0x7FFFFFFF above it and 0 for NaN.
inline __m128 mix4(__m128 x, __m128i low, __m128i bit, __m128 frac) {
    const __m128 up = _mm_set1_ps(kScaleUp);
    const __m128 v = _mm_mul_ps(x, up);
    __m128i y = _mm_xor_si128(_mm_cvttps_epi32(v), _mm_castps_si128(_mm_cmpge_ps(v, up)));
    y = _mm_andnot_si128(_mm_castps_si128(_mm_cmpunord_ps(v, v)), y);
    const __m128 mixed =
        _mm_add_ps(_mm_cvtepi32_ps(_mm_and_si128(y, low)), _mm_mul_ps(_mm_cvtepi32_ps(_mm_and_si128(y, bit)), frac));
    const __m128i q = _mm_xor_si128(_mm_cvttps_epi32(mixed), _mm_castps_si128(_mm_cmpge_ps(mixed, up)));
    return _mm_mul_ps(_mm_cvtepi32_ps(q), _mm_set1_ps(kScaleDown));
}

}  // namespace

void DecimateEngine::quantiseAll(const Steps& s, const float* in, float* out, int n) {
    int i = 0;
    // Exact in every lane (out may be in, so nothing can be redone).
    const __m128i low = _mm_set1_epi32(s.maskLow), bit = _mm_set1_epi32(s.maskHigh ^ s.maskLow);
    const __m128 frac = _mm_set1_ps(s.fraction);
    for (; i + 4 <= n; i += 4) _mm_storeu_ps(out + i, mix4(_mm_loadu_ps(in + i), low, bit, frac));
    for (; i < n; ++i) out[i] = quantise(s, in[i]);
}

// Inline in process(): it runs once per channel and pass.
[[gnu::always_inline]] inline void DecimateEngine::play(float* host, float* in, const float* out, uint32_t n) const {
    uint32_t i = 0;
    if (!rawOut_) {
        std::memcpy(in, host, n * sizeof(float));
        std::memcpy(host, out, n * sizeof(float));
        return;
    }
    const Steps& s = playing_;
    const __m128i low = _mm_set1_epi32(s.maskLow);
    if (s.maskHigh == s.maskLow || s.fraction == 0.0f) {
        __m128 lowest = _mm_setzero_ps(), bad = _mm_setzero_ps();
        auto pass = [&](auto keep) {
            float* h = host;
            float* g = in;
            const float* o = out;
            for (const float* end = out + (n & ~7u); o != end; h += 8, g += 8, o += 8) {
                const __m128 x0 = _mm_loadu_ps(h), x1 = _mm_loadu_ps(h + 4);
                _mm_storeu_ps(h, keep(_mm_loadu_ps(o)));
                _mm_storeu_ps(h + 4, keep(_mm_loadu_ps(o + 4)));
                _mm_storeu_ps(g, x0);
                _mm_storeu_ps(g + 4, x1);
            }
            if (n & 4) {
                const __m128 x = _mm_loadu_ps(h);
                _mm_storeu_ps(h, keep(_mm_loadu_ps(o)));
                _mm_storeu_ps(g, x);
            }
            i = n & ~3u;
        };
        // All 32 bits kept (the default depth and above): no mask to apply.
        if (s.maskLow == -1)
            pass([&](__m128 v) { return keepAll4(v, lowest); });
        else
            pass([&](__m128 v) { return keep4(v, low, bad); });
        // Full-scale or NaN samples are rare (as is -1.0 with every bit kept): those stretches are
        // quantised again, one at a time.
        if (_mm_movemask_ps(_mm_or_ps(bad, _mm_cmple_ps(lowest, _mm_set1_ps(-1.0f)))))
            for (uint32_t k = 0; k < i; ++k) host[k] = quantise(s, out[k]);
    } else {
        const __m128i bit = _mm_set1_epi32(s.maskHigh ^ s.maskLow);
        const __m128 frac = _mm_set1_ps(s.fraction);
        for (; i + 4 <= n; i += 4) {
            const __m128 x = _mm_loadu_ps(host + i);
            _mm_storeu_ps(host + i, mix4(_mm_loadu_ps(out + i), low, bit, frac));
            _mm_storeu_ps(in + i, x);
        }
    }
    for (; i < n; ++i) {
        in[i] = host[i];
        host[i] = quantise(s, out[i]);
    }
}

void DecimateEngine::processChannel(const std::vector<float>& in, std::vector<float>& out) {
    const int F = groupSize;  // 2 or more
    const int groups = kBlockSize / F;
    const float* x = in.data();
    float* o = out.data();
    const __m128 scale = _mm_set1_ps(groupScale);
    if (F == 2) {
        // Four pairs at a time: the even samples plus the odd ones.
        for (int g = 0; g < groups; g += 4) {
            const __m128 a = _mm_loadu_ps(x + 2 * g), b = _mm_loadu_ps(x + 2 * g + 4);
            const __m128 sum = _mm_add_ps(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)),
                                          _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
            _mm_storeu_ps(means_ + g, _mm_mul_ps(sum, scale));
        }
    } else if (F == 4) {
        // Four groups at a time, transposed so each lane adds its group's samples in order.
        for (int g = 0; g < groups; g += 4) {
            __m128 r0 = _mm_loadu_ps(x + 4 * g), r1 = _mm_loadu_ps(x + 4 * g + 4), r2 = _mm_loadu_ps(x + 4 * g + 8),
                   r3 = _mm_loadu_ps(x + 4 * g + 12);
            _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
            _mm_storeu_ps(means_ + g, _mm_mul_ps(_mm_add_ps(_mm_add_ps(_mm_add_ps(r0, r1), r2), r3), scale));
        }
    } else {
        // Four running sums per group keep the adds from waiting on each other.
        for (int g = 0; g < groups; ++g) {
            const float* s = x + g * F;
            __m128 acc = _mm_loadu_ps(s);
            for (int i = 4; i < F; i += 4) acc = _mm_add_ps(acc, _mm_loadu_ps(s + i));
            float a[4];
            _mm_storeu_ps(a, acc);
            means_[g] = ((a[0] + a[1]) + (a[2] + a[3])) * groupScale;
        }
    }
    quantiseAll(means_, means_, groups);
    if (F == 2) {
        for (int g = 0; g < groups; g += 4) {
            const __m128 m = _mm_loadu_ps(means_ + g);
            _mm_storeu_ps(o + 2 * g, _mm_unpacklo_ps(m, m));
            _mm_storeu_ps(o + 2 * g + 4, _mm_unpackhi_ps(m, m));
        }
    } else {
        for (int g = 0; g < groups; ++g) {
            const __m128 m = _mm_set1_ps(means_[g]);
            for (int i = 0; i < F; i += 4) _mm_storeu_ps(o + g * F + i, m);
        }
    }
}

void DecimateEngine::processBlock() {
    if (groupSize == 1) {
        std::swap(inL, outL);
        std::swap(inR, outR);
        playing_ = steps();
        rawOut_ = true;
        return;
    }
    processChannel(inL, outL);
    processChannel(inR, outR);
    rawOut_ = false;
}

void DecimateEngine::process(float* left, float* right, uint32_t frames) {
    uint32_t done = 0;
    while (done < frames) {
        const uint32_t n = std::min<uint32_t>(frames - done, static_cast<uint32_t>(kBlockSize - blockPos));
        // Each pass continues where the last left off in the host's buffer.
        play(left + done, inL.data() + blockPos, outL.data() + blockPos, n);
        if (right) play(right + done, inR.data() + blockPos, outR.data() + blockPos, n);
        done += n;
        blockPos += static_cast<int32_t>(n);
        if (blockPos == kBlockSize) {
            blockPos = 0;
            processBlock();
        }
    }
}

}  // namespace decimator
