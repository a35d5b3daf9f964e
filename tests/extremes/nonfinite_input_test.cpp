// The four bundles with delay lines, in every format, given a burst of samples that are not numbers, infinite, or
// far beyond any audio level: the burst enters neither a line nor the feedback path nor a filter's memory (it
// counts as silence there), so the output is finite after it, and once the line has played it out the output is
// what it would have been without the burst. And finite input at the extreme settings and sample rates keeps
// them finite too.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "bundleinstance.h"
#include "testsupport.h"

namespace tamblor::test {
namespace {

constexpr double kRate = 44100;
constexpr size_t kBlock = 512;
constexpr size_t kFrames = 4 * 44100;
constexpr size_t kBurstAt = 22050, kBurstLength = 64;  // 64 samples at 0.5 s
// Long enough for a 100 ms line to play the burst out and for every filter and blocker to settle.
constexpr size_t kPlayedOut = kBurstAt + kBurstLength + 44100;

enum class Burst { nan, plusInf, minusInf, huge };

const char* burstName(Burst b) {
    switch (b) {
    case Burst::nan: return "NaN";
    case Burst::plusInf: return "PlusInf";
    case Burst::minusInf: return "MinusInf";
    default: return "Huge";
    }
}

float burstSample(Burst b, size_t i) {
    switch (b) {
    case Burst::nan: return std::numeric_limits<float>::quiet_NaN();
    case Burst::plusInf: return std::numeric_limits<float>::infinity();
    case Burst::minusInf: return -std::numeric_limits<float>::infinity();
    default: return i % 2 ? FLT_MAX : -FLT_MAX;  // finite, but no audio
    }
}

// A bundle in one format, with its delay at 100 ms and its feedback at `feedback` percent.
struct Subject {
    const char* bundle;
    Format format;
    int channels;
};

struct Case {
    Subject subject;
    double feedback;  // percent
    Burst burst;
};

// A 0..1 value as the RTAS control value the host would send.
int32_t controlValue(double v) { return int32_t(std::floor(v * 4294967295.0 - 2147483648.0 + 0.5)); }

// Settings in each format's own terms: the AudioUnits in their units, skelwing-vst normalised (time 0.5407 is
// 100 ms, feedback v is 200 v percent), through RTAS as the control values of those.
void configure(BundleInstance& b, const Subject& s, double feedback) {
    auto set = [&](const char* name, double value) {
        const int32_t index = b.find(name);
        ASSERT_GE(index, 0) << "no parameter \"" << name << "\"";
        b.set(index, value);
    };
    const std::string name = s.bundle;
    if (name == "skelwing-vst") {
        const bool rtas = s.format == Format::rtas;
        set("time", rtas ? controlValue(0.5407) : 0.5407);
        set("feedback", rtas ? controlValue(feedback / 200) : feedback / 200);
        return;
    }
    set("time", 100);
    set("feedback", feedback);
    // The delay's feedback with its positive polarity: above 100 % that brings in the DC blocker.
    if (name == "delay-au") set("fb polarity", 1);
}

std::vector<std::vector<float>> music(size_t frames) {
    std::vector<std::vector<float>> in(2, std::vector<float>(frames));
    Noise noise(seed());
    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 0; i < frames; ++i)
            in[c][i] = 0.3f * float(std::sin(0.031 * double(i) * (1.0 + 0.1 * double(c)))) + noise.next() * 0.2f;
    return in;
}

std::vector<std::vector<float>> render(const Subject& s, double feedback, const std::vector<std::vector<float>>& in) {
    std::string error;
    auto b = BundleInstance::open(bundlePath(s.bundle), s.format, kRate, s.channels, error);
    EXPECT_NE(b, nullptr) << error;
    if (!b) return {};
    configure(*b, s, feedback);
    return renderAll(*b, in, kBlock);
}

// The first sample from `from` on where a and b differ, or a's size.
size_t firstDifference(const std::vector<float>& a, const std::vector<float>& b, size_t from) {
    for (size_t i = from; i < a.size(); ++i)
        if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0) return i;
    return a.size();
}

class NonFiniteInput : public ::testing::TestWithParam<Case> {};

