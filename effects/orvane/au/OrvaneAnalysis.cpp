/*
 * Follows a stereo signal block by block, keeping for each channel a decaying peak, the recent
 * samples and how often each of the upper 24 bits toggles between neighbouring samples. process
 * decays the peaks, shifts the histories, then has measure count toggles and raise the peak.
 * measure goes through a block in up to three stages, eight samples at a time, four at a time,
 * then singly, each starting where the last stopped. The last sample's integer is carried between
 * blocks, so they must arrive in playing order.
 */
#include "OrvaneAnalysis.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
// The target attribute and __builtin_cpu_supports used below are GCC and Clang features. Elsewhere
// the macro is undefined and counts as 0 in the #if tests.
#define ORVANE_WIDE 1
#include <atomic>
#include <immintrin.h>
#endif

namespace {

#if ORVANE_WIDE
// One switch for the whole process, not per instance. Relaxed order is enough, as no other data is
// published through it.
std::atomic<bool> gWideAllowed{true};

bool wideAvailable()
{
    // The processor is asked once; the switch is read again on each call.
    static const bool available = __builtin_cpu_supports("avx2");
    return available && gWideAllowed.load(std::memory_order_relaxed);
}

// Adds the byte counters into `counts` and clears them. Bytes become 16-bit words summed over the
// eight lanes: word b of the result is byte b of every lane added up (at most 8 x 255).
__attribute__((target("avx2"))) void flushWide(__m256i* low, __m256i* high, uint32_t* counts)
{
    const __m256i zero = _mm256_setzero_si256();
    for (int k = 0; k < 4; ++k) {
        for (int half = 0; half < 2; ++half) {
            const __m256i v = half ? high[k] : low[k];
            const __m256i words = _mm256_add_epi16(_mm256_unpacklo_epi8(v, zero), _mm256_unpackhi_epi8(v, zero));
            __m128i sum = _mm_add_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1));
            sum = _mm_add_epi16(sum, _mm_srli_si128(sum, 8));
            const int bit = half ? 4 + k : k;
            // Word 0 is skipped: it holds bits 0 to 7, which are not counted. Word 1 starts at bit
            // 8, which is counts[0], so word 3 ends at bit 31, counts[23].
            counts[bit] += uint32_t(_mm_extract_epi16(sum, 1));
            counts[8 + bit] += uint32_t(_mm_extract_epi16(sum, 2));
            counts[16 + bit] += uint32_t(_mm_extract_epi16(sum, 3));
        }
        low[k] = high[k] = zero;
    }
}

