#include "TessalyShaper.h"

#include <cmath>
#include <initializer_list>

namespace tessaly_dsp {

namespace {

// `f` moved by `steps` floats (up when positive).
float nudge(float f, int steps) {
    for (; steps > 0; --steps) f = std::nextafter(f, INFINITY);
    for (; steps < 0; ++steps) f = std::nextafter(f, -INFINITY);
    return f;
}

// The outputs at x = 1 and x = −1 are even[0] + odd[0] and even[0] − odd[0], each rounded once. Rounding
// the two halves on their own can leave the first a step off 1 and the second steps off the weighted sum
// `minusOne`, so the pair is built instead: their difference d is `minusOne` rounded to a float, or, below
// a quarter of full scale, to a multiple of 2^-25 (the two halves then lie near 1/2, where no finer
// difference exists); their sum s is 1 or within the rounding of 1, chosen so that (s + |d|)/2 and
// (s − |d|)/2 are floats. The larger of the two goes to the side of the sign of d.
void pinEnds(Weights& w, double evenAtOne, double oddAtOne, double minusOne) {
    const float rounded = static_cast<float>(minusOne);
    const double d = std::fabs(rounded) >= 0.25f ? double(rounded) : std::nearbyint(minusOne * 0x1p25) * 0x1p-25;
    const double a = std::fabs(d);
    double bestDrift = INFINITY;
    for (double s : {1.0 - 0x1p-25, 1.0, 1.0 + 0x1p-25, 1.0 + 0x1p-24}) {
        const double big = 0.5 * (s + a), small = 0.5 * (s - a);
        if (small < 0.0 || double(static_cast<float>(big)) != big || double(static_cast<float>(small)) != small)
            continue;
        const float e = static_cast<float>(d >= 0.0 ? big : small), o = static_cast<float>(d >= 0.0 ? small : big);
        if (e + o != 1.0f || double(e - o) != d) continue;
        const double drift = std::fabs(e - evenAtOne) + std::fabs(o - oddAtOne);
        if (drift < bestDrift) {
            bestDrift = drift;
            w.even[0] = e;
            w.odd[0] = o;
        }
    }
}

// The output at x = 0 is even[0] − even[1]: even[1] is picked near its value so that it comes out as the
// weighted sum there, rounded once (0 whenever the 2nd and 4th weights are equal).
void pinCentre(Weights& w, double slope, double atZero) {
    const float target = static_cast<float>(atZero);
    float best = w.even[1];
    double bestMiss = INFINITY, bestDrift = INFINITY;
    for (double seed : {slope, double(w.even[0]) - double(target)}) {
        for (int i = -1; i <= 1; ++i) {
            const float p = nudge(static_cast<float>(seed), i);
            const float y = w.even[0] - p;
            const double miss = y == target ? 0.0 : std::fabs(double(y) - atZero) + 1.0;
            const double drift = std::fabs(p - slope);
            if (miss != bestMiss ? miss < bestMiss : drift < bestDrift) best = p, bestMiss = miss, bestDrift = drift;
        }
    }
    w.even[1] = best;
}

}  // namespace

Weights weights(const float (&levels)[kLevels]) {
    Weights w{};
    for (int k = 0; k < kLevels; ++k) {
        float p = levels[k];
        if (!std::isfinite(p)) p = kDefaultLevels[k];
        if (p > kMaxLevel) p = kMaxLevel;
        w.g[k] = powf(10.0f, p * 0.05f);
    }
    // With u = v + 1: T2 = 2v + 1 and T4 = 8uv + 1 (even, in v and u), T1 = x, T3 = x(4v + 1),
    // T5 = x(16v² + 12v + 1), T7 = x(64v³ + 80v² + 24v + 1); collected and divided by the sum in double.
    const double g0 = w.g[0], g1 = w.g[1], g2 = w.g[2], g3 = w.g[3], g4 = w.g[4], g5 = w.g[5];
    const double total = g0 + g1 + g2 + g3 + g4 + g5;
    if (total == 0.0) return w;  // every weight vanished: silence
    const double n = 1.0 / total;
    const double even[3] = {(g1 + g3) * n, 2 * g1 * n, 8 * g3 * n};
    const double odd[4] = {(g0 + g2 + g4 + g5) * n, (4 * g2 + 12 * g4 + 24 * g5) * n, (16 * g4 + 80 * g5) * n,
                           64 * g5 * n};
    for (int k = 0; k < 3; ++k) w.even[k] = static_cast<float>(even[k]);
    for (int k = 0; k < 4; ++k) w.odd[k] = static_cast<float>(odd[k]);
    pinEnds(w, even[0], odd[0], (g1 + g3 - g0 - g2 - g4 - g5) * n);
    pinCentre(w, even[1], (g3 - g1) * n);
    return w;
}

const Weights& WeightCache::refresh(const float (&levels)[kLevels]) {
    std::memcpy(levels_, levels, sizeof levels_);
    weights_ = weights(levels);
    valid_ = true;
    return weights_;
}

}  // namespace tessaly_dsp
