#include "OrvaneAnalysis.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <emmintrin.h>

namespace {

// Adds byte counters into 32-bit counts. Byte 4l + b of low[k] counts bit 8b + k of lane l, of
// high[k] bit 8b + 4 + k; counts[m] holds bits 8 + 4m .. 11 + 4m. Lanes are summed in 16-bit words
// (at most 4 x 255), which are then transposed into bit order.
inline void foldBytes(const __m128i* low, const __m128i* high, __m128i* counts) {
    const __m128i zero = _mm_setzero_si128();
    // Words 0..3: byte b of every lane added up.
    auto laneSums = [&](__m128i v) {
        const __m128i s = _mm_add_epi16(_mm_unpacklo_epi8(v, zero), _mm_unpackhi_epi8(v, zero));
        return _mm_add_epi16(s, _mm_shuffle_epi32(s, _MM_SHUFFLE(1, 0, 3, 2)));
    };
    // rows01: words 0..3 byte 0 of counters 0..3, words 4..7 byte 1; rows23 the same for bytes 2, 3.
    auto rows = [&](const __m128i* v, __m128i& rows01, __m128i& rows23) {
        const __m128i a = _mm_unpacklo_epi16(laneSums(v[0]), laneSums(v[1]));
        const __m128i c = _mm_unpacklo_epi16(laneSums(v[2]), laneSums(v[3]));
        rows01 = _mm_unpacklo_epi32(a, c);
        rows23 = _mm_unpackhi_epi32(a, c);
    };
    __m128i low01, low23, high01, high23;
    rows(low, low01, low23);
    rows(high, high01, high23);
    const __m128i bits[3] = {_mm_unpackhi_epi64(low01, high01), _mm_unpacklo_epi64(low23, high23),
                             _mm_unpackhi_epi64(low23, high23)};
    for (int b = 0; b < 3; ++b) {
        counts[2 * b] = _mm_add_epi32(counts[2 * b], _mm_unpacklo_epi16(bits[b], zero));
        counts[2 * b + 1] = _mm_add_epi32(counts[2 * b + 1], _mm_unpackhi_epi16(bits[b], zero));
    }
}

// Nibble counters (nibble m of nibbles[k] counts bit 4m + k) added into the byte counters.
inline void toBytes(const __m128i* nibbles, __m128i* low, __m128i* high) {
    const __m128i nibbleMask = _mm_set1_epi32(0x0F0F0F0F);
    for (int k = 0; k < 4; ++k) {
        low[k] = _mm_add_epi8(low[k], _mm_and_si128(nibbles[k], nibbleMask));
        high[k] = _mm_add_epi8(high[k], _mm_and_si128(_mm_srli_epi32(nibbles[k], 4), nibbleMask));
    }
}

// One group's planes of weight 1, 2, 4, 8 and 16 added into the byte counters.
inline void planesToBytes(const __m128i* planes, __m128i* low, __m128i* high) {
    const __m128i pairOnes = _mm_set1_epi32(0x55555555);
    const __m128i pairMask = _mm_set1_epi32(0x33333333);
    __m128i ones = planes[0], twos = planes[1], fours = planes[2], eights = planes[3];
    const __m128i sixteens = planes[4];
    // Bit 4m + k of plane w to bit 4m + w of nibble counter k: swap 1-bit, then 2-bit blocks.
    auto swap = [](__m128i& a, __m128i& b, int distance, __m128i mask) {
        const __m128i t = _mm_and_si128(_mm_xor_si128(_mm_srli_epi32(a, distance), b), mask);
        a = _mm_xor_si128(a, _mm_slli_epi32(t, distance));
        b = _mm_xor_si128(b, t);
    };
    swap(ones, twos, 1, pairOnes);
    swap(fours, eights, 1, pairOnes);
    swap(ones, fours, 2, pairMask);
    swap(twos, eights, 2, pairMask);
    const __m128i nibbles[4] = {ones, twos, fours, eights};
    toBytes(nibbles, low, high);
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(sixteens, _mm_setzero_si128())) != 0xFFFF) {
        const __m128i byteOnes = _mm_set1_epi32(0x01010101);
        for (int k = 0; k < 4; ++k) {
            low[k] = _mm_add_epi8(low[k], _mm_slli_epi32(_mm_and_si128(_mm_srli_epi32(sixteens, k), byteOnes), 4));
            high[k] =
                _mm_add_epi8(high[k], _mm_slli_epi32(_mm_and_si128(_mm_srli_epi32(sixteens, k + 4), byteOnes), 4));
        }
    }
}

constexpr double kDecaySeconds = 0.1666;

double decayExponent(uint32_t n, double sampleRate) {
    return static_cast<double>(static_cast<float>(static_cast<double>(n) / (sampleRate * kDecaySeconds)));
}

}  // namespace

