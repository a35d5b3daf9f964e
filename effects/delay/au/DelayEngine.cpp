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
float randomTarget(float depth) {
    return static_cast<float>((std::rand() * 0x1p-31 * 2 - 1) * depth * 0.01);
}

}  // namespace

const float* lfoTable(Shape shape) {
    static const std::vector<float> tables = [] {
        std::vector<float> t(static_cast<size_t>(kNumShapes) * kTableLength);
        for (int32_t i = 0; i < kTableLength; ++i) {
            const float q = static_cast<float>(i) / kN;
            const bool first = i < kTableLength / 2;
            const size_t n = static_cast<size_t>(i);
            t[kSine * kTableLength + n] = std::sin(6.2831855f * q);
            t[kTriangle * kTableLength + n] = first ? q * 4 - 1 : -4 * q + 3;
            t[kSquare * kTableLength + n] = first ? 1.0f : -1.0f;
            t[kRampUp * kTableLength + n] = 2 * q - 1;
            t[kRampDown * kTableLength + n] = -2 * q + 1;
        }
        return t;
    }();
    return tables.data() + static_cast<size_t>(shape) * kTableLength;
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
    for (int id : kRamped) step_[static_cast<size_t>(id)] = (tgt_[static_cast<size_t>(id)] - run_[static_cast<size_t>(id)]) * k;
    glide_.aim(run_[kTime], tgt_[kTime], rate_);
    const float shape = tgt_[kLfoShape];
    // Exactly 5 keeps whatever table was chosen last; above 5 the random slew runs.
    if (shape < 1) shape_ = kSine;
    else if (shape < 2) shape_ = kTriangle;
    else if (shape < 3) shape_ = kSquare;
    else if (shape < 4) shape_ = kRampUp;
    else if (shape < 5) shape_ = kRampDown;
    random_ = shape > 5;
    // Without a usable tempo both quanta are 0 and neither lock applies.
    const float b = delaydsp::beatsPerSecond(tempo);
    timeQuantum_ = static_cast<float>(static_cast<double>(b) * rate_);
    lfoQuantum_ = b > 0 ? 1.0f / b : 0.0f;
    coef_ = delaydsp::filterCoefficients(tgt_[kFilterFreq], tgt_[kResonance], rate_);
    run_[kFilterFreq] = coef_.freq;
    run_[kResonance] = tgt_[kResonance];
    pole_ = delaydsp::dcPole(rate_);
    blockLeft_ = delaydsp::kControlBlock;
}

void DelayEngine::endBlock() {
    for (int id : kRamped) run_[static_cast<size_t>(id)] = tgt_[static_cast<size_t>(id)];
}

