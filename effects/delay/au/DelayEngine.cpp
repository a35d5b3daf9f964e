#include "DelayEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace dly {

namespace {

// The values that ramp linearly across a control block and land on their targets at its end.
constexpr int kRamped[] = {kFeedback, kMix, kLfoFreq, kLfoDepth, kAutoTime, kLfoPhase};

constexpr float kN = static_cast<float>(kTableLength);

// Far beyond any delay the parameters ask for (5 s at the highest rate a unit takes, 1536 kHz, is under
// 2^23 samples, twice that with the LFO), and short of 2^31, where a read index no longer fits its 32 bits.
constexpr float kLongestDelay = 0x1p30f;

DelayEngine::Values initialValues() {
    DelayEngine::Values v{};
    v[kTime] = 0.3f;
    v[kLfoFreq] = 0.2f;
    v[kFeedback] = 0.5f;
    v[kMix] = 0.5f;
    v[kLfoPhase] = 0.75f;
    v[kResonance] = 0.5f;
    v[kFilterFreq] = 1.0f;
    return v;
}

// A new random target for the random shape, from the C library's generator.
float randomTarget(float depth) { return static_cast<float>((std::rand() * 0x1p-31 * 2 - 1) * depth * 0.01); }

}  // namespace

namespace {

// Entry i of a table other than the sine, from the same float arithmetic that fills the table.
inline float straightShape(Shape shape, int32_t i) {
    const float q = static_cast<float>(i) / kN;
    const bool first = i < kTableLength / 2;
    switch (shape) {
    case kTriangle: return first ? q * 4 - 1 : -4 * q + 3;
    case kSquare: return first ? 1.0f : -1.0f;
    case kRampUp: return 2 * q - 1;
    default: return -2 * q + 1;
    }
}

}  // namespace

const float* lfoTable(Shape shape) {
    static const std::vector<float> tables = [] {
        std::vector<float> t(static_cast<size_t>(kNumShapes) * kTableLength);
        for (int32_t i = 0; i < kTableLength; ++i) {
            const size_t n = static_cast<size_t>(i);
            t[kSine * kTableLength + n] = std::sin(6.2831855f * (static_cast<float>(i) / kN));
            for (Shape s : {kTriangle, kSquare, kRampUp, kRampDown}) t[s * kTableLength + n] = straightShape(s, i);
        }
        return t;
    }();
    return tables.data() + static_cast<size_t>(shape) * kTableLength;
}

float lfoValue(Shape shape, int32_t i) {
    // Only the sine needs its table: the straight shapes cost less to work out than to fetch from
    // 4 MiB at a large stride.
    return shape == kSine ? lfoTable(kSine)[i] : straightShape(shape, i);
}

DelayEngine::DelayEngine() { run_ = tgt_ = initialValues(); }

bool DelayEngine::allocate(uint32_t channels, double sampleRate) {
    release();
    lineL_.reset(new (std::nothrow) float[kLineLength]());
    lineR_.reset(new (std::nothrow) float[kLineLength]());
    ring_.reset(new (std::nothrow) float[kRingLength]());
    if (!lineL_ || !lineR_ || !ring_) {
        release();
        return false;
    }
    lfoTable(kSine);  // made here, never in a render
    channels_ = channels;
    rate_ = sampleRate;
    write_ = ringIndex_ = 0;
    ringSum_ = env_ = 0;
    shape_ = kSine;
    random_ = false;
    phase_ = lfo_ = delay_ = {};
    randomStep_ = {};
    run_ = tgt_ = initialValues();
    step_ = {};
    glide_ = {};
    filterL_.clear();
    filterR_.clear();
    dcL_.clear();
    dcR_.clear();
    coefFreq_ = coefResonance_ = NAN;
    blockLeft_ = 0;
    return true;
}

void DelayEngine::release() {
    lineL_.reset();
    lineR_.reset();
    ring_.reset();
}

void DelayEngine::reset() {
    if (!allocated()) return;
    std::memset(lineL_.get(), 0, sizeof(float) * kLineLength);
    std::memset(lineR_.get(), 0, sizeof(float) * kLineLength);
    std::memset(ring_.get(), 0, sizeof(float) * kRingLength);
    ringSum_ = 0;
    filterL_.clear();
    filterR_.clear();
    dcL_.clear();
    dcR_.clear();
}

