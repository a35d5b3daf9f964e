#include "VosskerEngine.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

#include <emmintrin.h>

namespace vsk {

namespace {

// The window of four grains at `now`: a short grain is one Hann window,
// 0.5 - 0.5 cos(2 pi w (now - start)); a long one fades in the same way, fades out by the angle
// w (now - fade - fadeOutStart), and holds 1 between. The gain is sin^2(pi x): windowPhase gives
// x folded into 0 .. 1/2, or NaN on the flat top; windowGain the gain of that, from a series for
// the sine in float: within 4e-7 of the exact value.
inline __m128 windowPhase(__m128 now, __m128 start, __m128 fadeInEnd, __m128 fadeOutStart, __m128 w, __m128 fade) {
    const __m128 first = _mm_or_ps(_mm_cmpeq_ps(fadeInEnd, fadeOutStart), _mm_cmple_ps(now, fadeInEnd));
    const __m128 last = _mm_andnot_ps(first, _mm_cmpge_ps(now, fadeOutStart));
    const __m128 in = _mm_mul_ps(_mm_sub_ps(now, start), w);
    const __m128 out = _mm_mul_ps(_mm_sub_ps(_mm_sub_ps(now, fadeOutStart), fade), w);
    const __m128 sign = _mm_set1_ps(-0.0f);
    // sin^2(pi x) has period 1: x less the nearest whole number (from 2^23 on every float is whole).
    __m128 x = _mm_min_ps(_mm_andnot_ps(sign, _mm_or_ps(_mm_and_ps(first, in), _mm_andnot_ps(first, out))), _mm_set1_ps(0x1p23f));
    x = _mm_andnot_ps(sign, _mm_sub_ps(x, _mm_cvtepi32_ps(_mm_cvttps_epi32(_mm_add_ps(x, _mm_set1_ps(0.5f))))));
    const __m128 fading = _mm_or_ps(first, last);
    return _mm_or_ps(_mm_and_ps(fading, x), _mm_andnot_ps(fading, _mm_castsi128_ps(_mm_set1_epi32(-1))));
}

inline __m128 windowGain(__m128 x) {
    const __m128 z = _mm_mul_ps(x, _mm_set1_ps(3.14159265f));
    const __m128 z2 = _mm_mul_ps(z, z);
    __m128 p = _mm_set1_ps(-2.5052108e-8f);
    p = _mm_add_ps(_mm_mul_ps(p, z2), _mm_set1_ps(2.7557319e-6f));
    p = _mm_add_ps(_mm_mul_ps(p, z2), _mm_set1_ps(-1.9841270e-4f));
    p = _mm_add_ps(_mm_mul_ps(p, z2), _mm_set1_ps(8.3333333e-3f));
    p = _mm_add_ps(_mm_mul_ps(p, z2), _mm_set1_ps(-1.6666667e-1f));
    const __m128 sine = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(p, z2), z), z);
    const __m128 flat = _mm_cmpunord_ps(x, x);
    return _mm_or_ps(_mm_andnot_ps(flat, _mm_mul_ps(sine, sine)), _mm_and_ps(flat, _mm_set1_ps(1.0f)));
}

// The values that ramp linearly across a control block and land on their targets at its end.
constexpr int kRamped[] = {kTimeVari, kFeedback, kGrainSize, kGStartVari, kDensity,
                           kOctave,   kOctVari,  kGReversal, kMix};
static_assert(kTimeVari + 7 == kGReversal && kFeedback == kTimeVari + 1 && kGrainSize == kTimeVari + 2 &&
                  kDensity == kTimeVari + 3 && kGStartVari == kTimeVari + 4 && kOctave == kTimeVari + 5 &&
                  kOctVari == kTimeVari + 6,
              "the ramped values kTimeVari .. kGReversal are contiguous");


