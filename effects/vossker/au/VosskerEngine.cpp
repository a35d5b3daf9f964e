#include "VosskerEngine.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

#include <emmintrin.h>

namespace vsk {

namespace {

// The values that ramp linearly across a control block and land on their targets at its end.
constexpr int kRamped[] = {kTimeVari, kFeedback, kGrainSize, kGStartVari, kDensity,
                           kOctave,   kOctVari,  kGReversal, kMix};

constexpr float kTwoPi = 6.2831855f;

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
        cosine[i] = rotCos[i] = outCos[i] = 1;
        sine[i] = rotSin[i] = outSin[i] = 0;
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
    g.cosine = cosine[i];
    g.sine = sine[i];
    g.rotCos = rotCos[i];
    g.rotSin = rotSin[i];
    g.outCos = outCos[i];
    g.outSin = outSin[i];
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

    const double w = static_cast<double>(kTwoPi) * g.windowFactor[i];
    const double angle = w * (static_cast<double>(now_) - start);
    g.cosine[i] = std::cos(angle);
    g.sine[i] = std::sin(angle);
    g.rotCos[i] = std::cos(w);
    g.rotSin[i] = std::sin(w);
    const double behind = w * (0.05 * rate_ + g.fadeOutStart[i] - start);
    g.outCos[i] = std::cos(behind);
    g.outSin[i] = std::sin(behind);
}

double VosskerEngine::gain(int slot) const {
    // A short grain is one Hann window; a long one fades in and out over 50 ms.
    const Slots& g = slots_;
    const int i = slot;
    const float nowf = static_cast<float>(now_);
    if (g.fadeInEnd[i] == g.fadeOutStart[i] || nowf <= g.fadeInEnd[i]) return 0.5 - 0.5 * g.cosine[i];
    if (nowf >= g.fadeOutStart[i]) return 0.5 - 0.5 * (g.cosine[i] * g.outCos[i] + g.sine[i] * g.outSin[i]);
    return 1.0;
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

// Every started grain of this sample, four slots to a vector: its window gain (the phasor in
// double, as gain() gives it), its cubic read of both lines, and its step along the line. The
// grains are summed in slot order, as one at a time would. The `pending` frames from pendingFrom
// on are not written to the lines yet: when a grain would read one of them, nothing is done and
// the answer is false.
bool VosskerEngine::readGrains(float nowf, int32_t pendingFrom, uint32_t pending, float& wetL, float& wetR) {
    Slots& g = slots_;
    const float* lines = lines_.get();
    const __m128 now = _mm_set1_ps(nowf);
    const __m128 lineLength = _mm_set1_ps(static_cast<float>(kLineLength));
    const __m128 zero = _mm_setzero_ps();
    const __m128 oneF = _mm_set1_ps(1.0f);
    const __m128d half = _mm_set1_pd(0.5), oneD = _mm_set1_pd(1.0);
    // Where each started grain reads: its first tap, and the fraction.
    __m128 startedOf[2], fraction[2], positionOf[2];
    alignas(16) int32_t at[kNumSlots];
    int busy = 0;
    for (int q = 0; q < 2; ++q) {
        const int o = 4 * q;
        const __m128 active = _mm_castsi128_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(g.active + o)));
        startedOf[q] = _mm_and_ps(active, _mm_cmple_ps(_mm_load_ps(g.start + o), now));
        busy |= _mm_movemask_ps(active) << o;
        const __m128 pos = _mm_load_ps(g.position + o);
        __m128i j = _mm_cvttps_epi32(pos);
        __m128 base = _mm_cvtepi32_ps(j);
        const __m128 above = _mm_cmpgt_ps(base, pos);
        j = _mm_add_epi32(j, _mm_castps_si128(above));
        base = _mm_sub_ps(base, _mm_and_ps(above, oneF));
        positionOf[q] = pos;
        fraction[q] = _mm_sub_ps(pos, base);
        _mm_store_si128(reinterpret_cast<__m128i*>(at + o),
                        _mm_and_si128(_mm_sub_epi32(j, _mm_set1_epi32(1)), _mm_set1_epi32(kLineMask)));
    }
    if (pending > 0) {
        // Taps at .. at + 3 meet the pending frames when (at + 3 - pendingFrom) & mask < pending + 3.
        const __m128i from = _mm_set1_epi32(pendingFrom - 3), mask = _mm_set1_epi32(kLineMask);
        const __m128i limit = _mm_set1_epi32(static_cast<int32_t>(pending) + 3);
        for (int q = 0; q < 2; ++q) {
            const __m128i d = _mm_and_si128(_mm_sub_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(at + 4 * q)), from), mask);
            const __m128 meets = _mm_and_ps(startedOf[q], _mm_castsi128_ps(_mm_cmplt_epi32(d, limit)));
            if (_mm_movemask_ps(meets)) return false;
        }
    }
    __m128 wet = _mm_setzero_ps();  // left, right
    for (int o = 0; o < kNumSlots; o += 4) {
        if (((busy >> o) & 15) == 0) continue;
        const __m128 started = startedOf[o / 4];
        if (_mm_movemask_ps(started) != 0) {
            // The window: a short grain (or a long one fading in) 0.5 - 0.5 cos, a long one
            // fading out the same of the angle behind, 1 between.
            const __m128 fadeIn = _mm_load_ps(g.fadeInEnd + o), fadeOut = _mm_load_ps(g.fadeOutStart + o);
            const __m128 first = _mm_or_ps(_mm_cmpeq_ps(fadeIn, fadeOut), _mm_cmple_ps(now, fadeIn));
            const __m128 last = _mm_andnot_ps(first, _mm_cmpge_ps(now, fadeOut));
            __m128 halves[2];
            for (int h = 0; h < 2; ++h) {
                const int k = o + 2 * h;
                const __m128d c = _mm_load_pd(g.cosine + k), s = _mm_load_pd(g.sine + k);
                const __m128d inGain = _mm_sub_pd(half, _mm_mul_pd(half, c));
                const __m128d outGain = _mm_sub_pd(
                    half, _mm_mul_pd(half, _mm_add_pd(_mm_mul_pd(c, _mm_load_pd(g.outCos + k)),
                                                      _mm_mul_pd(s, _mm_load_pd(g.outSin + k)))));
                const __m128d isFirst = _mm_castps_pd(h ? _mm_unpackhi_ps(first, first) : _mm_unpacklo_ps(first, first));
                const __m128d isLast = _mm_castps_pd(h ? _mm_unpackhi_ps(last, last) : _mm_unpacklo_ps(last, last));
                const __m128d rest = _mm_or_pd(_mm_and_pd(isLast, outGain), _mm_andnot_pd(isLast, oneD));
                const __m128d gain = _mm_or_pd(_mm_and_pd(isFirst, inGain), _mm_andnot_pd(isFirst, rest));
                halves[h] = _mm_cvtpd_ps(_mm_mul_pd(half, gain));
            }
            const __m128 gain = _mm_movelh_ps(halves[0], halves[1]);

            // Taps j - 1 .. j + 2 of both lines, j = floor(position).
            const __m128 pos = positionOf[o / 4], f = fraction[o / 4];
            __m128 a0 = _mm_loadu_ps(lines + 2 * static_cast<size_t>(at[o + 0]));
            __m128 a1 = _mm_loadu_ps(lines + 2 * static_cast<size_t>(at[o + 1]));
            __m128 a2 = _mm_loadu_ps(lines + 2 * static_cast<size_t>(at[o + 2]));
            __m128 a3 = _mm_loadu_ps(lines + 2 * static_cast<size_t>(at[o + 3]));
            __m128 b0 = _mm_loadu_ps(lines + 2 * static_cast<size_t>(at[o + 0]) + 4);
            __m128 b1 = _mm_loadu_ps(lines + 2 * static_cast<size_t>(at[o + 1]) + 4);
            __m128 b2 = _mm_loadu_ps(lines + 2 * static_cast<size_t>(at[o + 2]) + 4);
            __m128 b3 = _mm_loadu_ps(lines + 2 * static_cast<size_t>(at[o + 3]) + 4);
            _MM_TRANSPOSE4_PS(a0, a1, a2, a3);  // y0 left, y0 right, y1 left, y1 right
            _MM_TRANSPOSE4_PS(b0, b1, b2, b3);  // y2 left, y2 right, y3 left, y3 right
            const __m128 left = _mm_and_ps(started, _mm_mul_ps(gain, delaydsp::catmullRom4(a0, a2, b0, b2, f)));
            const __m128 right = _mm_and_ps(started, _mm_mul_ps(gain, delaydsp::catmullRom4(a1, a3, b1, b3, f)));
            const __m128 lo = _mm_unpacklo_ps(left, right), hi = _mm_unpackhi_ps(left, right);
            wet = _mm_add_ps(wet, lo);
            wet = _mm_add_ps(wet, _mm_movehl_ps(lo, lo));
            wet = _mm_add_ps(wet, hi);
            wet = _mm_add_ps(wet, _mm_movehl_ps(hi, hi));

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
        for (int k = o; k < o + 4; k += 2) {
            const __m128d c = _mm_load_pd(g.cosine + k), s = _mm_load_pd(g.sine + k);
            const __m128d rc = _mm_load_pd(g.rotCos + k), rs = _mm_load_pd(g.rotSin + k);
            _mm_store_pd(g.cosine + k, _mm_sub_pd(_mm_mul_pd(c, rc), _mm_mul_pd(s, rs)));
            _mm_store_pd(g.sine + k, _mm_add_pd(_mm_mul_pd(s, rc), _mm_mul_pd(c, rs)));
        }
    }
    wetL = _mm_cvtss_f32(wet);
    wetR = _mm_cvtss_f32(_mm_shuffle_ps(wet, wet, 1));
    return true;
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

// Frames of one control block: the grains and the bookkeeping sample by sample, then the
// feedback paths and line writes of a run of frames together, as soon as a grain would read a
// frame not yet written, and at the end.
void VosskerEngine::runSpan(const float* inL, const float* inR, float* outL, float* outR, uint32_t frames) {
    uint32_t written = 0;
    int32_t writeFrom = write_;
    for (uint32_t k = 0; k < frames; ++k) {
        float d = static_cast<float>(static_cast<double>(run_[kTime]) * rate_ * 0.001 + 2.0);
        if (tgt_[kTimeLock] >= 0.5f && quantum_ > 0) d = lockDelay(d, quantum_);
        delay_ = d;
        if (run_[kGrainSize] <= 0) run_[kGrainSize] = 0.1f;
        if (run_[kDensity] <= 0) run_[kDensity] = 0;
        const float grainLength = d * run_[kGrainSize] * 0.01f;
        const float interval = run_[kDensity] > 0 ? grainLength / (run_[kDensity] * 4.0f * 0.01f) : 1e33f;
        if (static_cast<float>(lastSpawn_) + interval < static_cast<float>(now_)) spawn(d, grainLength, interval);

        const float nowf = static_cast<float>(now_);
        if (!readGrains(nowf, writeFrom, k - written, span_.wetL[k], span_.wetR[k])) {
            feedBack(inL, inR, outL, outR, written, k, writeFrom);
            written = k;
            writeFrom = write_;
            readGrains(nowf, writeFrom, 0, span_.wetL[k], span_.wetR[k]);
        }
        span_.mix[k] = run_[kMix];
        span_.feedback[k] = 0.01f * run_[kFeedback];

        write_ = (write_ + 1) & kLineMask;
        for (int id : kRamped) run_[static_cast<size_t>(id)] += step_[static_cast<size_t>(id)];
        for (int o = 0; o < kNumSlots; o += 4) {
            const __m128i ended = _mm_castps_si128(_mm_cmplt_ps(_mm_load_ps(slots_.end + o), _mm_set1_ps(nowf)));
            __m128i* active = reinterpret_cast<__m128i*>(slots_.active + o);
            _mm_store_si128(active, _mm_andnot_si128(ended, _mm_load_si128(active)));
        }
        run_[kTime] = glide_.advance(run_[kTime], tgt_[kTime]);
        if (++now_ >= 2 * kRebase) rebase();
    }
    feedBack(inL, inR, outL, outR, written, frames, writeFrom);
}

// Frames from .. to of the span: input plus fed-back grains through the filter and DC blocker
// into the lines (from index writeFrom on), and the dry/wet mix out. inR is null for one channel.
void VosskerEngine::feedBack(const float* inL, const float* inR, float* outL, float* outR, uint32_t from,
                             uint32_t to, int32_t writeFrom) {
    Span& s = span_;
    // The recursions on local copies, so their state stays in registers.
    const delaydsp::FilterCoefficients coef = coef_;
    const float pole = pole_;
    delaydsp::FeedbackFilter filterL = filterL_, filterR = filterR_;
    delaydsp::DCBlocker dcL = dcL_, dcR = dcR_;
    if (inR) {
        for (uint32_t k = from; k < to; ++k) {
            s.zL[k] = dcL.run(filterL.run(coef, s.feedback[k] * s.wetL[k] + inL[k]), pole);
            s.zR[k] = dcR.run(filterR.run(coef, s.feedback[k] * s.wetR[k] + inR[k]), pole);
        }
    } else {
        for (uint32_t k = from; k < to; ++k) s.zL[k] = dcL.run(filterL.run(coef, s.feedback[k] * s.wetL[k] + inL[k]), pole);
    }
    filterL_ = filterL;
    filterR_ = filterR;
    dcL_ = dcL;
    dcR_ = dcR;
    float* lines = lines_.get();
    for (uint32_t k = from; k < to; ++k) {
        const int32_t w = (writeFrom + static_cast<int32_t>(k - from)) & kLineMask;
        float* frame = lines + 2 * static_cast<size_t>(w);
        const double mix = s.mix[k];
        const float xL = inL[k];
        if (inR) {
            const float xR = inR[k];
            const __m128 v = delaydsp::saturatePair(_mm_setr_pd(static_cast<double>(s.zL[k]), static_cast<double>(s.zR[k])));
            _mm_storel_pi(reinterpret_cast<__m64*>(frame), v);
            outR[k] = static_cast<float>(static_cast<double>(s.wetR[k]) * mix * 0.01 + static_cast<double>(xR) * (1 - 0.01 * mix));
        } else {
            frame[0] = delaydsp::saturate(s.zL[k]);
        }
        outL[k] = static_cast<float>(static_cast<double>(s.wetL[k]) * mix * 0.01 + static_cast<double>(xL) * (1 - 0.01 * mix));
        if (w < kLinePad) {
            frame[2 * kLineLength] = frame[0];
            frame[2 * kLineLength + 1] = frame[1];
        }
    }
}

}  // namespace vsk