DelayEngine::Values DelayEngine::clampValues(const float* params) {
    Values v{};
    for (int id = 0; id < kNumParams; ++id) {
        const ParamDef& p = kParams[id];
        v[static_cast<size_t>(id)] = delaydsp::clampParameter(params[id], p.minValue, p.maxValue, p.defaultValue);
    }
    return v;
}

float DelayEngine::lock(float value, float quantum) {
    if (value < quantum) return quantum / std::trunc(quantum / value);
    return std::trunc(value / quantum) * quantum;
}

float DelayEngine::wrapPhase(float phase) {
    // One length over, the usual case, subtracts exactly (what fmod gives too).
    if (phase >= kN && phase < 2 * kN) return phase - kN;
    if (phase < 0 || phase >= kN) {
        phase = std::fmod(phase, kN);
        if (phase < 0) phase += kN;
        // Rounding can land exactly on N.
        if (phase >= kN) phase -= kN;
    }
    return phase;
}

void DelayEngine::startBlock(const float* params, double tempo) {
    tgt_ = clampValues(params);
    const float k = 1.0f / static_cast<float>(delaydsp::kControlBlock);
    for (int id : kRamped)
        step_[static_cast<size_t>(id)] = (tgt_[static_cast<size_t>(id)] - run_[static_cast<size_t>(id)]) * k;
    glide_.aim(run_[kTime], tgt_[kTime], rate_);
    const float shape = tgt_[kLfoShape];
    // Exactly 5 keeps whatever table was chosen last; above 5 the random slew runs.
    if (shape < 1)
        shape_ = kSine;
    else if (shape < 2)
        shape_ = kTriangle;
    else if (shape < 3)
        shape_ = kSquare;
    else if (shape < 4)
        shape_ = kRampUp;
    else if (shape < 5)
        shape_ = kRampDown;
    random_ = shape > 5;
    // Without a usable tempo both quanta are 0 and neither lock applies.
    const float b = delaydsp::beatsPerSecond(tempo);
    timeQuantum_ = static_cast<float>(static_cast<double>(b) * rate_);
    lfoQuantum_ = b > 0 ? 1.0f / b : 0.0f;
    // The design costs a tangent: only when its values move.
    if (!(tgt_[kFilterFreq] == coefFreq_ && tgt_[kResonance] == coefResonance_)) {
        coefFreq_ = tgt_[kFilterFreq];
        coefResonance_ = tgt_[kResonance];
        coef_ = delaydsp::filterCoefficients(coefFreq_, coefResonance_, rate_);
    }
    run_[kFilterFreq] = coef_.freq;
    run_[kResonance] = tgt_[kResonance];
    pole_ = delaydsp::dcPole(rate_);
    blockLeft_ = delaydsp::kControlBlock;
}

void DelayEngine::endBlock() {
    for (int id : kRamped) run_[static_cast<size_t>(id)] = tgt_[static_cast<size_t>(id)];
}

namespace {

constexpr uint32_t kChunk = delaydsp::kControlBlock;

}  // namespace

// The values a stretch of one control block needs per sample, worked out before the lines are
// touched, and what the lines give back.
struct DelayEngine::Chunk {
    alignas(16) float dry[2][kChunk];  // the inputs, for the dry share of the output
    alignas(16) float x[2][kChunk];    // the inputs as the envelope and the feedback take them (usableInput)
    alignas(16) float lfo[4][kChunk];  // LFO values: head 1 left, right, head 2 left, right
    alignas(16) float env[kChunk];     // the envelope
    alignas(16) float span[kChunk];    // the delay time in samples
    alignas(16) float d[4][kChunk];    // delays, same order
    alignas(16) float win[4][kChunk];  // the heads' crossfade windows (two heads only), same order
    alignas(16) float fb[kChunk];
    alignas(16) float mix[kChunk];
    alignas(16) float wet[2][kChunk];
    // Every read of the stretch lies at least kChunk + 2 and less than a line length back: no
    // read sees a write of the same stretch.
    bool readsBehind = true;
};

namespace {

// A phase brought into [0, N): the usual cases here, the rest through wrapPhase.
inline float wrapped(float phase) {
    if (phase >= 0 && phase < kN) return phase;
    return phase >= kN && phase < 2 * kN ? phase - kN : DelayEngine::wrapPhase(phase);
}

}  // namespace

