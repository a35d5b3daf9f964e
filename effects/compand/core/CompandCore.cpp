#include "CompandCore.h"

#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstring>

// COMPAND_SCALAR builds the portable loops on x86 too (they give bit-identical output).
#if (defined(__SSE__) || defined(__x86_64__)) && !defined(COMPAND_SCALAR)
#include <emmintrin.h>
#define COMPAND_HAS_SSE 1
#endif

namespace {

constexpr float kTopIndex = 8191.0f;
constexpr float kMinSnap = 0.00001f;
// Legitimate table entries stay within a few tens of dB of unity; a bound keeps an absurd setting
// from putting an infinite or undefined gain into the smoother, which would keep it for good.
constexpr float kMaxTableGain = 1.0e4f;

// In silence the envelope decays through the subnormal range, which is very slow on x86: flush
// subnormals to zero while the core runs and restore the caller's mode afterwards.
class FlushDenormals {
public:
#ifdef COMPAND_HAS_SSE
    FlushDenormals() : saved_(_mm_getcsr()) { _mm_setcsr(saved_ | 0x8040u); }
    ~FlushDenormals() { _mm_setcsr(saved_); }

private:
    unsigned saved_;
#endif
};

// The detector level as the envelope may use it: a level that is not finite counts as silence, and
// none exceeds full scale.
inline float cleanLevel(float c) { return c <= 1.0f ? c : (c <= FLT_MAX ? 1.0f : 0.0f); }

// One envelope step for a detected level c; returns the lookup value. At or above the envelope the
// ramp caps the rise (or the envelope snaps to a level under the ramp); below it the envelope
// holds its decay. Either way envelope and ramp leave equal. Branches, not masks: the level stays
// under the envelope most of the time, so they are well predicted and keep the envelope's own
// recursion short.
inline float envelopeStep(float c, float& E, float& A) {
    const float snap = c > kMinSnap ? c : kMinSnap;
    const bool rising = c >= E;
    const bool aboveRamp = c > A;
    const float m = rising ? (aboveRamp ? A : snap) : E;
    const float v = rising && !aboveRamp ? c : m;
    E = A = m;
    return v;
}

// Interpolated table gain for lookup value v, averaged with the previous gain. v is limited to
// 0..1 first (an undefined v counts as 0), so no index leaves the table.
inline float smoothedGain(const float* table, float v, float scale, float G) {
#ifdef COMPAND_HAS_SSE
    // Packed conversions write the whole register: the scalar int-to-float form would chain every
    // sample to the one before through a false dependency.
    const __m128 g =
        _mm_mul_ss(_mm_min_ss(_mm_max_ss(_mm_set_ss(v), _mm_setzero_ps()), _mm_set_ss(1.0f)), _mm_set_ss(scale));
    const __m128i truncated = _mm_cvttps_epi32(g);
    const int index = _mm_cvtsi128_si32(truncated);
    const float frac = _mm_cvtss_f32(_mm_sub_ss(g, _mm_cvtepi32_ps(truncated)));
#else
    v = v >= 0.0f ? (v <= 1.0f ? v : 1.0f) : 0.0f;
    const float g = v * scale;
    const int index = static_cast<int>(g);
    const float frac = g - static_cast<float>(index);
#endif
    if (index >= CompandCore::kGainTableSize - 1) return G * 0.5f + table[CompandCore::kGainTableSize - 1] * 0.5f;
    return (table[index] + frac * (table[index + 1] - table[index]) + G) * 0.5f;
}

// The RMS detector's running state, held in locals by the per-sample loops.
struct RmsState {
    std::int32_t position;
    std::int32_t length;
    float sum;
    float scale;
    float* window;
    const float* sqrtTable;
};

inline float rmsStep(RmsState& s, float x) {
    float sq = x * x;
    if (!(sq <= CompandCore::kMaxSquare)) sq = std::fabs(x) <= FLT_MAX ? CompandCore::kMaxSquare : 0.0f;
    if (s.position >= s.length || s.position < 0) s.position = 0;
    s.sum = s.sum - s.window[s.position] + sq;
    s.window[s.position] = sq;
    ++s.position;
    const float scaled = s.sum * s.scale;
    const int index = scaled > 0.0f ? (scaled < 65535.0f ? static_cast<int>(scaled) : 65535) : 0;
    return s.sqrtTable[index];
}

// 20·log10 of every table level (i + 1)/8192, the same for every instance.
const float* tableLevelsDb() {
    static const float* levels = [] {
        static float db[CompandCore::kGainTableSize];
        for (int i = 0; i < CompandCore::kGainTableSize; ++i) {
            const float L = static_cast<float>(i + 1) * (1.0f / 8192.0f);
            db[i] = static_cast<float>(20.0 * std::log10(static_cast<double>(L)));
        }
        return db;
    }();
    return levels;
}

}  // namespace