void OrvaneAnalysis::reset() {
    historyL = storageL_;
    historyR = storageR_;
    std::fill_n(storageL_, kHistory, 0.f);
    std::fill_n(storageR_, kHistory, 0.f);
    std::memset(bitLevelsL, 0, sizeof bitLevelsL);
    std::memset(bitLevelsR, 0, sizeof bitLevelsR);
    unsettled_ = false;
    peakL = peakR = 0.f;
    prevL = prevR = 0;
}

float OrvaneAnalysis::unitDecay(uint32_t n, double sampleRate) {
    if (!(sampleRate > 0.0)) return 1.f;
    return static_cast<float>(std::pow(static_cast<double>(0.001f), decayExponent(n, sampleRate)));
}

float OrvaneAnalysis::effectDecay(uint32_t n, double sampleRate) {
    if (!(sampleRate > 0.0)) return 1.f;
    return static_cast<float>(std::pow(0.001, decayExponent(n, sampleRate)));
}

float OrvaneAnalysis::decayFor(uint32_t n, double sampleRate, float (*formula)(uint32_t, double)) {
    if (n != decayFrames_ || !(sampleRate == decayRate_) || formula != decayFormula_) {
        decayFrames_ = n;
        decayRate_ = sampleRate;
        decayFormula_ = formula;
        decay_ = formula(n, sampleRate);
    }
    return decay_;
}

int32_t OrvaneAnalysis::toInteger(float x) {
    const double d = static_cast<double>(x) * 2147483648.0;
    if (!(std::fabs(d) < 2147483648.0)) return INT32_MIN;
    return static_cast<int32_t>(d);
}

float* OrvaneAnalysis::advance(float* storage, float*& history, uint32_t n) {
    if (history + kHistory + n > storage + kStorage) {
        std::memmove(storage, history + n, sizeof(float) * (kHistory - n));
        history = storage;
    } else {
        history += n;
    }
    return history + (kHistory - n);
}

void OrvaneAnalysis::allowWideVectors(bool) {}

