#include "HalvikRule.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include <emmintrin.h>

namespace halvik {

namespace {

// Finite, positive, or nothing: a curve point must stay a usable level factor.
bool usable(float v) { return std::isfinite(v) && v > 0.0f; }

float mean(const float* a) {
    double sum = 0.0;
    for (int k = 0; k < kBins; ++k) sum += a[k];
    return static_cast<float>(sum / kBins);
}

}  // namespace

HalvikRule::HalvikRule(Precision precision, NaNLevel nanLevel) : precision_(precision), nanLevel_(nanLevel) {
    tiltCurve.fill(1.0f);
    for (int i = 0; i < kLevels; ++i) levelTable_[i] = tenTo(static_cast<float>(i - kLevels) * kLevelStep);
    // Nothing compares at or above the sentinel, not even an infinite level: the index stops at kLevels.
    levelTable_[kLevels] = std::numeric_limits<float>::quiet_NaN();
    gainTable_.fill(1.0f);
    // Bucket b of the coarse index holds the levels whose bit pattern starts with b (exponent and
    // three mantissa bits, a span of 0.38 dB): at most one table step falls inside one bucket.
    // Bucket 0 lies wholly below the first step and takes everything smaller, negatives included.
    coarseBase_ = static_cast<int32_t>(std::bit_cast<uint32_t>(levelTable_[0]) >> 20) - 1;
    for (size_t b = 0; b < coarse_.size(); ++b) {
        const float low = std::bit_cast<float>(static_cast<uint32_t>((coarseBase_ + static_cast<int32_t>(b)) << 20));
        const auto it = std::upper_bound(levelTable_.begin(), levelTable_.begin() + kLevels, low);
        const auto index = static_cast<int32_t>(it - levelTable_.begin());
        coarse_[b] = Bucket{levelTable_[static_cast<size_t>(index)], index};
    }
    buildSteps();
}

float HalvikRule::tenTo(float exponent) const {
    if (precision_ == Precision::Single) return std::pow(10.0f, exponent);
    return static_cast<float>(std::pow(10.0, static_cast<double>(exponent)));
}

void HalvikRule::buildSteps() {
    for (size_t b = 0; b < coarse_.size(); ++b) {
        const auto index = static_cast<size_t>(coarse_[b].index);
        // A bucket at the sentinel never compares above it, so its upper gain is never read.
        steps_[b] = Step{coarse_[b].level, gainTable_[index], gainTable_[std::min<size_t>(index + 1, kLevels)],
                         static_cast<float>(index)};
    }
    flat_ = std::all_of(gainTable_.begin(), gainTable_.end(),
                        [&](float g) { return std::bit_cast<uint32_t>(g) == std::bit_cast<uint32_t>(gainTable_[0]); });
}

int HalvikRule::levelIndex(float level) const {
    int32_t b = (std::bit_cast<int32_t>(level) >> 20) - coarseBase_;
    b = b < 0 ? 0 : b;
    b = b > 511 ? 511 : b;
    const Bucket& bucket = coarse_[static_cast<size_t>(b)];
    const int i = bucket.index + (level >= bucket.level);
    return level == level ? i : kLevels;
}

void HalvikRule::setThreshold(float thresholdDb) {
    thresholdAmp = amplitude(thresholdDb);
    thresholdPower = thresholdAmp * thresholdAmp;
    buildGainTable(thresholdDb);
}

void HalvikRule::buildTilt(float tilt, int halfSize) {
    const float u = 10.0f * std::log10(static_cast<float>(halfSize));
    const float slope = tilt / u;
    for (int i = 1; i < kBins; ++i) tiltCurve[i] = tenTo(slope * (20.0f * std::log10(static_cast<float>(i)) - u));
    // The level axis has no value at DC; it shares the weight of the lowest bin.
    tiltCurve[0] = tiltCurve[1];
}

void HalvikRule::buildGainTable(float t) {
    const float s = ratioSlope;
    for (int i = 0; i < kLevels; ++i) {
        const float b = static_cast<float>(i - kLevels);
        const float amp = amplitude(b);
        if (s >= 1.0f)
            gainTable_[i] = thresholdAmp <= amp ? 1.0f : amplitude((b - t) * (s - 1.0f));
        else
            gainTable_[i] = thresholdAmp < amp ? amplitude((t - b) * (1.0f / s - 1.0f)) : 1.0f;
    }
    // Levels at or above the top step take its gain: the loudest entry is the nearest.
    gainTable_[kLevels] = gainTable_[kLevels - 1];
    buildSteps();
}

float HalvikRule::attackFactor(float a, int hop, double sampleRate) const {
    if (a == 0.0f) return kRiseAtZeroAttack;
    if (precision_ == Precision::Single)
        return std::pow(10.0f, static_cast<float>(hop) / (a * static_cast<float>(sampleRate)));
    return static_cast<float>(std::pow(10.0, hop / (static_cast<double>(a) * sampleRate)));
}

float HalvikRule::releaseFactor(float r, int hop, double sampleRate) const {
    if (r == 0.0f) return kFallAtZeroRelease;
    if (precision_ == Precision::Single)
        return std::pow(0.1f, static_cast<float>(hop) / (r * static_cast<float>(sampleRate)));
    return static_cast<float>(std::pow(0.1, hop / (static_cast<double>(r) * sampleRate)));
}

void HalvikRule::learningSwitch(float value, float* const tweak[2], float* const learned[2]) {
    if (value > 0.5f && !learning) {
        for (int c = 0; c < 2; ++c) {
            const float m = mean(learned[c]);
            for (int k = 0; k < kBins; ++k) {
                const float seed = m / tweak[c][k];
                learned[c][k] = std::isfinite(seed) ? seed : 0.0f;
            }
        }
        learning = 1;
    } else if (value < 0.5f) {
        if (learnCount > 0) {
            for (int c = 0; c < 2; ++c) {
                const float m = mean(learned[c]);
                // A bin that gathered nothing has no ratio: it keeps the curve it had.
                for (int k = 0; k < kBins; ++k) {
                    const float v = m / learned[c][k];
                    if (usable(v)) tweak[c][k] = v;
                }
            }
        }
        learning = 0;
        learnCount = 0;
    }
}

// One pass of vector code, four bins of a packed spectrum at a time, nothing branching on the signal: power,
// weighted level, activity, the level look-up, the gain stepping down towards its target or up towards 1, and
// the output bins. The bins past the last whole vector take the same steps one at a time. The pass keeps only
// which bins were active; the target remembered is then found by looking back from the top for the last
// active bin that found a step.
template <bool Compress, bool Invert>
float HalvikRule::binGains(const float* in, float* out, float* power, const float* curve, float* gains, float last) {
    if (!Invert && settled(gains))
        return nanLevel_ == NaNLevel::Below ? settledPass<Compress, true>(in, out, power, curve, last)
                                            : settledPass<Compress, false>(in, out, power, curve, last);
    if (flat_)
        return nanLevel_ == NaNLevel::Below
                   ? binPass<Compress, Invert, true, true>(in, out, power, curve, gains, last)
                   : binPass<Compress, Invert, false, true>(in, out, power, curve, gains, last);
    return nanLevel_ == NaNLevel::Below ? binPass<Compress, Invert, true, false>(in, out, power, curve, gains, last)
                                        : binPass<Compress, Invert, false, false>(in, out, power, curve, gains, last);
}

// With a flat table every target is its one gain, and the remembered target becomes that gain as soon as
// any active bin lies below the top step (a level that is a number and finds a step).
template <bool Compress, bool Invert, bool NaNBelow, bool Flat>
float HalvikRule::binPass(const float* __restrict in, float* __restrict out, float* __restrict power,
                          const float* __restrict curve, float* __restrict gains, float last) {
    constexpr int n = 2 * (kBins - 1);
    const float threshold = thresholdPower;
    const float rise = riseFactor, fall = fallFactor;
    const float* __restrict tilt = tiltCurve.data();
    const float* table = gainTable_.data();
    const Step* __restrict steps = steps_.data();
    auto activeOf = [&](float cmp) {
        return Compress ? cmp > threshold : (NaNBelow ? !(cmp >= threshold) : cmp < threshold);
    };
    const __m128 thr = _mm_set1_ps(threshold), riseV = _mm_set1_ps(rise), fallV = _mm_set1_ps(fall);
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128i base = _mm_set1_epi32(coarseBase_);
    // The levels of the lowest bucket's first value and the top bucket's last: a level held between them
    // (a not-a-number held to the lowest) falls in the bucket it would be clamped to.
    const __m128 lowest = _mm_castsi128_ps(_mm_set1_epi32(coarseBase_ << 20));
    const __m128 highest =
        _mm_castsi128_ps(_mm_set1_epi32(((coarseBase_ + static_cast<int32_t>(coarse_.size()) - 1) << 20) | 0xFFFFF));
    const __m128 sentinelGain = _mm_set1_ps(table[kLevels]);
    constexpr int kVectors = kBins / 4;
    uint8_t activeLanes[kVectors];
    const __m128 topStep = _mm_set1_ps(levelTable_[kLevels - 1]);
    __m128 found = _mm_setzero_ps();
    // Bins k..k+3 with their real parts re and imaginary parts im; returns the factors for the output bins.
    auto vector = [&](int k, __m128 re, __m128 im) __attribute__((always_inline)) {
        const __m128 p = _mm_add_ps(_mm_mul_ps(re, re), _mm_mul_ps(im, im));
        _mm_storeu_ps(power + k, p);
        const __m128 t = _mm_loadu_ps(tilt + k);
        const __m128 level = _mm_mul_ps(p, _mm_loadu_ps(curve + k));
        const __m128 cmp = _mm_mul_ps(_mm_mul_ps(t, t), level);
        const __m128 active =
            Compress ? _mm_cmpgt_ps(cmp, thr) : (NaNBelow ? _mm_cmpnge_ps(cmp, thr) : _mm_cmplt_ps(cmp, thr));
        if constexpr (!Flat) activeLanes[k / 4] = static_cast<uint8_t>(_mm_movemask_ps(active));
        __m128 target;
        if constexpr (Flat) {
            target = sentinelGain;
            found = _mm_or_ps(found, _mm_and_ps(active, _mm_cmplt_ps(level, topStep)));
        } else {
            // The first table step above the level, by its bucket: its level and the gains on either side.
            const __m128 held = _mm_min_ps(_mm_max_ps(level, lowest), highest);
            const __m128i b = _mm_sub_epi32(_mm_srai_epi32(_mm_castps_si128(held), 20), base);
            // Bucket numbers fit in 16 bits: each comes out of the vector with one word extract.
            const __m128 r0 = _mm_load_ps(&steps[_mm_extract_epi16(b, 0)].level);
            const __m128 r1 = _mm_load_ps(&steps[_mm_extract_epi16(b, 2)].level);
            const __m128 r2 = _mm_load_ps(&steps[_mm_extract_epi16(b, 4)].level);
            const __m128 r3 = _mm_load_ps(&steps[_mm_extract_epi16(b, 6)].level);
            const __m128 t0 = _mm_unpacklo_ps(r0, r1), t1 = _mm_unpacklo_ps(r2, r3);
            const __m128 t2 = _mm_unpackhi_ps(r0, r1), t3 = _mm_unpackhi_ps(r2, r3);
            const __m128 stepLevel = _mm_movelh_ps(t0, t1), below = _mm_movehl_ps(t1, t0),
                         above = _mm_movelh_ps(t2, t3);
            const __m128 reached = _mm_cmpge_ps(level, stepLevel);
            target = _mm_or_ps(_mm_andnot_ps(reached, below), _mm_and_ps(reached, above));
            // A level that is not a number takes the gain past the top step; where such a level never makes
            // a bin active, the target it would find is never used.
            if constexpr (NaNBelow) {
                const __m128 number = _mm_cmpord_ps(level, level);
                target = _mm_or_ps(_mm_and_ps(number, target), _mm_andnot_ps(number, sentinelGain));
            }
        }
        const __m128 g = _mm_loadu_ps(gains + k);
        const __m128 down = _mm_max_ps(target, _mm_mul_ps(g, fallV));
        const __m128 up = _mm_min_ps(one, _mm_mul_ps(g, riseV));
        const __m128 moved = _mm_or_ps(_mm_and_ps(active, down), _mm_andnot_ps(active, up));
        _mm_storeu_ps(gains + k, moved);
        const __m128 f = Invert ? _mm_sub_ps(one, moved) : moved;
        _mm_storeu_ps(out + k, _mm_mul_ps(f, re));
        return _mm_mul_ps(f, im);
    };
    // Bin 0 has no imaginary part; bin k's sits at n - k.
    {
        alignas(16) float lanes[4];
        _mm_store_ps(lanes, vector(0, _mm_loadu_ps(in), _mm_setr_ps(0.0f, in[n - 1], in[n - 2], in[n - 3])));
        out[n - 1] = lanes[1];
        out[n - 2] = lanes[2];
        out[n - 3] = lanes[3];
    }
    int k = 4;
    for (; k + 4 <= kBins; k += 4) {
        const __m128 im = _mm_loadu_ps(in + n - k - 3);
        const __m128 o = vector(k, _mm_loadu_ps(in + k), _mm_shuffle_ps(im, im, _MM_SHUFFLE(0, 1, 2, 3)));
        _mm_storeu_ps(out + n - k - 3, _mm_shuffle_ps(o, o, _MM_SHUFFLE(0, 1, 2, 3)));
    }
    if constexpr (Flat) {
        if (_mm_movemask_ps(found)) last = table[0];
    } else {
        for (int v = kVectors - 1; v >= 0; --v) {
            int lanes = activeLanes[v];
            for (int lane = 3; lanes && lane >= 0; --lane) {
                if (!(lanes & (1 << lane))) continue;
                lanes &= ~(1 << lane);
                const int index = levelIndex(power[4 * v + lane] * curve[4 * v + lane]);
                if (index < kLevels) {
                    last = table[index];
                    v = 0;
                    break;
                }
            }
        }
    }
    // The Nyquist bin, real only.
    for (; k < kBins; ++k) {
        power[k] = in[k] * in[k];
        const float level = power[k] * curve[k];
        const bool active = activeOf(tilt[k] * tilt[k] * level);
        const int index = levelIndex(level);
        const float target = table[index];
        const float g = gains[k];
        const float fell = g * fall, rose = g * rise;
        gains[k] = active ? (fell < target ? target : fell) : (rose > 1.0f ? 1.0f : rose);
        if (active && index < kLevels) last = target;
        out[k] = (Invert ? 1.0f - gains[k] : gains[k]) * in[k];
    }
    return last;
}

// Every gain at 1 with every target 1 (a flat table of ones), a fall that cannot take a gain below 1 and a
// rise that cannot take it above: every gain stays 1 whether its bin is active or not, and each output bin
// is its input times 1.
bool HalvikRule::settled(const float* gains) const {
    if (!flat_ || gainTable_[0] != 1.0f || !(fallFactor <= 1.0f) || !(riseFactor >= 1.0f)) return false;
    const __m128i one = _mm_set1_epi32(0x3F800000);
    __m128i same = _mm_set1_epi32(-1);
    int k = 0;
    for (; k + 4 <= kBins; k += 4)
        same = _mm_and_si128(same, _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(gains + k)), one));
    bool all = _mm_movemask_epi8(same) == 0xFFFF;
    for (; k < kBins; ++k) all = all && std::bit_cast<uint32_t>(gains[k]) == 0x3F800000u;
    return all;
}

