// The phase scope's analysis against a plain double-precision reference and the exact figures:
// bit activity, the integer form of a sample, peaks and their decay, the histories.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <limits>
#include <random>
#include <vector>

#include "OrvaneAnalysis.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// One channel, sample by sample, written from the definition.
struct Reference {
    float peak = 0;  // single precision, as the peak is kept
    int64_t prev = 0;
    std::vector<float> history = std::vector<float>(512, 0.f);
    double levels[24] = {};

    static int64_t integer(float x) {
        const double d = double(x) * 2147483648.0;
        if (std::isnan(d) || d >= 2147483648.0 || d <= -2147483648.0) return INT32_MIN;
        return int64_t(std::trunc(d));
    }
    void block(const float* in, size_t n, float decay) {
        peak *= decay;
        if (n == 0) return;
        if (n > 512) {
            history.assign(in, in + 512);
        } else {
            history.erase(history.begin(), history.begin() + long(n));
            history.insert(history.end(), in, in + n);
        }
        uint64_t counts[24] = {};
        for (size_t i = 0; i < n; ++i) {
            if (in[i] > peak) peak = in[i];
            const int64_t s = integer(in[i]);
            const uint64_t t = uint64_t(uint32_t(int32_t(s)) ^ uint32_t(int32_t(prev)));
            for (int j = 0; j < 24; ++j) counts[j] += (t >> (8 + j)) & 1;
            prev = s;
        }
        for (int j = 0; j < 24; ++j) levels[j] = std::min(1.0, 2.0 * double(counts[j]) / double(n));
    }
};

std::vector<float> alternating(float a, float b, size_t n) {
    std::vector<float> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = (i % 2) ? b : a;
    return v;
}

}  // namespace

TEST(OrvaneAnalysis, IntegerFormOfASample) {
    struct {
        float x;
        int32_t s;
    } cases[] = {
        {0.f, 0},
        {0.5f, 0x40000000},
        {-0.5f, int32_t(0xC0000000)},
        {0.25f, 0x20000000},
        {0.99999994f, 2147483520},
        {-0.99999994f, -2147483520},
        {1.0f, INT32_MIN},  // full scale either way is the same integer
        {-1.0f, INT32_MIN},
        {3.5f, INT32_MIN},
        {kInf, INT32_MIN},
        {-kInf, INT32_MIN},
        {kNaN, INT32_MIN},
        {1e-30f, 0},
        {-1e-9f, -2},  // truncation toward zero
    };
    for (auto& k : cases) EXPECT_EQ(OrvaneAnalysis::toInteger(k.x), k.s) << k.x;
}

TEST(OrvaneAnalysis, BitActivityOfSteadyPatterns) {
    // Each pattern runs one block to settle the previous sample, then one block is measured.
    struct Case {
        const char* what;
        std::vector<float> signal;
        std::vector<int> full;  // bit indices (0 = bit 8) at level 1; the rest must read 0
        float half = -1;        // when >= 0: the level of every bit in `full` instead of 1
    } cases[] = {
        {"constant", std::vector<float>(512, 0.5f), {}},
        {"+0.5/-0.5", alternating(0.5f, -0.5f, 512), {23}},
        {"0/0.25", alternating(0.f, 0.25f, 512), {21}},
        {"+1/-1", alternating(1.f, -1.f, 512), {}},
        {"NaN/-1", alternating(kNaN, -1.f, 512), {}},
        {"0/-2^-31", alternating(0.f, -1.f / 2147483648.f, 512), {}},  // every bit flips
        {"every 4th", {}, {17}, 0.5f},
    };
    // all 24 bits toggle with 0 against -2^-31 (0 against 0xFFFFFFFF)
    cases[5].full.clear();
    for (int j = 0; j < 24; ++j) cases[5].full.push_back(j);
    for (int i = 0; i < 512; ++i) cases[6].signal.push_back(((i / 4) % 2) ? 1.f / 64 : 0.f);  // bit 25

    for (const Case& k : cases) {
        for (uint32_t block : {512u, 64u, 7u}) {
            OrvaneAnalysis a;
            const size_t n = k.signal.size();
            for (size_t pos = 0; pos + block <= 2 * n; pos += block) {
                std::vector<float> chunk(block);
                for (uint32_t i = 0; i < block; ++i) chunk[i] = k.signal[(pos + i) % n];
                a.process(chunk.data(), chunk.data(), block, 1.f);
            }
            for (int j = 0; j < 24; ++j) {
                bool listed = false;
                for (int f : k.full) listed |= f == j;
                float expected = listed ? (k.half >= 0 ? k.half : 1.f) : 0.f;
                // A short block of a 4-frame pattern measures whole and partial periods.
                if (k.half >= 0 && listed && block == 7) continue;
                EXPECT_FLOAT_EQ(a.bitLevelsL[j], expected) << k.what << " block " << block << " bit " << 8 + j;
                EXPECT_EQ(a.bitLevelsL[j], a.bitLevelsR[j]);
            }
        }
    }
}