// What a stretch moves sample by sample: the envelope of the input, the LFO of both channels and of the
// second head, and the ramps and glide of the running values. It lives for one stretch, a local of
// control where the compiler can keep it in registers, taken from the engine and handed back after.
struct DelayEngine::Modulation {
    // Fixed for the stretch.
    float* const ring;
    const float* const sine;
    const double rate;
    const Shape shape;
    const bool random, stereo, twoHead, lfoLock;
    const int heads;
    const float polarity, lfoQuantum, timeTarget;
    // The values that ramp across a control block, by name: where they are, and their steps.
    struct Ramped {
        float fb, mix, freq, depthPc, autoTime, lfoPhase;
        explicit Ramped(const Values& v)
            : fb(v[kFeedback]),
              mix(v[kMix]),
              freq(v[kLfoFreq]),
              depthPc(v[kLfoDepth]),
              autoTime(v[kAutoTime]),
              lfoPhase(v[kLfoPhase]) {}
    };
    const Ramped step;
    // Carried from sample to sample.
    Ramped now;
    float time;
    delaydsp::Glide glide;
    float ph[4], lfo[4], randomStep[2];
    float ringSum, env;
    int32_t ringIndex;
    // What only changes while a value ramps or glides is worked out again only then; with nothing
    // moving (Steady) it is worked out once for the stretch.
    float incFreq = NAN, inc = 0, offsetPhase = NAN, offset = 0, spanTime = NAN, span = 0;

    Modulation(DelayEngine& e, bool stereoStretch)
        : ring(e.ring_.get()),
          sine(lfoTable(kSine)),
          rate(e.rate_),
          shape(e.shape_),
          random(e.random_),
          stereo(stereoStretch),
          twoHead(e.tgt_[kTwoHead] > 0.5f),
          lfoLock(e.tgt_[kLfoLock] >= 0.5f && e.lfoQuantum_ > 0),
          heads(twoHead ? 4 : 2),
          polarity(e.tgt_[kPolarity] < 0.5f ? -0.01f : 0.01f),
          lfoQuantum(e.lfoQuantum_),
          timeTarget(e.tgt_[kTime]),
          step(e.step_),
          now(e.run_),
          time(e.run_[kTime]),
          glide(e.glide_),
          ph{e.phase_[0], e.phase_[1], e.phase_[2], e.phase_[3]},
          lfo{e.lfo_[0], e.lfo_[1], e.lfo_[2], e.lfo_[3]},
          randomStep{e.randomStep_[0], e.randomStep_[1]},
          ringSum(e.ringSum_),
          env(e.env_),
          ringIndex(e.ringIndex_) {}

    void keep(DelayEngine& e) const {
        for (int h = 0; h < 4; ++h) {
            e.phase_[static_cast<size_t>(h)] = ph[h];
            e.lfo_[static_cast<size_t>(h)] = lfo[h];
        }
        e.randomStep_ = {randomStep[0], randomStep[1]};
        e.ringSum_ = ringSum;
        e.ringIndex_ = ringIndex;
        e.env_ = env;
        e.run_[kFeedback] = now.fb;
        e.run_[kMix] = now.mix;
        e.run_[kLfoFreq] = now.freq;
        e.run_[kLfoDepth] = now.depthPc;
        e.run_[kAutoTime] = now.autoTime;
        e.run_[kLfoPhase] = now.lfoPhase;
        e.run_[kTime] = time;
        e.glide_ = glide;
    }

    // Nothing ramps, glides or locks: a glide without a step lands on its target, which the time
    // already is.
    bool steady() const {
        return step.fb == 0 && step.mix == 0 && step.freq == 0 && step.depthPc == 0 && step.autoTime == 0 &&
               step.lfoPhase == 0 && glide.step == 0 && time == timeTarget && !lfoLock;
    }

    // The phase increment, the right channel's phase offset and the delay span for the values in force.
    void refresh(float f) {
        if (!(f == incFreq)) {
            incFreq = f;
            inc = static_cast<float>(f / rate) * kN;
        }
        if (!(now.lfoPhase == offsetPhase)) {
            offsetPhase = now.lfoPhase;
            offset = kN * offsetPhase / 360.0f;
        }
        if (!(time == spanTime)) {
            spanTime = time;
            span = static_cast<float>(0.001 * spanTime * rate);
        }
    }