std::uint64_t CompandCore::systemMicroseconds(void*) {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

CompandCore::CompandCore(Options options) : options_(options) {}

void CompandCore::CompInit() {
    windowLength = kWindowLength;
    indexScale = kIndexScale;
    window.reset(new float[kWindowLength]);
    sqrtTable.reset(new float[kSqrtTableSize]);
    gainTable.reset(new float[kGainTableSize]);
    envelope[0] = envelope[1] = 0.0f;
    attackRamp[0] = attackRamp[1] = 1.0f;
    std::memset(window.get(), 0, sizeof(float) * kWindowLength);
    for (int i = 0; i < kSqrtTableSize; ++i)
        sqrtTable[i] = static_cast<float>(std::sqrt(static_cast<double>(static_cast<float>(i))) * 0.00390625);
    // Unity until the first rebuild, so a deferred rebuild never leaves the table unset.
    for (int i = 0; i < kGainTableSize; ++i) gainTable[i] = 1.0f;
    gainSteps.reset(new float[2 * kGainTableSize]);
    fillGainSteps();
    rmsPosition = 0;
    rmsSum = 0.0f;
    gain[0] = gain[1] = 1.0f;
    thresholdRebuilt = tableRebuilt = false;
    lastThresholdRebuild = lastTableRebuild = 0;
    thresholdTaken_ = false;
}

void CompandCore::CompTerm() {
    window.reset();
    sqrtTable.reset();
    gainTable.reset();
    gainSteps.reset();
}

void CompandCore::fillGainSteps() {
    for (int i = 0; i < kGainTableSize; ++i) {
        gainSteps[2 * i] = gainTable[i];
        // The top entry's step is 0: interpolating there gives the entry itself.
        gainSteps[2 * i + 1] = i + 1 < kGainTableSize ? gainTable[i + 1] - gainTable[i] : 0.0f;
    }
}

float CompandCore::raisePeak(float peak, const float* x, std::size_t n) {
    // Eight running maxima the compiler can keep in one vector register.
    float m[8] = {peak, peak, peak, peak, peak, peak, peak, peak};
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8)
        for (int k = 0; k < 8; ++k) {
            const float a = std::fabs(x[i + k]);
            m[k] = a > m[k] ? a : m[k];
        }
    for (; i < n; ++i) {
        const float a = std::fabs(x[i]);
        m[0] = a > m[0] ? a : m[0];
    }
    for (int k = 1; k < 8; ++k) m[0] = m[k] > m[0] ? m[k] : m[0];
    return m[0];
}

void CompandCore::clearRMS() {
    rmsPosition = 0;
    rmsSum = 0.0f;
    if (window) std::memset(window.get(), 0, sizeof(float) * kWindowLength);
}

float CompandCore::CompRMSDetect(float x) {
    RmsState s{rmsPosition, windowLength, rmsSum, indexScale, window.get(), sqrtTable.get()};
    const float level = rmsStep(s, x);
    rmsPosition = s.position;
    rmsSum = s.sum;
    return level;
}

bool CompandCore::mayRebuild(bool& rebuilt, std::uint64_t& last) {
    if (!options_.rebuildLimit) return true;
    const std::uint64_t now = clock_(clockContext_);
    if (rebuilt && now - last < kRebuildInterval) return false;
    rebuilt = true;
    last = now;
    return true;
}

