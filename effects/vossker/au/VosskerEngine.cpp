#include "VosskerEngine.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <type_traits>

#include <emmintrin.h>

namespace vsk {

namespace {

constexpr double kTwoPi = 6.283185307179586;

// Four grains' part of a frame's wet sums: each grain's cubic read of both lines at the taps from
// t0 .. t3 on with fraction f, as the four taps' Catmull-Rom weights times half the window gain g
// (0 for a grain that does not play). Left and right come out twice: the sums of lanes 0, 1 and 2, 3.
[[gnu::always_inline]] inline __m128 wetOfFrame(const float* t0, const float* t1, const float* t2, const float* t3,
                                                __m128 f, __m128 g) {
    // w0 = g (f^2 - f / 2 - f^3 / 2), w1 = g (1 - 5/2 f^2 + 3/2 f^3), w2 = g (f / 2 + 2 f^2 - 3/2 f^3),
    // w3 = g (f^3 - f^2) / 2.
    const __m128 f2 = _mm_mul_ps(f, f), f3 = _mm_mul_ps(f2, f);
    const __m128 gh = _mm_mul_ps(_mm_set1_ps(0.5f), g);
    const __m128 w3 = _mm_mul_ps(gh, _mm_sub_ps(f3, f2));
    const __m128 w3x3 = _mm_mul_ps(_mm_set1_ps(3.0f), w3);
    const __m128 w0 = _mm_sub_ps(_mm_mul_ps(gh, _mm_sub_ps(f2, f)), w3);
    const __m128 w1 = _mm_add_ps(_mm_sub_ps(g, _mm_mul_ps(g, f2)), w3x3);
    const __m128 w2 = _mm_sub_ps(_mm_mul_ps(gh, _mm_add_ps(f, f2)), w3x3);
    // Per grain [w0 w0 w1 w1] for its taps j - 1, j and [w2 w2 w3 w3] for j + 1, j + 2.
    const __m128i w01lo = _mm_castps_si128(_mm_unpacklo_ps(w0, w1)), w01hi = _mm_castps_si128(_mm_unpackhi_ps(w0, w1));
    const __m128i w23lo = _mm_castps_si128(_mm_unpacklo_ps(w2, w3)), w23hi = _mm_castps_si128(_mm_unpackhi_ps(w2, w3));
    const auto tap = [](const float* t, int part, __m128i w) {
        return _mm_mul_ps(_mm_loadu_ps(t + 4 * part), _mm_castsi128_ps(w));
    };
    const __m128 s0 =
        _mm_add_ps(tap(t0, 0, _mm_shuffle_epi32(w01lo, 0x50)), tap(t0, 1, _mm_shuffle_epi32(w23lo, 0x50)));
    const __m128 s1 =
        _mm_add_ps(tap(t1, 0, _mm_shuffle_epi32(w01lo, 0xfa)), tap(t1, 1, _mm_shuffle_epi32(w23lo, 0xfa)));
    const __m128 s2 =
        _mm_add_ps(tap(t2, 0, _mm_shuffle_epi32(w01hi, 0x50)), tap(t2, 1, _mm_shuffle_epi32(w23hi, 0x50)));
    const __m128 s3 =
        _mm_add_ps(tap(t3, 0, _mm_shuffle_epi32(w01hi, 0xfa)), tap(t3, 1, _mm_shuffle_epi32(w23hi, 0xfa)));
    return _mm_add_ps(_mm_add_ps(s0, s1), _mm_add_ps(s2, s3));
}

// Half the window gain of four grains from their recurrence values: 1/4 + q.
inline __m128 halfGain(__m128d q01, __m128d q23) {
    return _mm_add_ps(_mm_set1_ps(0.25f), _mm_movelh_ps(_mm_cvtpd_ps(q01), _mm_cvtpd_ps(q23)));
}

// One step of the window recurrence: q(n + 1) = turn q(n) - q(n - 1).
inline void turnWindow(__m128d& q0, __m128d& q1, __m128d turn) {
    const __m128d next = _mm_sub_pd(_mm_mul_pd(turn, q1), q0);
    q0 = q1;
    q1 = next;
}

// Where four grains read at `pos`: the first of the four taps (j - 1 with j = floor(pos), within
// the line) and the fraction. `negative` when a position may lie below 0 (a fresh grain's).
inline __m128 tapsOf(__m128 pos, bool negative, __m128i& at) {
    __m128i j = _mm_cvttps_epi32(pos);
    __m128 base = _mm_cvtepi32_ps(j);
    if (negative) {  // truncation moved a negative position up
        const __m128 above = _mm_cmpgt_ps(base, pos);
        j = _mm_add_epi32(j, _mm_castps_si128(above));
        base = _mm_sub_ps(base, _mm_and_ps(above, _mm_set1_ps(1.0f)));
    }
    at = _mm_and_si128(_mm_sub_epi32(j, _mm_set1_epi32(1)), _mm_set1_epi32(kLineMask));
    return _mm_sub_ps(pos, base);
}

// A position one step on, wrapped into 0 .. 2^21 where `live` (a fresh grain may start several
// lengths outside).
inline __m128 wrapped(__m128 next, __m128 live) {
    const __m128 lineLength = _mm_set1_ps(static_cast<float>(kLineLength));
    for (;;) {
        const __m128 over = _mm_and_ps(live, _mm_cmpgt_ps(next, lineLength));
        const __m128 under = _mm_and_ps(live, _mm_cmplt_ps(next, _mm_setzero_ps()));
        if (_mm_movemask_ps(_mm_or_ps(over, under)) == 0) return next;
        next = _mm_add_ps(_mm_sub_ps(next, _mm_and_ps(over, lineLength)), _mm_and_ps(under, lineLength));
    }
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

const std::array<float, kNumRatios>& ratioTable() {
    static const std::array<float, kNumRatios> table = [] {
        std::array<float, kNumRatios> t{};
        for (int k = 0; k < 12; ++k) t[static_cast<size_t>(k)] = static_cast<float>(std::pow(2.0, k / 12.0));
        t[6] = 1.4142135f;
        t[12] = 2.0f;
        const float just[12] = {1.0f,     16.0f / 15, 9.0f / 8, 6.0f / 5, 5.0f / 4, 4.0f / 3,
                                7.0f / 5, 3.0f / 2,   8.0f / 5, 5.0f / 3, 7.0f / 4, 15.0f / 8};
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
        q0[i] = q1[i] = -0.25;
        turn[i] = 2;
        until[i] = INT32_MIN;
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
    coefFor_ = {NAN, NAN};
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
    nextEnd_ = INT32_MAX;
    return true;
}

void VosskerEngine::release() { lines_.reset(); }

void VosskerEngine::reset() {
    if (!allocated()) return;
    slots_.clear();
    std::memset(lines_.get(), 0, sizeof(float) * 2 * static_cast<size_t>(kLineLength + kLinePad));
    filterL_.clear();
    filterR_.clear();
    dcL_.clear();
    dcR_.clear();
    now_ = lastSpawn_ = 0;
    nextEnd_ = INT32_MAX;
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
    for (int id : kRamped)
        step_[static_cast<size_t>(id)] = (tgt_[static_cast<size_t>(id)] - run_[static_cast<size_t>(id)]) * k;
    glide_.aim(run_[kTime], tgt_[kTime], rate_);
    pitchCount_ = 0;
    for (int c = 0; c < 12; ++c)
        if (tgt_[static_cast<size_t>(kPitch0 + c)] == 1.0f) pitchList_[static_cast<size_t>(pitchCount_++)] = c;
    // Without a usable tempo the quantum is 0 and the delay stays unlocked.
    quantum_ = static_cast<float>(static_cast<double>(delaydsp::beatsPerSecond(tempo)) * rate_);
    if (!(tgt_[kFilterFreq] == coefFor_[0] && tgt_[kResonance] == coefFor_[1])) {
        coef_ = delaydsp::filterCoefficients(tgt_[kFilterFreq], tgt_[kResonance], rate_);
        coefFor_ = {tgt_[kFilterFreq], tgt_[kResonance]};
    }
    run_[kFilterFreq] = coef_.freq;
    run_[kResonance] = tgt_[kResonance];
    pole_ = delaydsp::dcPole(rate_);
    blockLeft_ = delaydsp::kControlBlock;
    rampsStill_ = true;
    for (int id : kRamped) rampsStill_ = rampsStill_ && step_[static_cast<size_t>(id)] == 0;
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
        // The reciprocal of a length below 2^-128 (from a "grain size" a hair above 0) is infinite, and
        // would make the window's phase, and the output, not a number: such a grain gets the largest
        // finite factor.
        g.windowFactor[i] = std::min(1.0f / grainLength, FLT_MAX);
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
    const int e =
        static_cast<int>(std::trunc(static_cast<float>(static_cast<double>(b) * run_[kOctVari]) + run_[kOctave]));
    float inc = ratio * std::ldexp(1.0f, e);
    b = bipolarDraw();
    g.offset[i] = (static_cast<float>(static_cast<double>(b) * run_[kTimeVari] * 0.01f) + inc) * d;
    g.position[i] = static_cast<float>(write_) - g.offset[i];
    u = unitDraw();
    if (u < 0.01f * run_[kGReversal]) inc = -inc;
    g.increment[i] = inc;
    g.until[i] = INT32_MIN;
    nextEnd_ = std::min(nextEnd_, static_cast<int32_t>(std::floor(g.end[i])) + 1);
}

// Where a slot's window starts again at sample count `now`: silent until it starts, then one
// Hann window for a short grain; a long one fades in, holds 1 and fades out, each from the cosine
// of its phase on. The recurrence keeps its error below 1e-9 over the longest stretch.
VosskerEngine::WindowStart VosskerEngine::windowStart(int i, int32_t now) const {
    const Slots& g = slots_;
    WindowStart r{-0.25, -0.25, 2.0, INT32_MAX};
    if (!g.active[i]) return r;
    const float nowf = static_cast<float>(now);
    if (!(g.start[i] <= nowf)) {
        r.until = static_cast<int32_t>(std::ceil(g.start[i]));
        return r;
    }
    const bool hann = g.fadeInEnd[i] == g.fadeOutStart[i];
    const bool first = hann || nowf <= g.fadeInEnd[i];
    const bool last = !first && nowf >= g.fadeOutStart[i];
    if (!hann) {
        if (nowf <= g.fadeInEnd[i]) r.until = static_cast<int32_t>(std::floor(g.fadeInEnd[i])) + 1;
        if (nowf < g.fadeOutStart[i]) r.until = std::min(r.until, static_cast<int32_t>(std::ceil(g.fadeOutStart[i])));
    }
    if (exactWindows_) r.until = now + 1;
    if (!first && !last) {
        r.q0 = r.q1 = 0.25;
        return r;
    }
    const double w = g.windowFactor[i];
    double x = first ? (now - static_cast<double>(g.start[i])) * w
                     : (now - static_cast<double>(g.fadeOutStart[i]) - static_cast<double>(fade_)) * w;
    x -= std::nearbyint(x);
    r.q0 = -0.25 * std::cos(kTwoPi * x);
    r.q1 = -0.25 * std::cos(kTwoPi * (x + w));
    r.turn = 2 * std::cos(kTwoPi * w);
    return r;
}

void VosskerEngine::restartWindows(int group, int32_t now) {
    Slots& g = slots_;
    for (int i = group; i < group + 4; ++i) {
        if (g.until[i] > now) continue;
        const WindowStart r = windowStart(i, now);
        g.q0[i] = r.q0;
        g.q1[i] = r.q1;
        g.turn[i] = r.turn;
        g.until[i] = r.until;
    }
}

double VosskerEngine::gain(int slot) const {
    const double q = slots_.until[slot] > now_ ? slots_.q0[slot] : windowStart(slot, now_).q0;
    return 2 * static_cast<double>(0.25f + static_cast<float>(q));
}

int32_t VosskerEngine::nextEnd() const {
    int32_t e = INT32_MAX;
    for (int i = 0; i < kNumSlots; ++i)
        if (slots_.active[i]) e = std::min(e, static_cast<int32_t>(std::floor(slots_.end[i])) + 1);
    return e;
}

// Frees the slots whose grains ended before `nowf`.
void VosskerEngine::freeEnded(float nowf) {
    for (int i = 0; i < kNumSlots; ++i) {
        if (slots_.active[i] && slots_.end[i] < nowf) {
            slots_.active[i] = 0;
            slots_.until[i] = INT32_MAX;
        }
    }
    nextEnd_ = nextEnd();
}

void VosskerEngine::rebase() {
    const auto back = [](int32_t t) {
        return t == INT32_MAX ? t : static_cast<int32_t>(std::max<int64_t>(int64_t{t} - kRebase, INT32_MIN));
    };
    now_ -= kRebase;
    lastSpawn_ = std::max(lastSpawn_ - kRebase, INT_MIN / 2);
    nextEnd_ = back(nextEnd_);
    const float r = static_cast<float>(kRebase);
    for (int i = 0; i < kNumSlots; ++i) {
        slots_.start[i] -= r;
        slots_.end[i] -= r;
        slots_.fadeInEnd[i] -= r;
        slots_.fadeOutStart[i] -= r;
        slots_.until[i] = back(slots_.until[i]);
    }
}

// True when a grain of frame k reads one of the `pending` frames from index pendingFrom on, which
// are not written to the lines yet: taps at .. at + 3 meet them when
// (at + 3 - pendingFrom) & mask < pending + 3.
[[gnu::always_inline]] inline bool VosskerEngine::readsPending(uint32_t k, int32_t pendingFrom,
                                                               uint32_t pending) const {
    const Span& s = span_;
    const __m128i from = _mm_set1_epi32(pendingFrom - 3), mask = _mm_set1_epi32(kLineMask);
    const __m128i limit = _mm_set1_epi32(static_cast<int32_t>(pending) + 3);
    for (int o = 0; o < kNumSlots; o += 4) {
        const __m128i live = _mm_load_si128(reinterpret_cast<const __m128i*>(s.live[k] + o));
        const __m128i d =
            _mm_and_si128(_mm_sub_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(s.at[k] + o)), from), mask);
        if (_mm_movemask_epi8(_mm_and_si128(live, _mm_cmplt_epi32(d, limit)))) return true;
    }
    return false;
}

// The shares of frames from .. to (sample count nowFrom at `from`) for every slot, none of which
// starts, ends or is spawned in between. Each group of four grains runs a stretch at a time with
// its positions and window in registers: a stretch ends where a window starts again or where a
// position could leave the line. Where a grain could read a frame of this span not yet written
// back, the frames go one at a time instead (same arithmetic), writing back first what they read.
void VosskerEngine::readFrames(uint32_t from, uint32_t to, int32_t nowFrom) {
    if (from >= to) return;
    const Slots& g = slots_;
    {
        // Taps of a position q are floor(q) - 1 .. floor(q) + 2; over these frames a position
        // moves at most (|increment| + 1/4) a frame (the 1/4 for rounding), modulo the line.
        const int64_t pending = to - written_;
        const int64_t w0 = spanWrite_ + written_;
        for (int i = 0; i < kNumSlots; ++i) {
            if (!g.active[i]) continue;
            const double p = g.position[i];
            const double reach = (to - from) * (std::fabs(static_cast<double>(g.increment[i])) + 0.25) + 1;
            if (!(std::fabs(p) < 0x1p22) || reach > 0x1p19) return readCarefully(from, to, nowFrom);
            const int64_t lo = static_cast<int64_t>(std::floor(p - reach)) - 1;
            const int64_t length = static_cast<int64_t>(std::floor(p + reach)) + 3 - lo;
            if (((lo - w0) & kLineMask) < pending || ((w0 - lo) & kLineMask) < length)
                return readCarefully(from, to, nowFrom);
        }
    }
    const float lineLength = static_cast<float>(kLineLength);
    for (int o = 0; o < kNumSlots; o += 4) {
        uint32_t k = from;
        int32_t now = nowFrom;
        while (k < to) {
            restartWindows(o, now);
            int64_t n = to - k;
            for (int i = o; i < o + 4; ++i) {
                n = std::min<int64_t>(n, int64_t{g.until[i]} - now);
                if (!g.active[i] || !(g.start[i] <= static_cast<float>(now))) continue;
                const float p = g.position[i], inc = g.increment[i];
                if (!(p >= 0 && p <= lineLength)) {
                    n = 1;
                    continue;
                }
                // Steps that provably stay inside the line; the step after the stretch wraps.
                const double room = inc > 0 ? lineLength - p : p;
                n = std::min<int64_t>(n, static_cast<int64_t>(room / (std::fabs(static_cast<double>(inc)) + 0.25)) + 1);
            }
            readStretch(o, k, static_cast<uint32_t>(n), now);
            k += static_cast<uint32_t>(n);
            now += static_cast<int32_t>(n);
        }
    }
}

// Frames k .. k + n - 1 of the slots o .. o + 3, from sample count `now` on: no window starts again
// and no position leaves the line before the last step.
void VosskerEngine::readStretch(int o, uint32_t k, uint32_t n, int32_t now) {
    Slots& g = slots_;
    Span& s = span_;
    const __m128 live = _mm_and_ps(_mm_castsi128_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(g.active + o))),
                                   _mm_cmple_ps(_mm_load_ps(g.start + o), _mm_set1_ps(static_cast<float>(now))));
    if (_mm_movemask_ps(live) == 0) {
        for (uint32_t j = k; j < k + n; ++j) _mm_store_ps(s.wet[j][o / 4], _mm_setzero_ps());
        return;
    }
    const float* lines = lines_.get();
    __m128 pos = _mm_load_ps(g.position + o);
    const __m128 inc = _mm_and_ps(live, _mm_load_ps(g.increment + o));
    const bool negative = _mm_movemask_ps(_mm_and_ps(live, pos)) != 0;  // a fresh grain below the line
    // A grain that does not play holds q at -1/4 (a gain of exactly 0) for the stretch.
    const __m128d live01 = _mm_castps_pd(_mm_unpacklo_ps(live, live)),
                  live23 = _mm_castps_pd(_mm_unpackhi_ps(live, live));
    const auto held = [](__m128d liveLanes, __m128d v, double silent) {
        return _mm_or_pd(_mm_and_pd(liveLanes, v), _mm_andnot_pd(liveLanes, _mm_set1_pd(silent)));
    };
    __m128d q01 = held(live01, _mm_load_pd(g.q0 + o), -0.25), q23 = held(live23, _mm_load_pd(g.q0 + o + 2), -0.25);
    __m128d r01 = held(live01, _mm_load_pd(g.q1 + o), -0.25), r23 = held(live23, _mm_load_pd(g.q1 + o + 2), -0.25);
    const __m128d t01 = held(live01, _mm_load_pd(g.turn + o), 2), t23 = held(live23, _mm_load_pd(g.turn + o + 2), 2);
    const auto run = [&](auto negative) {
        for (uint32_t j = k; j < k + n; ++j) {
            __m128i at;
            const __m128 f = tapsOf(pos, negative, at);
            // Both lines' taps start at float 2 * at; two indices to a 64-bit move.
            const __m128i index = _mm_add_epi32(at, at);
            const uint64_t i01 = static_cast<uint64_t>(_mm_cvtsi128_si64(index));
            const uint64_t i23 = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(index, index)));
            _mm_store_ps(s.wet[j][o / 4],
                         wetOfFrame(lines + static_cast<uint32_t>(i01), lines + (i01 >> 32),
                                    lines + static_cast<uint32_t>(i23), lines + (i23 >> 32), f, halfGain(q01, q23)));
            pos = _mm_add_ps(pos, inc);
            turnWindow(q01, r01, t01);
            turnWindow(q23, r23, t23);
        }
    };
    if (negative)
        run(std::true_type{});
    else
        run(std::false_type{});
    _mm_store_ps(g.position + o, wrapped(pos, live));
    _mm_store_pd(g.q0 + o, q01);
    _mm_store_pd(g.q0 + o + 2, q23);
    _mm_store_pd(g.q1 + o, r01);
    _mm_store_pd(g.q1 + o + 2, r23);
}

