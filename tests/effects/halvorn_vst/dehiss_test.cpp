// The spectral compander's VST effect: displays and factors, programs and chunks, the per-bin rule against a
// double-precision reference, learning, MIDI, and what broken values from hosts and chunks must not do.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "dehiss.h"
#include "spectvsteffect.h"
#include "testsupport.h"

namespace {

using tamblor::test::Noise;

constexpr int kBins = 513;

using Dehiss = tamblor::test::SpectVstEffect<dehiss, 9>;

TEST(Dehiss, StartsOnProgramFour) {
    Dehiss fx;
    char name[64];
    fx.getProgramName(name);
    EXPECT_STREQ(name, "Init 4");
    EXPECT_EQ(fx.getProgram(), 3);
    EXPECT_EQ(fx.getAeffect()->uniqueID, CCONST('+', 'h', 'v', 'x'));
    EXPECT_EQ(fx.constructed, 2);
    EXPECT_EQ(fx.stereoMode, 1);
    fx.getEffectName(name);
    EXPECT_STREQ(name, "+halvorn");
    fx.getProductString(name);
    EXPECT_STREQ(name, "Tamblor Halvorn");
    EXPECT_EQ(fx.display(dehiss::kThreshold), "-60.0");
    for (int i = 0; i < kBins; ++i) ASSERT_TRUE(std::isfinite(fx.rule.tiltCurve[i]) && fx.rule.tiltCurve[i] > 0);
}

TEST(Dehiss, Displays) {
    struct Case {
        int index;
        float v;
        const char* display;
        const char* label;
    };
    const Case cases[] = {
        {2, 0.75f, "-30.0", "dB"},   {2, 0.0f, "-120.0", "dB"},  {5, 0.65f, "1 : 2.20", ""}, {5, 0.35f, "2.20 : 1", ""},
        {5, 0.5f, "1 : 1.00", ""},   {3, 0.25f, "0.25", "s"},    {4, 1.0f, "1.00", "s"},     {10, 0.75f, "12.0", "dB"},
        {11, 0.6f, "on", ""},        {12, 0.4f, "off", ""},      {13, 1.0f, "6.00", "dB"},   {9, 1.0f, "1.000000", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.index) + " " + std::to_string(c.v));
        Dehiss fx;
        fx.setParameter(c.index, c.v);
        EXPECT_EQ(fx.display(c.index), c.display);
        EXPECT_EQ(fx.label(c.index), c.label);
        EXPECT_EQ(fx.getParameter(c.index), c.v);
    }
}

// Attack and release factors at the effect's rate, and again after the rate changes.
TEST(Dehiss, FactorsFollowTheSampleRate) {
    Dehiss fx;
    fx.setSampleRate(44100);
    fx.setParameter(dehiss::kAttack, 0.5f);
    fx.setParameter(dehiss::kRelease, 0.5f);
    EXPECT_NEAR(fx.rule.riseFactor, 1.013456f, 2e-6);
    EXPECT_NEAR(fx.rule.fallFactor, 0.9867225f, 2e-6);
    fx.setSampleRate(96000);
    EXPECT_NEAR(fx.rule.riseFactor, std::pow(10.0, 128 / (0.5 * 96000)), 2e-6);
    EXPECT_NEAR(fx.rule.fallFactor, std::pow(0.1, 128 / (0.5 * 96000)), 2e-6);
    fx.setParameter(dehiss::kAttack, 0.0f);
    EXPECT_EQ(fx.rule.riseFactor, 999.99994f);
}

TEST(Dehiss, FactoryPrograms) {
    Dehiss fx;
    struct Case {
        int program;
        const char* name;
        float threshold, ratio, release, gain;
    };
    for (const Case& c : {Case{0, "Noise Reduction", -30, 2.2f, 0.2f, 0}, Case{1, "Spectral Flatten", -48, 1 / 2.2f, 0.1f, 12},
                          Case{2, "Spectral Reshape", -48, 1 / 2.2f, 0.1f, 12}}) {
        fx.setProgram(c.program);
        char name[64];
        fx.getProgramName(name);
        EXPECT_STREQ(name, c.name);
        EXPECT_NEAR(fx.thresholdDb, c.threshold, 1e-4);
        EXPECT_NEAR(fx.rule.ratioSlope, c.ratio, 1e-5);
        EXPECT_NEAR(fx.release, c.release, 1e-6);
        EXPECT_NEAR(20 * std::log10(fx.gain), c.gain, 1e-4);
        EXPECT_EQ(fx.logScale, 1);
        EXPECT_EQ(fx.attack, 0.0f);
    }
    for (int p : {-1, 8}) {
        fx.setProgram(p);
        EXPECT_EQ(fx.getProgram(), 2);
    }
}