    // The envelope of the last 16384 input magnitudes (a mono input counts twice).
    void follow(float x) {
        if (ringIndex >= kRingLength || ringIndex < 0) ringIndex = 0;
        ringSum = ringSum - ring[ringIndex] + x;
        ring[ringIndex] = x;
        ++ringIndex;
        env = std::min(1.0f, ringSum / static_cast<float>(kRingLength) * now.autoTime * 0.06f);
    }

    float value(float phase) const {
        const int32_t i = static_cast<int32_t>(phase);
        return shape == kSine ? sine[i] : straightShape(shape, i);
    }

    // At a few hertz every sample reads a new part of the 4 MiB sine table: ask for what the reads
    // sixteen samples on will need. Forced inline: a call, which has no effect the compiler can see,
    // would be dropped.
    [[gnu::always_inline]] void prefetch() const {
        const int32_t ahead = static_cast<int32_t>(ph[0] + 16 * inc);
        const int32_t aheadRight = static_cast<int32_t>(ph[1] + 16 * inc);
        __builtin_prefetch(sine + (ahead & (kTableLength - 1)));
        __builtin_prefetch(sine + (aheadRight & (kTableLength - 1)));
        if (twoHead) {
            const int32_t half = kTableLength / 2;
            __builtin_prefetch(sine + ((ahead + half) & (kTableLength - 1)));
            __builtin_prefetch(sine + ((aheadRight + half) & (kTableLength - 1)));
        }
    }

    // Head 1's LFO values of both channels, then their phases one sample on; the random shape draws a
    // new target for a channel each time its phase wraps.
    void firstHead(float f, float depth) {
        if (!random) {
            lfo[0] = value(ph[0]) * depth;
            lfo[1] = value(ph[1]) * depth;
        } else {
            lfo[0] += randomStep[0];
            lfo[1] += randomStep[1];
        }
        const float oldRight = ph[1];
        float left = ph[0] + inc;
        if (left >= kN) {
            left = wrapPhase(left);
            randomStep[0] = static_cast<float>((randomTarget(now.depthPc) - lfo[0]) * f / rate);
        }
        ph[0] = left;
        ph[1] = wrapped(left + offset);
        if (stereo && ph[1] < oldRight)
            randomStep[1] = static_cast<float>((randomTarget(now.depthPc) - lfo[1]) * f / rate);
    }

    // Head 2, half a cycle from head 1 (the random shape slews it by the depth and folds it back), and
    // the two heads' crossfade windows.
    void secondHead(float depth, Chunk& ch, uint32_t i) {
        if (!random) {
            ph[2] = wrapped(ph[0] + kN / 2);
            lfo[2] = value(ph[2]) * depth;
            if (stereo) {
                ph[3] = wrapped(ph[1] + kN / 2);
                lfo[3] = value(ph[3]) * depth;
            }
        } else {
            for (int h = 2; h < (stereo ? 4 : 3); ++h) {
                lfo[h] += depth;
                if (lfo[h] > depth) lfo[h] -= 2 * depth;
                if (lfo[h] < -depth) lfo[h] += 2 * depth;
            }
        }
        // Triangle windows half a cycle apart sum to 2.
        for (int h = 0; h < 4; ++h) ch.win[h][i] = 1 + straightShape(kTriangle, static_cast<int32_t>(ph[h]));
    }

    // The running values one sample on.
    void ramp() {
        now.fb += step.fb;
        now.mix += step.mix;
        now.freq += step.freq;
        now.depthPc += step.depthPc;
        now.autoTime += step.autoTime;
        now.lfoPhase += step.lfoPhase;
        time = glide.advance(time, timeTarget);
    }