// readFrames one frame at a time, all slots together: the frames this frame's grains read are fed
// back and written first.
void VosskerEngine::readCarefully(uint32_t from, uint32_t to, int32_t nowFrom) {
    Slots& g = slots_;
    Span& s = span_;
    const float* lines = lines_.get();
    for (uint32_t k = from; k < to; ++k) {
        const int32_t now = nowFrom + static_cast<int32_t>(k - from);
        alignas(16) float fraction[kNumSlots];
        for (int o = 0; o < kNumSlots; o += 4) {
            restartWindows(o, now);
            const __m128 live =
                _mm_and_ps(_mm_castsi128_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(g.active + o))),
                           _mm_cmple_ps(_mm_load_ps(g.start + o), _mm_set1_ps(static_cast<float>(now))));
            _mm_store_ps(reinterpret_cast<float*>(s.live[k] + o), live);
            __m128i at;
            _mm_store_ps(fraction + o, tapsOf(_mm_load_ps(g.position + o), true, at));
            _mm_store_si128(reinterpret_cast<__m128i*>(s.at[k] + o), at);
        }
        if (k > written_ && readsPending(k, spanWrite_ + static_cast<int32_t>(written_), k - written_)) {
            feedBack(written_, k);
            written_ = k;
        }
        for (int o = 0; o < kNumSlots; o += 4) {
            const __m128 live = _mm_load_ps(reinterpret_cast<const float*>(s.live[k] + o));
            __m128d q01 = _mm_load_pd(g.q0 + o), q23 = _mm_load_pd(g.q0 + o + 2);
            __m128d r01 = _mm_load_pd(g.q1 + o), r23 = _mm_load_pd(g.q1 + o + 2);
            const int32_t* at = s.at[k] + o;
            _mm_store_ps(s.wet[k][o / 4],
                         wetOfFrame(lines + 2 * at[0], lines + 2 * at[1], lines + 2 * at[2], lines + 2 * at[3],
                                    _mm_load_ps(fraction + o), _mm_and_ps(live, halfGain(q01, q23))));
            const __m128 inc = _mm_and_ps(live, _mm_load_ps(g.increment + o));
            _mm_store_ps(g.position + o, wrapped(_mm_add_ps(_mm_load_ps(g.position + o), inc), live));
            if (_mm_movemask_ps(live) == 0) continue;
            turnWindow(q01, r01, _mm_load_pd(g.turn + o));
            turnWindow(q23, r23, _mm_load_pd(g.turn + o + 2));
            _mm_store_pd(g.q0 + o, q01);
            _mm_store_pd(g.q0 + o + 2, q23);
            _mm_store_pd(g.q1 + o, r01);
            _mm_store_pd(g.q1 + o + 2, r23);
        }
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
    bool begunHere = false;  // the block under way took this call's host values
    for (uint32_t i = 0; i < frames;) {
        if (blockLeft_ == 0) {
            startBlock(params, tempo);
            begunHere = true;
        }
        uint32_t n = std::min(frames - i, blockLeft_);
        // The blocks after a steady one begun in this call take the same host values and so start
        // the same: no ramp, no glide. They go with it as one span; the block grid is kept.
        if (begunHere && steady()) n = std::min(frames - i, kMaxSpan);
        runSpan(inL + i, stereo ? inR + i : nullptr, outL + i, stereo ? outR + i : nullptr, n);
        i += n;
        if (n < blockLeft_) {
            blockLeft_ -= n;
        } else {
            const uint32_t into = (n - blockLeft_) % delaydsp::kControlBlock;  // frames into the last block begun
            blockLeft_ = into == 0 ? 0 : delaydsp::kControlBlock - into;
            if (blockLeft_ == 0) endBlock();
        }
    }
}