void CompandCore::CompSetThreshold() {
    if (!gainTable || !mayRebuild(thresholdRebuilt, lastThresholdRebuild)) return;
    thresholdLevel = static_cast<float>(std::pow(10.0, static_cast<double>(threshold * 0.05f)));
    if (softKnee != 0.0f) {
        upperKneeLevel = static_cast<float>(std::pow(10.0, static_cast<double>((6.0f * softKnee + threshold) * 0.05f)));
        const float upperDb = static_cast<float>(20.0 * std::log10(static_cast<double>(upperKneeLevel)));
        lowerKneeLevel = static_cast<float>(std::pow(10.0, static_cast<double>((upperDb - 12.0f * softKnee) * 0.05f)));
    } else {
        upperKneeLevel = lowerKneeLevel = thresholdLevel;
    }
    threshold = static_cast<float>(20.0 * std::log10(static_cast<double>(thresholdLevel)));
    lowerKneeDb = static_cast<float>(20.0 * std::log10(static_cast<double>(lowerKneeLevel)));
    thresholdPending = false;
    tablePending = true;
    CompInitGainTable();
}

void CompandCore::CompInitGainTable() {
    if (!gainTable || !mayRebuild(tableRebuilt, lastTableRebuild)) return;
    const float* levelsDb = tableLevelsDb();
    const float U = upperKneeLevel, W = lowerKneeLevel, Wd = lowerKneeDb, T = threshold, R = ratio, K = softKnee;
    const float Ud = static_cast<float>(20.0 * std::log10(static_cast<double>(U)));
    const float kneeDb = 12.0f * K;
    for (int i = 0; i < kGainTableSize; ++i) {
        const float L = static_cast<float>(i + 1) * (1.0f / 8192.0f);
        const float Ld = levelsDb[i];
        float exponent;
        if (R <= 1.0f) {
            if (L <= W) {
                gainTable[i] = 1.0f;
                continue;
            }
            exponent = L <= U ? (T - Ld) * (1.0f - R) * ((Ld - Wd) / kneeDb) * 0.05f : (T - Ld) * (1.0f - R) * 0.05f;
        } else {
            if (L > U) {
                gainTable[i] = 1.0f;
                continue;
            }
            exponent = L > W ? (Ld - T) * (R - 1.0f) * ((Ud - Ld) / kneeDb) * 0.05f : (Ld - T) * (R - 1.0f) * 0.05f;
        }
        // 10^x as e^(x·ln 10): the same float entry, at a fraction of pow's cost per rebuild.
        float entry = static_cast<float>(std::exp(static_cast<double>(exponent) * 2.302585092994045684));
        if (!(entry <= kMaxTableGain)) entry = entry > kMaxTableGain ? kMaxTableGain : 1.0f;
        gainTable[i] = entry;
    }
    fillGainSteps();
    tablePending = false;
}

void CompandCore::rebuildIfPending() {
    if (thresholdPending)
        CompSetThreshold();
    else if (tablePending)
        CompInitGainTable();
}

float CompandCore::ratioFromParameter(double r) { return static_cast<float>(r <= 0.0 ? 1.0 / (1.0 - r) : r + 1.0); }

float CompandCore::attackCoefficient(double ms, double sampleRate) {
    const double c = ms != 0.0 ? std::pow(10.0, 1.0 / (ms * 0.001 * sampleRate)) : std::pow(10.0, 1.0 / sampleRate);
    // A vanishing attack time gives an infinite factor; the largest float grows the ramp as fast.
    return c <= FLT_MAX ? static_cast<float>(c) : FLT_MAX;
}

float CompandCore::releaseCoefficient(double seconds, double sampleRate) {
    if (seconds == 0.0) return 0.0f;
    const double c = std::pow(static_cast<double>(0.1f), 1.0 / (seconds * sampleRate));
    // A negative time would make the envelope grow without end and stay saturated after the time
    // is mended; holding is the slowest release there is.
    return c <= 1.0 ? static_cast<float>(c) : 1.0f;
}

float CompandCore::makeupFromDb(double db) { return static_cast<float>(std::pow(10.0, db * 0.05)); }

template <bool Rms>
void CompandCore::processMono(const float* in, float* out, long frames) {
    const float* table = gainTable.get();
    const float rel = releaseCoef, att = attackCoef, mk = makeup;
    float E = envelope[0], A = attackRamp[0], G = gain[0];
    RmsState rms{rmsPosition, windowLength, rmsSum, indexScale, window.get(), sqrtTable.get()};
    for (long i = 0; i < frames; ++i) {
        E *= rel;
        A *= att;
        const float x = in[i];
        const float c = cleanLevel(Rms ? rmsStep(rms, x) : CompPeakDetect(x));
        const float v = envelopeStep(c, E, A);
        G = smoothedGain(table, v, kTopIndex, G);
        out[i] = x * G * mk;
    }
    envelope[0] = E;
    attackRamp[0] = A;
    gain[0] = G;
    rmsPosition = rms.position;
    rmsSum = rms.sum;
}