    // The control values of n samples into the chunk.
    template <bool Steady>
    void stretch(Chunk& ch, uint32_t n) {
        if constexpr (Steady) refresh(now.freq);
        for (uint32_t i = 0; i < n; ++i) {
            follow(std::fabs(ch.x[0][i] + ch.x[1][i]));
            if (!Steady && lfoLock) now.freq = lock(now.freq, lfoQuantum);
            const float f = now.freq;
            if constexpr (!Steady) refresh(f);
            const float depth = now.depthPc * 0.01f;
            if (shape == kSine) prefetch();
            firstHead(f, depth);
            if (twoHead) secondHead(depth, ch, i);
            ch.env[i] = env;
            for (int h = 0; h < heads; ++h) ch.lfo[h][i] = lfo[h];
            if constexpr (!Steady) {
                ch.span[i] = span;
                ch.fb[i] = polarity * now.fb;
                ch.mix[i] = now.mix;
                ramp();
            }
        }
        if constexpr (Steady) {
            std::fill(ch.span, ch.span + n, span);
            std::fill(ch.fb, ch.fb + n, polarity * now.fb);
            std::fill(ch.mix, ch.mix + n, now.mix);
        }
    }
};

// Envelope, LFO, second head and delays of n samples, advancing the running values as it goes.
void DelayEngine::control(Chunk& ch, uint32_t n, bool stereo) {
    Modulation m(*this, stereo);
    if (m.steady())
        m.stretch<true>(ch, n);
    else
        m.stretch<false>(ch, n);
    m.keep(*this);
    headDelays(ch, n, m.heads);
}

// Delays of the heads, shortened by the envelope towards 2 samples, four samples at a time:
// (moved + 2) - moved * env in double, moved = span * lfo + span in float; locked to the tempo where
// the lock is on. Then whether every read of the stretch lies far enough back.
void DelayEngine::headDelays(Chunk& ch, uint32_t n, int heads) {
    const bool timeLock = tgt_[kTimeLock] >= 0.5f && timeQuantum_ > 0;
    const float timeQuantum = timeQuantum_;
    const float nearest = static_cast<float>(n + 2);
    const uint32_t whole = n & ~3u;
    bool behind = true;
    __m128 inside = _mm_castsi128_ps(_mm_set1_epi32(-1));
    for (int h = 0; h < heads; ++h) {
        for (uint32_t i = 0; i < whole; i += 4) {
            const __m128 sp = _mm_load_ps(&ch.span[i]);
            const __m128 moved = _mm_add_ps(_mm_mul_ps(sp, _mm_load_ps(&ch.lfo[h][i])), sp);
            const __m128 e = _mm_load_ps(&ch.env[i]);
            auto half = [](__m128 m, __m128 e) {
                const __m128d md = _mm_cvtps_pd(m);
                return _mm_cvtpd_ps(_mm_sub_pd(_mm_add_pd(md, _mm_set1_pd(2.0)), _mm_mul_pd(md, _mm_cvtps_pd(e))));
            };
            const __m128 d = _mm_movelh_ps(half(moved, e), half(_mm_movehl_ps(moved, moved), _mm_movehl_ps(e, e)));
            _mm_store_ps(&ch.d[h][i], d);
        }
        for (uint32_t i = whole; i < n; ++i) {
            const float moved = ch.span[i] * ch.lfo[h][i] + ch.span[i];
            ch.d[h][i] = static_cast<float>(static_cast<double>(moved) + 2 - static_cast<double>(moved) * ch.env[i]);
        }
        if (timeLock)
            for (uint32_t i = 0; i < n; ++i) ch.d[h][i] = lock(ch.d[h][i], timeQuantum);
        // No delay is longer than kLongestDelay: the running envelope sum can keep a negative rounding
        // residue once input far louder than audio has left the ring, and the envelope would then stretch
        // the delay past what a read index and its fraction can hold. Then whether every read lies far
        // enough back (false for a NaN).
        const __m128 lo = _mm_set1_ps(nearest), hi = _mm_set1_ps(static_cast<float>(kLineLength));
        const __m128 longest = _mm_set1_ps(kLongestDelay);
        for (uint32_t i = 0; i < whole; i += 4) {
            const __m128 d = _mm_min_ps(_mm_load_ps(&ch.d[h][i]), longest);
            _mm_store_ps(&ch.d[h][i], d);
            inside = _mm_and_ps(inside, _mm_and_ps(_mm_cmpge_ps(d, lo), _mm_cmplt_ps(d, hi)));
        }
        for (uint32_t i = whole; i < n; ++i) {
            ch.d[h][i] = std::min(kLongestDelay, ch.d[h][i]);
            behind = behind && ch.d[h][i] >= nearest && ch.d[h][i] < static_cast<float>(kLineLength);
        }
        delay_[static_cast<size_t>(h)] = ch.d[h][n - 1];
    }
    ch.readsBehind = behind && _mm_movemask_ps(inside) == 15;
}

