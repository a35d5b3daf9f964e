// The per-bin pass of the compander rule against the same rule written plainly, one bin at a time with the
// level table scanned: gains, output bins, powers and the remembered target must agree bit for bit, for
// every activity rule, invert, and tables that are flat (one gain throughout) or stepped.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "HalvikRule.h"
#include "testsupport.h"

using namespace halvik;

namespace {

constexpr int N = 2 * (kBins - 1);
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

struct Plain {
    std::vector<float> power = std::vector<float>(kBins), gains = std::vector<float>(kBins),
                       out = std::vector<float>(N);
    float last = 1.0f;
};

// One hop of the rule, bin by bin, as it is defined.
void plainHop(const HalvikRule& rule, NaNLevel nanLevel, const std::vector<float>& in, const std::vector<float>& curve,
              bool invert, Plain& p) {
    const bool compress = rule.ratioSlope < 1.0f;
    for (int k = 0; k < kBins; ++k) {
        const float re = in[size_t(k)], im = (k == 0 || k == kBins - 1) ? 0.0f : in[size_t(N - k)];
        p.power[size_t(k)] = re * re + im * im;
        const float level = p.power[size_t(k)] * curve[size_t(k)];
        const float w = rule.tiltCurve[size_t(k)];
        const float cmp = w * w * level;
        const bool active =
            compress ? cmp > rule.thresholdPower
                     : (nanLevel == NaNLevel::Below ? !(cmp >= rule.thresholdPower) : cmp < rule.thresholdPower);
        int index = 0;
        while (index < kLevels && !(level < rule.levelTable()[index])) ++index;
        const float target = rule.gainTable()[index];
        float& g = p.gains[size_t(k)];
        const float fell = g * rule.fallFactor, rose = g * rule.riseFactor;
        g = active ? (fell < target ? target : fell) : (rose > 1.0f ? 1.0f : rose);
        if (active && index < kLevels) p.last = target;
        const float f = invert ? 1.0f - g : g;
        p.out[size_t(k)] = f * re;
        if (k != 0 && k != kBins - 1) p.out[size_t(N - k)] = f * im;
    }
}

void expectSameBits(const std::vector<float>& a, const std::vector<float>& b, const char* what) {
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ(std::bit_cast<uint32_t>(a[i]), std::bit_cast<uint32_t>(b[i]))
            << what << " " << i << ": " << a[i] << " vs " << b[i];
}

struct PassCase {
    const char* what;
    Precision precision;
    NaNLevel nanLevel;
    float slope, thresholdDb;
    bool invert, flat;
    bool settled = false;  // every gain starts at 1
};

}  // namespace