// Where the running values start after allocation; the first blocks ramp and glide from here.
VosskerEngine::Values initialValues() {
    VosskerEngine::Values v{};
    v[kTime] = 0.3f;
    v[kTimeVari] = 0.5f;
    v[kGrainSize] = 0.2f;
    v[kDensity] = 0.4f;
    v[kGReversal] = 1.0f;
    v[kFilterFreq] = 1.0f;
    v[kResonance] = 0.5f;
    v[kMix] = 1.0f;
    v[kTuning] = 1.0f;
    v[kPitch0] = 1.0f;
    return v;
}

}  // namespace

__m128 saturate4(__m128 v) {
    const __m128 sign = _mm_set1_ps(-0.0f), one = _mm_set1_ps(1.0f);
    const __m128 a = _mm_andnot_ps(sign, v);
    // Above tan(3 pi / 8): pi/2 - atan(1/a); above tan(pi/8): pi/4 + atan((a - 1) / (a + 1)).
    const __m128 high = _mm_cmpgt_ps(a, _mm_set1_ps(2.414213562373095f));
    const __m128 middle = _mm_andnot_ps(high, _mm_cmpgt_ps(a, _mm_set1_ps(0.4142135623730950f)));
    const __m128 num = _mm_or_ps(_mm_and_ps(high, _mm_set1_ps(-1.0f)),
                                 _mm_or_ps(_mm_and_ps(middle, _mm_sub_ps(a, one)), _mm_andnot_ps(_mm_or_ps(high, middle), a)));
    const __m128 den = _mm_or_ps(_mm_and_ps(high, a), _mm_or_ps(_mm_and_ps(middle, _mm_add_ps(a, one)),
                                                                _mm_andnot_ps(_mm_or_ps(high, middle), one)));
    const __m128 x = _mm_div_ps(num, den);
    const __m128 base = _mm_or_ps(_mm_and_ps(high, _mm_set1_ps(1.5707963267948966f)),
                                  _mm_and_ps(middle, _mm_set1_ps(0.7853981633974483f)));
    const __m128 z = _mm_mul_ps(x, x);
    __m128 p = _mm_set1_ps(8.05374449538e-2f);
    p = _mm_add_ps(_mm_mul_ps(p, z), _mm_set1_ps(-1.38776856032e-1f));
    p = _mm_add_ps(_mm_mul_ps(p, z), _mm_set1_ps(1.99777106478e-1f));
    p = _mm_add_ps(_mm_mul_ps(p, z), _mm_set1_ps(-3.33329491539e-1f));
    const __m128 r = _mm_add_ps(base, _mm_add_ps(_mm_mul_ps(_mm_mul_ps(p, z), x), x));
    return _mm_add_ps(_mm_xor_ps(r, _mm_and_ps(sign, v)), _mm_set1_ps(1e-6f));
}

const std::array<float, kNumRatios>& ratioTable() {
    static const std::array<float, kNumRatios> table = [] {
        std::array<float, kNumRatios> t{};
        for (int k = 0; k < 12; ++k) t[static_cast<size_t>(k)] = static_cast<float>(std::pow(2.0, k / 12.0));
        t[6] = 1.4142135f;
        t[12] = 2.0f;
        const float just[12] = {1.0f,        16.0f / 15, 9.0f / 8, 6.0f / 5, 5.0f / 4, 4.0f / 3,
                                7.0f / 5,    3.0f / 2,   8.0f / 5, 5.0f / 3, 7.0f / 4, 15.0f / 8};
        for (int k = 0; k < 12; ++k) t[static_cast<size_t>(13 + k)] = just[k];
        t[25] = 2.0f;
        return t;
    }();
    return table;
}

void Slots::clear() {
    for (int i = 0; i < kNumSlots; ++i) {
        start[i] = length[i] = end[i] = fadeInEnd[i] = fadeOutStart[i] = windowFactor[i] = 0;
        offset[i] = position[i] = increment[i] = 0;
        active[i] = 0;
    }
}

Grain Slots::grain(int i) const {
    Grain g;
    g.start = start[i];
    g.length = length[i];
    g.end = end[i];
    g.fadeInEnd = fadeInEnd[i];
    g.fadeOutStart = fadeOutStart[i];
    g.windowFactor = windowFactor[i];
    g.offset = offset[i];
    g.position = position[i];
    g.increment = increment[i];
    g.active = active[i] ? 1 : 0;
    return g;
}

