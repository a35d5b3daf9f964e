#include "TessalyShaper.h"

#include <cmath>

namespace tessaly_dsp {

Weights weights(const float (&levels)[kLevels]) {
    Weights w{};
    for (int k = 0; k < kLevels; ++k) {
        float p = levels[k];
        if (!std::isfinite(p)) p = kDefaultLevels[k];
        if (p > kMaxLevel) p = kMaxLevel;
        w.g[k] = powf(10.0f, p * 0.05f);
    }
    // T1 = x, T2 = 2x² − 1, T3 = 4x³ − 3x, T4 = 8x⁴ − 8x² + 1, T5 = 16x⁵ − 20x³ + 5x,
    // T7 = 64x⁷ − 112x⁵ + 56x³ − 7x, collected by power and divided by the sum (in double,
    // rounded once).
    const double g0 = w.g[0], g1 = w.g[1], g2 = w.g[2], g3 = w.g[3], g4 = w.g[4], g5 = w.g[5];
    const double total = g0 + g1 + g2 + g3 + g4 + g5;
    const double n = total != 0.0 ? 1.0 / total : 0.0;
    const double even[3] = {g3 - g1, 2 * g1 - 8 * g3, 8 * g3};
    const double odd[4] = {g0 - 3 * g2 + 5 * g4 - 7 * g5, 4 * g2 - 20 * g4 + 56 * g5, 16 * g4 - 112 * g5, 64 * g5};
    for (int k = 0; k < 3; ++k) w.even[k] = static_cast<float>(even[k] * n);
    for (int k = 0; k < 4; ++k) w.odd[k] = static_cast<float>(odd[k] * n);
    return w;
}

const Weights& WeightCache::refresh(const float (&levels)[kLevels]) {
    std::memcpy(levels_, levels, sizeof levels_);
    weights_ = weights(levels);
    valid_ = true;
    return weights_;
}

}  // namespace tessaly_dsp