// Frames 0 .. 8m - 1 of the block, eight at a time: each vector converts its samples and their
// predecessors, so no lane waits on another. Counting as in the 128-bit path below, folded across the eight lanes at the end.
__attribute__((target("avx2"))) uint32_t measureWide(const float* in, uint32_t n, float& peak, int32_t prev,
                                                    uint32_t* counts)
{
    uint32_t i = 0;
    // 2 to the 31st, which spreads -1..1 over the 32-bit integers: 0.5 becomes 0x40000000.
    const __m256 scale = _mm256_set1_ps(2147483648.f);
    const __m256i nibbleOnes = _mm256_set1_epi32(0x11111111);
    const __m256i nibbleMask = _mm256_set1_epi32(0x0F0F0F0F);
    __m256 peaks = _mm256_set1_ps(peak);
    __m256i low[4], high[4];
    for (int k = 0; k < 4; ++k) low[k] = high[k] = _mm256_setzero_si256();
    uint32_t spreads = 0;
    while (n - i >= 8) {
        // Each vector adds at most 1 to a nibble, so 15 vectors is the most a nibble can hold
        // before it carries into its neighbour.
        const uint32_t group = std::min<uint32_t>((n - i) / 8, 15);
        __m256i acc0 = _mm256_setzero_si256(), acc1 = acc0, acc2 = acc0, acc3 = acc0;
        for (uint32_t c = 0; c < group; ++c, i += 8) {
            const __m256 x = _mm256_loadu_ps(in + i);
            peaks = _mm256_max_ps(x, peaks);
            const __m256i s = _mm256_cvttps_epi32(_mm256_mul_ps(x, scale));
            // The first vector's predecessors: the previous block's last sample, then its own.
            const __m256i before =
                i ? _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_loadu_ps(in + i - 1), scale))
                  : _mm256_blend_epi32(_mm256_permutevar8x32_epi32(s, _mm256_setr_epi32(7, 0, 1, 2, 3, 4, 5, 6)),
                                       _mm256_set1_epi32(prev), 1);
            // A set bit marks a position where a sample differs from the one before it.
            const __m256i t = _mm256_xor_si256(s, before);
            acc0 = _mm256_add_epi32(acc0, _mm256_and_si256(t, nibbleOnes));
            acc1 = _mm256_add_epi32(acc1, _mm256_and_si256(_mm256_srli_epi32(t, 1), nibbleOnes));
            acc2 = _mm256_add_epi32(acc2, _mm256_and_si256(_mm256_srli_epi32(t, 2), nibbleOnes));
            acc3 = _mm256_add_epi32(acc3, _mm256_and_si256(_mm256_srli_epi32(t, 3), nibbleOnes));
        }
        const __m256i acc[4] = {acc0, acc1, acc2, acc3};
        for (int k = 0; k < 4; ++k) {
            low[k] = _mm256_add_epi8(low[k], _mm256_and_si256(acc[k], nibbleMask));
            high[k] = _mm256_add_epi8(high[k], _mm256_and_si256(_mm256_srli_epi32(acc[k], 4), nibbleMask));
        }
        // 17 groups of up to 15 make 255, the most a byte counter can hold; one more group could
        // wrap it.
        if (++spreads == 17) {
            flushWide(low, high, counts);
            spreads = 0;
        }
    }
    if (spreads) flushWide(low, high, counts);
    alignas(32) float lanes[8];
    _mm256_store_ps(lanes, peaks);
    for (float v : lanes)
        if (v > peak) peak = v;
    return i;
}
#endif

// The time in which a peak falls to a thousandth, or by 60 dB.
constexpr double kDecaySeconds = 0.1666;

// The block's length as a fraction of the decay time, rounded to float before pow sees it. At
// 48000 Hz the decay takes 7996.8 frames, so 512 frames give about 0.064 and a factor of about
// 0.643.
double decayExponent(uint32_t n, double sampleRate)
{
    return static_cast<double>(static_cast<float>(static_cast<double>(n) / (sampleRate * kDecaySeconds)));
}

}  // namespace

// Starts afresh, as from silence. With the previous sample at 0, the first sample's own set bits
// count as toggles. The cached decay factor stays, since it depends only on its arguments.
void OrvaneAnalysis::reset()
{
    std::memset(historyL, 0, sizeof historyL);
    std::memset(historyR, 0, sizeof historyR);
    std::memset(bitLevelsL, 0, sizeof bitLevelsL);
    std::memset(bitLevelsR, 0, sizeof bitLevelsR);
    peakL = peakR = 0.f;
    prevL = prevR = 0;
}

// Takes its base as the float 0.001 widened to double, where effectDecay uses the double itself,
// so the two can differ in the last digits. Merging them would change results.
float OrvaneAnalysis::unitDecay(uint32_t n, double sampleRate)
{
    // Written as a negation so that a NaN rate, like zero or a negative one, leaves the peak
    // undecayed.
    if (!(sampleRate > 0.0)) return 1.f;
    return static_cast<float>(std::pow(static_cast<double>(0.001f), decayExponent(n, sampleRate)));
}

float OrvaneAnalysis::effectDecay(uint32_t n, double sampleRate)
{
    if (!(sampleRate > 0.0)) return 1.f;
    return static_cast<float>(std::pow(0.001, decayExponent(n, sampleRate)));
}