VosskerEngine::VosskerEngine() { run_ = tgt_ = initialValues(); }

bool VosskerEngine::allocate(uint32_t channels, double sampleRate) {
    release();
    lines_.reset(new (std::nothrow) float[2 * static_cast<size_t>(kLineLength + kLinePad)]());
    if (!lines_) {
        release();
        return false;
    }
    channels_ = channels;
    rate_ = sampleRate;
    fade_ = static_cast<float>(0.05 * sampleRate);
    write_ = now_ = lastSpawn_ = 0;
    slots_.clear();
    run_ = tgt_ = initialValues();
    step_ = {};
    glide_ = {};
    filterL_.clear();
    filterR_.clear();
    dcL_.clear();
    dcR_.clear();
    blockLeft_ = 0;
    return true;
}

void VosskerEngine::release() {
    lines_.reset();
}

void VosskerEngine::reset() {
    if (!allocated()) return;
    slots_.clear();
    std::memset(lines_.get(), 0, sizeof(float) * 2 * static_cast<size_t>(kLineLength + kLinePad));
    filterL_.clear();
    filterR_.clear();
    dcL_.clear();
    dcR_.clear();
    now_ = lastSpawn_ = 0;
}

int VosskerEngine::activeGrains() const {
    int n = 0;
    for (int32_t a : slots_.active) n += a ? 1 : 0;
    return n;
}

VosskerEngine::Values VosskerEngine::clampValues(const float* params) {
    Values v{};
    for (int id = 0; id < kNumParams; ++id) {
        const ParamDef& p = kParams[id];
        const float lo = id == kOctave ? kOctavePlayMin : p.minValue;
        const float hi = id == kOctave ? kOctavePlayMax : p.maxValue;
        v[static_cast<size_t>(id)] = delaydsp::clampParameter(params[id], lo, hi, p.defaultValue);
    }
    return v;
}

float VosskerEngine::lockDelay(float d, float q) {
    if (q > d) return q / std::trunc(q / d);
    return q * std::trunc(d / q);
}

float VosskerEngine::unitDraw() {
    rng_ = randomULong(rng_);
    return static_cast<float>(rng_) * 0x1p-32f;
}

float VosskerEngine::bipolarDraw() {
    rng_ = randomULong(rng_);
    return static_cast<float>(static_cast<double>(static_cast<float>(rng_)) * 0x1p-31 - 1.0);
}

void VosskerEngine::startBlock(const float* params, double tempo) {
    tgt_ = clampValues(params);
    const float k = 1.0f / static_cast<float>(delaydsp::kControlBlock);
    for (int id : kRamped) step_[static_cast<size_t>(id)] = (tgt_[static_cast<size_t>(id)] - run_[static_cast<size_t>(id)]) * k;
    glide_.aim(run_[kTime], tgt_[kTime], rate_);
    pitchCount_ = 0;
    for (int c = 0; c < 12; ++c)
        if (tgt_[static_cast<size_t>(kPitch0 + c)] == 1.0f) pitchList_[static_cast<size_t>(pitchCount_++)] = c;
    // Without a usable tempo the quantum is 0 and the delay stays unlocked.
    quantum_ = static_cast<float>(static_cast<double>(delaydsp::beatsPerSecond(tempo)) * rate_);
    coef_ = delaydsp::filterCoefficients(tgt_[kFilterFreq], tgt_[kResonance], rate_);
    run_[kFilterFreq] = coef_.freq;
    run_[kResonance] = tgt_[kResonance];
    pole_ = delaydsp::dcPole(rate_);
    blockLeft_ = delaydsp::kControlBlock;
}

void VosskerEngine::endBlock() {
    for (int id : kRamped) run_[static_cast<size_t>(id)] = tgt_[static_cast<size_t>(id)];
}