// The settled rule: powers, the output bins as input times 1, and the remembered target, which becomes 1 as
// soon as any active bin lies below the top step (when it is 1 already, activity need not be found at all).
template <bool Compress, bool NaNBelow>
float HalvikRule::settledPass(const float* in, float* out, float* power, const float* curve, float last) {
    return std::bit_cast<uint32_t>(last) == 0x3F800000u
               ? settledBins<Compress, NaNBelow, false>(in, out, power, curve, last)
               : settledBins<Compress, NaNBelow, true>(in, out, power, curve, last);
}

template <bool Compress, bool NaNBelow, bool Track>
float HalvikRule::settledBins(const float* __restrict in, float* __restrict out, float* __restrict power,
                              const float* __restrict curve, float last) {
    constexpr int n = 2 * (kBins - 1);
    const __m128 one = _mm_set1_ps(1.0f);
    const float* __restrict tilt = tiltCurve.data();
    const float threshold = thresholdPower, top = levelTable_[kLevels - 1];
    const __m128 thr = _mm_set1_ps(threshold), topStep = _mm_set1_ps(top);
    __m128 found = _mm_setzero_ps();
    auto vector = [&](int k, __m128 re, __m128 im) __attribute__((always_inline)) {
        const __m128 p = _mm_add_ps(_mm_mul_ps(re, re), _mm_mul_ps(im, im));
        _mm_storeu_ps(power + k, p);
        _mm_storeu_ps(out + k, _mm_mul_ps(re, one));
        if constexpr (Track) {
            const __m128 t = _mm_loadu_ps(tilt + k);
            const __m128 level = _mm_mul_ps(p, _mm_loadu_ps(curve + k));
            const __m128 cmp = _mm_mul_ps(_mm_mul_ps(t, t), level);
            const __m128 active =
                Compress ? _mm_cmpgt_ps(cmp, thr) : (NaNBelow ? _mm_cmpnge_ps(cmp, thr) : _mm_cmplt_ps(cmp, thr));
            found = _mm_or_ps(found, _mm_and_ps(active, _mm_cmplt_ps(level, topStep)));
        }
    };
    // Bin 0 has no imaginary part; bin k's sits at n - k.
    vector(0, _mm_loadu_ps(in), _mm_setr_ps(0.0f, in[n - 1], in[n - 2], in[n - 3]));
    for (int j = n - 3; j < n; ++j) out[j] = in[j] * 1.0f;
    int k = 4;
    for (; k + 4 <= kBins; k += 4) {
        const __m128 im = _mm_loadu_ps(in + n - k - 3);
        _mm_storeu_ps(out + n - k - 3, _mm_mul_ps(im, one));
        vector(k, _mm_loadu_ps(in + k), _mm_shuffle_ps(im, im, _MM_SHUFFLE(0, 1, 2, 3)));
    }
    // The Nyquist bin, real only.
    for (; k < kBins; ++k) {
        power[k] = in[k] * in[k];
        out[k] = in[k] * 1.0f;
        const float level = power[k] * curve[k];
        const float cmp = tilt[k] * tilt[k] * level;
        const bool active = Compress ? cmp > threshold : (NaNBelow ? !(cmp >= threshold) : cmp < threshold);
        if (Track && active && level < top) last = 1.0f;
    }
    if (_mm_movemask_ps(found)) last = 1.0f;
    return last;
}

void HalvikRule::channel(const float* in, float* out, int n, float* power, float* learned, const float* curve,
                         float* gains, float& lastTarget, bool countFrames, bool peakLearning, bool invert) {
    (void)n;  // the rule serves 1024-point frames (kBins bins)
    if (ratioSlope < 1.0f)
        lastTarget = invert ? binGains<true, true>(in, out, power, curve, gains, lastTarget)
                            : binGains<true, false>(in, out, power, curve, gains, lastTarget);
    else
        lastTarget = invert ? binGains<false, true>(in, out, power, curve, gains, lastTarget)
                            : binGains<false, false>(in, out, power, curve, gains, lastTarget);

    if (learning) {
        if (peakLearning) {
            for (int k = 0; k < kBins; ++k) learned[k] = std::max(learned[k], power[k]);
        } else {
            for (int k = 0; k < kBins; ++k) learned[k] += kAverageWeight * power[k];
        }
        if (countFrames && ++learnCount >= kLearnFrames) learning = 0;
    }
}

}  // namespace halvik