float DelayEngine::channelSample(int, float in, float* line, float fb, float d1, float d2, float ph1, float ph2,
                                 bool twoHead, bool freeze, delaydsp::FeedbackFilter& filter, delaydsp::DCBlocker& dc) {
    const int32_t k1 = static_cast<int32_t>(d1);
    const int32_t idx1 = (write_ - k1) & kLineMask;
    if (freeze) {
        // The line loops on itself: no input, no filter, no second head.
        const float wet = line[idx1];
        line[write_] = wet;
        return wet;
    }
    float wet = delaydsp::readCubic(line, kLineMask, idx1, 1.0f - (d1 - static_cast<float>(k1)));
    if (twoHead) {
        const int32_t k2 = static_cast<int32_t>(d2);
        const float wet2 =
            delaydsp::readCubic(line, kLineMask, (write_ - k2) & kLineMask, 1.0f - (d2 - static_cast<float>(k2)));
        // Triangle windows half a cycle apart sum to 2.
        const float* tri = lfoTable(kTriangle);
        wet = 0.5f * (wet * (1 + tri[static_cast<int32_t>(ph1)]) + wet2 * (1 + tri[static_cast<int32_t>(ph2)]));
    }
    float v = filter.run(coef_, fb * wet + in);
    if (fb > 1.0f) v = dc.run(v, pole_);
    line[write_] = delaydsp::saturate(v);
    return wet;
}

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
    float* ring = ring_.get();
    for (uint32_t i = 0; i < frames; ++i) {
        if (blockLeft_ == 0) startBlock(params, tempo);
        const float xL = inL[i];
        const float xR = stereo ? inR[i] : xL;

        // The envelope of the last 16384 input magnitudes (a mono input counts twice).
        const float x = xL + xR;
        if (ringIndex_ >= kRingLength || ringIndex_ < 0) ringIndex_ = 0;
        ringSum_ = ringSum_ - ring[ringIndex_] + std::fabs(x);
        ring[ringIndex_] = std::fabs(x);
        ++ringIndex_;
        env_ = std::min(1.0f, ringSum_ / static_cast<float>(kRingLength) * run_[kAutoTime] * 0.06f);

        float f = run_[kLfoFreq];
        if (tgt_[kLfoLock] >= 0.5f && lfoQuantum_ > 0) {
            f = lock(f, lfoQuantum_);
            run_[kLfoFreq] = f;
        }
        const float inc = static_cast<float>(f / rate_) * kN;
        const float depth = run_[kLfoDepth] * 0.01f;
        const float* table = lfoTable(shape_);
        // At a few hertz every sample reads a new part of the 4 MiB tables: ask for what the
        // reads sixteen samples on will need.
        const int32_t ahead = static_cast<int32_t>(phase_[0] + 16 * inc);
        const int32_t aheadRight = static_cast<int32_t>(phase_[1] + 16 * inc);
        __builtin_prefetch(table + (ahead & (kTableLength - 1)));
        __builtin_prefetch(table + (aheadRight & (kTableLength - 1)));
        if (tgt_[kTwoHead] > 0.5f) {
            const float* tri = lfoTable(kTriangle);
            const int32_t half = kTableLength / 2;
            __builtin_prefetch(table + ((ahead + half) & (kTableLength - 1)));
            __builtin_prefetch(table + ((aheadRight + half) & (kTableLength - 1)));
            __builtin_prefetch(tri + (ahead & (kTableLength - 1)));
            __builtin_prefetch(tri + (aheadRight & (kTableLength - 1)));
            __builtin_prefetch(tri + ((ahead + half) & (kTableLength - 1)));
            __builtin_prefetch(tri + ((aheadRight + half) & (kTableLength - 1)));
        }

        if (!random_) {
            lfo_[0] = table[static_cast<int32_t>(phase_[0])] * depth;
            lfo_[1] = table[static_cast<int32_t>(phase_[1])] * depth;
        } else {
            lfo_[0] += randomStep_[0];
            lfo_[1] += randomStep_[1];
        }
        const float oldRight = phase_[1];
        float left = phase_[0] + inc;
        if (left >= kN) {
            left = wrapPhase(left);
            randomStep_[0] = static_cast<float>((randomTarget(run_[kLfoDepth]) - lfo_[0]) * f / rate_);
        }
        phase_[0] = left;
        phase_[1] = wrapPhase(left + kN * run_[kLfoPhase] / 360.0f);
        if (stereo && phase_[1] < oldRight)
            randomStep_[1] = static_cast<float>((randomTarget(run_[kLfoDepth]) - lfo_[1]) * f / rate_);

        const bool twoHead = tgt_[kTwoHead] > 0.5f;
        if (twoHead) {
            if (!random_) {
                phase_[2] = wrapPhase(phase_[0] + kN / 2);
                lfo_[2] = table[static_cast<int32_t>(phase_[2])] * depth;
                if (stereo) {
                    phase_[3] = wrapPhase(phase_[1] + kN / 2);
                    lfo_[3] = table[static_cast<int32_t>(phase_[3])] * depth;
                }
            } else {
                for (int h = 2; h < (stereo ? 4 : 3); ++h) {
                    float& v = lfo_[static_cast<size_t>(h)];
                    v += depth;
                    if (v > depth) v -= 2 * depth;
                    if (v < -depth) v += 2 * depth;
                }
            }
        }

        // Delays of both heads, shortened by the envelope towards 2 samples.
        const float span = static_cast<float>(0.001 * run_[kTime] * rate_);
        const bool timeLock = tgt_[kTimeLock] >= 0.5f && timeQuantum_ > 0;
        for (int h = 0; h < 4; ++h) {
            const float moved = span * lfo_[static_cast<size_t>(h)] + span;
            float d = static_cast<float>(static_cast<double>(moved) + 2 - static_cast<double>(moved) * env_);
            if (timeLock) d = lock(d, timeQuantum_);
            delay_[static_cast<size_t>(h)] = d;
        }

        const float fb = (tgt_[kPolarity] < 0.5f ? -0.01f : 0.01f) * run_[kFeedback];
        dcActive_ = fb > 1.0f;
        const bool freeze = tgt_[kFreeze] >= 0.5f;
        const double mix = run_[kMix];
        const float wetL = channelSample(0, xL, lineL_.get(), fb, delay_[0], delay_[2], phase_[0], phase_[2], twoHead,
                                         freeze, filterL_, dcL_);
        outL[i] = static_cast<float>(wetL * mix * 0.01 + static_cast<double>(xL) * (1 - 0.01 * mix));
        if (stereo) {
            const float wetR = channelSample(1, xR, lineR_.get(), fb, delay_[1], delay_[3], phase_[1], phase_[3],
                                             twoHead, freeze, filterR_, dcR_);
            outR[i] = static_cast<float>(wetR * mix * 0.01 + static_cast<double>(xR) * (1 - 0.01 * mix));
        }

        write_ = (write_ + 1) & kLineMask;
        for (int id : kRamped) run_[static_cast<size_t>(id)] += step_[static_cast<size_t>(id)];
        run_[kTime] = glide_.advance(run_[kTime], tgt_[kTime]);
        if (--blockLeft_ == 0) endBlock();
    }
}

}  // namespace dly