// The per-bin rule on a known spectrum, against a double-precision reference with this build's activity test.
TEST(Dehiss, PerBinRuleMatchesTheReference) {
    for (float ratio : {0.65f, 0.35f}) {
        SCOPED_TRACE(ratio);
        Dehiss fx;
        fx.setParameter(dehiss::kRatio, ratio);
        fx.setParameter(dehiss::kThreshold, 0.6f);  // -48 dB
        fx.setParameter(dehiss::kAttack, 0.1f);
        fx.setParameter(dehiss::kRelease, 0.3f);
        Noise n(4, 1.0f);
        for (int i = 0; i < kBins; ++i) fx.tweakL[i] = 0.5f + 0.5f * std::fabs(n.next());
        std::vector<float> gains(fx.gainL, fx.gainL + kBins);
        for (int i = 0; i < 1024; ++i) fx.inSpectrum[0][i] = 0.05f * n.next();
        fx.inSpectrum[0][100] = NAN;  // not a number: never active
        fx.processSpect();
        const double s = fx.rule.ratioSlope, t = fx.thresholdDb;
        const double thrAmp = std::pow(10.0, t * 0.05), thrP = thrAmp * thrAmp;
        const float* in = fx.inSpectrum[0];
        for (int k = 0; k < kBins; ++k) {
            const double p = k == 0 || k == 512 ? double(in[k]) * in[k] : double(in[k]) * in[k] + double(in[1024 - k]) * in[1024 - k];
            const double lvl = p * fx.tweakL[k], tilt = fx.rule.tiltCurve[k], cmp = tilt * tilt * lvl;
            const bool active = s >= 1 ? cmp < thrP : cmp > thrP;
            double expected;
            if (active) {
                // The target: the gain at the first table level above lvl; above them all, at the top
                // level (-1 dB).
                int level = 119;
                for (int i = 0; i < 120; ++i)
                    if (lvl < std::pow(10.0, (i - 120) * 0.1)) {
                        level = i;
                        break;
                    }
                const double b = level - 120, amp = std::pow(10.0, b * 0.05);
                const double target = s >= 1 ? (thrAmp <= amp ? 1 : std::pow(10.0, (b - t) * (s - 1) * 0.05))
                                             : (thrAmp < amp ? std::pow(10.0, (t - b) * (1 / s - 1) * 0.05) : 1);
                expected = std::max(gains[k] * double(fx.rule.fallFactor), target);
            } else {
                expected = std::min(gains[k] * double(fx.rule.riseFactor), 1.0);
            }
            if (std::isnan(lvl)) expected = std::min(gains[k] * double(fx.rule.riseFactor), 1.0);
            ASSERT_NEAR(fx.gainL[k], expected, 2e-5 * expected + 1e-9) << k;
        }
    }
}

TEST(Dehiss, PeakLearnEndsAfter41Hops) {
    Dehiss fx;
    fx.setParameter(dehiss::kLearnPeak, 1.0f);
    EXPECT_EQ(fx.rule.learning, 1);
    fx.hops(40, 0.3f);
    EXPECT_EQ(fx.rule.learning, 1);
    fx.hops(1, 0.3f);
    EXPECT_EQ(fx.rule.learning, 0);
    fx.setParameter(dehiss::kLearnPeak, 0.0f);
    bool changed = false;
    for (int i = 0; i < kBins; ++i) {
        ASSERT_TRUE(std::isfinite(fx.tweakL[i]) && fx.tweakL[i] > 0) << i;
        changed |= fx.tweakL[i] != 1.0f;
    }
    EXPECT_TRUE(changed);
}

// A pass over silence (accumulators of 0) or broken input leaves every curve point finite and positive.
TEST(Dehiss, LearningKeepsCurvesUsable) {
    for (float level : {0.0f, NAN}) {
        Dehiss fx;
        fx.setParameter(dehiss::kLearnAverage, 1.0f);
        fx.hops(10, level == level ? level : 0.2f);
        if (level != level) {
            std::vector<float> l(128, NAN), r(128, INFINITY), o(128), o2(128);
            float* in[2] = {l.data(), r.data()};
            float* out[2] = {o.data(), o2.data()};
            fx.processReplacing(in, out, 128);
        }
        fx.setParameter(dehiss::kLearnAverage, 0.0f);
        for (int i = 0; i < kBins; ++i) {
            ASSERT_TRUE(std::isfinite(fx.tweakL[i]) && fx.tweakL[i] > 0) << i;
            ASSERT_TRUE(std::isfinite(fx.tweakR[i]) && fx.tweakR[i] > 0) << i;
        }
    }
}