// Frames of one control block: the bookkeeping sample by sample; the grains' reads in runs
// between the frames where a slot is taken or freed; the feedback paths and line writes together
// at the end (or earlier, where a grain reads a frame of the span not yet written).
void VosskerEngine::runSpan(const float* inL, const float* inR, float* outL, float* outR, uint32_t frames) {
    inL_ = inL;
    inR_ = inR;
    outL_ = outL;
    outR_ = outR;
    spanWrite_ = write_;
    written_ = 0;
    uint32_t read = 0;  // frames whose grains are read
    int32_t readNow = now_;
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
        // With nothing ramping or gliding, every frame up to the next spawn, end or rebase is the
        // same bookkeeping: take them together.
        if (rampsStill_ && glide_.step == 0 && run_[kTime] == tgt_[kTime]) {
            int64_t next = std::min<int64_t>(nextEnd_, int64_t{now_} + (frames - k));
            next = std::min<int64_t>(next, 2 * kRebase - 1);
            const float due = static_cast<float>(lastSpawn_) + interval;  // a spawn once now > due
            if (due < 0x1p30f && activeGrains() < kNumSlots)
                next = std::min<int64_t>(next, static_cast<int64_t>(std::floor(static_cast<double>(due))) + 1);
            if (next > now_) {
                const uint32_t n = static_cast<uint32_t>(next - now_);
                std::fill_n(span_.mix + k, n, run_[kMix]);
                std::fill_n(span_.feedback + k, n, 0.01f * run_[kFeedback]);
                write_ = (write_ + static_cast<int32_t>(n)) & kLineMask;
                now_ += static_cast<int32_t>(n);
                k += n - 1;
                continue;
            }
        }
        if (static_cast<float>(lastSpawn_) + interval < static_cast<float>(now_) && activeGrains() < kNumSlots) {
            readFrames(read, k, readNow);
            read = k;
            readNow = now_;
            spawn(d, grainLength, interval);
        }
        span_.mix[k] = run_[kMix];
        span_.feedback[k] = 0.01f * run_[kFeedback];

        write_ = (write_ + 1) & kLineMask;
        // The ramped values: kTimeVari .. kGReversal, and kMix.
        _mm_storeu_ps(&run_[kTimeVari], _mm_add_ps(_mm_loadu_ps(&run_[kTimeVari]), _mm_loadu_ps(&step_[kTimeVari])));
        _mm_storeu_ps(&run_[kTimeVari + 4],
                      _mm_add_ps(_mm_loadu_ps(&run_[kTimeVari + 4]), _mm_loadu_ps(&step_[kTimeVari + 4])));
        run_[kMix] += step_[kMix];
        if (now_ >= nextEnd_) {  // a grain plays this frame, its last
            readFrames(read, k + 1, readNow);
            read = k + 1;
            readNow = now_ + 1;
            freeEnded(static_cast<float>(now_));
        }
        run_[kTime] = glide_.advance(run_[kTime], tgt_[kTime]);
        if (++now_ >= 2 * kRebase) {
            readFrames(read, k + 1, readNow);
            read = k + 1;
            rebase();
            readNow = now_;
        }
    }
    readFrames(read, frames, readNow);
    feedBack(written_, frames);
}