void VosskerEngine::spawn(float d, float grainLength, float interval) {
    int i = 0;
    while (i < kNumSlots && slots_.active[i]) ++i;
    if (i == kNumSlots) return;
    Slots& g = slots_;
    lastSpawn_ = now_;
    g.active[i] = -1;
    float u = unitDraw();
    const float start = static_cast<float>(now_ + static_cast<double>(u) * interval * run_[kGStartVari] * 0.01);
    g.start[i] = start;
    g.length[i] = grainLength;
    g.end[i] = start + grainLength;
    if (grainLength > 0 && grainLength / rate_ > 0.1) {
        const float fade = static_cast<float>(0.05 * rate_);
        g.fadeInEnd[i] = start + fade;
        g.fadeOutStart[i] = g.end[i] - fade;
        g.windowFactor[i] = static_cast<float>(10.0 / rate_);
    } else if (grainLength > 0) {
        g.fadeInEnd[i] = g.fadeOutStart[i] = 0;
        g.windowFactor[i] = 1.0f / grainLength;
    } else {
        g.windowFactor[i] = 1.0f;
    }

    u = unitDraw();
    float ratio = 1.0f;
    if (pitchCount_ > 0) {
        float t = u * static_cast<float>(pitchCount_);
        if (t >= static_cast<float>(pitchCount_)) t = static_cast<float>(pitchCount_ - 1);
        const int c = pitchList_[static_cast<size_t>(t)];
        ratio = ratioTable()[static_cast<size_t>(tgt_[kTuning] > 0.5f ? 13 + c : c)];
    }
    float b = bipolarDraw();
    const int e = static_cast<int>(std::trunc(static_cast<float>(static_cast<double>(b) * run_[kOctVari]) + run_[kOctave]));
    float inc = ratio * std::ldexp(1.0f, e);
    b = bipolarDraw();
    g.offset[i] = (static_cast<float>(static_cast<double>(b) * run_[kTimeVari] * 0.01f) + inc) * d;
    g.position[i] = static_cast<float>(write_) - g.offset[i];
    u = unitDraw();
    if (u < 0.01f * run_[kGReversal]) inc = -inc;
    g.increment[i] = inc;
}

double VosskerEngine::gain(int slot) const {
    const Slots& g = slots_;
    const int i = slot;
    const __m128 w = windowGain(windowPhase(_mm_set1_ps(static_cast<float>(now_)), _mm_set1_ps(g.start[i]),
                                            _mm_set1_ps(g.fadeInEnd[i]), _mm_set1_ps(g.fadeOutStart[i]),
                                            _mm_set1_ps(g.windowFactor[i]), _mm_set1_ps(fade_)));
    return _mm_cvtss_f32(w);
}

void VosskerEngine::rebase() {
    now_ -= kRebase;
    lastSpawn_ = std::max(lastSpawn_ - kRebase, INT_MIN / 2);
    const float r = static_cast<float>(kRebase);
    for (int i = 0; i < kNumSlots; ++i) {
        slots_.start[i] -= r;
        slots_.end[i] -= r;
        slots_.fadeInEnd[i] -= r;
        slots_.fadeOutStart[i] -= r;
    }
}

