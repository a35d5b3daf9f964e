// The spectral compander's VST effect: displays and factors, programs and chunks, the per-bin rule against a
// double-precision reference, learning, MIDI, and what broken values from hosts and chunks must not do.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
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
        // clang-format off
        {2, 0.75f, "-30.0", "dB"},   {2, 0.0f, "-120.0", "dB"},  {5, 0.65f, "1 : 2.20", ""}, {5, 0.35f, "2.20 : 1", ""},
        {5, 0.5f, "1 : 1.00", ""},   {3, 0.25f, "0.25", "s"},    {4, 1.0f, "1.00", "s"},     {10, 0.75f, "12.0", "dB"},
        {11, 0.6f, "on", ""},        {12, 0.4f, "off", ""},      {13, 1.0f, "6.00", "dB"},   {9, 1.0f, "1.000000", ""},
        // At the middle the log scale is on already, the stereo link not yet.
        {11, 0.5f, "on", ""},        {11, 0.4f, "off", ""},      {12, 0.5f, "off", ""},      {12, 0.6f, "on", ""},
        // clang-format on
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
    fx.settle();
    EXPECT_NEAR(fx.rule.riseFactor, 1.013456f, 2e-6);
    EXPECT_NEAR(fx.rule.fallFactor, 0.9867225f, 2e-6);
    fx.setSampleRate(96000);
    fx.settle();
    EXPECT_NEAR(fx.rule.riseFactor, std::pow(10.0, 128 / (0.5 * 96000)), 2e-6);
    EXPECT_NEAR(fx.rule.fallFactor, std::pow(0.1, 128 / (0.5 * 96000)), 2e-6);
    fx.setParameter(dehiss::kAttack, 0.0f);
    fx.settle();
    EXPECT_EQ(fx.rule.riseFactor, 999.99994f);
}

