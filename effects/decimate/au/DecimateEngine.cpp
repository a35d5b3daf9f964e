#include "DecimateEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace decimator {

namespace {

constexpr float kScaleUp = 2147483648.0f;      // 2^31
constexpr float kScaleDown = 1.0f / 2147483648.0f;

// The top n bits of a 32-bit word.
int32_t topBits(int n) {
    if (n <= 0) return 0;
    if (n >= 32) return -1;
    return static_cast<int32_t>(~((uint32_t{1} << (32 - n)) - 1));
}

}  // namespace

float sanitizeDepth(float depth) {
    // A NaN depth acts as the default (full 32 bits). Beyond 6 every mask keeps all 32 bits and
    // below -32 nothing audible is left, so the exponent never grows into an overflowing 2^depth.
    if (std::isnan(depth)) return 5.0f;
    return std::clamp(depth, -32.0f, 6.0f);
}

float sanitizeAverage(float average) {
    // A group longer than a block would run off the block buffers, and the shift is only defined
    // for small counts: keep the exponent to 0..8, NaN as the default 0.
    if (std::isnan(average)) return 0.0f;
    return std::clamp(average, 0.0f, static_cast<float>(kMaxAverage));
}

int32_t toInt32(float v) {
    if (std::isnan(v)) return 0;
    if (v >= kScaleUp) return INT32_MAX;
    if (v <= -kScaleUp) return INT32_MIN;
    return static_cast<int32_t>(v);
}

void DecimateEngine::initialize() {
    *this = DecimateEngine{};
    inL.assign(kBlockSize, 0.0f);
    inR.assign(kBlockSize, 0.0f);
    outL.assign(kBlockSize, 0.0f);
    outR.assign(kBlockSize, 0.0f);
}

void DecimateEngine::cleanup() {
    for (auto* v : {&inL, &inR, &outL, &outR}) std::vector<float>().swap(*v);
}

void DecimateEngine::reset() {
    for (auto* v : {&inL, &inR, &outL, &outR}) std::fill(v->begin(), v->end(), 0.0f);
}

void DecimateEngine::setParameters(float depthIn, float averageIn) {
    const float depth = sanitizeDepth(depthIn);
    if (depth != lastDepth) {
        lastDepth = depth;
        bits = static_cast<float>(std::pow(2.0, static_cast<double>(depth)));
        const int p = static_cast<int>(bits);  // bits <= 64 here
        fraction = bits - static_cast<float>(p);
        maskLow = topBits(p);
        maskHigh = topBits(p + 1);
    }
    const float average = sanitizeAverage(averageIn);
    if (average != lastAverage) {
        const int shift = static_cast<int>(average);
        lastAverage = static_cast<float>(shift);
        groupSize = 1 << shift;
        groupSizeF = static_cast<float>(groupSize);
        groupScale = 1.0f / groupSizeF;
    }
}

float DecimateEngine::quantise(float average) const {
    const int32_t y = toInt32(average * kScaleUp);
    const int32_t low = y & maskLow;
    // The bit between the two masks, as a difference of two masked words (wide: it may be the sign bit).
    const int64_t step = static_cast<int64_t>(y & maskHigh) - static_cast<int64_t>(low);
    const float mixed = static_cast<float>(low) + static_cast<float>(step) * fraction;
    return static_cast<float>(toInt32(mixed)) * kScaleDown;
}

void DecimateEngine::processBlock() {
    const int F = groupSize;
    for (int c = 0; c < kBlockSize; c += F) {
        float sumL = 0.0f, sumR = 0.0f;
        for (int i = 0; i < F; ++i) {
            sumL += inL[c + i];
            sumR += inR[c + i];
        }
        const float l = quantise(sumL * groupScale);
        const float r = quantise(sumR * groupScale);
        std::fill_n(outL.begin() + c, F, l);
        std::fill_n(outR.begin() + c, F, r);
    }
}

void DecimateEngine::process(float* left, float* right, uint32_t frames) {
    uint32_t done = 0;
    while (done < frames) {
        const uint32_t n = std::min<uint32_t>(frames - done, static_cast<uint32_t>(kBlockSize - blockPos));
        // Each pass continues where the last left off in the host's buffer.
        std::memcpy(inL.data() + blockPos, left + done, n * sizeof(float));
        std::memcpy(left + done, outL.data() + blockPos, n * sizeof(float));
        if (right) {
            std::memcpy(inR.data() + blockPos, right + done, n * sizeof(float));
            std::memcpy(right + done, outR.data() + blockPos, n * sizeof(float));
        }
        done += n;
        blockPos += static_cast<int32_t>(n);
        if (blockPos == kBlockSize) {
            blockPos = 0;
            processBlock();
        }
    }
}

}  // namespace decimator