// Remembers the last factor, so pow runs only when the block length, the rate or the formula
// changes. A NaN rate never equals the stored one and is computed anew each time.
float OrvaneAnalysis::decayFor(uint32_t n, double sampleRate, float (*formula)(uint32_t, double))
{
    if (n != decayFrames_ || !(sampleRate == decayRate_) || formula != decayFormula_) {
        decayFrames_ = n;
        decayRate_ = sampleRate;
        decayFormula_ = formula;
        decay_ = formula(n, sampleRate);
    }
    return decay_;
}

// Gives what the vector conversion gives, so every path counts the same toggles: truncation toward
// zero, and INT32_MIN for NaN or anything outside the range. 1.0 scales to 2147483648, one too
// large, and so becomes INT32_MIN.
int32_t OrvaneAnalysis::toInteger(float x)
{
    const double d = static_cast<double>(x) * 2147483648.0;
    if (!(std::fabs(d) < 2147483648.0)) return INT32_MIN;
    return static_cast<int32_t>(d);
}

void OrvaneAnalysis::shiftHistory(float* history, const float* in, uint32_t n)
{
    if (n > static_cast<uint32_t>(kHistory)) {
        // A long block keeps its first 512 samples.
        std::memcpy(history, in, sizeof(float) * kHistory);
        return;
    }
    // The oldest samples drop off the front and the new ones go at the end: a block of 128 moves
    // 384 samples down and fills the last 128. The regions may overlap, hence memmove.
    std::memmove(history, history + n, sizeof(float) * (kHistory - n));
    std::memcpy(history + (kHistory - n), in, sizeof(float) * n);
}

// Affects every instance from its next measure call; a block already in the wide path finishes
// there. Builds without that path ignore it.
void OrvaneAnalysis::allowWideVectors(bool allowed)
{
#if ORVANE_WIDE
    gWideAllowed.store(allowed, std::memory_order_relaxed);
#else
    (void)allowed;
#endif
}

