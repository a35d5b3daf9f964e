#pragma once
// The decimator's signal processing, plain and float-exact: input gathered in 256-frame blocks,
// each block averaged in groups of F samples and each average quantised to a fractional bit
// depth, played out during the next block (so the output is 256 frames late).
#include <cstdint>
#include <vector>

namespace decimator {

constexpr int kBlockSize = 256;
constexpr int kMaxAverage = 8;  // 2^8 = one group per block

// The depth and averaging parameters, as the engine reads them. Values a host may send outside
// the ranges are made safe here (see the .cpp).
float sanitizeDepth(float depth);
float sanitizeAverage(float average);

// The float-to-int32 conversion of the quantiser, truncating toward zero, saturating at the
// int32 range and taking NaN to 0 (a full-scale +1.0 average is 2^31, one past the range).
int32_t toInt32(float v);

struct DecimateEngine {
    float lastAverage = -99.0f;
    float lastDepth = -99.0f;
    int32_t groupSize = 1;
    float bits = 32.0f;
    float fraction = 0.0f;
    int32_t maskLow = -1, maskHigh = -1;
    float groupSizeF = 1.0f, groupScale = 1.0f;
    int32_t blockSize = kBlockSize;
    int32_t blockPos = 0;
    std::vector<float> inL, inR, outL, outR;

    // Allocates the four blocks and returns every derived value to its starting state.
    void initialize();
    void cleanup();
    bool allocated() const { return !inL.empty(); }
    // Zeroes the blocks; the block position stays.
    void reset();

    // Recomputes masks and group size when the parameters changed since the last call.
    void setParameters(float depth, float average);
    // Runs `frames` samples of one or two channels through the blocks, in place: each buffer's
    // samples are replaced by the output. `right` may be null (mono).
    void process(float* left, float* right, uint32_t frames);
    // Ends the block just gathered: averages and quantises it into the output blocks (without
    // averaging, hands it over to be quantised as it plays).
    void processBlock();
    // One group average quantised as the output carries it.
    float quantise(float average) const;
    // quantise() over n values (out may be in).
    void quantiseAll(const float* in, float* out, int n) const;

private:
    // The quantiser's settings.
    struct Steps {
        int32_t maskLow = -1, maskHigh = -1;
        float fraction = 0.0f;
    };
    Steps steps() const { return {maskLow, maskHigh, fraction}; }
    static float quantise(const Steps& s, float average);
    static void quantiseAll(const Steps& s, const float* in, float* out, int n);
    // One channel's part of a pass: `n` host samples go into the block at `in`, and the block's
    // output at `out` replaces them.
    void play(float* host, float* in, const float* out, uint32_t n) const;

    // Group means of one channel's block, and the means quantised.
    float means_[kBlockSize] = {};
    void processChannel(const std::vector<float>& in, std::vector<float>& out);
    // Without averaging every output sample is its own input quantised: the block just gathered is
    // kept as it came (swapped into the output blocks) and quantised while it plays, with the
    // settings it ended under. Otherwise the output blocks hold the finished output.
    bool rawOut_ = false;
    Steps playing_;
};

}  // namespace decimator
