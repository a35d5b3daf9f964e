// The short-time Fourier engine on its own: latency, gain ripple, clipping, hop bookkeeping.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "SpectEngine.h"
#include "testsupport.h"

using tamblor::test::forEachBlock;
using tamblor::test::Noise;

namespace {

constexpr int N = SpectEngine::kFrameSize;
constexpr int kHop = SpectEngine::kHopSize;

struct PassThrough : SpectEngine::Client {
    explicit PassThrough(SpectEngine& e) : engine(e) {}
    void processSpect() override {
        engine.copyThrough();
        ++hops;
    }
    SpectEngine& engine;
    int hops = 0;
};

// Runs `in` (one vector per channel) through a fresh engine in the given block pattern.
std::vector<std::vector<float>> run(const std::vector<std::vector<float>>& in, const std::vector<size_t>& pattern,
                                    bool inPlace = true) {
    SpectEngine engine;
    engine.initialize(static_cast<uint32_t>(in.size()));
    PassThrough client(engine);
    std::vector<std::vector<float>> out = in;
    std::vector<std::vector<float>> src = in;
    forEachBlock(in[0].size(), pattern, [&](size_t offset, size_t count) {
        const float* i[2] = {src[0].data() + offset, src.size() > 1 ? src[1].data() + offset : nullptr};
        float* o[2] = {out[0].data() + offset, out.size() > 1 ? out[1].data() + offset : nullptr};
        if (inPlace) {
            float* io[2] = {o[0], o[1]};
            for (size_t c = 0; c < in.size(); ++c) std::copy(i[c], i[c] + count, io[c]);
            engine.render(io, io, static_cast<uint32_t>(count), client);
        } else {
            engine.render(i, o, static_cast<uint32_t>(count), client);
        }
    });
    return out;
}

std::vector<float> noise(uint32_t seed, size_t n, float amplitude) {
    std::vector<float> v(n);
    Noise(seed, amplitude).fill(v);
    return v;
}

TEST(HalvornSpectEngine, PassesThroughDelayedByOneFrameAtUnityGain) {
    SCOPED_TRACE(tamblor::test::seedText());
    const size_t total = 8 * N + 77;
    const std::vector<std::vector<float>> in = {noise(tamblor::test::seed(), total, 0.5f),
                                                noise(tamblor::test::seed() + 1, total, 0.9f)};
    for (size_t channels : {1u, 2u}) {
        std::vector<std::vector<float>> sub(in.begin(), in.begin() + channels);
        const auto out = run(sub, {4096});
        for (size_t c = 0; c < channels; ++c) {
            for (int n = 0; n < N; ++n) ASSERT_LE(std::fabs(out[c][n]), 1e-6f) << "channel " << c << " sample " << n;
            float worst = 0.0f;
            for (size_t n = N; n < total; ++n) worst = std::max(worst, std::fabs(out[c][n] - sub[c][n - N]));
            EXPECT_LE(worst, 1.2e-5f) << channels << " channel(s), channel " << c;
        }
    }
}

TEST(HalvornSpectEngine, GainRippleAcrossTheHopStaysWithinBounds) {
    // A constant input shows the overlap-add gain at every position of the hop.
    const float dc = 0.9f;
    const auto out = run({std::vector<float>(6 * N, dc)}, {333});
    float lo = 2.0f, hi = 0.0f;
    for (size_t n = 2 * N; n < out[0].size(); ++n) {
        ASSERT_NEAR(out[0][n], dc, 1.2e-5f) << n;
        lo = std::min(lo, out[0][n] / dc);
        hi = std::max(hi, out[0][n] / dc);
    }
    // The relative ripple is a little over a hundred-thousandth each way.
    EXPECT_GT(lo, 1.0f - 1.3e-5f);
    EXPECT_LT(hi, 1.0f + 1.3e-5f);
    EXPECT_LT(lo, 1.0f - 5e-6f)
        << "a Hamming overlap-add is not perfectly flat; a flat result means nothing was measured";
    EXPECT_GT(hi, 1.0f + 5e-6f);
}

TEST(HalvornSpectEngine, ClipsOutputToFullScale) {
    for (float level : {3.0f, -2.5f}) {
        const auto out = run({std::vector<float>(4 * N, level)}, {512});
        for (size_t n = 2 * N; n < out[0].size(); ++n) ASSERT_EQ(out[0][n], level > 0 ? 1.0f : -1.0f) << n;
    }
}

TEST(HalvornSpectEngine, BlockSplitsAndOutOfPlaceGiveTheSameOutput) {
    SCOPED_TRACE(tamblor::test::seedText());
    const size_t total = 5 * N + 19;
    const std::vector<std::vector<float>> in = {noise(tamblor::test::seed(), total, 0.7f),
                                                noise(tamblor::test::seed() + 7, total, 0.7f)};
    const auto whole = run(in, {total});
    for (const auto& pattern : std::vector<std::vector<size_t>>{{1}, {13}, {137, 256, 1, 300}, {255, 257}}) {
        const auto split = run(in, pattern);
        EXPECT_EQ(split, whole) << "pattern starting " << pattern[0];
    }
    EXPECT_EQ(run(in, {64, 1000}, false), whole) << "out-of-place";
}

TEST(HalvornSpectEngine, HopBookkeepingAndDisplayCounter) {
    SpectEngine engine;
    engine.initialize(1);
    PassThrough client(engine);
    std::vector<float> buf(4096, 0.1f);
    float* io[1] = {buf.data()};

    engine.displayInterval = 1000;
    EXPECT_FALSE(engine.render(io, io, 300, client));
    EXPECT_EQ(client.hops, 1);
    EXPECT_EQ(engine.hopPosition, 44);
    EXPECT_EQ(engine.displayCounter, 300u);

    // An empty slice does nothing at all.
    EXPECT_FALSE(engine.render(io, io, 0, client));
    EXPECT_EQ(engine.displayCounter, 300u);
    EXPECT_EQ(engine.hopPosition, 44);

    // The counter must pass the interval, not reach it, and restarts from 0.
    EXPECT_FALSE(engine.render(io, io, 700, client));
    EXPECT_EQ(engine.displayCounter, 1000u);
    EXPECT_TRUE(engine.render(io, io, 1, client));
    EXPECT_EQ(engine.displayCounter, 0u);
    EXPECT_EQ(client.hops, 3);  // 1001 samples from position 0

    // Reset clears the signal but keeps the place in the hop.
    const int position = engine.hopPosition;
    engine.reset();
    EXPECT_EQ(engine.hopPosition, position);
    EXPECT_EQ(engine.displayCounter, 0u);
    engine.render(io, io, N, client);
    for (int n = 0; n < N; ++n) ASSERT_LE(std::fabs(buf[n]), 1e-6f) << "history survived reset at " << n;
}

// A hook that looks at both spectra: both channels are analysed before it runs.
struct SpectrumProbe : SpectEngine::Client {
    explicit SpectrumProbe(SpectEngine& e) : engine(e) {}
    void processSpect() override {
        engine.copyThrough();
        dcL = engine.spectrumInL[0];
        dcR = engine.spectrumInR[0];
        inL.assign(engine.spectrumInL, engine.spectrumInL + N);
    }
    SpectEngine& engine;
    float dcL = 0, dcR = 0;
    std::vector<float> inL;
};

TEST(HalvornSpectEngine, PackedSpectrumCarriesTheDoubledTransform) {
    SpectEngine engine;
    engine.initialize(2);
    SpectrumProbe probe(engine);
    // Left: a sine centred on bin 64 plus DC; right: DC only.
    const int bin = 64;
    const float amp = 0.25f, dcL = 0.125f, dcR = -0.3f;
    std::vector<float> l(N), r(N, dcR);
    for (int n = 0; n < N; ++n) l[n] = dcL + amp * std::sin(2.0f * float(M_PI) * bin * n / N);
    float* io[2] = {l.data(), r.data()};
    engine.render(io, io, N, probe);
    // The window sums to 2 and the transform doubles: DC c reads 4c.
    EXPECT_NEAR(probe.dcL, 4 * dcL, 1e-4f);
    EXPECT_NEAR(probe.dcR, 4 * dcR, 1e-4f);
    // A sine of amplitude A reads -2A in the imaginary slot N - k, and nothing in the real slot.
    EXPECT_NEAR(probe.inL[N - bin], -2 * amp, 1e-3f);
    EXPECT_NEAR(probe.inL[bin], 0.0f, 1e-3f);
    EXPECT_NEAR(probe.inL[N / 2], 0.0f, 1e-4f);
}

TEST(HalvornSpectEngine, WindowsAreScaledHammingWindows) {
    SpectEngine engine;
    engine.initialize(1);
    double sum = 0;
    for (int j = 0; j < N; ++j) sum += engine.analysis()[j];
    EXPECT_NEAR(sum, 2.0, 1e-5);
    // Symmetric, with the Hamming end-to-peak ratio 0.08.
    EXPECT_NEAR(engine.analysis()[0] / engine.analysis()[N / 2], 0.08, 1e-4);
    EXPECT_FLOAT_EQ(engine.analysis()[3], engine.analysis()[N - 4]);
    EXPECT_EQ(engine.log2Size, 10);
    engine.cleanup();
    EXPECT_EQ(engine.channels, 0u);
    EXPECT_FALSE(engine.initialized());
}

}  // namespace