TEST(Dehiss, FactoryPrograms) {
    Dehiss fx;
    struct Case {
        int program;
        const char* name;
        float threshold, ratio, release, gain;
    };
    for (const Case& c :
         {Case{0, "Noise Reduction", -30, 2.2f, 0.2f, 0}, Case{1, "Spectral Flatten", -48, 1 / 2.2f, 0.1f, 12},
          Case{2, "Spectral Reshape", -48, 1 / 2.2f, 0.1f, 12}}) {
        fx.setProgram(c.program);
        fx.settle();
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
        fx.settle();
        std::vector<float> gains(fx.gainL, fx.gainL + kBins);
        for (int i = 0; i < 1024; ++i) fx.inSpectrum[0][i] = 0.05f * n.next();
        fx.inSpectrum[0][100] = NAN;  // not a number: never active
        fx.processSpect();
        const double s = fx.rule.ratioSlope, t = fx.thresholdDb;
        const double thrAmp = std::pow(10.0, t * 0.05), thrP = thrAmp * thrAmp;
        const float* in = fx.inSpectrum[0];
        for (int k = 0; k < kBins; ++k) {
            const double p = k == 0 || k == 512 ? double(in[k]) * in[k]
                                                : double(in[k]) * in[k] + double(in[1024 - k]) * in[1024 - k];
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
    fx.settle();
    EXPECT_EQ(fx.rule.learning, 1);
    fx.hops(40, 0.3f);
    EXPECT_EQ(fx.rule.learning, 1);
    fx.hops(1, 0.3f);
    EXPECT_EQ(fx.rule.learning, 0);
    fx.setParameter(dehiss::kLearnPeak, 0.0f);
    fx.settle();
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
        fx.settle();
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
        // A bank: the records and the trailer that names the current program.
        ASSERT_EQ(size, preset ? 4176 : 8 * 4176 + 4);
        std::vector<uint8_t> saved(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        Dehiss b;
        if (preset) b.setProgram(2);  // a program goes into the current one; a bank names its own
        ASSERT_EQ(b.setChunk(saved.data(), size, preset), size);
        EXPECT_EQ(b.getProgram(), 2);
        void* again = nullptr;
        ASSERT_EQ(b.getChunk(&again, preset), size);
        EXPECT_EQ(0, std::memcmp(again, saved.data(), size_t(size)));
    }
}

using tamblor::test::BankRestore;

// Saved on program 1, and on the start-up program 3, with threshold, ratio, gain and tilt moved, a curve drawn
// and a name, a bank comes back on that program with all of them in each order hosts restore it (in Ardour's,
// the host's values first land in the start-up program, which the bank then puts back as saved), and plays
// exactly what the saving instance plays: not "Noise Reduction".
TEST(Dehiss, BankComesBackOnItsProgramInEveryHostOrder) {
    for (int program : {1, 3}) {
        for (BankRestore order : {BankRestore::Ardour, BankRestore::Fxb, BankRestore::BankAlone}) {
            SCOPED_TRACE(std::string(tamblor::test::restoreName(order)) + ", program " + std::to_string(program));
            Dehiss a;
            a.setProgram(program);
            a.setParameter(dehiss::kThreshold, 0.8f);
            a.setParameter(dehiss::kRatio, 0.3f);
            a.setParameter(dehiss::kGain, 0.6f);
            a.setParameter(dehiss::kTilt, 0.7f);
            for (int i = 100; i < 200; ++i) a.tweakL[i] = 0.25f;
            char name[] = "my compander";
            a.setProgramName(name);
            std::vector<float> values;
            for (int i = 0; i < dehiss::kNumParams; ++i) values.push_back(a.getParameter(i));
            const std::vector<uint8_t> bank = a.bank();
            Dehiss b;
            tamblor::test::restoreBank(b, order, bank, values, program);
            EXPECT_EQ(b.getProgram(), program);
            EXPECT_EQ(b.bank(), bank);  // every record as saved, the start-up program's too
            char restored[64];
            b.getProgramName(restored);
            EXPECT_STREQ(restored, "my compander");
            for (int i = 0; i < dehiss::kNumParams; ++i) EXPECT_EQ(b.getParameter(i), values[size_t(i)]) << i;
            EXPECT_EQ(b.played(100, 0.3f, 5), a.played(100, 0.3f, 5));
        }
    }
}

// The bank's layout: record n at n·4176 of the bank, as a reader of programs x 4176 bytes finds it, then
// the trailer, 'c', 'u', 'r' and the current program.
TEST(Dehiss, BankLayout) {
    Dehiss a;
    for (int p = 0; p < 8; ++p) {
        Noise n(uint32_t(p + 7), 0.5f);
        for (int s = 0; s < 12; ++s) a.programs[p].slot[s] = 0.5f + n.next();
        for (auto& c : a.programs[p].curves)
            for (float& v : c) v = 1.0f + n.next();
    }
    a.setProgram(6);
    const std::vector<uint8_t> bank = a.bank();
    ASSERT_EQ(bank.size(), 8u * 4176 + 4);
    for (int n = 0; n < 8; ++n) {
        const uint8_t* record = bank.data() + size_t(n) * 4176;
        EXPECT_EQ(std::memcmp(record, a.programs[n].slot, 48), 0) << n;
        EXPECT_EQ(std::memcmp(record + 48, a.programs[n].curves[0], 2052), 0) << n;
        EXPECT_EQ(std::memcmp(record + 2100, a.programs[n].curves[1], 2052), 0) << n;
        EXPECT_EQ(std::memcmp(record + 4152, a.programs[n].name, 24), 0) << n;
    }
    const uint8_t trailer[4] = {'c', 'u', 'r', 6};
    EXPECT_EQ(std::memcmp(bank.data() + 8 * 4176, trailer, 4), 0);
}

// A bank as earlier builds saved it (the eight records alone, written field by field where the layout puts
// them) still loads, every record as saved, and selects program 0 as it always did. So does one whose trailer
// is damaged or names a program the effect does not have; a whole trailer selects its program. (A tail that is
// no trailer's length is refused: the sizes table in spectral_chunks_test.)
TEST(Dehiss, EarlierBanksStillLoad) {
    std::vector<uint8_t> earlier(8 * 4176, 0);
    for (int n = 0; n < 8; ++n) {
        uint8_t* record = earlier.data() + size_t(n) * 4176;
        for (int k = 0; k < 12; ++k) {
            const float v = float((n + k) % 10) / 10.0f;
            std::memcpy(record + 4 * k, &v, 4);
        }
        for (int c = 0; c < 2; ++c)
            for (int j = 0; j < kBins; ++j) {
                const float v = 1.0f / float(1 + n + c);
                std::memcpy(record + 48 + 2052 * c + 4 * j, &v, 4);
            }
        std::snprintf(reinterpret_cast<char*>(record + 4152), 24, "earlier %d", n);
    }
    struct Case {
        std::vector<uint8_t> trailer;
        int program;
    };
    for (const Case& c : {Case{{}, 0}, Case{{'c', 'u', 'r', 5}, 5}, Case{{'c', 'u', 'r', 8}, 0},
                          Case{{'c', 'u', 'r', 200}, 0}, Case{{'x', 'u', 'r', 5}, 0}}) {
        SCOPED_TRACE(c.trailer.size());
        std::vector<uint8_t> bank = earlier;
        bank.insert(bank.end(), c.trailer.begin(), c.trailer.end());
        Dehiss fx;
        EXPECT_GE(fx.setChunk(bank.data(), VstInt32(bank.size()), false), 8 * 4176);
        EXPECT_EQ(fx.getProgram(), c.program);
        for (int n = 0; n < 8; ++n) {
            EXPECT_EQ(fx.programs[n].slot[8], float((n + 8) % 10) / 10.0f) << n;
            EXPECT_EQ(fx.programs[n].curves[1][400], 1.0f / float(2 + n)) << n;
            EXPECT_EQ(std::string(fx.programs[n].name), "earlier " + std::to_string(n));
        }
        EXPECT_EQ(fx.getParameter(dehiss::kThreshold), float((c.program + 8) % 10) / 10.0f);
        EXPECT_EQ(fx.tweakR, fx.programs[c.program].curves[1]);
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
    for (const Case& c : {Case{16, -3.0f, true}, Case{4, NAN, false}, Case{0, INFINITY, true},
                          Case{48 + 400, NAN, false}, Case{2100, -INFINITY, false}}) {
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
    fx.settle();
    EXPECT_EQ(fx.release, 0.0f);
    fx.setParameter(dehiss::kAttack, NAN);
    fx.settle();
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
    const struct { int controller, index; } map[] = {{7, 10}, {72, 4}, {73, 3}, {75, 2}, {76, 5}, {77, 13}};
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
    fx.settle();
    EXPECT_NEAR(fx.gain, 1.0f, 1e-6);
}

// Bypass keeps the latency, so switching it mid-stream joins the input to the output in time: on the start-up
// program (1 : 1) a sine shows no step larger than its own either way, nor on "Noise Reduction", which leaves
// a loud sine as it is.
TEST(Dehiss, BypassSwitchesWithoutAClick) {
    Dehiss init;
    const auto s = tamblor::test::bypassSwitchSteps(init, 20037, 40101, 60000);
    std::printf("halvorn-vst, program 4: largest step after bypass on %.6f, off %.6f (the sine's own %.6f)\n", s.on,
                s.off, s.sine);
    EXPECT_LT(s.on, s.sine + 1e-4);
    EXPECT_LT(s.off, s.sine + 1e-4);
    Dehiss reduction;
    reduction.setProgram(0);
    const auto t = tamblor::test::bypassSwitchSteps(reduction, 20037, 40101, 60000);
    std::printf("halvorn-vst, \"Noise Reduction\": largest step after bypass on %.6f, off %.6f (processed %.6f)\n",
                t.on, t.off, t.processed);
    EXPECT_LT(t.on, std::max(t.processed, t.sine) + 1e-3);
    EXPECT_LT(t.off, std::max(t.processed, t.sine) + 1e-3);
}

}  // namespace
