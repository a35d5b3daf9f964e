#pragma once
// The waveshaper's arithmetic, plain code: six levels in decibels become weights of the cosine
// polynomials T1..T5 and T7, normalised by their sum. The weighted sum is gathered into one
// polynomial per call, so each sample costs a few multiply-adds whatever the levels.
#include <cstdint>
#include <cstring>

namespace tessaly_dsp {

constexpr int kLevels = 6;
constexpr float kDefaultLevels[kLevels] = {0.0f, -60.0f, -60.0f, -60.0f, -60.0f, -60.0f};
// Above this the weights' sum would leave the float range.
constexpr float kMaxLevel = 700.0f;

struct Weights {
    float g[kLevels];
    float norm;  // 1 / sum of the weights, 0 when the sum is 0
    // The weighted sum as one polynomial, split by parity in u = x²: y = norm·(even(u) + x·odd(u)).
    // Left unnormalised, levels of whole decibel multiples of 20 give whole coefficients.
    float even[3];
    float odd[4];
};

// Weights for six levels in dB. A level that is not a finite number counts as its default;
// levels are held at or below kMaxLevel.
Weights weights(const float (&levels)[kLevels]);

inline float shape(const Weights& w, float x) {
    const float u = x * x;
    const float even = w.even[0] + u * (w.even[1] + u * w.even[2]);
    const float odd = w.odd[0] + u * (w.odd[1] + u * (w.odd[2] + u * w.odd[3]));
    return w.norm * (even + x * odd);
}

// The weights of the levels last asked for: levels rarely change between calls, and six powers
// cost more than a short block's samples.
class WeightCache {
public:
    // Compared bit for bit, so a NaN level is recognised again too.
    const Weights& get(const float (&levels)[kLevels]) {
        if (valid_ && std::memcmp(levels, levels_, sizeof levels_) == 0) return weights_;
        return refresh(levels);
    }

private:
    const Weights& refresh(const float (&levels)[kLevels]);

    float levels_[kLevels] = {};
    Weights weights_{};
    bool valid_ = false;
};

// `frames` samples from src to dst (which may be the same), both stepping by `stride`.
void process(const Weights& w, const float* src, float* dst, uint32_t frames, uint32_t stride);

}  // namespace tessaly_dsp