TEST(HalvikRulePass, SameBitsAsThePlainRule) {
    const PassCase cases[] = {
        // clang-format off
        {"expander 1:1 (flat), NaN inactive", Precision::Single, NaNLevel::Inactive, 1.0f, -30.0f, false, true},
        {"expander 1:1 (flat), NaN below, inverted", Precision::Double, NaNLevel::Below, 1.0f, -60.0f, true, true},
        {"expander below every step (flat)", Precision::Single, NaNLevel::Inactive, 2.2f, -130.0f, false, true},
        {"compressor above every step (flat)", Precision::Single, NaNLevel::Inactive, 1.0f / 2.2f, 0.0f, true, true},
        {"expander 1:1 (flat), settled", Precision::Single, NaNLevel::Inactive, 1.0f, -30.0f, false, true, true},
        {"expander 1:1 (flat), settled, inverted", Precision::Single, NaNLevel::Inactive, 1.0f, -30.0f, true, true, true},
        {"expander 1:1 (flat), settled, NaN below", Precision::Double, NaNLevel::Below, 1.0f, -50.0f, false, true, true},
        {"compressor above every step (flat), settled", Precision::Single, NaNLevel::Below, 0.5f, 0.0f, false, true, true},
        {"expander 1:2.2, settled", Precision::Single, NaNLevel::Inactive, 2.2f, -30.0f, false, false, true},
        {"expander 1:2.2, NaN inactive", Precision::Single, NaNLevel::Inactive, 2.2f, -30.0f, false, false},
        {"expander 1:5, NaN below, inverted", Precision::Double, NaNLevel::Below, 5.0f, -45.0f, true, false},
        {"compressor 2.2:1", Precision::Single, NaNLevel::Inactive, 1.0f / 2.2f, -48.0f, false, false},
        {"compressor 5:1, NaN below", Precision::Double, NaNLevel::Below, 0.2f, -20.0f, true, false},
        // clang-format on
    };
    SCOPED_TRACE(tamblor::test::seedText());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HalvikRule rule(c.precision, c.nanLevel);
        rule.ratioSlope = c.slope;
        rule.setThreshold(c.thresholdDb);
        rule.buildTilt(c.thresholdDb > -40.0f ? 0.7f : 0.0f, kBins - 1);
        rule.riseFactor = 1.37f;
        rule.fallFactor = 0.61f;
        const float* table = rule.gainTable();
        bool flat = true;
        for (int i = 1; i <= kLevels; ++i) flat = flat && table[i] == table[0];
        ASSERT_EQ(flat, c.flat);

        std::mt19937 rng(tamblor::test::seed());
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        Plain plain;
        std::vector<float> gains(kBins), power(kBins), out(N), curve(kBins), learned(kBins, 0.0f);
        for (int k = 0; k < kBins; ++k) plain.gains[size_t(k)] = gains[size_t(k)] = c.settled ? 1.0f : unit(rng);
        float last = plain.last;
        for (int hop = 0; hop < 8; ++hop) {
            std::vector<float> in(N);
            for (int k = 0; k < kBins; ++k) {
                curve[size_t(k)] = std::pow(10.0f, unit(rng) * 2.0f - 1.0f);
                const float mag = std::pow(10.0f, (unit(rng) * 150.0f - 140.0f) / 20.0f),
                            phase = unit(rng) * 6.2831855f;
                in[size_t(k)] = mag * std::cos(phase);
                if (k != 0 && k != kBins - 1) in[size_t(N - k)] = mag * std::sin(phase);
            }
            // Bins whose level or weighted level falls exactly on a step or the threshold, beside them,
            // and broken values; later hops leave them out so the remembered target comes from noise too.
            if (hop % 2 == 0) {
                const float specials[] = {kNaN, kInf, -kInf, 0.0f, -0.0f, -1.0f, 1e-40f, 3e38f};
                int k = 1 + hop;
                for (float v : specials) {
                    in[size_t(k)] = v;
                    k += 7;
                    curve[size_t(k)] = v;
                    in[size_t(k)] = 1.0f;
                    in[size_t(N - k)] = 0.0f;
                    k += 5;
                }
                for (int i = hop % 3; i < kLevels; i += 3) {
                    const float step = rule.levelTable()[i];
                    for (float l : {step, std::nextafter(step, 0.0f), std::nextafter(step, 2.0f)}) {
                        if (k >= kBins - 1) break;
                        in[size_t(k)] = 1.0f;
                        in[size_t(N - k)] = 0.0f;
                        curve[size_t(k)] = l;
                        k += 1;
                    }
                }
                for (float l : {rule.thresholdPower, std::nextafter(rule.thresholdPower, 0.0f)}) {
                    in[size_t(k)] = 1.0f;
                    in[size_t(N - k)] = 0.0f;
                    curve[size_t(k)] = l / (rule.tiltCurve[size_t(k)] * rule.tiltCurve[size_t(k)]);
                    k += 1;
                }
                ASSERT_LT(k, kBins);
            }
            if (hop == 4) std::fill(in.begin() + kBins / 2, in.begin() + kBins, kNaN);  // top bins not numbers
            // Every level at or above the top step or not a number: no bin finds a step.
            if (hop == 7) {
                const float top = rule.levelTable()[kLevels - 1];
                for (int k = 0; k < kBins; ++k) {
                    in[size_t(k)] = k % 9 == 0 ? kNaN : (k % 9 == 1 ? kInf : 1.0f);
                    if (k != 0 && k != kBins - 1) in[size_t(N - k)] = 0.0f;
                    curve[size_t(k)] = k % 9 == 2 ? top : 10.0f;
                }
            }
            // One gain off 1 leaves the settled state for a few hops: the Nyquist bin's, then one inside.
            if (hop == 3 || hop == 5)
                gains[hop == 3 ? kBins - 1 : 100] = plain.gains[hop == 3 ? kBins - 1 : 100] = 0.5f;
            // The remembered target belongs to the caller: start odd hops from one no table holds.
            if (hop % 2) last = plain.last = 0.25f;
            plainHop(rule, c.nanLevel, in, curve, c.invert, plain);
            rule.channel(in.data(), out.data(), N, power.data(), learned.data(), curve.data(), gains.data(), last,
                         false, false, c.invert);
            SCOPED_TRACE(hop);
            expectSameBits(power, plain.power, "power");
            expectSameBits(gains, plain.gains, "gain");
            expectSameBits(out, plain.out, "output");
            ASSERT_EQ(std::bit_cast<uint32_t>(last), std::bit_cast<uint32_t>(plain.last));
        }
    }
}

