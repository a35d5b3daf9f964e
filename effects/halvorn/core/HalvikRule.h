#pragma once
// The spectral compander's per-bin rule, shared by its AudioUnit and VST builds: the level and gain tables
// (threshold and ratio), the tilt curve, attack and release factors, learning of the per-bin curves, and the
// per-hop pass that compands one packed spectrum. The AudioUnit build computes its powers in double
// precision, the VST build in single precision.
#include <array>
#include <cstddef>
#include <cstdint>

#include "HalvikParams.h"

namespace halvik {

class HalvikRule {
public:
    explicit HalvikRule(Precision precision = Precision::Double, NaNLevel nanLevel = NaNLevel::Below);

    // 10 to the exponent, the power taken in this rule's precision.
    float tenTo(float exponent) const;
    // The amplitude factor of a level in dB.
    float amplitude(float db) const { return tenTo(db * kAmplitudeDb); }

    // The threshold in dB: its amplitude and power, then the gain table for it and ratioSlope.
    void setThreshold(float thresholdDb);
    void buildGainTable(float thresholdDb);
    // The weight of each bin, from `tilt` across the levels of `halfSize` bins; DC shares bin 1's.
    void buildTilt(float tilt, int halfSize);
    // Per-hop gain factors for an attack and a release in seconds.
    float attackFactor(float seconds, int hop, double sampleRate) const;
    float releaseFactor(float seconds, int hop, double sampleRate) const;

    // A learn switch set to `value` with curves and accumulators of both channels: above 0.5 starts a pass
    // when none runs, below 0.5 finishes one (curves = mean/accumulated where that is a usable factor).
    void learningSwitch(float value, float* const tweak[2], float* const learned[2]);
    // One channel of one hop on a packed spectrum of n = 1024 points: powers, gains, output, learning.
    void channel(const float* in, float* out, int n, float* power, float* learned, const float* curve, float* gains,
                 float& lastTarget, bool countFrames, bool peakLearning, bool invert);

    const float* gainTable() const { return gainTable_.data(); }
    const float* levelTable() const { return levelTable_.data(); }
    // First table index whose level lies above `level`, or kLevels when none does.
    int levelIndex(float level) const;

    float riseFactor = 1.0f;
    float fallFactor = 1.0f;
    float thresholdPower = 0.0f;
    float lastTargetL = 1.0f;
    float lastTargetR = 1.0f;
    float ratioSlope = 1.0f;
    float thresholdAmp = 0.0f;
    std::array<float, kBins> tiltCurve{};
    int32_t learning = 0;
    int32_t learnCount = 0;

private:
    template <bool Compress, bool Invert>
    float binGains(const float* in, float* out, float* power, const float* curve, float* gains, float last);
    template <bool Compress, bool Invert, bool NaNBelow, bool Flat>
    float binPass(const float* in, float* out, float* power, const float* curve, float* gains, float last);
    template <bool Compress, bool NaNBelow>
    float settledPass(const float* in, float* out, float* power, const float* curve, float last);
    template <bool Compress, bool NaNBelow, bool Track>
    float settledBins(const float* in, float* out, float* power, const float* curve, float last);
    bool settled(const float* gains) const;
    void buildSteps();

    Precision precision_;
    NaNLevel nanLevel_;
    // One entry past each table: a level nothing reaches, and the target for levels above the top step.
    std::array<float, kLevels + 1> levelTable_{};
    std::array<float, kLevels + 1> gainTable_{};
    // Coarse index into levelTable_ by the level's exponent and top mantissa bits, so a look-up is
    // one table read and one comparison: each bucket holds the first step above its lowest level
    // and that step's level.
    struct Bucket {
        float level;
        int32_t index;
    };
    std::array<Bucket, 512> coarse_{};
    // The same buckets with the gains on either side of their step, so the per-bin pass reads one
    // record a bin and chooses with a vector compare; rebuilt with the gain table.
    struct alignas(16) Step {
        float level;
        float below;
        float above;
        float index;  // the step's table index
    };
    std::array<Step, 512> steps_{};
    int32_t coarseBase_ = 0;
    // Every gain in the table is the same (a ratio of 1 : 1): the target needs no look-up.
    bool flat_ = false;
};

}  // namespace halvik