// Frames from .. to of the span: input plus fed-back grains through the filter and DC blocker
// into the lines, and the dry/wet mix out. inR is null for one channel. The dry share is the
// host's input as it came; the feedback path takes only usable input (delaydsp::usableInput).
// Both channels run in the two lanes of one vector, each with the operations of
// FeedbackFilter::run and DCBlocker::run in their order; the line values of two frames are then
// worked out together.
template <bool kStereo, int kFilter>
void VosskerEngine::feedBackRun(uint32_t from, uint32_t to) {
    const float *inL = inL_, *inR = inR_;
    float *outL = outL_, *outR = outR_;
    Span& s = span_;
    const delaydsp::FilterCoefficients& c = coef_;
    const __m128 a0 = _mm_set1_ps(c.a0), a1 = _mm_set1_ps(c.a1), b1 = _mm_set1_ps(c.b1), b2 = _mm_set1_ps(c.b2);
    const __m128 pole = _mm_set1_ps(pole_);
    // |z| >= 1e-30 on the bits: above those of the largest float below 1e-30 once the sign is
    // cleared (so NaN is kept).
    const __m128i magnitude = _mm_set1_epi32(0x7fffffff), small = _mm_set1_epi32(0x0da24260 - 1);
    // Filter and DC state, left and right in lanes 0 and 1.
    __m128 x1 = _mm_setr_ps(filterL_.x1, filterR_.x1, 0, 0), x2 = _mm_setr_ps(filterL_.x2, filterR_.x2, 0, 0);
    __m128 y1 = _mm_setr_ps(filterL_.y1, filterR_.y1, 0, 0), y2 = _mm_setr_ps(filterL_.y2, filterR_.y2, 0, 0);
    __m128 uPrev = _mm_setr_ps(dcL_.zPrev, dcR_.zPrev, 0, 0), vPrev = _mm_setr_ps(dcL_.vPrev, dcR_.vPrev, 0, 0);
    __m128 keep = _mm_castsi128_ps(_mm_set1_epi32(-1));
    const __m128d hundredth = _mm_set1_pd(0.01), oneD = _mm_set1_pd(1.0);
    float lastMix = NAN;
    __m128d mix = oneD, dry = oneD;
    for (uint32_t k = from; k < to; ++k) {
        const __m128 in = kStereo ? _mm_unpacklo_ps(_mm_load_ss(inL + k), _mm_load_ss(inR + k)) : _mm_load_ss(inL + k);
        const __m128 groups = _mm_add_ps(_mm_load_ps(s.wet[k][0]), _mm_load_ps(s.wet[k][1]));
        const __m128 wet = _mm_add_ps(groups, _mm_movehl_ps(groups, groups));
        const __m128 x = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(s.feedback[k]), wet), delaydsp::usableInput(in));
        __m128 v = x;
        if (kFilter != kFilterOff) {
            const __m128 y = delaydsp::filterStep(x, a0, a1, b1, b2, x1, x2, y1, y2);
            if (kFilter == kFilterInPath) v = y;
        }
        // z = v - vPrev + pole zPrev, with zPrev zero where it was tiny: the test of zPrev runs
        // beside the product instead of after the sum.
        const __m128 u = _mm_add_ps(_mm_sub_ps(v, vPrev), _mm_and_ps(keep, _mm_mul_ps(pole, uPrev)));
        keep = _mm_castsi128_ps(_mm_cmpgt_epi32(_mm_and_si128(_mm_castps_si128(u), magnitude), small));
        const __m128 z = _mm_and_ps(keep, u);
        vPrev = v;
        uPrev = u;
        _mm_storel_pi(reinterpret_cast<__m64*>(s.z + 2 * k), z);

        // dry/wet in double: wet * mix * 0.01 + x * (1 - 0.01 * mix).
        if (s.mix[k] != lastMix) {
            lastMix = s.mix[k];
            mix = _mm_set1_pd(static_cast<double>(lastMix));
            dry = _mm_sub_pd(oneD, _mm_mul_pd(hundredth, mix));
        }
        const __m128 out = _mm_cvtpd_ps(
            _mm_add_pd(_mm_mul_pd(_mm_mul_pd(_mm_cvtps_pd(wet), mix), hundredth), _mm_mul_pd(_mm_cvtps_pd(in), dry)));
        _mm_store_ss(outL + k, out);
        if (kStereo) _mm_store_ss(outR + k, _mm_shuffle_ps(out, out, 1));
    }
    if (kFilter == kFilterOff) {
        filterL_.clear();
        filterR_.clear();
    } else {
        alignas(16) float t[4][4];
        _mm_store_ps(t[0], x1);
        _mm_store_ps(t[1], x2);
        _mm_store_ps(t[2], y1);
        _mm_store_ps(t[3], y2);
        filterL_ = {t[0][0], t[1][0], t[2][0], t[3][0]};
        if (kStereo) filterR_ = {t[0][1], t[1][1], t[2][1], t[3][1]};
    }
    alignas(16) float zp[4], vp[4];
    _mm_store_ps(zp, _mm_and_ps(keep, uPrev));
    _mm_store_ps(vp, vPrev);
    dcL_ = {zp[0], vp[0]};
    if (kStereo) dcR_ = {zp[1], vp[1]};
}

void VosskerEngine::feedBack(uint32_t from, uint32_t to) {
    const int filter = coef_.atNyquist ? kFilterOff : coef_.inPath ? kFilterInPath : kFilterAside;
    const bool stereo = inR_ != nullptr;
    if (stereo && filter == kFilterInPath)
        feedBackRun<true, kFilterInPath>(from, to);
    else if (stereo && filter == kFilterAside)
        feedBackRun<true, kFilterAside>(from, to);
    else if (stereo)
        feedBackRun<true, kFilterOff>(from, to);
    else if (filter == kFilterInPath)
        feedBackRun<false, kFilterInPath>(from, to);
    else if (filter == kFilterAside)
        feedBackRun<false, kFilterAside>(from, to);
    else
        feedBackRun<false, kFilterOff>(from, to);

    const float* inR = inR_;
    const int32_t writeFrom = spanWrite_ + static_cast<int32_t>(from);
    Span& s = span_;
    // The line writes, two frames at a time (the right line only with two channels).
    float* lines = lines_.get();
    for (uint32_t k = from; k < to; k += 2) {
        const __m128 line = delaydsp::saturateSingle4(_mm_loadu_ps(s.z + 2 * k));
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
