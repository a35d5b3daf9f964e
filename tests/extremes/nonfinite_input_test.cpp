// The bundles with delay lines, in every format, given a burst of samples that are not numbers, infinite, or
// far beyond any audio level: the burst enters neither a line nor the feedback path nor a filter's memory (it
// counts as silence there), so the output is finite after it, and once the line has played it out the output is
// what it would have been without the burst. And finite input at the extreme settings and sample rates keeps
// them finite too.
#include <gtest/gtest.h>

#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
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

// A bundle in one format, with as many channels in and out (configure() sets its delay and feedback).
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

void PrintTo(const Case& k, std::ostream* os) {
    *os << k.subject.bundle << " " << formatName(k.subject.format) << ", " << k.subject.channels
        << " channel(s), feedback " << k.feedback << " %, burst " << burstName(k.burst);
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
        EXPECT_EQ(d, withBurst[c].size())
            << "output " << c << " after the burst differs from silence in its place "
            << "at sample " << d << ": " << withBurst[c][d] << " against " << withSilence[c][d];
    }
}

std::vector<Case> cases() {
    const Subject subjects[] = {
        // clang-format off
        {"delay-au", Format::au, 2},       {"delay-au", Format::au, 1},     {"vossker-au", Format::au, 2},
        {"vossker-au", Format::au, 1},     {"skelwing-au", Format::au, 2},  {"skelwing-au", Format::au, 1},
        {"skelwing-vst", Format::vst, 2},  {"skelwing-vst", Format::rtas, 2}, {"skelwing-vst", Format::rtas, 1},
        // clang-format on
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
                    (k.subject.channels == 1 ? "_mono" : "_stereo") + "_feedback" + std::to_string(int(k.feedback)) +
                    "_" + burstName(k.burst);
    for (char& c : n)
        if (c == '-') c = '_';
    return n;
}

INSTANTIATE_TEST_SUITE_P(DelayLines, NonFiniteInput, ::testing::ValuesIn(cases()), caseName);

// ---- finite input at the extremes ------------------------------------------------------------

// A bundle at one sample rate with its parameters at one extreme, fed loud noise and then noise near the
// top of the usable range (2^60); at the end the feedback filter, where the bundle has one, is put in the
// path at 1 kHz, so a memory that ran away while its output was unused shows too.
struct Extreme {
    Subject subject;
    double rate;
    const char* label;
    std::vector<std::pair<const char*, double>> settings;  // in each format's own terms, as configure()
    double tempo = 120;                                    // what the host reports, beats per minute
};

void PrintTo(const Extreme& e, std::ostream* os) {
    *os << e.subject.bundle << " " << formatName(e.subject.format) << " at " << e.rate << " Hz, " << e.label
        << ", tempo " << e.tempo;
}

class ExtremeSettings : public ::testing::TestWithParam<Extreme> {};

TEST_P(ExtremeSettings, StayFinite) {
    const Extreme& e = GetParam();
    SCOPED_TRACE(seedText());
    std::string error;
    auto b = BundleInstance::open(bundlePath(e.subject.bundle), e.subject.format, e.rate, e.subject.channels, error);
    ASSERT_NE(b, nullptr) << error;
    b->setTempo(e.tempo);
    const bool rtas = e.subject.format == Format::rtas;
    for (const auto& [name, value] : e.settings) {
        const int32_t index = b->find(name);
        ASSERT_GE(index, 0) << "no parameter \"" << name << "\"";
        b->set(index, rtas ? controlValue(value) : value);
    }
    const size_t frames = size_t(e.rate * 1.5);
    std::vector<std::vector<float>> in(2, std::vector<float>(frames));
    Noise noise(seed());
    for (auto& c : in) noise.fill(c);
    const auto loud = renderAll(*b, in, kBlock);
    for (auto& c : in)
        for (float& v : c) v *= 0x1p60f;
    const auto huge = renderAll(*b, in, kBlock);
    const int32_t filter = b->find("filter freq");
    if (filter >= 0) b->set(filter, 1000);
    noise.fill(in[0]);
    noise.fill(in[1]);
    const auto after = renderAll(*b, in, kBlock);
    for (size_t c = 0; c < loud.size(); ++c) {
        SCOPED_TRACE("output " + std::to_string(c));
        EXPECT_TRUE(countValues(loud[c]).finite()) << "with loud noise";
        EXPECT_TRUE(countValues(huge[c]).finite()) << "with noise at 2^60";
        EXPECT_TRUE(countValues(after[c]).finite()) << "with the filter in the path afterwards";
    }
}

std::vector<Extreme> extremes() {
    const std::vector<std::pair<const char*, std::vector<std::pair<const char*, double>>>> delay = {
        // clang-format off
        {"low filter, no resonance", {{"time", 1}, {"feedback", 200}, {"fb polarity", 1}, {"filter freq", 20},
                                      {"resonance", 0}, {"lfo depth", 100}, {"lfo freq", 10}, {"two head", 1}}},
        {"low filter, full resonance", {{"time", 5000}, {"feedback", 200}, {"fb polarity", 1}, {"filter freq", 20},
                                        {"resonance", 100}, {"auto time", 100}}},
        {"open filter", {{"time", 1}, {"feedback", 200}, {"filter freq", 20000}, {"resonance", 100}}},
        // clang-format on
    };
    const std::vector<std::pair<const char*, std::vector<std::pair<const char*, double>>>> vossker = {
        // clang-format off
        {"low filter, no resonance", {{"time", 20}, {"feedback", 200}, {"filter freq", 20}, {"resonance", 0},
                                      {"grain size", 50}, {"density", 200}, {"octave", 4}, {"oct vari", 2}}},
        {"low filter, full resonance", {{"time", 10000}, {"feedback", 200}, {"filter freq", 20},
                                        {"resonance", 100}, {"octave", -4}, {"g reversal", 100}}},
        {"open filter", {{"time", 20}, {"feedback", 200}, {"filter freq", 20000}, {"resonance", 100},
                         {"grain size", 50}, {"density", 200}}},
        // clang-format on
    };
    const std::vector<std::pair<const char*, std::vector<std::pair<const char*, double>>>> skelwingAu = {
        {"shortest, highest", {{"time", 1}, {"feedback", 200}, {"pitch shift", 34}, {"octave", 3}, {"loop depth", 0}}},
        {"longest, lowest", {{"time", 5000}, {"feedback", 200}, {"octave", -3}, {"loop depth", 100}}},
    };
    // The same for both formats but the name of the pitch: "pitch factor" to a VST host, "pitch shift" in RTAS.
    auto skelwingVst = [](const char* pitch) {
        return std::vector<std::pair<const char*, std::vector<std::pair<const char*, double>>>>{
            {"shortest, highest", {{"time", 0}, {"feedback", 1}, {pitch, 1}, {"octave", 1}, {"loop depth", 0}}},
            {"longest, lowest", {{"time", 1}, {"feedback", 1}, {pitch, 0}, {"octave", 0}, {"loop depth", 1}}},
        };
    };
    std::vector<Extreme> out;
    auto add = [&](Subject s, const auto& list, std::vector<std::pair<const char*, double>> locks) {
        for (double rate : {1000.0, 44100.0, 192000.0, 384000.0, 768000.0, 1536000.0})
            for (const auto& [label, settings] : list) out.push_back({s, rate, label, settings});
        // Tempos no host means, with every lock on: too slow or too fast for a lock to divide by.
        for (double tempo : {1e-40, 1e-20, 1e20, 1e36, 1e300}) out.push_back({s, 44100, "every lock", locks, tempo});
    };
    add({"delay-au", Format::au, 2}, delay,
        {{"time", 100},
         {"time lock", 1},
         {"lfo lock", 1},
         {"lfo depth", 50},
         {"lfo shape", 0},
         {"feedback", 50},
         {"two head", 1}});
    add({"vossker-au", Format::au, 2}, vossker, {{"time", 100}, {"time lock", 1}, {"feedback", 50}});
    add({"skelwing-au", Format::au, 2}, skelwingAu, {{"time", 100}, {"time lock", 1}, {"feedback", 50}});
    const std::vector<std::pair<const char*, double>> skelwingLocks = {
        {"time", 0.54}, {"time lock", 1}, {"feedback", 0.25}};
    add({"skelwing-vst", Format::vst, 2}, skelwingVst("pitch factor"), skelwingLocks);
    add({"skelwing-vst", Format::rtas, 2}, skelwingVst("pitch shift"), skelwingLocks);
    return out;
}

std::string extremeName(const ::testing::TestParamInfo<Extreme>& info) {
    const Extreme& e = info.param;
    std::string n = std::string(e.subject.bundle) + "_" + formatName(e.subject.format) + "_" +
                    std::to_string(int(e.rate)) + "_" + e.label;
    if (e.tempo != 120) {
        char t[32];
        std::snprintf(t, sizeof t, "_tempo_%g", e.tempo);
        for (const char* c = t; *c; ++c) n += *c == '-' ? std::string("minus") : std::string(1, *c);
    }
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
}

INSTANTIATE_TEST_SUITE_P(DelayLines, ExtremeSettings, ::testing::ValuesIn(extremes()), extremeName);

}  // namespace
}  // namespace tamblor::test
