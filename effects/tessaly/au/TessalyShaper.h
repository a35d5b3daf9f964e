#pragma once
// The waveshaper's arithmetic, plain and float-exact: six levels in decibels become weights of
// the cosine polynomials T1..T5 and T7, normalised by their sum.
#include <cstdint>

namespace tessaly_dsp {

constexpr int kLevels = 6;
constexpr float kDefaultLevels[kLevels] = {0.0f, -60.0f, -60.0f, -60.0f, -60.0f, -60.0f};
// Above this the weights' sum would leave the float range.
constexpr float kMaxLevel = 700.0f;

struct Weights {
    float g[kLevels];
    float norm;  // 1 / sum of the weights, 0 when the sum is 0
};

// Weights for six levels in dB. A level that is not a finite number counts as its default;
// levels are held at or below kMaxLevel.
Weights weights(const float (&levels)[kLevels]);

inline float shape(const Weights& w, float x) {
    const float x2 = x * x;
    return w.norm * (w.g[0] * x + w.g[1] * (2 * x2 - 1) + w.g[2] * (4 * x2 - 3) * x + w.g[3] * ((8 * x2 - 8) * x2 + 1) +
                     w.g[4] * ((16 * x2 - 20) * x2 + 5) * x + w.g[5] * x * (x2 * ((64 * x2 - 112) * x2 + 56) - 7));
}

// `frames` samples from src to dst (which may be the same), both stepping by `stride`.
void process(const Weights& w, const float* src, float* dst, uint32_t frames, uint32_t stride);

}  // namespace tessaly_dsp