// Where every started grain of frame k of the span reads, four slots to a vector: its first tap
// and fraction, its window phase and whether it plays; then its step along the line.
[[gnu::always_inline]] inline void VosskerEngine::placeGrains(float nowf, uint32_t k) {
    Slots& g = slots_;
    Span& s = span_;
    const __m128 now = _mm_set1_ps(nowf);
    const __m128 lineLength = _mm_set1_ps(static_cast<float>(kLineLength));
    const __m128 zero = _mm_setzero_ps();
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 fade = _mm_set1_ps(fade_);
    for (int o = 0; o < kNumSlots; o += 4) {
        const __m128 active = _mm_castsi128_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(g.active + o)));
        const __m128 started = _mm_and_ps(active, _mm_cmple_ps(_mm_load_ps(g.start + o), now));
        _mm_store_ps(reinterpret_cast<float*>(s.live[k] + o), started);
        if (_mm_movemask_ps(started) == 0) continue;
        _mm_store_ps(s.phase[k] + o, windowPhase(now, _mm_load_ps(g.start + o), _mm_load_ps(g.fadeInEnd + o),
                                                 _mm_load_ps(g.fadeOutStart + o), _mm_load_ps(g.windowFactor + o), fade));

        // Taps j - 1 .. j + 2 of both lines, j = floor(position).
        const __m128 pos = _mm_load_ps(g.position + o);
        __m128i j = _mm_cvttps_epi32(pos);
        __m128 base = _mm_cvtepi32_ps(j);
        if (_mm_movemask_ps(pos)) {  // truncation moved a negative position up (only a fresh grain's)
            const __m128 above = _mm_cmpgt_ps(base, pos);
            j = _mm_add_epi32(j, _mm_castps_si128(above));
            base = _mm_sub_ps(base, _mm_and_ps(above, one));
        }
        _mm_store_ps(s.fraction[k] + o, _mm_sub_ps(pos, base));
        _mm_store_si128(reinterpret_cast<__m128i*>(s.at[k] + o),
                        _mm_and_si128(_mm_sub_epi32(j, _mm_set1_epi32(1)), _mm_set1_epi32(kLineMask)));

        // The step, wrapped into 0 .. 2^21 (a fresh grain may start several lengths outside).
        __m128 next = _mm_add_ps(pos, _mm_load_ps(g.increment + o));
        for (;;) {
            const __m128 over = _mm_and_ps(started, _mm_cmpgt_ps(next, lineLength));
            const __m128 under = _mm_and_ps(started, _mm_cmplt_ps(next, zero));
            if (_mm_movemask_ps(_mm_or_ps(over, under)) == 0) break;
            next = _mm_add_ps(_mm_sub_ps(next, _mm_and_ps(over, lineLength)), _mm_and_ps(under, lineLength));
        }
        _mm_store_ps(g.position + o, _mm_or_ps(_mm_and_ps(started, next), _mm_andnot_ps(started, pos)));
    }
}

// True when a grain of frame k reads one of the `pending` frames from index pendingFrom on, which
// are not written to the lines yet: taps at .. at + 3 meet them when
// (at + 3 - pendingFrom) & mask < pending + 3.
[[gnu::always_inline]] inline bool VosskerEngine::readsPending(uint32_t k, int32_t pendingFrom, uint32_t pending) const {
    const Span& s = span_;
    const __m128i from = _mm_set1_epi32(pendingFrom - 3), mask = _mm_set1_epi32(kLineMask);
    const __m128i limit = _mm_set1_epi32(static_cast<int32_t>(pending) + 3);
    for (int o = 0; o < kNumSlots; o += 4) {
        const __m128i live = _mm_load_si128(reinterpret_cast<const __m128i*>(s.live[k] + o));
        const __m128i d = _mm_and_si128(_mm_sub_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(s.at[k] + o)), from), mask);
        if (_mm_movemask_epi8(_mm_and_si128(live, _mm_cmplt_epi32(d, limit)))) return true;
    }
    return false;
}