TEST(Dehiss, CurvesBelongToTheCurrentProgram) {
    Dehiss fx;
    fx.setProgram(5);
    fx.tweakL[10] = 0.25f;
    fx.setProgram(1);
    EXPECT_EQ(fx.tweakL, fx.programs[1].curves[0]);
    fx.setProgram(5);
    EXPECT_EQ(fx.programs[5].curves[0][10], 0.25f);
    void* data = nullptr;
    ASSERT_EQ(fx.getChunk(&data, true), 4176);
    float saved;
    std::memcpy(&saved, static_cast<uint8_t*>(data) + 48 + 40, 4);
    EXPECT_EQ(saved, 0.25f);
}

TEST(Dehiss, ChunksRoundTrip) {
    for (bool preset : {true, false}) {
        Dehiss a;
        for (int p = 0; p < 8; ++p) {
            Noise n(uint32_t(p + 1), 0.5f);
            for (int s = 0; s < 12; ++s) a.programs[p].slot[s] = 0.5f + n.next();
            for (auto& c : a.programs[p].curves)
                for (float& v : c) v = 1.0f + n.next();
        }
        a.setProgram(2);
        void* data = nullptr;
        const VstInt32 size = a.getChunk(&data, preset);
        ASSERT_EQ(size, preset ? 4176 : 8 * 4176);
        std::vector<uint8_t> saved(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        Dehiss b;
        b.setProgram(2);
        ASSERT_EQ(b.setChunk(saved.data(), size, preset), size);
        EXPECT_EQ(b.getProgram(), preset ? 2 : 0);
        void* again = nullptr;
        ASSERT_EQ(b.getChunk(&again, preset), size);
        EXPECT_EQ(0, std::memcmp(again, saved.data(), size_t(size)));
    }
}

TEST(Dehiss, BrokenChunksAndValues) {
    Dehiss source;
    void* data = nullptr;
    source.getChunk(&data, true);
    std::vector<uint8_t> good(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + 4176);
    Dehiss fx;
    EXPECT_EQ(fx.setChunk(good.data(), 4175, true), 0);
    EXPECT_EQ(fx.setChunk(good.data(), 4176 * 8 - 1, false), 0);
    struct Case {
        size_t offset;
        float v;
        bool accepted;
    };
    for (const Case& c : {Case{16, -3.0f, true}, Case{4, NAN, false}, Case{0, INFINITY, true}, Case{48 + 400, NAN, false},
                          Case{2100, -INFINITY, false}}) {
        SCOPED_TRACE(c.offset);
        auto chunk = good;
        std::memcpy(chunk.data() + c.offset, &c.v, 4);
        Dehiss d;
        EXPECT_EQ(d.setChunk(chunk.data(), 4176, true), c.accepted ? 4176 : 0);
        for (float s : d.programs[3].slot) ASSERT_TRUE(s >= 0 && s <= 1);
        d.hops(30, 0.3f);
        for (int i = 0; i < kBins; ++i) ASSERT_TRUE(std::isfinite(d.gainL[i]) && d.gainL[i] >= 0);
    }
    // Host values: NaN is ignored, out of range is held to 0..1.
    fx.setParameter(dehiss::kRelease, -2.0f);
    EXPECT_EQ(fx.release, 0.0f);
    fx.setParameter(dehiss::kAttack, NAN);
    EXPECT_EQ(fx.attack, 0.5f);
    fx.setParameter(dehiss::kGain, NAN);
    fx.hops(20, 0.3f);
    for (int i = 0; i < kBins; ++i) ASSERT_TRUE(std::isfinite(fx.gainL[i]));
    auto named = good;
    std::memset(named.data() + 4152, 'x', 24);
    ASSERT_EQ(fx.setChunk(named.data(), 4176, true), 4176);
    char name[64];
    fx.getProgramName(name);
    EXPECT_EQ(std::string(name), std::string(23, 'x'));
}

TEST(Dehiss, MidiControllers) {
    Dehiss fx;
    const struct {
        int controller, index;
    } map[] = {{7, 10}, {72, 4}, {73, 3}, {75, 2}, {76, 5}, {77, 13}};
    for (const auto& m : map) {
        VstMidiEvent ev{};
        ev.type = kVstMidiType;
        ev.midiData[0] = char(0xB3);
        ev.midiData[1] = char(m.controller);
        ev.midiData[2] = 64;
        VstEvents events{};
        events.numEvents = 1;
        events.events[0] = reinterpret_cast<VstEvent*>(&ev);
        EXPECT_EQ(fx.processEvents(&events), 1);
        EXPECT_EQ(fx.getParameter(m.index), 0.5f) << m.controller;
    }
    EXPECT_NEAR(fx.gain, 1.0f, 1e-6);
}

}  // namespace