template <bool Rms, bool Linked>
void CompandCore::processStereo(const float* inL, const float* inR, float* outL, float* outR, long frames) {
    const float* table = gainTable.get();
    const float rel = releaseCoef, att = attackCoef, mk = makeup, scale = options_.stereoLookupScale;
    float EL = envelope[0], AL = attackRamp[0], GL = gain[0];
    float ER = envelope[1], AR = attackRamp[1], GR = gain[1];
    RmsState rms{rmsPosition, windowLength, rmsSum, indexScale, window.get(), sqrtTable.get()};
    for (long i = 0; i < frames; ++i) {
        EL *= rel;
        AL *= att;
        ER *= rel;
        AR *= att;
        const float xL = inL[i], xR = inR[i];
        if (Linked) {
            envelopeStep(cleanLevel(Rms ? rmsStep(rms, xL) : CompPeakDetect(xL)), EL, AL);
            envelopeStep(cleanLevel(Rms ? rmsStep(rms, xR) : CompPeakDetect(xR)), ER, AR);
            if (ER > EL)
                EL = ER;
            else
                ER = EL;
            GL = GR = smoothedGain(table, EL, scale, GL);
            outL[i] = xL * GL * mk;
            outR[i] = xR * GL * mk;
        } else {
            const float vL = envelopeStep(cleanLevel(Rms ? rmsStep(rms, xL) : CompPeakDetect(xL)), EL, AL);
            GL = smoothedGain(table, vL, scale, GL);
            outL[i] = xL * GL * mk;
            const float vR = envelopeStep(cleanLevel(Rms ? rmsStep(rms, xR) : CompPeakDetect(xR)), ER, AR);
            GR = smoothedGain(table, vR, scale, GR);
            outR[i] = xR * GR * mk;
        }
    }
    envelope[0] = EL;
    attackRamp[0] = AL;
    gain[0] = GL;
    envelope[1] = ER;
    attackRamp[1] = AR;
    gain[1] = GR;
    rmsPosition = rms.position;
    rmsSum = rms.sum;
}

#ifdef COMPAND_HAS_SSE
namespace {

// The exact envelope step of both channels in lanes 0 and 1 (the scalar envelopeStep with masks for
// its selects): updates E and A, returns the lookup values.
inline __m128 envelopeLanes(__m128 c, __m128& E, __m128& A) {
    const __m128 rising = _mm_cmpge_ps(c, E);
    const __m128 aboveRamp = _mm_cmpgt_ps(c, A);
    const __m128 snap = _mm_max_ps(c, _mm_set1_ps(kMinSnap));
    const __m128 held = _mm_or_ps(_mm_and_ps(aboveRamp, A), _mm_andnot_ps(aboveRamp, snap));
    const __m128 m = _mm_or_ps(_mm_and_ps(rising, held), _mm_andnot_ps(rising, E));
    A = m;
    E = m;
    const __m128 takesLevel = _mm_andnot_ps(aboveRamp, rising);
    return _mm_or_ps(_mm_and_ps(takesLevel, c), _mm_andnot_ps(takesLevel, m));
}

// cleanLevel in every lane.
inline __m128 cleanLanes(__m128 c) {
    return _mm_and_ps(_mm_cmple_ps(c, _mm_set1_ps(FLT_MAX)), _mm_min_ps(c, _mm_set1_ps(1.0f)));
}

// The interpolated table gains for the four lookup values in v (limited to 0..1 first), from the
// table's (entry, step) pairs.
inline __m128 tableLanes(const float* steps, __m128 v, __m128 scale) {
    v = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(1.0f));
    const __m128 g = _mm_mul_ps(v, scale);
    const __m128i truncated = _mm_cvttps_epi32(g);
    const __m128 frac = _mm_sub_ps(g, _mm_cvtepi32_ps(truncated));
    alignas(16) std::int32_t index[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(index), truncated);
    using Pair = __m64;
    const __m128 p01 = _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const Pair*>(steps + 2 * index[0])),
                                    reinterpret_cast<const Pair*>(steps + 2 * index[1]));
    const __m128 p23 = _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const Pair*>(steps + 2 * index[2])),
                                    reinterpret_cast<const Pair*>(steps + 2 * index[3]));
    const __m128 entry = _mm_shuffle_ps(p01, p23, _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 step = _mm_shuffle_ps(p01, p23, _MM_SHUFFLE(3, 1, 3, 1));
    return _mm_add_ps(entry, _mm_mul_ps(frac, step));
}

}  // namespace