// The wet sums of frames from .. to: every placed grain's cubic read of both lines times half its
// window gain, summed in slot order as one grain at a time would. The frames do not depend on each
// other: each grain's share is kept, and four frames' sums are then formed side by side in one
// vector (same order of additions per frame, without one long chain of additions per frame).
void VosskerEngine::readGrains(uint32_t from, uint32_t to) {
    Span& s = span_;
    const float* lines = lines_.get();
    for (uint32_t k = from; k < to; ++k) {
        for (int o = 0; o < kNumSlots; o += 4) {
            const __m128 live = _mm_load_ps(reinterpret_cast<const float*>(s.live[k] + o));
            if (_mm_movemask_ps(live) == 0) {
                _mm_store_ps(s.grainL[k] + o, _mm_setzero_ps());
                _mm_store_ps(s.grainR[k] + o, _mm_setzero_ps());
                continue;
            }
            const int32_t* at = s.at[k] + o;
            __m128 a0 = _mm_loadu_ps(lines + 2 * static_cast<size_t>(at[0]));
            __m128 a1 = _mm_loadu_ps(lines + 2 * static_cast<size_t>(at[1]));
            __m128 a2 = _mm_loadu_ps(lines + 2 * static_cast<size_t>(at[2]));
            __m128 a3 = _mm_loadu_ps(lines + 2 * static_cast<size_t>(at[3]));
            __m128 b0 = _mm_loadu_ps(lines + 2 * static_cast<size_t>(at[0]) + 4);
            __m128 b1 = _mm_loadu_ps(lines + 2 * static_cast<size_t>(at[1]) + 4);
            __m128 b2 = _mm_loadu_ps(lines + 2 * static_cast<size_t>(at[2]) + 4);
            __m128 b3 = _mm_loadu_ps(lines + 2 * static_cast<size_t>(at[3]) + 4);
            _MM_TRANSPOSE4_PS(a0, a1, a2, a3);  // y0 left, y0 right, y1 left, y1 right
            _MM_TRANSPOSE4_PS(b0, b1, b2, b3);  // y2 left, y2 right, y3 left, y3 right
            const __m128 f = _mm_load_ps(s.fraction[k] + o);
            const __m128 gain = _mm_mul_ps(_mm_set1_ps(0.5f), windowGain(_mm_load_ps(s.phase[k] + o)));
            _mm_store_ps(s.grainL[k] + o, _mm_and_ps(live, _mm_mul_ps(gain, delaydsp::catmullRom4(a0, a2, b0, b2, f))));
            _mm_store_ps(s.grainR[k] + o, _mm_and_ps(live, _mm_mul_ps(gain, delaydsp::catmullRom4(a1, a3, b1, b3, f))));
        }
    }
    // A silent slot adds +0, which leaves a sum started from +0 unchanged. Rows past `to` hold
    // older shares; their sums are written again before they are used.
    const auto sum4 = [](const float (*grain)[kNumSlots], float* wet) {
        __m128 sum = _mm_setzero_ps();
        for (int o = 0; o < kNumSlots; o += 4) {
            __m128 r0 = _mm_load_ps(grain[0] + o), r1 = _mm_load_ps(grain[1] + o);
            __m128 r2 = _mm_load_ps(grain[2] + o), r3 = _mm_load_ps(grain[3] + o);
            _MM_TRANSPOSE4_PS(r0, r1, r2, r3);  // slot o .. o + 3, each over the four frames
            sum = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_add_ps(sum, r0), r1), r2), r3);
        }
        _mm_storeu_ps(wet, sum);
    };
    for (uint32_t k = from; k < to; k += 4) {
        sum4(s.grainL + k, s.wetL + k);
        sum4(s.grainR + k, s.wetR + k);
    }
}

void VosskerEngine::process(const float* inL, const float* inR, float* outL, float* outR, uint32_t frames,
                            const float* params, double tempo) {
    if (!allocated()) return;
    if (frames == 0) {
        tgt_ = clampValues(params);
        endBlock();
        blockLeft_ = 0;
        return;
    }
    const bool stereo = channels_ == 2 && inR && outR;
    for (uint32_t i = 0; i < frames;) {
        if (blockLeft_ == 0) startBlock(params, tempo);
        const uint32_t n = std::min(frames - i, blockLeft_);
        runSpan(inL + i, stereo ? inR + i : nullptr, outL + i, stereo ? outR + i : nullptr, n);
        i += n;
        blockLeft_ -= n;
        if (blockLeft_ == 0) endBlock();
    }
}