namespace {

// Head 1 of channel c at sample i of a stretch (write index w), and with two heads both heads
// crossfaded by their windows.
inline float readHeads(const float* line, int32_t w, const DelayEngine::Chunk& ch, int c, uint32_t i, bool twoHead) {
    const float d1 = ch.d[c][i];
    const int32_t k1 = static_cast<int32_t>(d1);
    float wet = delaydsp::readCubic(line, kLineMask, (w - k1) & kLineMask, 1.0f - (d1 - static_cast<float>(k1)));
    if (twoHead) {
        const float d2 = ch.d[c + 2][i];
        const int32_t k2 = static_cast<int32_t>(d2);
        const float wet2 =
            delaydsp::readCubic(line, kLineMask, (w - k2) & kLineMask, 1.0f - (d2 - static_cast<float>(k2)));
        wet = 0.5f * (wet * ch.win[c][i] + wet2 * ch.win[c + 2][i]);
    }
    return wet;
}

// Four consecutive samples of one head: the cubic through the line around each delay.
inline __m128 readHead4(const float* line, int32_t w, const float* d) {
    const __m128 dv = _mm_load_ps(d);
    const __m128i k = _mm_cvttps_epi32(dv);
    const __m128 frac = _mm_sub_ps(_mm_set1_ps(1.0f), _mm_sub_ps(dv, _mm_cvtepi32_ps(k)));
    const __m128i idx = _mm_and_si128(_mm_sub_epi32(_mm_add_epi32(_mm_set1_epi32(w), _mm_setr_epi32(0, 1, 2, 3)), k),
                                      _mm_set1_epi32(kLineMask));
    alignas(16) int32_t j[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(j), idx);
    __m128 y0, y1, y2, y3;
    const int32_t lo = std::min(std::min(j[0], j[1]), std::min(j[2], j[3]));
    const int32_t hi = std::max(std::max(j[0], j[1]), std::max(j[2], j[3]));
    if (lo >= 1 && hi <= kLineMask - 2) {
        // Each sample's four neighbours are adjacent in the line: load them whole and transpose.
        y0 = _mm_loadu_ps(line + j[0] - 1);
        y1 = _mm_loadu_ps(line + j[1] - 1);
        y2 = _mm_loadu_ps(line + j[2] - 1);
        y3 = _mm_loadu_ps(line + j[3] - 1);
        _MM_TRANSPOSE4_PS(y0, y1, y2, y3);
    } else {
        alignas(16) float y[4][4];
        for (int s = 0; s < 4; ++s)
            for (int m = 0; m < 4; ++m) y[m][s] = line[(j[s] + m - 1) & kLineMask];
        y0 = _mm_load_ps(y[0]);
        y1 = _mm_load_ps(y[1]);
        y2 = _mm_load_ps(y[2]);
        y3 = _mm_load_ps(y[3]);
    }
    return delaydsp::catmullRom4(y0, y1, y2, y3, frac);
}

}  // namespace

