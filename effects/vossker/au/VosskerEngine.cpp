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

VosskerEngine::VosskerEngine() { run_ = tgt_ = initialValues(); }

bool VosskerEngine::allocate(uint32_t channels, double sampleRate) {
    release();
    lines_.reset(new (std::nothrow) float[2 * static_cast<size_t>(kLineLength)]());
    if (!lines_) {
        release();
        return false;
    }
    channels_ = channels;
    rate_ = sampleRate;
    write_ = now_ = lastSpawn_ = 0;
    slots_ = {};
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
    slots_ = {};
    std::memset(lines_.get(), 0, sizeof(float) * 2 * static_cast<size_t>(kLineLength));
    filterL_.clear();
    filterR_.clear();
    dcL_.clear();
    dcR_.clear();
    now_ = lastSpawn_ = 0;
}

int VosskerEngine::activeGrains() const {
    int n = 0;
    for (const Grain& g : slots_) n += g.active ? 1 : 0;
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
    Grain* slot = nullptr;
    for (Grain& g : slots_)
        if (!g.active) {
            slot = &g;
            break;
        }
    if (!slot) return;
    Grain& g = *slot;
    lastSpawn_ = now_;
    g.active = 1;
    float u = unitDraw();
    g.start = static_cast<float>(now_ + static_cast<double>(u) * interval * run_[kGStartVari] * 0.01);
    g.length = grainLength;
    g.end = g.start + grainLength;
    if (grainLength > 0 && grainLength / rate_ > 0.1) {
        const float fade = static_cast<float>(0.05 * rate_);
        g.fadeInEnd = g.start + fade;
        g.fadeOutStart = g.end - fade;
        g.windowFactor = static_cast<float>(10.0 / rate_);
    } else if (grainLength > 0) {
        g.fadeInEnd = g.fadeOutStart = 0;
        g.windowFactor = 1.0f / grainLength;
    } else {
        g.windowFactor = 1.0f;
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
    g.offset = (static_cast<float>(static_cast<double>(b) * run_[kTimeVari] * 0.01f) + inc) * d;
    g.position = static_cast<float>(write_) - g.offset;
    u = unitDraw();
    if (u < 0.01f * run_[kGReversal]) inc = -inc;
    g.increment = inc;

    const double w = static_cast<double>(kTwoPi) * g.windowFactor;
    const double angle = w * (static_cast<double>(now_) - g.start);
    g.cosine = std::cos(angle);
    g.sine = std::sin(angle);
    g.rotCos = std::cos(w);
    g.rotSin = std::sin(w);
    const double behind = w * (0.05 * rate_ + g.fadeOutStart - g.start);
    g.outCos = std::cos(behind);
    g.outSin = std::sin(behind);
}

double VosskerEngine::gainOf(const Grain& g, float nowf) const {
    // A short grain is one Hann window; a long one fades in and out over 50 ms.
    if (g.fadeInEnd == g.fadeOutStart || nowf <= g.fadeInEnd) return 0.5 - 0.5 * g.cosine;
    if (nowf >= g.fadeOutStart) return 0.5 - 0.5 * (g.cosine * g.outCos + g.sine * g.outSin);
    return 1.0;
}

double VosskerEngine::gain(int slot) const {
    return gainOf(slots_[static_cast<size_t>(slot)], static_cast<float>(now_));
}

void VosskerEngine::rebase() {
    now_ -= kRebase;
    lastSpawn_ = std::max(lastSpawn_ - kRebase, INT_MIN / 2);
    const float r = static_cast<float>(kRebase);
    for (Grain& g : slots_) {
        g.start -= r;
        g.end -= r;
        g.fadeInEnd -= r;
        g.fadeOutStart -= r;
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
    float* lines = lines_.get();
    for (uint32_t i = 0; i < frames; ++i) {
        if (blockLeft_ == 0) startBlock(params, tempo);

        float d = static_cast<float>(static_cast<double>(run_[kTime]) * rate_ * 0.001 + 2.0);
        if (tgt_[kTimeLock] >= 0.5f && quantum_ > 0) d = lockDelay(d, quantum_);
        delay_ = d;
        if (run_[kGrainSize] <= 0) run_[kGrainSize] = 0.1f;
        if (run_[kDensity] <= 0) run_[kDensity] = 0;
        const float grainLength = d * run_[kGrainSize] * 0.01f;
        const float interval = run_[kDensity] > 0 ? grainLength / (run_[kDensity] * 4.0f * 0.01f) : 1e33f;
        if (static_cast<float>(lastSpawn_) + interval < static_cast<float>(now_)) spawn(d, grainLength, interval);

        const float nowf = static_cast<float>(now_);
        __m128 wet = _mm_setzero_ps();  // left, right
        for (Grain& g : slots_) {
            if (!g.active) continue;
            if (g.start <= nowf) {
                const double gain = gainOf(g, nowf);
                const float pos = g.position;
                const float base = std::floor(pos);
                const int32_t j = static_cast<int32_t>(base);
                const float f = pos - base;
                // The taps j - 1 .. j + 2 of both channels: [L0 R0 L1 R1] and [L2 R2 L3 R3].
                const int32_t first = (j - 1) & kLineMask;
                __m128 a, b;
                if (first <= kLineMask - 3) {
                    a = _mm_loadu_ps(lines + 2 * static_cast<size_t>(first));
                    b = _mm_loadu_ps(lines + 2 * static_cast<size_t>(first) + 4);
                } else {
                    auto at = [&](int32_t k) { return lines + 2 * static_cast<size_t>((j + k) & kLineMask); };
                    a = _mm_setr_ps(at(-1)[0], at(-1)[1], at(0)[0], at(0)[1]);
                    b = _mm_setr_ps(at(1)[0], at(1)[1], at(2)[0], at(2)[1]);
                }
                const __m128 value = delaydsp::catmullRom4(a, _mm_movehl_ps(a, a), b, _mm_movehl_ps(b, b), _mm_set1_ps(f));
                wet = _mm_add_ps(wet, _mm_mul_ps(_mm_set1_ps(static_cast<float>(0.5 * gain)), value));
                float next = pos + g.increment;
                while (next > static_cast<float>(kLineLength)) next -= static_cast<float>(kLineLength);
                while (next < 0) next += static_cast<float>(kLineLength);
                g.position = next;
            }
            const double c = g.cosine * g.rotCos - g.sine * g.rotSin;
            g.sine = g.sine * g.rotCos + g.cosine * g.rotSin;
            g.cosine = c;
        }

        const float wetL = _mm_cvtss_f32(wet);
        const float wetR = _mm_cvtss_f32(_mm_shuffle_ps(wet, wet, 1));
        const float mix = run_[kMix];
        const float fb = 0.01f * run_[kFeedback];
        const float xL = inL[i];
        const float xR = stereo ? inR[i] : 0.0f;
        lines[2 * static_cast<size_t>(write_)] = delaydsp::saturate(dcL_.run(filterL_.run(coef_, fb * wetL + xL), pole_));
        outL[i] = static_cast<float>(static_cast<double>(wetL) * mix * 0.01 + static_cast<double>(xL) * (1 - 0.01 * mix));
        if (stereo) {
            lines[2 * static_cast<size_t>(write_) + 1] = delaydsp::saturate(dcR_.run(filterR_.run(coef_, fb * wetR + xR), pole_));
            outR[i] = static_cast<float>(static_cast<double>(wetR) * mix * 0.01 + static_cast<double>(xR) * (1 - 0.01 * mix));
        }

        write_ = (write_ + 1) & kLineMask;
        for (int id : kRamped) run_[static_cast<size_t>(id)] += step_[static_cast<size_t>(id)];
        for (Grain& g : slots_)
            if (g.active && g.end < nowf) g.active = 0;
        run_[kTime] = glide_.advance(run_[kTime], tgt_[kTime]);
        if (++now_ >= 2 * kRebase) rebase();
        if (--blockLeft_ == 0) endBlock();
    }
}

}  // namespace vsk