float OrvaneAnalysis::measure(const float* in, uint32_t n, float peak, int32_t& prev, uint32_t* counts)
{
    uint32_t i = 0;
#if ORVANE_WIDE
    if (n >= 8 && wideAvailable()) {
        i = measureWide(in, n, peak, prev, counts);
        // measureWide gets prev by value, so the last sample it covered is converted here for the
        // next stage to compare with. At least eight frames were done, so i - 1 is valid.
        prev = toInteger(in[i - 1]);
    }
#endif
#if defined(__SSE2__)
    {
        // Four samples at a time. Toggles are counted in nibbles first: nibble m of word k holds
        // the count of bit 4m + k, at most 15 before it is spread into byte counters (byte m of
        // `low[k]` for bit 8m + k, of `high[k]` for bit 8m + 4 + k), which take at most 255 before
        // they are added into `counts`.
        const __m128 scale = _mm_set1_ps(2147483648.f);
        const __m128i nibbleOnes = _mm_set1_epi32(0x11111111);
        const __m128i nibbleMask = _mm_set1_epi32(0x0F0F0F0F);
        __m128 peaks = _mm_set1_ps(peak);
        __m128i previous = _mm_set1_epi32(prev);
        while (n - i >= 4) {
            __m128i low[4], high[4];
            for (int k = 0; k < 4; ++k) low[k] = high[k] = _mm_setzero_si128();
            for (uint32_t spread = 0; spread < 17 && n - i >= 4; ++spread) {
                const uint32_t group = std::min<uint32_t>((n - i) / 4, 15);
                __m128i acc0 = _mm_setzero_si128(), acc1 = acc0, acc2 = acc0, acc3 = acc0;
                for (uint32_t c = 0; c < group; ++c, i += 4) {
                    const __m128 x = _mm_loadu_ps(in + i);
                    // NaN never raises the peak: the comparison of x against it is what decides.
                    peaks = _mm_max_ps(x, peaks);
                    // Exact: the scale is a power of two. Out of range and NaN give 0x80000000.
                    const __m128i s = _mm_cvttps_epi32(_mm_mul_ps(x, scale));
                    // Moves each sample up one lane and puts the previous vector's last sample in
                    // lane 0, lining every sample up with its predecessor.
                    const __m128i before = _mm_or_si128(_mm_slli_si128(s, 4), _mm_srli_si128(previous, 12));
                    const __m128i t = _mm_xor_si128(s, before);
                    previous = s;
                    acc0 = _mm_add_epi32(acc0, _mm_and_si128(t, nibbleOnes));
                    acc1 = _mm_add_epi32(acc1, _mm_and_si128(_mm_srli_epi32(t, 1), nibbleOnes));
                    acc2 = _mm_add_epi32(acc2, _mm_and_si128(_mm_srli_epi32(t, 2), nibbleOnes));
                    acc3 = _mm_add_epi32(acc3, _mm_and_si128(_mm_srli_epi32(t, 3), nibbleOnes));
                }
                const __m128i acc[4] = {acc0, acc1, acc2, acc3};
                for (int k = 0; k < 4; ++k) {
                    low[k] = _mm_add_epi8(low[k], _mm_and_si128(acc[k], nibbleMask));
                    high[k] = _mm_add_epi8(high[k], _mm_and_si128(_mm_srli_epi32(acc[k], 4), nibbleMask));
                }
            }
            for (int k = 0; k < 4; ++k) {
                alignas(16) uint8_t lo[16], hi[16];
                _mm_store_si128(reinterpret_cast<__m128i*>(lo), low[k]);
                _mm_store_si128(reinterpret_cast<__m128i*>(hi), high[k]);
                // Byte 0 holds the uncounted bits 0 to 7; byte 1 of low[0] is bit 8, or counts[0].
                for (int b = 1; b < 4; ++b) {
                    counts[(b - 1) * 8 + k] += uint32_t(lo[b]) + lo[4 + b] + lo[8 + b] + lo[12 + b];
                    counts[(b - 1) * 8 + 4 + k] += uint32_t(hi[b]) + hi[4 + b] + hi[8 + b] + hi[12 + b];
                }
            }
        }
        alignas(16) float lanes[4];
        _mm_store_ps(lanes, peaks);
        for (float v : lanes)
            if (v > peak) peak = v;
        alignas(16) int32_t last[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(last), previous);
        prev = last[3];
    }
#endif
    // The one to three frames left over, or the whole block without SSE2. Clearing the lowest set
    // bit each round makes the inner loop run once per toggled bit.
    for (; i < n; ++i) {
        const float x = in[i];
        if (x > peak) peak = x;
        const int32_t s = toInteger(x);
        // Only the bits that toggled.
        for (uint32_t t = static_cast<uint32_t>(s ^ prev) >> kLowestBit; t; t &= t - 1) ++counts[__builtin_ctz(t)];
        prev = s;
    }
    return peak;
}

void OrvaneAnalysis::process(const float* left, const float* right, uint32_t n, float decay)
{
    // Decays before the empty-block test, so a block of no frames still applies its factor but
    // leaves histories and levels alone. The return also guards the division by n.
    peakL *= decay;
    peakR *= decay;
    if (n == 0) return;
    shiftHistory(historyL, left, n);
    shiftHistory(historyR, right, n);

    uint32_t countsL[kBits] = {}, countsR[kBits] = {};
    peakL = measure(left, n, peakL, prevL, countsL);
    peakR = measure(right, n, peakR, prevR, countsR);
    const float perFrame = 1.f / static_cast<float>(n);
    for (int k = 0; k < kBits; ++k) {
        // A bit that toggles on half the frames or more reads full: 64 toggles in 512 frames give
        // 0.25, 256 give 1.
        bitLevelsL[k] = std::min(1.f, 2.f * static_cast<float>(countsL[k]) * perFrame);
        bitLevelsR[k] = std::min(1.f, 2.f * static_cast<float>(countsR[k]) * perFrame);
    }
}