TEST(OrvaneAnalysis, MatchesTheReferenceForEveryBlockLength) {
    std::mt19937 rng(7);
    std::normal_distribution<float> gauss(0.f, 0.4f);
    // Noise with full scale, overs, NaN, infinities and long runs where every bit flips (more
    // toggles in one block than a byte counter holds).
    std::vector<float> left(40000), right(40000);
    for (size_t i = 0; i < left.size(); ++i) {
        left[i] = gauss(rng);
        right[i] = (i / 3000) % 2 ? ((i % 2) ? -1.f / 2147483648.f : 0.f) : -left[i] * 0.7f;
    }
    left[100] = 1.f;
    left[101] = kNaN;
    left[2000] = kInf;
    left[2001] = -kInf;
    right[5000] = 2.5f;
    for (size_t i = 8000; i < 12000; ++i) left[i] = (i % 2) ? 0.5f : -0.5f;
    for (size_t i = 20000; i < 30000; ++i) left[i] = (i % 2) ? -1.f / 2147483648.f : 0.f;  // every bit, long

    // Both vector widths, where the processor has the wider one.
    for (bool wide : {true, false})
        for (uint32_t block : {1u, 3u, 4u, 5u, 8u, 9u, 17u, 64u, 600u, 1023u, 1024u, 1025u, 4096u, 8191u}) {
            SCOPED_TRACE(wide ? "256-bit" : "128-bit");
            OrvaneAnalysis::allowWideVectors(wide);
            OrvaneAnalysis a;
            Reference rl, rr;
            for (size_t pos = 0; pos + block <= left.size(); pos += block) {
                const float d = OrvaneAnalysis::unitDecay(block, 44100.0);
                a.process(left.data() + pos, right.data() + pos, block, d);
                rl.block(left.data() + pos, block, d);
                rr.block(right.data() + pos, block, d);
                for (int j = 0; j < 24; ++j) {
                    ASSERT_FLOAT_EQ(a.bitLevelsL[j], float(rl.levels[j])) << "block " << block << " at " << pos;
                    ASSERT_FLOAT_EQ(a.bitLevelsR[j], float(rr.levels[j])) << "block " << block << " at " << pos;
                }
                ASSERT_EQ(a.prevL, int32_t(rl.prev));
                ASSERT_EQ(a.prevR, int32_t(rr.prev));
                ASSERT_EQ(a.peakL, rl.peak) << "block " << block << " at " << pos;
                ASSERT_EQ(a.peakR, rr.peak) << "block " << block << " at " << pos;
                for (int i = 0; i < 512; ++i) {
                    ASSERT_TRUE(a.historyL[i] == rl.history[i] ||
                                (std::isnan(a.historyL[i]) && std::isnan(rl.history[i])));
                    ASSERT_EQ(a.historyR[i], rr.history[i]);
                }
            }
        }
    OrvaneAnalysis::allowWideVectors(true);
}