// Unlinked stereo with both channels' envelopes, ramps and gains in lanes 0 and 1, two frames per
// step: the envelope runs frame after frame, everything else (detector, table, output, meters) on
// both frames at once, lanes [left 0, right 0, left 1, right 1].
//
// While the release factor is at most the attack factor, the decayed envelope never exceeds the
// grown ramp, and the envelope step reduces to the level clamped between them; the envelope then
// equals the lookup value unless a level under the 0.00001 snap floor lies between them. Frames
// with such a level, or settings outside that range, take the full step: the result is the same
// either way, bit for bit.
template <bool Rms, bool Metered>
void CompandCore::processUnlinkedLanes(const float* inL, const float* inR, float* outL, float* outR, long frames,
                                       float* peaks) {
    const float* steps = gainSteps.get();
    const __m128 rel = _mm_set1_ps(releaseCoef), att = _mm_set1_ps(attackCoef), mk = _mm_set1_ps(makeup);
    const __m128 half = _mm_set1_ps(0.5f), minSnap = _mm_set1_ps(kMinSnap);
    const __m128 scale = _mm_set1_ps(options_.stereoLookupScale);
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    __m128 E = _mm_setr_ps(envelope[0], envelope[1], 0.0f, 0.0f);
    __m128 A = _mm_setr_ps(attackRamp[0], attackRamp[1], 0.0f, 0.0f);
    __m128 G = _mm_setr_ps(gain[0], gain[1], 0.0f, 0.0f);
    __m128 inPeak = _mm_setzero_ps(), outPeak = _mm_setzero_ps();
    if (Metered) {
        inPeak = _mm_setr_ps(peaks[0], peaks[1], peaks[0], peaks[1]);
        outPeak = _mm_setr_ps(peaks[2], peaks[3], peaks[2], peaks[3]);
    }
    // Comparisons that fail for settings that are no number send every frame the full way.
    const bool clampForm = releaseCoef <= attackCoef && envelope[0] <= attackRamp[0] && envelope[1] <= attackRamp[1];
    RmsState rms{rmsPosition, windowLength, rmsSum, indexScale, window.get(), sqrtTable.get()};
    long i = 0;
    for (; i + 2 <= frames; i += 2) {
        // Two frames of each channel (the buffers need only float alignment).
        const __m128 xl = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(inL + i)));
        const __m128 xr = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(inR + i)));
        const __m128 x = _mm_unpacklo_ps(xl, xr);
        __m128 c;
        if (Rms) {
            const float c0 = rmsStep(rms, inL[i]);
            const float c1 = rmsStep(rms, inR[i]);
            const float c2 = rmsStep(rms, inL[i + 1]);
            const float c3 = rmsStep(rms, inR[i + 1]);
            c = _mm_setr_ps(c0, c1, c2, c3);
        } else {
            c = _mm_and_ps(x, absMask);
        }
        c = cleanLanes(c);
        const __m128 c1 = _mm_movehl_ps(c, c);
        __m128 v0, v1;
        if (clampForm && _mm_movemask_ps(_mm_cmplt_ps(c, minSnap)) == 0) {
            E = _mm_mul_ps(E, rel);
            A = _mm_mul_ps(A, att);
            v0 = _mm_max_ps(E, _mm_min_ps(A, c));
            E = _mm_mul_ps(v0, rel);
            A = _mm_mul_ps(v0, att);
            v1 = _mm_max_ps(E, _mm_min_ps(A, c1));
            E = A = v1;
        } else {
            E = _mm_mul_ps(E, rel);
            A = _mm_mul_ps(A, att);
            v0 = envelopeLanes(c, E, A);
            E = _mm_mul_ps(E, rel);
            A = _mm_mul_ps(A, att);
            v1 = envelopeLanes(c1, E, A);
        }
        const __m128 t = tableLanes(steps, _mm_movelh_ps(v0, v1), scale);
        const __m128 G0 = _mm_mul_ps(_mm_add_ps(t, G), half);
        G = _mm_mul_ps(_mm_add_ps(_mm_movehl_ps(t, t), G0), half);
        const __m128 out = _mm_mul_ps(_mm_mul_ps(x, _mm_movelh_ps(G0, G)), mk);
        if (Metered) {
            // The peak holds' comparison: a sample that is no number never raises them.
            inPeak = _mm_max_ps(_mm_and_ps(x, absMask), inPeak);
            outPeak = _mm_max_ps(_mm_and_ps(out, absMask), outPeak);
        }
        const __m128 split = _mm_shuffle_ps(out, out, _MM_SHUFFLE(3, 1, 2, 0));
        const __m128i frames2 = _mm_castps_si128(split);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(outL + i), frames2);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(outR + i), _mm_unpackhi_epi64(frames2, frames2));
    }
    if (i < frames) {
        const __m128 x = _mm_setr_ps(inL[i], inR[i], 0.0f, 0.0f);
        __m128 c;
        if (Rms) {
            const float cL = rmsStep(rms, inL[i]);
            const float cR = rmsStep(rms, inR[i]);
            c = _mm_setr_ps(cL, cR, 0.0f, 0.0f);
        } else {
            c = _mm_and_ps(x, absMask);
        }
        E = _mm_mul_ps(E, rel);
        A = _mm_mul_ps(A, att);
        const __m128 v = envelopeLanes(cleanLanes(c), E, A);
        const __m128 t = tableLanes(steps, _mm_movelh_ps(v, v), scale);
        G = _mm_mul_ps(_mm_add_ps(t, G), half);
        const __m128 out = _mm_mul_ps(_mm_mul_ps(x, G), mk);
        if (Metered) {
            // Lanes 2 and 3 repeat the frame: they hold the same peaks.
            const __m128 ax = _mm_and_ps(x, absMask), ao = _mm_and_ps(out, absMask);
            inPeak = _mm_max_ps(_mm_movelh_ps(ax, ax), inPeak);
            outPeak = _mm_max_ps(_mm_movelh_ps(ao, ao), outPeak);
        }
        outL[i] = _mm_cvtss_f32(out);
        outR[i] = _mm_cvtss_f32(_mm_shuffle_ps(out, out, 1));
    }
    envelope[0] = _mm_cvtss_f32(E);
    envelope[1] = _mm_cvtss_f32(_mm_shuffle_ps(E, E, 1));
    attackRamp[0] = _mm_cvtss_f32(A);
    attackRamp[1] = _mm_cvtss_f32(_mm_shuffle_ps(A, A, 1));
    gain[0] = _mm_cvtss_f32(G);
    gain[1] = _mm_cvtss_f32(_mm_shuffle_ps(G, G, 1));
    rmsPosition = rms.position;
    rmsSum = rms.sum;
    if (Metered) {
        inPeak = _mm_max_ps(inPeak, _mm_movehl_ps(inPeak, inPeak));
        outPeak = _mm_max_ps(outPeak, _mm_movehl_ps(outPeak, outPeak));
        peaks[0] = _mm_cvtss_f32(inPeak);
        peaks[1] = _mm_cvtss_f32(_mm_shuffle_ps(inPeak, inPeak, 1));
        peaks[2] = _mm_cvtss_f32(outPeak);
        peaks[3] = _mm_cvtss_f32(_mm_shuffle_ps(outPeak, outPeak, 1));
    }
}
#endif