void DelayEngine::process(const float* inL, const float* inR, float* outL, float* outR, uint32_t frames,
                          const float* params, double tempo) {
    if (!allocated()) return;
    if (frames == 0) {
        tgt_ = clampValues(params);
        endBlock();
        blockLeft_ = 0;
        return;
    }
    const bool stereo = channels_ == 2 && inR && outR;
    const int channels = stereo ? 2 : 1;
    float* lines[2] = {lineL_.get(), lineR_.get()};
    delaydsp::FeedbackFilter* filters[2] = {&filterL_, &filterR_};
    delaydsp::DCBlocker* blockers[2] = {&dcL_, &dcR_};
    const float* ins[2] = {inL, stereo ? inR : inL};
    float* outs[2] = {outL, outR};
    Chunk ch;
    for (uint32_t pos = 0; pos < frames;) {
        if (blockLeft_ == 0) startBlock(params, tempo);
        const uint32_t n = std::min(blockLeft_, frames - pos);
        // Copied first: the outputs may be the inputs.
        // (A plain loop: the library's copy costs more than the copying at this size.)
        for (int c = 0; c < 2; ++c) {
            const float* in = ins[c] + pos;
            uint32_t i = 0;
            for (; i + 4 <= n; i += 4) {
                const __m128 x = _mm_loadu_ps(in + i);
                _mm_store_ps(&ch.dry[c][i], x);
                _mm_store_ps(&ch.x[c][i], delaydsp::usableInput(x));
            }
            for (; i < n; ++i) {
                ch.dry[c][i] = in[i];
                ch.x[c][i] = delaydsp::usableInput(in[i]);
            }
        }
        control(ch, n, stereo);
        const bool twoHead = tgt_[kTwoHead] > 0.5f;
        const bool freeze = tgt_[kFreeze] >= 0.5f;
        const int32_t w0 = write_;

        if (freeze) {
            // The line loops on itself: no input, no filter, no second head.
            for (uint32_t i = 0; i < n; ++i) {
                const int32_t w = (w0 + static_cast<int32_t>(i)) & kLineMask;
                for (int c = 0; c < channels; ++c) {
                    const float wet = lines[c][(w - static_cast<int32_t>(ch.d[c][i])) & kLineMask];
                    lines[c][w] = wet;
                    ch.wet[c][i] = wet;
                }
            }
        } else if (ch.readsBehind) {
            // No read of this stretch sees its writes: read every head first, four samples at a
            // time, then run the feedback filters and write the stretch.
            for (int c = 0; c < channels; ++c) {
                uint32_t i = 0;
                for (; i + 4 <= n; i += 4) {
                    const int32_t w = w0 + static_cast<int32_t>(i);
                    __m128 wet = readHead4(lines[c], w, &ch.d[c][i]);
                    if (twoHead) {
                        const __m128 wet2 = readHead4(lines[c], w, &ch.d[c + 2][i]);
                        wet =
                            _mm_mul_ps(_mm_set1_ps(0.5f), _mm_add_ps(_mm_mul_ps(wet, _mm_load_ps(&ch.win[c][i])),
                                                                     _mm_mul_ps(wet2, _mm_load_ps(&ch.win[c + 2][i]))));
                    }
                    _mm_store_ps(&ch.wet[c][i], wet);
                }
                for (; i < n; ++i) ch.wet[c][i] = readHeads(lines[c], w0 + static_cast<int32_t>(i), ch, c, i, twoHead);
            }
            feedbackStretch(ch, n, channels, lines, w0);
        } else {
            // Short delays read what this stretch has just written: one sample at a time.
            for (uint32_t i = 0; i < n; ++i) {
                const int32_t w = (w0 + static_cast<int32_t>(i)) & kLineMask;
                float v[2] = {0, 0};
                for (int c = 0; c < channels; ++c) {
                    const float wet = readHeads(lines[c], w, ch, c, i, twoHead);
                    ch.wet[c][i] = wet;
                    const float fb = ch.fb[i];
                    v[c] = filters[c]->run(coef_, fb * wet + ch.x[c][i]);
                    if (fb > 1.0f) v[c] = blockers[c]->run(v[c], pole_);
                }
                alignas(16) float out[4];
                _mm_store_ps(out, delaydsp::saturate2(_mm_setr_pd(v[0], v[1])));
                for (int c = 0; c < channels; ++c) lines[c][w] = out[c];
            }
        }
        dcActive_ = ch.fb[n - 1] > 1.0f;

        // The dry/wet mix, in double: wet * mix * 0.01 + x * (1 - 0.01 * mix).
        for (int c = 0; c < channels; ++c) {
            float* out = outs[c] + pos;
            uint32_t i = 0;
            const __m128d hundredth = _mm_set1_pd(0.01), one = _mm_set1_pd(1.0);
            auto half = [&](__m128 wet, __m128 x, __m128 m) {
                const __m128d md = _mm_cvtps_pd(m);
                return _mm_cvtpd_ps(
                    _mm_add_pd(_mm_mul_pd(_mm_mul_pd(_mm_cvtps_pd(wet), md), hundredth),
                               _mm_mul_pd(_mm_cvtps_pd(x), _mm_sub_pd(one, _mm_mul_pd(hundredth, md)))));
            };
            for (; i + 4 <= n; i += 4) {
                const __m128 wet = _mm_load_ps(&ch.wet[c][i]), x = _mm_load_ps(&ch.dry[c][i]),
                             m = _mm_load_ps(&ch.mix[i]);
                _mm_storeu_ps(out + i, _mm_movelh_ps(half(wet, x, m), half(_mm_movehl_ps(wet, wet), _mm_movehl_ps(x, x),
                                                                           _mm_movehl_ps(m, m))));
            }
            for (; i < n; ++i) {
                const double mix = ch.mix[i];
                out[i] = static_cast<float>(ch.wet[c][i] * mix * 0.01 +
                                            static_cast<double>(ch.dry[c][i]) * (1 - 0.01 * mix));
            }
        }

        write_ = (w0 + static_cast<int32_t>(n)) & kLineMask;
        pos += n;
        blockLeft_ -= n;
        if (blockLeft_ == 0) endBlock();
    }
}