float OrvaneAnalysis::measure(const float* in, uint32_t n, float peak, int32_t& prev, Counts& result, float* history,
                              float* out) {
    uint32_t i = 0;
    result.n = n;
    // Four samples at a time. Toggles are counted in nibbles first (nibble m of `nibbles[k]` counts
    // bit 4m + k, at most 15): sixteen vectors at a time through a tree of adders, what is left
    // after them through 2-bit fields (field j of `pairs0`/`pairs1` counts bit 2j or 2j + 1, at most
    // 3). Nibbles are spread into bytes (byte m of `low[k]` counts bit 8m + k, of `high[k]` bit
    // 8m + 4 + k, at most 255), and those are folded into the counts.
    const __m128 scale = _mm_set1_ps(2147483648.f);
    const __m128i pairOnes = _mm_set1_epi32(0x55555555);
    const __m128i pairMask = _mm_set1_epi32(0x33333333);
    __m128 peaks = _mm_set1_ps(peak);
    __m128i previous = _mm_set1_epi32(prev);
    // Filled only for blocks long enough to need them, or with a tail: zeroing them for every
    // block costs a short block more than its counting.
    auto* counts = reinterpret_cast<__m128i*>(result.wide);
    bool wide = false;
    const uint32_t whole = n & ~3u;
    // One vector's toggles: each sample's integer against its predecessor's.
    auto toggles = [&](uint32_t at) {
        const __m128 x = _mm_loadu_ps(in + at);
        if (history) _mm_storeu_ps(history + at, x);
        if (out) _mm_storeu_ps(out + at, x);
        // NaN never raises the peak: the comparison of x against it is what decides.
        peaks = _mm_max_ps(x, peaks);
        // Exact: the scale is a power of two. Out of range and NaN give 0x80000000.
        const __m128i s = _mm_cvttps_epi32(_mm_mul_ps(x, scale));
        // [previous 3, s 0, s 1, s 2], moved as floats (the bits are only moved).
        const __m128 sf = _mm_castsi128_ps(s);
        const __m128 edge = _mm_shuffle_ps(_mm_castsi128_ps(previous), sf, _MM_SHUFFLE(0, 0, 3, 3));
        const __m128i before = _mm_castps_si128(_mm_shuffle_ps(edge, sf, _MM_SHUFFLE(2, 1, 2, 0)));
        previous = s;
        return _mm_xor_si128(s, before);
    };
    // One vector's toggles into the 2-bit fields.
    auto vector = [&](uint32_t at, __m128i& pairs0, __m128i& pairs1) {
        const __m128i t = toggles(at);
        pairs0 = _mm_add_epi32(pairs0, _mm_and_si128(t, pairOnes));
        pairs1 = _mm_add_epi32(pairs1, _mm_and_si128(_mm_srli_epi32(t, 1), pairOnes));
    };
    auto toNibbles = [&](__m128i* nibbles, __m128i pairs0, __m128i pairs1) {
        nibbles[0] = _mm_add_epi32(nibbles[0], _mm_and_si128(pairs0, pairMask));
        nibbles[2] = _mm_add_epi32(nibbles[2], _mm_and_si128(_mm_srli_epi32(pairs0, 2), pairMask));
        nibbles[1] = _mm_add_epi32(nibbles[1], _mm_and_si128(pairs1, pairMask));
        nibbles[3] = _mm_add_epi32(nibbles[3], _mm_and_si128(_mm_srli_epi32(pairs1, 2), pairMask));
    };
    // Sixteen vectors' toggles added bit by bit in a tree of full adders into planes of weight 1,
    // 2, 4, 8 and 16; the first four, transposed bit by bit within each nibble, are the nibble
    // counts (at most 15). The plane of 16 is set only where a bit toggled in all sixteen.
    auto sixteenVectors = [&](uint32_t at, __m128i* planes) {
        auto add = [](__m128i& carry, __m128i& sum, __m128i a, __m128i b, __m128i c) {
            const __m128i u = _mm_xor_si128(a, b);
            carry = _mm_or_si128(_mm_and_si128(a, b), _mm_and_si128(u, c));
            sum = _mm_xor_si128(u, c);
        };
        __m128i ones = _mm_setzero_si128(), twos = ones, fours = ones, eights = ones, sixteens;
        // Two vectors (in sample order: each vector's toggles need the one before) into the ones,
        // carrying into `carry`; two such carries into the twos, and so on up.
        auto twosFrom = [&](__m128i& carry) {
            const __m128i a = toggles(at);
            const __m128i b = toggles(at + 4);
            at += 8;
            add(carry, ones, ones, a, b);
        };
        auto foursFrom = [&](__m128i& carry) {
            __m128i twosA, twosB;
            twosFrom(twosA);
            twosFrom(twosB);
            add(carry, twos, twos, twosA, twosB);
        };
        auto eightsFrom = [&](__m128i& carry) {
            __m128i foursA, foursB;
            foursFrom(foursA);
            foursFrom(foursB);
            add(carry, fours, fours, foursA, foursB);
        };
        __m128i eightsA, eightsB;
        eightsFrom(eightsA);
        eightsFrom(eightsB);
        add(sixteens, eights, eights, eightsA, eightsB);
        planes[0] = ones;
        planes[1] = twos;
        planes[2] = fours;
        planes[3] = eights;
        planes[4] = sixteens;
    };
    // The last pass's byte counters, and the last group's planes, are left for levelsFrom to add
    // in: for a short block turning them into counts is a good part of its work.
    __m128i low[4], high[4], planes[5];
    for (int k = 0; k < 4; ++k) low[k] = high[k] = _mm_setzero_si128();
    bool planed = false, bytesUsed = false;
    while (i < whole) {
        // Byte counters take at most 15 x 16 from whole groups and 15 from what is left after them.
        if (i != 0) {
            if (planed) planesToBytes(planes, low, high);
            planed = bytesUsed = false;
            if (!wide)
                for (int m = 0; m < 6; ++m) _mm_store_si128(counts + m, _mm_setzero_si128());
            wide = true;
            foldBytes(low, high, counts);
            for (int k = 0; k < 4; ++k) low[k] = high[k] = _mm_setzero_si128();
        }
        for (int group = 0; group < 15 && whole - i >= 64; ++group, i += 64) {
            if (planed) planesToBytes(planes, low, high);
            bytesUsed = bytesUsed || planed;
            sixteenVectors(i, planes);
            planed = true;
        }
        if (i < whole && whole - i < 64) {
            __m128i nibbles[4];
            for (auto& v : nibbles) v = _mm_setzero_si128();
            while (i < whole) {
                __m128i pairs0 = _mm_setzero_si128(), pairs1 = pairs0;
                for (const uint32_t end = i + std::min<uint32_t>(whole - i, 12); i < end; i += 4)
                    vector(i, pairs0, pairs1);
                toNibbles(nibbles, pairs0, pairs1);
            }
            toBytes(nibbles, low, high);
            bytesUsed = true;
        }
    }
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, peaks);
    for (float v : lanes)
        if (v > peak) peak = v;
    prev = _mm_cvtsi128_si32(_mm_shuffle_epi32(previous, _MM_SHUFFLE(3, 3, 3, 3)));
    uint32_t tail[kBits];
    if (i < n) std::memset(tail, 0, sizeof tail);
    for (; i < n; ++i) {
        const float x = in[i];
        if (history) history[i] = x;
        if (out) out[i] = x;
        if (x > peak) peak = x;
        const int32_t s = toInteger(x);
        // Only the bits that toggled.
        for (uint32_t t = static_cast<uint32_t>(s ^ prev) >> kLowestBit; t; t &= t - 1) ++tail[__builtin_ctz(t)];
        prev = s;
    }
    if (n & 3u) {
        for (int m = 0; m < 6; ++m) {
            const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(tail + 4 * m));
            _mm_store_si128(counts + m, wide ? _mm_add_epi32(counts[m], t) : t);
        }
        wide = true;
    }
    result.wide_ = wide;
    result.planed_ = planed;
    if (planed)
        for (int k = 0; k < 5; ++k) _mm_store_si128(reinterpret_cast<__m128i*>(result.planes) + k, planes[k]);
    result.bytes_ = bytesUsed;
    if (bytesUsed) {
        auto* bytes = reinterpret_cast<__m128i*>(result.bytes);
        for (int k = 0; k < 4; ++k) {
            _mm_store_si128(bytes + k, low[k]);
            _mm_store_si128(bytes + 4 + k, high[k]);
        }
    }
    return peak;
}

