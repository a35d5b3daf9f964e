#pragma once
// The mid/side conversions of both matrix builds, plain and float-exact. Each frame reads both
// samples before it writes either, so the outputs may be the inputs.
//
// Each loop is unrolled by two: one vector step a round left the loop's speed (a quarter of a
// nanosecond a frame) up to a quarter faster or slower with where the linker happened to place it,
// whenever unrelated code in the same bundle changed; with two steps a round it measures as fast as
// at its best placement. The sums are the same, frame by frame.
#include <cmath>
#include <cstdint>

#include "MatrixParams.h"

namespace matrix_dsp {

// Left/right to mid/side: M = (L + R)·gm·0.5, S = (L − R)·gs·0.5.
inline void encode(const float* in0, const float* in1, float* out0, float* out1, uint32_t frames, float gm, float gs) {
    // In place, said so to the compiler, which then takes several frames at a time.
    if (in0 == out0 && in1 == out1) {
#pragma GCC unroll 2
        for (uint32_t i = 0; i < frames; ++i) {
            const float a = out0[i], b = out1[i];
            out0[i] = (a + b) * gm * 0.5f;
            out1[i] = (a - b) * gs * 0.5f;
        }
        return;
    }
#pragma GCC unroll 2
    for (uint32_t i = 0; i < frames; ++i) {
        const float a = in0[i], b = in1[i];
        out0[i] = (a + b) * gm * 0.5f;
        out1[i] = (a - b) * gs * 0.5f;
    }
}

// Mid/side to left/right: L = gm·M + gs·S, R = gm·M − gs·S.
inline void decode(const float* in0, const float* in1, float* out0, float* out1, uint32_t frames, float gm, float gs) {
    if (in0 == out0 && in1 == out1) {
#pragma GCC unroll 2
        for (uint32_t i = 0; i < frames; ++i) {
            const float a = out0[i], b = out1[i];
            out0[i] = gm * a + gs * b;
            out1[i] = gm * a - gs * b;
        }
        return;
    }
#pragma GCC unroll 2
    for (uint32_t i = 0; i < frames; ++i) {
        const float a = in0[i], b = in1[i];
        out0[i] = gm * a + gs * b;
        out1[i] = gm * a - gs * b;
    }
}

// One block as the parameters set it. `settings` holds every parameter's setting in table order (each
// build fills it from its own values): a gain's linear gain, a switch's 1 or 0.
inline void process(const float* settings, const float* in0, const float* in1, float* out0, float* out1,
                    uint32_t frames) {
    const float gm = settings[matrix_params::kMidGain], gs = settings[matrix_params::kSideGain];
    if (settings[matrix_params::kEncode] != 0.0f)
        decode(in0, in1, out0, out1, frames, gm, gs);
    else
        encode(in0, in1, out0, out1, frames, gm, gs);
}

// Above this a gain would leave the float range on a loud sample.
constexpr float kMaxGainDecibels = 700.0f;

// The AudioUnit's linear gain of a level in dB, computed in double and kept as float. A level that
// is not a finite number counts as 0 dB.
inline float gainFromDecibels(float decibels) {
    if (!std::isfinite(decibels)) return 1.0f;
    if (decibels > kMaxGainDecibels) decibels = kMaxGainDecibels;
    return static_cast<float>(std::pow(10.0, static_cast<double>(decibels) * 0.05));
}

// The VST effect's own, all in single precision: the gain of a level in dB, and the level of a gain.
inline float vstGainFromDecibels(float decibels) { return powf(10.0f, decibels * 0.05f); }
inline float vstDecibelsFromGain(float gain) { return 20.0f * log10f(gain); }

}  // namespace matrix_dsp