TEST_P(NonFiniteInput, LeavesNothingBehind) {
    const Case& k = GetParam();
    SCOPED_TRACE(seedText());
    const auto clean = music(kFrames);
    auto burst = clean, silenced = clean;
    for (size_t c = 0; c < 2; ++c)
        for (size_t i = kBurstAt; i < kBurstAt + kBurstLength; ++i) {
            burst[c][i] = burstSample(k.burst, i);
            silenced[c][i] = 0.0f;
        }
    const auto withBurst = render(k.subject, k.feedback, burst);
    const auto reference = render(k.subject, k.feedback, clean);
    ASSERT_FALSE(withBurst.empty());
    ASSERT_EQ(withBurst.size(), reference.size());

    for (size_t c = 0; c < withBurst.size(); ++c) {
        SCOPED_TRACE("output " + std::to_string(c));
        const std::vector<float> after(withBurst[c].begin() + kBurstAt + kBurstLength, withBurst[c].end());
        const ValueCounts counts = countValues(after);
        EXPECT_EQ(counts.nan, 0u) << "not-a-number samples after the burst";
        EXPECT_EQ(counts.inf, 0u) << "infinite samples after the burst";
        float peak = 0;
        for (float v : after) peak = std::max(peak, std::fabs(v));
        EXPECT_LT(peak, 16.0f) << "the output after the burst runs away";
        if (k.feedback == 0) {
            // The line plays the burst out once: after that, the output is the one without the burst.
            const size_t d = firstDifference(withBurst[c], reference[c], kPlayedOut);
            EXPECT_EQ(d, withBurst[c].size()) << "once the line has played the burst out, the output differs from "
                                                 "the one without it at sample "
                                              << d << ": " << withBurst[c][d] << " against " << reference[c][d];
        } else if (k.feedback <= 50) {
            // Each pass through the line halves what is left of it: after 30 passes it is gone.
            float most = 0;
            for (size_t i = kFrames - 44100 / 2; i < kFrames; ++i)
                most = std::max(most, std::fabs(withBurst[c][i] - reference[c][i]));
            EXPECT_LT(most, 1e-6f) << "the burst still sounds in the last half second";
        }
    }

    // Not a number or infinite: the burst is silence to the line, the feedback and the filters, so everything
    // after it is what silence in its place gives, at every feedback.
    if (k.burst == Burst::huge) return;
    const auto withSilence = render(k.subject, k.feedback, silenced);
    for (size_t c = 0; c < withBurst.size(); ++c) {
        const size_t d = firstDifference(withBurst[c], withSilence[c], kBurstAt + kBurstLength);
        EXPECT_EQ(d, withBurst[c].size()) << "output " << c << " after the burst differs from silence in its place "
                                          << "at sample " << d << ": " << withBurst[c][d] << " against "
                                          << withSilence[c][d];
    }
}

std::vector<Case> cases() {
    const Subject subjects[] = {
        {"delay-au", Format::au, 2},       {"delay-au", Format::au, 1},     {"vossker-au", Format::au, 2},
        {"vossker-au", Format::au, 1},     {"skelwing-au", Format::au, 2},  {"skelwing-au", Format::au, 1},
        {"skelwing-vst", Format::vst, 2},  {"skelwing-vst", Format::rtas, 2}, {"skelwing-vst", Format::rtas, 1},
    };
    std::vector<Case> out;
    for (const auto& s : subjects)
        for (double feedback : {0.0, 50.0, 100.0, 200.0})
            for (Burst b : {Burst::nan, Burst::plusInf, Burst::minusInf, Burst::huge}) out.push_back({s, feedback, b});
    return out;
}

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    const Case& k = info.param;
    std::string n = std::string(k.subject.bundle) + "_" + formatName(k.subject.format) +
                    (k.subject.channels == 1 ? "_mono" : "_stereo") + "_feedback" +
                    std::to_string(int(k.feedback)) + "_" + burstName(k.burst);
    for (char& c : n)
        if (c == '-') c = '_';
    return n;
}

INSTANTIATE_TEST_SUITE_P(DelayLines, NonFiniteInput, ::testing::ValuesIn(cases()), caseName);

}  // namespace
}  // namespace tamblor::test