void OrvaneAnalysis::levelsFrom(const Counts& counts, float* levels) {
    const float perFrame = 1.f / static_cast<float>(counts.n);
    __m128i wide[6];
    for (int m = 0; m < 6; ++m)
        wide[m] =
            counts.wide_ ? _mm_load_si128(reinterpret_cast<const __m128i*>(counts.wide) + m) : _mm_setzero_si128();
    const auto* bytes = reinterpret_cast<const __m128i*>(counts.bytes);
    __m128i low[4], high[4];
    for (int k = 0; k < 4; ++k) {
        low[k] = counts.bytes_ ? bytes[k] : _mm_setzero_si128();
        high[k] = counts.bytes_ ? bytes[4 + k] : _mm_setzero_si128();
    }
    if (counts.planed_) {
        const auto* planes = reinterpret_cast<const __m128i*>(counts.planes);
        const __m128i copy[5] = {planes[0], planes[1], planes[2], planes[3], planes[4]};
        planesToBytes(copy, low, high);
    }
    foldBytes(low, high, wide);
    // min(1, 2 * count / n), as the counts' floats: the block has fewer than 2^31 frames.
    const __m128 two = _mm_set1_ps(2.f), one = _mm_set1_ps(1.f), per = _mm_set1_ps(perFrame);
    for (int m = 0; m < 6; ++m)
        _mm_storeu_ps(levels + 4 * m, _mm_min_ps(_mm_mul_ps(_mm_mul_ps(two, _mm_cvtepi32_ps(wide[m])), per), one));
}

void OrvaneAnalysis::settleNow() const {
    levelsFrom(countsL_, bitLevelsL);
    levelsFrom(countsR_, bitLevelsR);
    unsettled_ = false;
}

void OrvaneAnalysis::measureBlock(const float* left, const float* right, uint32_t n, float decay, float* outLeft,
                                  float* outRight) {
    if (n == 0) {
        peakL *= decay;
        peakR *= decay;
        return;
    }
    // The samples are written as they are measured; a long block keeps its first 512.
    float* toL = nullptr;
    float* toR = nullptr;
    if (n <= static_cast<uint32_t>(kHistory)) {
        toL = advance(storageL_, historyL, n);
        toR = advance(storageR_, historyR, n);
    } else {
        historyL = storageL_;
        historyR = storageR_;
        std::memcpy(historyL, left, sizeof(float) * kHistory);
        std::memcpy(historyR, right, sizeof(float) * kHistory);
    }
    // The pass-through is written while measuring when each output is its own input or lies apart
    // from both inputs; otherwise it follows the measurement, as memmove would.
    const float* ins[2] = {left, right};
    auto apart = [&](const float* out, const float* own) {
        if (out == own) return true;
        const auto o = reinterpret_cast<std::uintptr_t>(out), bytes = std::uintptr_t(sizeof(float) * n);
        for (const float* in : ins) {
            const auto b = reinterpret_cast<std::uintptr_t>(in);
            if (!(o + bytes <= b || b + bytes <= o)) return false;
        }
        return true;
    };
    const bool fused = outLeft && outRight && apart(outLeft, left) && apart(outRight, right);
    // The decayed peaks are handed on, not stored first: two float stores read back as a pair
    // stall the block.
    peakL = measure(left, n, peakL * decay, prevL, countsL_, toL, fused && outLeft != left ? outLeft : nullptr);
    peakR = measure(right, n, peakR * decay, prevR, countsR_, toR, fused && outRight != right ? outRight : nullptr);
    unsettled_ = true;
    if (!fused) {
        if (outLeft && outLeft != left) std::memmove(outLeft, left, sizeof(float) * n);
        if (outRight && outRight != right) std::memmove(outRight, right, sizeof(float) * n);
    }
}