// Frames of one control block: the bookkeeping and where the grains read sample by sample, then
// the reads, the feedback paths and line writes of a run of frames together, as soon as a grain
// would read a frame not yet written, and at the end.
void VosskerEngine::runSpan(const float* inL, const float* inR, float* outL, float* outR, uint32_t frames) {
    uint32_t written = 0;
    int32_t writeFrom = write_;
    // Delay, grain length and spawn interval follow from time, size and density alone (lock and
    // quantum hold for the block): worked out again only when one of those moved.
    float time = NAN, size = NAN, density = NAN, d = 0, grainLength = 0, interval = 0;
    for (uint32_t k = 0; k < frames; ++k) {
        if (run_[kGrainSize] <= 0) run_[kGrainSize] = 0.1f;
        if (run_[kDensity] <= 0) run_[kDensity] = 0;
        if (run_[kTime] != time || run_[kGrainSize] != size || run_[kDensity] != density) {
            time = run_[kTime];
            size = run_[kGrainSize];
            density = run_[kDensity];
            d = static_cast<float>(static_cast<double>(time) * rate_ * 0.001 + 2.0);
            if (tgt_[kTimeLock] >= 0.5f && quantum_ > 0) d = lockDelay(d, quantum_);
            grainLength = d * size * 0.01f;
            interval = density > 0 ? grainLength / (density * 4.0f * 0.01f) : 1e33f;
        }
        delay_ = d;
        if (static_cast<float>(lastSpawn_) + interval < static_cast<float>(now_)) spawn(d, grainLength, interval);

        const float nowf = static_cast<float>(now_);
        placeGrains(nowf, k);
        if (k > written && readsPending(k, writeFrom, k - written)) {
            readGrains(written, k);
            feedBack(inL, inR, outL, outR, written, k, writeFrom);
            written = k;
            writeFrom = write_;
        }
        span_.mix[k] = run_[kMix];
        span_.feedback[k] = 0.01f * run_[kFeedback];

        write_ = (write_ + 1) & kLineMask;
        // The ramped values: kTimeVari .. kGReversal, and kMix.
        _mm_storeu_ps(&run_[kTimeVari], _mm_add_ps(_mm_loadu_ps(&run_[kTimeVari]), _mm_loadu_ps(&step_[kTimeVari])));
        _mm_storeu_ps(&run_[kTimeVari + 4], _mm_add_ps(_mm_loadu_ps(&run_[kTimeVari + 4]), _mm_loadu_ps(&step_[kTimeVari + 4])));
        run_[kMix] += step_[kMix];
        for (int o = 0; o < kNumSlots; o += 4) {
            const __m128i ended = _mm_castps_si128(_mm_cmplt_ps(_mm_load_ps(slots_.end + o), _mm_set1_ps(nowf)));
            __m128i* active = reinterpret_cast<__m128i*>(slots_.active + o);
            _mm_store_si128(active, _mm_andnot_si128(ended, _mm_load_si128(active)));
        }
        run_[kTime] = glide_.advance(run_[kTime], tgt_[kTime]);
        if (++now_ >= 2 * kRebase) rebase();
    }
    readGrains(written, frames);
    feedBack(inL, inR, outL, outR, written, frames, writeFrom);
}