// The feedback filters (and DC blockers) of both channels over a stretch whose reads are done,
// left and right in two lanes (the same operations in the same order as one channel's), and the
// line writes: the arctangent of a frame does not wait for the next and overlaps the recursion.
void DelayEngine::feedbackStretch(const Chunk& ch, uint32_t n, int channels, float* const* lines, int32_t w0) {
    const delaydsp::FilterCoefficients& coef = coef_;
    const bool stereo = channels == 2;
    auto pair = [](float l, float r) { return _mm_unpacklo_ps(_mm_set_ss(l), _mm_set_ss(r)); };
    const float* wetR = stereo ? ch.wet[1] : ch.wet[0];
    const float* xR = stereo ? ch.x[1] : ch.x[0];
    __m128 x1 = pair(filterL_.x1, filterR_.x1), x2 = pair(filterL_.x2, filterR_.x2);
    __m128 y1 = pair(filterL_.y1, filterR_.y1), y2 = pair(filterL_.y2, filterR_.y2);
    __m128 zPrev = pair(dcL_.zPrev, dcR_.zPrev), vPrev = pair(dcL_.vPrev, dcR_.vPrev);
    const __m128 a0 = _mm_set1_ps(coef.a0), a1 = _mm_set1_ps(coef.a1), b1 = _mm_set1_ps(coef.b1),
                 b2 = _mm_set1_ps(coef.b2), pole = _mm_set1_ps(pole_);
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff)), tiny = _mm_set1_ps(1e-30f);
    float* lineL = lines[0];
    float* lineR = lines[1];
    for (uint32_t i = 0; i < n; ++i) {
        const float fbs = ch.fb[i];
        const __m128 in =
            _mm_add_ps(_mm_mul_ps(_mm_set1_ps(fbs), pair(ch.wet[0][i], wetR[i])), pair(ch.x[0][i], xR[i]));
        __m128 v = in;
        if (coef.atNyquist) {
            // A wire, its state held cleared.
            x1 = x2 = y1 = y2 = _mm_setzero_ps();
        } else {
            const __m128 y = delaydsp::filterStep(in, a0, a1, b1, b2, x1, x2, y1, y2);
            if (coef.inPath) v = y;
        }
        if (fbs > 1.0f) {
            __m128 z = _mm_add_ps(_mm_sub_ps(v, vPrev), _mm_mul_ps(pole, zPrev));
            z = _mm_and_ps(z, _mm_cmpnlt_ps(_mm_and_ps(z, magnitude), tiny));
            vPrev = v;
            zPrev = z;
            v = z;
        }
        const __m128 s = delaydsp::saturate2(_mm_cvtps_pd(v));
        const int32_t w = (w0 + static_cast<int32_t>(i)) & kLineMask;
        _mm_store_ss(lineL + w, s);
        if (stereo) _mm_store_ss(lineR + w, _mm_shuffle_ps(s, s, 1));
    }
    auto lane = [](__m128 v, int k) { return _mm_cvtss_f32(k ? _mm_shuffle_ps(v, v, 1) : v); };
    for (int c = 0; c < channels; ++c) {
        delaydsp::FeedbackFilter& filter = c ? filterR_ : filterL_;
        delaydsp::DCBlocker& dc = c ? dcR_ : dcL_;
        filter.x1 = lane(x1, c);
        filter.x2 = lane(x2, c);
        filter.y1 = lane(y1, c);
        filter.y2 = lane(y2, c);
        dc.zPrev = lane(zPrev, c);
        dc.vPrev = lane(vPrev, c);
    }
}

}  // namespace dly