TEST(OrvaneAnalysis, PeakIsASignedMaximumThatDecays) {
    // One block's factor at 44.1 kHz, in both builds.
    EXPECT_NEAR(OrvaneAnalysis::unitDecay(512, 44100.0), 0.617926478, 1e-8);
    EXPECT_NEAR(OrvaneAnalysis::effectDecay(512, 44100.0), 0.617926478, 1e-7);
    EXPECT_NEAR(OrvaneAnalysis::unitDecay(4096, 48000.0), 0.0290660, 1e-7);

    // 60 dB in 0.1666 s (8330 frames at 50 kHz), whatever the block length.
    for (uint32_t block : {7u, 49u, 490u, 833u, 4165u}) {
        OrvaneAnalysis a;
        const float one = 1.f;
        a.process(&one, &one, 1, 1.f);
        std::vector<float> silence(block, 0.f);
        for (uint32_t done = 0; done < 8330; done += block)
            a.process(silence.data(), silence.data(), block, OrvaneAnalysis::unitDecay(block, 50000.0));
        EXPECT_NEAR(a.peakL, 0.001f, 0.001f * 1e-4) << block;
    }

    // Negative signals never raise the peak; NaN neither.
    OrvaneAnalysis a;
    std::vector<float> negative = {-0.9f, -0.2f, kNaN, -1.f};
    a.process(negative.data(), negative.data(), 4, 1.f);
    EXPECT_EQ(a.peakL, 0.f);
}

TEST(OrvaneAnalysis, DecayFollowsTheBlockLengthAndRate) {
    OrvaneAnalysis a;
    struct {
        uint32_t n;
        double rate;
        float (*formula)(uint32_t, double);
    } steps[] = {{512, 44100.0, &OrvaneAnalysis::unitDecay},
                 {512, 44100.0, &OrvaneAnalysis::unitDecay},
                 // clang-format off
                 {64, 44100.0, &OrvaneAnalysis::unitDecay},    {64, 96000.0, &OrvaneAnalysis::unitDecay},
                 {64, 96000.0, &OrvaneAnalysis::effectDecay},  {0, 96000.0, &OrvaneAnalysis::effectDecay},
                 {64, 0.0, &OrvaneAnalysis::effectDecay},      {64, double(kNaN), &OrvaneAnalysis::effectDecay},
                 // clang-format on
                 {512, 44100.0, &OrvaneAnalysis::unitDecay}};
    for (auto& k : steps) EXPECT_EQ(a.decayFor(k.n, k.rate, k.formula), k.formula(k.n, k.rate)) << k.n << " " << k.rate;
}

TEST(OrvaneAnalysis, EmptyBlocksAndRatesWithoutTime) {
    OrvaneAnalysis a;
    std::vector<float> signal = alternating(0.5f, -0.5f, 512);
    a.process(signal.data(), signal.data(), 512, 1.f);
    const float level = a.bitLevelsL[23];
    const float peak = a.peakL;
    ASSERT_EQ(level, 1.f);

    // A rate that is not a positive number does not decay at all, even over an empty block.
    for (double rate : {0.0, -44100.0, double(kNaN)}) {
        EXPECT_EQ(OrvaneAnalysis::unitDecay(0, rate), 1.f);
        EXPECT_EQ(OrvaneAnalysis::effectDecay(512, rate), 1.f);
    }
    a.process(nullptr, nullptr, 0, a.decayFor(0, 0.0, &OrvaneAnalysis::unitDecay));
    EXPECT_EQ(a.bitLevelsL[23], level) << "an empty block keeps the levels";
    EXPECT_EQ(a.peakL, peak);
    EXPECT_EQ(a.historyL[511], -0.5f);
}

TEST(OrvaneAnalysis, HistoriesKeepTheLatestOrTheFirst512) {
    struct Case {
        std::vector<uint32_t> blocks;
        // expected: history[511 - back] = sample number `value` counted from 1 over all blocks
        int lastSample;
        int firstSampleAtStart;  // value at history[0], 0 for the initial silence
    } cases[] = {
        // clang-format off
        {{100, 100}, 200, 0},
        {{600}, 512, 1},  // a long block: its first 512 samples
        {{300, 600}, 812, 301},
        {{512, 512}, 1024, 513},
        {{1}, 1, 0},
        // clang-format on
    };
    for (const Case& k : cases) {
        OrvaneAnalysis a;
        int counter = 0;
        for (uint32_t n : k.blocks) {
            std::vector<float> in(n);
            for (float& v : in) v = float(++counter);
            a.process(in.data(), in.data(), n, 1.f);
        }
        EXPECT_EQ(a.historyL[511], float(k.lastSample));
        EXPECT_EQ(a.historyL[0], float(k.firstSampleAtStart));
        if (k.firstSampleAtStart == 0) {
            EXPECT_EQ(a.historyL[511 - k.lastSample + 1], 1.f);
        }
    }
}

