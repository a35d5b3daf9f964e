#include "TessalyShaper.h"

#include <cmath>

namespace tessaly_dsp {

Weights weights(const float (&levels)[kLevels]) {
    Weights w{};
    float sum = 0.0f;
    for (int k = 0; k < kLevels; ++k) {
        float p = levels[k];
        if (!std::isfinite(p)) p = kDefaultLevels[k];
        if (p > kMaxLevel) p = kMaxLevel;
        w.g[k] = powf(10.0f, p * 0.05f);
        sum += w.g[k];
    }
    w.norm = sum != 0.0f ? 1.0f / sum : 0.0f;
    return w;
}

void process(const Weights& w, const float* src, float* dst, uint32_t frames, uint32_t stride) {
    for (uint32_t i = 0; i < frames; ++i) {
        *dst = shape(w, *src);
        src += stride;
        dst += stride;
    }
}

}  // namespace tessaly_dsp