void CompandCore::process(const float* inL, const float* inR, float* outL, float* outR, long frames, long mode,
                          bool plain) {
    if (frames <= 0 || (mode != 1 && mode != 2)) return;
    if (bypass) {
        if (outL != inL) std::memmove(outL, inL, sizeof(float) * static_cast<size_t>(frames));
        if (mode == 2 && outR != inR) std::memmove(outR, inR, sizeof(float) * static_cast<size_t>(frames));
        return;
    }
    if (!gainTable) return;
    FlushDenormals flush;
    const bool rms = detectorMode == 1;
    if (mode == 1) {
        if (rms)
            processMono<true>(inL, outL, frames);
        else
            processMono<false>(inL, outL, frames);
        return;
    }
    if (linked != 0) {
        if (rms)
            processStereo<true, true>(inL, inR, outL, outR, frames);
        else
            processStereo<false, true>(inL, inR, outL, outR, frames);
        return;
    }
#ifdef COMPAND_HAS_SSE
    if (!plain) {
        if (rms)
            processUnlinkedLanes<true, false>(inL, inR, outL, outR, frames, nullptr);
        else
            processUnlinkedLanes<false, false>(inL, inR, outL, outR, frames, nullptr);
        return;
    }
#else
    (void)plain;
#endif
    if (rms)
        processStereo<true, false>(inL, inR, outL, outR, frames);
    else
        processStereo<false, false>(inL, inR, outL, outR, frames);
}