TEST(OrvaneAnalysis, PassesTheInputThroughWhereverTheOutputsLie) {
    // The outputs as a host may hand them: apart, in place, overlapping an input, one output on
    // the other channel's input. Whatever the layout, the measurement sees the input as it came
    // and the outputs end as a copy made after it (left first, then right) leaves them.
    enum Layout { kApart, kInPlace, kShiftedIntoOwnInput, kLeftOutputOnRightInput };
    for (Layout layout : {kApart, kInPlace, kShiftedIntoOwnInput, kLeftOutputOnRightInput})
        for (uint32_t n : {3u, 64u, 67u, 512u, 700u}) {
            SCOPED_TRACE(std::to_string(int(layout)) + " block " + std::to_string(n));
            std::mt19937 rng(n);
            std::normal_distribution<float> gauss(0.f, 0.4f);
            // One buffer holds everything, so outputs may overlap the inputs.
            std::vector<float> memory(4 * n + 8);
            for (float& x : memory) x = gauss(rng);
            float* left = memory.data();
            float* right = memory.data() + n + 4;
            float *outL = memory.data() + 2 * n + 8, *outR = outL + n;
            if (layout == kInPlace) outL = left, outR = right;
            if (layout == kShiftedIntoOwnInput) outL = left + 1, outR = right + 2;
            if (layout == kLeftOutputOnRightInput) outL = right;
            const std::vector<float> l(left, left + n), r(right, right + n);

            std::vector<float> expected = memory;
            std::memmove(expected.data() + (outL - memory.data()), expected.data() + (left - memory.data()), n * 4);
            std::memmove(expected.data() + (outR - memory.data()), expected.data() + (right - memory.data()), n * 4);

            OrvaneAnalysis plain, passing;
            plain.process(l.data(), r.data(), n, 1.f);
            passing.process(left, right, n, 1.f, outL, outR);
            EXPECT_EQ(memory, expected);
            for (int j = 0; j < 24; ++j) {
                ASSERT_EQ(passing.bitLevelsL[j], plain.bitLevelsL[j]) << j;
                ASSERT_EQ(passing.bitLevelsR[j], plain.bitLevelsR[j]) << j;
            }
            EXPECT_EQ(passing.peakL, plain.peakL);
            EXPECT_EQ(passing.peakR, plain.peakR);
            EXPECT_EQ(std::vector<float>(passing.historyL, passing.historyL + 512),
                      std::vector<float>(plain.historyL, plain.historyL + 512));
        }
}

TEST(OrvaneAnalysis, LevelsSettledLaterMatchLevelsWorkedOutAtOnce) {
    // Blocks measured with the levels left unsettled, read every block, every third block or only
    // at the end (empty blocks in between keep the last levels), against process() block by block.
    const std::vector<uint32_t> lengths = {64, 1, 0, 3, 5, 63, 65, 0, 127, 128, 512, 959, 960, 961, 1000, 4096, 7, 64};
    for (int readEvery : {1, 3, 1000}) {
        SCOPED_TRACE("read every " + std::to_string(readEvery));
        std::mt19937 rng{unsigned(readEvery)};
        std::normal_distribution<float> gauss(0.f, 0.3f);
        OrvaneAnalysis eager, lazy;
        for (size_t b = 0; b < lengths.size(); ++b) {
            const uint32_t n = lengths[b];
            std::vector<float> l(n), r(n);
            for (uint32_t i = 0; i < n; ++i) {
                l[i] = (i / 8) % 3 == 0 ? 0.25f : gauss(rng);  // runs that toggle nothing between noise
                r[i] = gauss(rng) * float(1 + (i % 5));        // overs too
            }
            eager.process(l.data(), r.data(), n, 0.9f);
            lazy.measureBlock(l.data(), r.data(), n, 0.9f);
            if ((b + 1) % size_t(readEvery) != 0 && b + 1 != lengths.size()) continue;
            lazy.settleLevels();
            for (int j = 0; j < 24; ++j) {
                ASSERT_EQ(lazy.bitLevelsL[j], eager.bitLevelsL[j]) << "block " << b << " bit " << 8 + j;
                ASSERT_EQ(lazy.bitLevelsR[j], eager.bitLevelsR[j]) << "block " << b << " bit " << 8 + j;
            }
            EXPECT_EQ(lazy.peakL, eager.peakL);
            EXPECT_EQ(lazy.prevR, eager.prevR);
        }
    }
}