// The pass finds a bin's target from the top bits of its level: levels at both ends of every 1/256 octave
// from below the lowest step to above the top one, each step and its neighbours, all carried into the gains
// (every bin active, gains starting from 0, so each gain becomes its target) and compared with the plain rule.
TEST(HalvikRulePass, SameTargetsAtEveryLevelEdge) {
    struct TableCase {
        const char* what;
        Precision precision;
        NaNLevel nanLevel;
        float slope, thresholdDb;
    };
    const TableCase cases[] = {
        {"expander 1:2.2", Precision::Single, NaNLevel::Inactive, 2.2f, 1.0f},
        {"expander 1:5, NaN below", Precision::Double, NaNLevel::Below, 5.0f, 1.0f},
        {"compressor 2.2:1", Precision::Single, NaNLevel::Inactive, 1.0f / 2.2f, -125.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HalvikRule rule(c.precision, c.nanLevel);
        rule.ratioSlope = c.slope;
        rule.setThreshold(c.thresholdDb);
        rule.fallFactor = 0.5f;
        std::vector<float> levels;
        const uint32_t low = std::bit_cast<uint32_t>(rule.levelTable()[0]) - (2u << 15);
        const uint32_t high = std::bit_cast<uint32_t>(rule.levelTable()[kLevels - 1]) + (2u << 15);
        for (uint32_t bits = low & ~0x7FFFu; bits < high; bits += 1u << 15) {
            levels.push_back(std::bit_cast<float>(bits));
            levels.push_back(std::bit_cast<float>(bits | 0x7FFFu));
        }
        for (int i = 0; i < kLevels; ++i) {
            const float step = rule.levelTable()[i];
            for (float l : {step, std::nextafter(step, 0.0f), std::nextafter(step, 2.0f)}) levels.push_back(l);
        }
        std::vector<float> in(N, 0.0f), curve(kBins), gains(kBins), power(kBins), out(N), learned(kBins, 0.0f);
        // Power 1 in every bin, from the real part in even bins and the imaginary part in odd ones.
        for (int k = 0; k < kBins; ++k) {
            const bool real = k % 2 == 0 || k == kBins - 1;
            in[size_t(k)] = real ? 1.0f : 0.0f;
            if (!real) in[size_t(N - k)] = 1.0f;
        }
        Plain plain;
        for (size_t first = 0; first < levels.size(); first += kBins) {
            for (int k = 0; k < kBins; ++k) curve[size_t(k)] = levels[std::min(first + size_t(k), levels.size() - 1)];
            std::fill(gains.begin(), gains.end(), 0.0f);
            std::fill(plain.gains.begin(), plain.gains.end(), 0.0f);
            float last = plain.last = 1.0f;
            plainHop(rule, c.nanLevel, in, curve, false, plain);
            rule.channel(in.data(), out.data(), N, power.data(), learned.data(), curve.data(), gains.data(), last,
                         false, false, false);
            SCOPED_TRACE(first);
            for (int k = 0; k < kBins; ++k) ASSERT_GT(plain.gains[size_t(k)], 0.0f) << "bin " << k << " inactive";
            expectSameBits(gains, plain.gains, "gain");
            expectSameBits(out, plain.out, "output");
            ASSERT_EQ(std::bit_cast<uint32_t>(last), std::bit_cast<uint32_t>(plain.last));
        }
    }
}