void CompandCore::CompProcess(const float* inLeft, const float* inRight, float* outLeft, float* outRight, long frames,
                              long mode) {
    process(inLeft, inRight, outLeft, outRight, frames, mode, false);
}

void CompandCore::CompProcessPlain(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                                   long frames, long mode) {
    process(inLeft, inRight, outLeft, outRight, frames, mode, true);
}

void CompandCore::processRaisingPeaks(const float* inL, const float* inR, float* outL, float* outR, long frames,
                                      long mode, float peaks[4]) {
    // The input's peaks first: the output may overwrite it.
    const auto n = static_cast<std::size_t>(frames);
    peaks[0] = raisePeak(peaks[0], inL, n);
    peaks[1] = raisePeak(peaks[1], inR, n);
    CompProcess(inL, inR, outL, outR, frames, mode);
    peaks[2] = raisePeak(peaks[2], outL, n);
    peaks[3] = raisePeak(peaks[3], outR, n);
}

void CompandCore::processMonoWithPeaks(const float* in, float* out, long frames, float peaks[4]) {
    // Both holds of each pair follow the one channel.
    if (frames > 0) processRaisingPeaks(in, in, out, out, frames, 1, peaks);
}

void CompandCore::processStereoWithPeaks(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                                         long frames, float peaks[4]) {
    if (frames <= 0) return;
#ifdef COMPAND_HAS_SSE
    if (!bypass && gainTable && linked == 0) {
        FlushDenormals flush;
        if (detectorMode == 1)
            processUnlinkedLanes<true, true>(inLeft, inRight, outLeft, outRight, frames, peaks);
        else
            processUnlinkedLanes<false, true>(inLeft, inRight, outLeft, outRight, frames, peaks);
        return;
    }
#endif
    processRaisingPeaks(inLeft, inRight, outLeft, outRight, frames, 2, peaks);
}

float CompandCore::settingFor(compandparams::Param row, double value, double sampleRate) {
    namespace P = compandparams;
    const auto unit = static_cast<float>(value);
    switch (row) {
    case P::kRatio: return ratioFromParameter(value);
    case P::kAttack: return attackCoefficient(unit, sampleRate);
    case P::kRelease: return releaseCoefficient(unit, sampleRate);
    case P::kMakeupGain: return makeupFromDb(unit);
    case P::kStereoLinked:
    case P::kRmsOrPeak: return unit >= -2147483648.0f && unit < 2147483648.0f ? std::trunc(unit) : 0.0f;
    default: return unit;
    }
}

void CompandCore::take(compandparams::Param row, float setting) {
    namespace P = compandparams;
    switch (row) {
    case P::kRatio:
        ratio = setting;
        tablePending = true;
        break;
    case P::kThreshold:
        threshold = thresholdAsSet_ = setting;
        thresholdTaken_ = true;
        thresholdPending = true;
        break;
    case P::kSoftKnee:
        softKnee = setting;
        if (options_.kneeTakesThresholdAsSet && thresholdTaken_) threshold = thresholdAsSet_;
        thresholdPending = true;
        break;
    case P::kAttack: attackCoef = setting; break;
    case P::kRelease: releaseCoef = setting; break;
    case P::kMakeupGain: makeup = setting; break;
    case P::kStereoLinked: linked = static_cast<std::int32_t>(setting); break;
    case P::kRmsOrPeak: detectorMode = static_cast<std::int32_t>(setting); break;
    default: break;
    }
}

bool CompandMeters::windowPassed(std::uint32_t frames, double window) {
    framesSinceFall += frames;
    if (!(window >= 0.0)) window = 0.0;
    if (window > 4294967295.0) window = 4294967295.0;
    return framesSinceFall > static_cast<std::uint32_t>(window);
}

void CompandMeters::fall() {
    framesSinceFall = 0;
    for (float& p : peaks) p *= 0.7f;
}