// Frames from .. to of the span: input plus fed-back grains through the filter and DC blocker
// into the lines (from index writeFrom on), and the dry/wet mix out. inR is null for one channel.
// Both channels run in the two lanes of one vector, each with the operations of
// FeedbackFilter::run and DCBlocker::run in their order; the line values of two frames are then
// worked out together.
void VosskerEngine::feedBack(const float* inL, const float* inR, float* outL, float* outR, uint32_t from,
                             uint32_t to, int32_t writeFrom) {
    Span& s = span_;
    const delaydsp::FilterCoefficients& c = coef_;
    const __m128 a0 = _mm_set1_ps(c.a0), a1 = _mm_set1_ps(c.a1), b1 = _mm_set1_ps(c.b1), b2 = _mm_set1_ps(c.b2);
    const __m128 pole = _mm_set1_ps(pole_), tiny = _mm_set1_ps(1e-30f), sign = _mm_set1_ps(-0.0f);
    const __m128 useFilter = c.inPath ? _mm_castsi128_ps(_mm_set1_epi32(-1)) : _mm_setzero_ps();
    // Filter and DC state, left and right in lanes 0 and 1.
    __m128 x1 = _mm_setr_ps(filterL_.x1, filterR_.x1, 0, 0), x2 = _mm_setr_ps(filterL_.x2, filterR_.x2, 0, 0);
    __m128 y1 = _mm_setr_ps(filterL_.y1, filterR_.y1, 0, 0), y2 = _mm_setr_ps(filterL_.y2, filterR_.y2, 0, 0);
    __m128 zPrev = _mm_setr_ps(dcL_.zPrev, dcR_.zPrev, 0, 0), vPrev = _mm_setr_ps(dcL_.vPrev, dcR_.vPrev, 0, 0);
    const __m128d hundredth = _mm_set1_pd(0.01), oneD = _mm_set1_pd(1.0);
    for (uint32_t k = from; k < to; ++k) {
        const __m128 in = _mm_setr_ps(inL[k], inR ? inR[k] : 0.0f, 0, 0);
        const __m128 wet = _mm_setr_ps(s.wetL[k], s.wetR[k], 0, 0);
        const __m128 x = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(s.feedback[k]), wet), in);
        __m128 v = x;
        if (!c.atNyquist) {
            const __m128 y = delaydsp::filterStep(x, a0, a1, b1, b2, x1, x2, y1, y2);
            v = _mm_or_ps(_mm_and_ps(useFilter, y), _mm_andnot_ps(useFilter, x));
        }
        __m128 z = _mm_add_ps(_mm_sub_ps(v, vPrev), _mm_mul_ps(pole, zPrev));
        z = _mm_andnot_ps(_mm_cmplt_ps(_mm_andnot_ps(sign, z), tiny), z);
        vPrev = v;
        zPrev = z;
        _mm_storel_pi(reinterpret_cast<__m64*>(s.z + 2 * k), z);

        // dry/wet in double: wet * mix * 0.01 + x * (1 - 0.01 * mix).
        const __m128d mix = _mm_set1_pd(static_cast<double>(s.mix[k]));
        const __m128 out = _mm_cvtpd_ps(_mm_add_pd(_mm_mul_pd(_mm_mul_pd(_mm_cvtps_pd(wet), mix), hundredth),
                                                   _mm_mul_pd(_mm_cvtps_pd(in), _mm_sub_pd(oneD, _mm_mul_pd(hundredth, mix)))));
        outL[k] = _mm_cvtss_f32(out);
        if (inR) outR[k] = _mm_cvtss_f32(_mm_shuffle_ps(out, out, 1));
    }
    if (c.atNyquist) {
        filterL_.clear();
        filterR_.clear();
    } else {
        alignas(16) float t[4][4];
        _mm_store_ps(t[0], x1);
        _mm_store_ps(t[1], x2);
        _mm_store_ps(t[2], y1);
        _mm_store_ps(t[3], y2);
        filterL_ = {t[0][0], t[1][0], t[2][0], t[3][0]};
        if (inR) filterR_ = {t[0][1], t[1][1], t[2][1], t[3][1]};
    }
    alignas(16) float zp[4], vp[4];
    _mm_store_ps(zp, zPrev);
    _mm_store_ps(vp, vPrev);
    dcL_ = {zp[0], vp[0]};
    if (inR) dcR_ = {zp[1], vp[1]};

    // The line writes, two frames at a time (the right line only with two channels).
    float* lines = lines_.get();
    for (uint32_t k = from; k < to; k += 2) {
        const __m128 line = saturate4(_mm_loadu_ps(s.z + 2 * k));
        const int32_t w = (writeFrom + static_cast<int32_t>(k - from)) & kLineMask;
        float* frame = lines + 2 * static_cast<size_t>(w);
        float* next = lines + 2 * static_cast<size_t>((w + 1) & kLineMask);
        if (inR) {
            _mm_storel_pi(reinterpret_cast<__m64*>(frame), line);
            if (k + 1 < to) _mm_storeh_pi(reinterpret_cast<__m64*>(next), line);
        } else {
            frame[0] = _mm_cvtss_f32(line);
            if (k + 1 < to) next[0] = _mm_cvtss_f32(_mm_movehl_ps(line, line));
        }
        if (w < kLinePad || ((w + 1) & kLineMask) < kLinePad) {
            for (int32_t i = 0; i < kLinePad; ++i) {
                lines[2 * static_cast<size_t>(kLineLength + i)] = lines[2 * static_cast<size_t>(i)];
                lines[2 * static_cast<size_t>(kLineLength + i) + 1] = lines[2 * static_cast<size_t>(i) + 1];
            }
        }
    }
}

}  // namespace vsk
