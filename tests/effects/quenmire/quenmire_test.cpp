// The morphing filter: parameter table, programs and chunks, the LFO, learning, the per-bin rule against a
// double-precision reference, MIDI controllers, and what broken values from hosts and chunks must not do.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "quenmire.h"
#include "spectvsteffect.h"
#include "testsupport.h"

namespace {

using tamblor::test::Noise;

constexpr int kBins = 513;

using Quenmire = tamblor::test::SpectVstEffect<quenmire, 7>;

TEST(Quenmire, Identity) {
    Quenmire fx;
    char t[64];
    fx.getEffectName(t);
    EXPECT_STREQ(t, "+quenmire");
    fx.getVendorString(t);
    EXPECT_STREQ(t, "Tamblor");
    fx.getProductString(t);
    EXPECT_STREQ(t, "Tamblor Quenmire");
    EXPECT_EQ(fx.getAeffect()->uniqueID, CCONST('+', 'q', 'r', 'n'));
    EXPECT_TRUE(fx.getAeffect()->flags & effFlagsProgramChunks);
    EXPECT_EQ(fx.constructed, 2);
    // The default program turns auto-gain off again.
    EXPECT_EQ(fx.autoGain, 0);
    EXPECT_FLOAT_EQ(fx.depth, 1.0f);
}

TEST(Quenmire, ParameterTable) {
    struct Case {
        int index;
        float value;
        const char* name;
        const char* display;
        const char* label;
        float readBack;
    };
    const Case cases[] = {
        // clang-format off
        {2, 0.75f, "filter depth", "1.00", "", 0.75f},   {2, 0.0f, "filter depth", "-2.00", "", 0.0f},
        {3, 1.0f, "tilt", "3.00", "dB", 1.0f},           {3, 0.0f, "tilt", "-3.00", "dB", 0.0f},
        {4, 0.25f, "filter number", "0.25", "", 0.25f},  {5, 0.0f, "learn filter", "off", "", 0.0f},
        {6, 0.0f, "reset filter", "untouched", "", 0.0f}, {7, 1.0f, "log scale", "on", "", 1.0f},
        {7, 0.2f, "log scale", "off", "", 0.2f},         {8, 0.5f, "makeup gain", "0.0", "dB", 0.5f},
        {8, 0.75f, "makeup gain", "30.0", "dB", 0.75f},  {9, 0.6f, "auto gain", "On", "", 0.6f},
        {9, 0.4f, "auto gain", "Off", "", 0.4f},         {10, 0.6f, "stereo link", "on", "", 0.6f},
        {11, 0.3f, "midi lfo tempo", "0.30", "", 0.3f},  {12, 0.25f, "lfo divide", "3", "", 0.2f},
        {12, 1.0f, "lfo divide", "11", "", 1.0f},        {12, 0.0f, "lfo divide", "1", "", 0.0f},
        {13, 0.1f, "filter lfo", "1.00", " Hz", 0.1f},
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.index) + " " + std::to_string(c.value));
        Quenmire fx;
        fx.setParameter(c.index, c.value);
        EXPECT_EQ(fx.name(c.index), c.name);
        EXPECT_EQ(fx.display(c.index), c.display);
        EXPECT_EQ(fx.label(c.index), c.label);
        EXPECT_NEAR(fx.getParameter(c.index), c.readBack, 1e-6);
    }
    Quenmire fx;
    for (int index : {0, 1, -1, 14, 1000}) {
        fx.setParameter(index, 0.3f);
        EXPECT_EQ(fx.getParameter(index), 0.0f);
        EXPECT_EQ(fx.name(index), "untouched");
        EXPECT_EQ(fx.display(index), "untouched");
    }
}

// Values from a host outside 0..1 are held to it; not-a-number changes nothing.
TEST(Quenmire, HostValuesOutOfRange) {
    Quenmire fx;
    fx.setParameter(quenmire::kLfoDivide, -0.15f);
    fx.settle();
    EXPECT_EQ(fx.lfoDivisor, 1);
    fx.setParameter(quenmire::kLfoDivide, 7.0f);
    fx.settle();
    EXPECT_EQ(fx.lfoDivisor, 11);
    fx.setParameter(quenmire::kDepth, NAN);
    fx.settle();
    EXPECT_FLOAT_EQ(fx.depth, 1.0f);
    fx.setParameter(quenmire::kFilterNumber, NAN);
    fx.setParameter(quenmire::kLfoRate, 1.0f);
    fx.hops(50, 0.3f);
    for (int i = 0; i < kBins; ++i) ASSERT_TRUE(std::isfinite(fx.gainL[i])) << i;
}

TEST(Quenmire, ProgramsAndNames) {
    Quenmire fx;
    char name[64];
    fx.setProgram(2);
    fx.getProgramName(name);
    EXPECT_STREQ(name, "Init 3");
    char two[] = "Init 2";
    fx.setProgramName(two);
    fx.getProgramName(name);
    EXPECT_STREQ(name, "Init 2");
    char longName[] = "a name far longer than the twenty-four bytes of its field";
    fx.setProgramName(longName);
    fx.getProgramName(name);
    EXPECT_EQ(std::string(name), std::string(longName).substr(0, 23));
    for (int p : {-1, 8, 1 << 30}) {
        fx.setProgram(p);
        EXPECT_EQ(fx.getProgram(), 2);
    }
}

TEST(Quenmire, SetProgramAppliesTheRecord) {
    Quenmire fx;
    QuenmireProgram& p = fx.programs[1];
    p.r[0] = 0.7f;    // filter number
    p.r[1] = 1.0f;    // learn: cleared by the switch
    p.r[10] = 0.25f;  // divisor 3
    p.r[11] = 0.2f;   // rate 2 Hz, although setting the position stops the LFO
    p.r[4] = 0.5f;    // depth 0
    fx.setProgram(1);
    fx.settle();
    EXPECT_FLOAT_EQ(fx.morph, 0.7f);
    EXPECT_EQ(fx.page, 1);
    EXPECT_EQ(fx.pageCurveL, fx.programs[1].curves[4]);
    EXPECT_EQ(fx.pageCurveR, fx.programs[1].curves[5]);
    EXPECT_EQ(fx.lfoDivisor, 3);
    EXPECT_FLOAT_EQ(fx.lfoRate, 2.0f);
    EXPECT_EQ(fx.learning, 0);
    EXPECT_FLOAT_EQ(fx.depth, 0.0f);
}

// The targets against a double-precision reference of the morph rule, with the tilt curve.
TEST(Quenmire, TargetsAndTiltMatchTheReference) {
    Quenmire fx;
    QuenmireProgram& p = fx.currentProgram();
    Noise n(5, 24.0f);
    for (int k : {2, 3, 6, 7})
        for (int i = 0; i < kBins; ++i) p.curves[k][i] = n.next();
    struct Case {
        float x, depthValue, tilt;
    };
    for (const Case& c :
         {Case{0.3f, 0.75f, 0.5f}, Case{0.5f, 0.0f, 0.9f}, Case{1.0f, 0.6f, 0.1f}, Case{0.0f, 0.5f, 0.5f}}) {
        fx.setParameter(quenmire::kFilterNumber, c.x);
        fx.setParameter(quenmire::kDepth, c.depthValue);
        fx.setParameter(quenmire::kTilt, c.tilt);
        fx.settle();
        const double depth = (double(c.depthValue) - 0.5) * 4.0, tiltDb = 6.0 * c.tilt - 3.0;
        const double b = 10.0 * std::log10(512.0);
        for (int i = 0; i < kBins; ++i) {
            const double l = std::pow(10.0, ((1 - c.x) * p.curves[2][i] + c.x * p.curves[6][i]) * depth * 0.05);
            const double r = std::pow(10.0, ((1 - c.x) * p.curves[3][i] + c.x * p.curves[7][i]) * depth * 0.05);
            ASSERT_NEAR(fx.target(0)[i], l, 2e-6 * l) << i;
            ASSERT_NEAR(fx.target(1)[i], r, 2e-6 * r) << i;
            const double t = std::pow(10.0, tiltDb / b * (20 * std::log10(i + 1.0) - b));
            ASSERT_NEAR(fx.tiltCurve[i], t, 1e-5 * t) << i;
        }
    }
    fx.setParameter(quenmire::kStereoLink, 1.0f);
    fx.settle();
    for (int i = 0; i < kBins; ++i) ASSERT_EQ(fx.target(1)[i], fx.target(0)[i]);
}

// A moving LFO moves the targets hop by hop: through the ends of the sweep, in every stereo mode, they stay
// with the morph formula at the current position (to 0.0003 dB at depth 2 over curves of ±24 dB), and curves
// that agree leave their targets exactly as they were.
TEST(Quenmire, LfoTargetsFollowTheMorph) {
    struct Case {
        int32_t stereoMode;
        float link, rate, depthValue;
    };
    for (const Case& c : {Case{1, 0.0f, 1.0f, 1.0f}, Case{0, 0.0f, 0.37f, 0.0f}, Case{1, 1.0f, 0.05f, 0.8f}}) {
        SCOPED_TRACE(c.stereoMode);
        Quenmire fx;
        fx.stereoMode = c.stereoMode;
        QuenmireProgram& p = fx.currentProgram();
        Noise n(9, 24.0f);
        for (int k : {2, 3, 6, 7})
            for (int i = 0; i < kBins; ++i) p.curves[k][i] = i % 50 == 0 ? 6.0f : n.next();
        fx.setParameter(quenmire::kStereoLink, c.link);
        fx.setParameter(quenmire::kDepth, c.depthValue);
        fx.setParameter(quenmire::kTilt, 0.7f);
        fx.setParameter(quenmire::kLfoRate, c.rate);
        const double depth = (double(c.depthValue) - 0.5) * 4.0;
        double worst = 0;
        for (int round = 0; round < 30; ++round) {
            fx.hops(37);
            const double x = fx.morph;
            for (int i = 0; i < kBins; ++i) {
                const int right = c.link > 0.5f ? 2 : 3;
                const double l = std::pow(10.0, ((1 - x) * p.curves[2][i] + x * p.curves[6][i]) * depth * 0.05);
                const double r =
                    std::pow(10.0, ((1 - x) * p.curves[right][i] + x * p.curves[right + 4][i]) * depth * 0.05);
                worst = std::max({worst, std::fabs(fx.target(0)[i] / l - 1), std::fabs(fx.target(1)[i] / r - 1)});
                if (i % 50 == 0) {
                    ASSERT_EQ(fx.target(0)[i], fx.target(0)[0]) << i;
                }
            }
        }
        EXPECT_LT(worst, 3.5e-5);  // 0.0003 dB
    }
}

// The default program is flat: after the gains settle the output is the engine's pass-through.
TEST(Quenmire, DefaultProgramPassesThrough) {
    Quenmire fx;
    std::vector<float> l(8192), r(8192), ol(8192), orr(8192);
    Noise(3, 0.5f).fill(l);
    Noise(4, 0.5f).fill(r);
    float* in[2] = {l.data(), r.data()};
    float* out[2] = {ol.data(), orr.data()};
    fx.processReplacing(in, out, 8192);
    for (int i = 2048; i < 8192; ++i) {
        ASSERT_NEAR(ol[i], l[i - 1024], 2e-5) << i;
        ASSERT_NEAR(orr[i], r[i - 1024], 2e-5) << i;
    }
}

TEST(Quenmire, GainsSmoothTowardsTheTarget) {
    Quenmire fx;
    fx.setParameter(quenmire::kDepth, 1.0f);  // depth 2
    for (int i = 0; i < kBins; ++i) fx.currentProgram().curves[2][i] = -10.0f;
    fx.rebuildTargets();
    const double target = std::pow(10.0, -1.0);
    fx.hops(2);
    EXPECT_NEAR(fx.gainL[100], 1.0 + (target - 1.0) * (1 - 0.36), 1e-5);
    EXPECT_NEAR(fx.gainR[100], 1.0f, 1e-6);
}

// Gains that have come to rest move again at the next hop after anything that moves their targets or the
// tilt, also on the channel left alone while the effect ran mono.
TEST(Quenmire, RestingGainsFollowEveryChange) {
    struct Case {
        const char* name;
        int32_t stereoMode;  // while resting and changing; the checked hop runs in stereo
        void (*change)(Quenmire&);
    };
    const Case cases[] = {
        {"depth", 1, [](Quenmire& fx) { fx.setParameter(quenmire::kDepth, 1.0f); }},
        {"tilt", 1, [](Quenmire& fx) { fx.setParameter(quenmire::kTilt, 0.9f); }},
        {"filter number", 1, [](Quenmire& fx) { fx.setParameter(quenmire::kFilterNumber, 0.9f); }},
        {"stereo link", 1, [](Quenmire& fx) { fx.setParameter(quenmire::kStereoLink, 1.0f); }},
        {"lfo", 1, [](Quenmire& fx) { fx.setParameter(quenmire::kLfoRate, 1.0f); }},
        {"curve edit", 1,
         [](Quenmire& fx) {
             for (int i = 0; i < kBins; ++i) fx.pageCurveL[i] = 0.25f;
             fx.dbDirty = 1;
         }},
        {"program", 1, [](Quenmire& fx) { fx.setProgram(1); }},
        {"tilt while mono", 0,
         [](Quenmire& fx) {
             fx.setParameter(quenmire::kTilt, 0.1f);
             fx.hops(3);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Quenmire fx;
        fx.stereoMode = c.stereoMode;
        Noise n(3, 12.0f);
        for (int k : {2, 3, 6, 7})
            for (int i = 0; i < kBins; ++i) fx.currentProgram().curves[k][i] = n.next();
        fx.setParameter(quenmire::kDepth, 0.8f);
        fx.setParameter(quenmire::kFilterNumber, 0.3f);
        fx.hops(200);
        c.change(fx);
        fx.stereoMode = 1;
        const std::vector<float> beforeL(fx.gainL, fx.gainL + kBins), beforeR(fx.gainR, fx.gainR + kBins);
        fx.hops(1);
        double moved = 0;
        for (int ch = 0; ch < 2; ++ch) {
            const float* gain = ch == 0 ? fx.gainL : fx.gainR;
            const float* before = ch == 0 ? beforeL.data() : beforeR.data();
            for (int i = 0; i < kBins; ++i) {
                const double expected = 0.6 * before[i] + 0.4 * double(fx.target(ch)[i]) * fx.tiltCurve[i];
                ASSERT_NEAR(gain[i], expected, 1e-5 * expected) << ch << " " << i;
                moved = std::max(moved, std::fabs(double(gain[i]) / before[i] - 1));
            }
        }
        EXPECT_GT(moved, 1e-3);
    }
}

// What the engine resynthesises, and shows once asked to, is the input spectrum through the filter: bin k's
// real and imaginary parts both times the settled target·tilt of bin k.
TEST(Quenmire, ShownSpectrumIsTheFilteredInput) {
    Quenmire fx;
    Noise n(11, 12.0f);
    for (int k : {2, 3, 6, 7})
        for (int i = 0; i < kBins; ++i) fx.currentProgram().curves[k][i] = n.next();
    fx.setParameter(quenmire::kDepth, 0.9f);
    fx.setParameter(quenmire::kTilt, 0.7f);
    fx.setParameter(quenmire::kFilterNumber, 0.4f);
    fx.hops(300, 0.3f);
    fx.refreshShownSpectrum();
    for (int c = 0; c < 2; ++c) {
        const float* in = fx.inSpectrum[c];
        const float* shown = fx.shownSpectrum[c];
        for (int k = 0; k < kBins; ++k) {
            const double g = double(fx.target(c)[k]) * fx.tiltCurve[k];
            // The real part, then the imaginary part (none for bins 0 and N/2).
            for (int at : {k, k == 0 || k == 512 ? k : 1024 - k}) {
                ASSERT_NEAR(shown[at], in[at] * g, 1e-5 * std::fabs(in[at] * g) + 1e-30) << c << " " << at;
            }
        }
    }
}

TEST(Quenmire, LfoTiming) {
    // 1 Hz, divisor 1: 0 to 1 in 44100/128 hops, then back.
    Quenmire fx;
    fx.setParameter(quenmire::kLfoRate, 0.1f);
    fx.hops(344);
    EXPECT_NEAR(fx.morph, 344 * 128 / 44100.0, 1e-4);
    EXPECT_EQ(fx.lfoDirection, 1.0f);
    fx.hops(1);
    EXPECT_EQ(fx.lfoDirection, -1.0f);
    EXPECT_NEAR(fx.getParameter(quenmire::kFilterNumber), 2 - 345 * 128 / 44100.0, 1e-4);
    EXPECT_EQ(fx.page, 1);

    // Sync at 120 bpm: 2 Hz, a full cycle in a second.
    Quenmire synced;
    synced.setParameter(quenmire::kLfoSync, 1.0f);
    synced.tempo = 120;
    synced.hops(172);
    EXPECT_NEAR(synced.morph, 172 * 2 * 128 / 44100.0, 1e-4);
    synced.hops(345 - 172);
    EXPECT_LT(synced.morph, 0.01f);

    // Without a usable tempo the synced LFO stands still; a huge one keeps the position in range.
    for (float t : {0.0f, -120.0f, NAN, INFINITY, 1e30f, 3e6f}) {
        SCOPED_TRACE(t);
        Quenmire q;
        q.setParameter(quenmire::kFilterNumber, 0.4f);
        q.setParameter(quenmire::kLfoSync, 1.0f);
        q.tempo = t;
        q.hops(5);
        EXPECT_GE(q.morph, 0.0f);
        EXPECT_LE(q.morph, 1.0f);
        if (!(t > 0) || !std::isfinite(t)) {
            EXPECT_EQ(q.morph, 0.4f);
        }
        for (int i = 0; i < kBins; ++i) ASSERT_TRUE(std::isfinite(q.gainL[i]));
    }
}

TEST(Quenmire, MidiControllers) {
    Quenmire fx;
    fx.setParameter(quenmire::kLfoRate, 0.5f);
    struct Case {
        uint8_t status, controller, value;
        int index;
        float expected;
    };
    const Case cases[] = {{0xB0, 77, 64, quenmire::kFilterNumber, 0.5f},
                          {0xB5, 75, 32, quenmire::kDepth, 0.25f},
                          {0xBF, 7, 127, quenmire::kMakeup, 127 / 128.0f},
                          {0xB0, 78, 13, quenmire::kLfoRate, 13 / 128.0f},
                          {0xB0, 76, 96, quenmire::kTilt, 0.75f}};
    for (const Case& c : cases) {
        VstMidiEvent ev{};
        ev.type = kVstMidiType;
        ev.byteSize = sizeof ev;
        ev.midiData[0] = char(c.status);
        ev.midiData[1] = char(c.controller);
        ev.midiData[2] = char(c.value);
        VstEvents events{};
        events.numEvents = 1;
        events.events[0] = reinterpret_cast<VstEvent*>(&ev);
        EXPECT_EQ(fx.processEvents(&events), 1);
        EXPECT_NEAR(fx.paramValue[c.index], c.expected, 1e-6) << int(c.controller);
    }
    fx.settle();
    EXPECT_EQ(fx.lfoRate, 10.0f * 13 / 128.0f);
    // Other controllers and notes change nothing.
    const float before = fx.paramValue[quenmire::kFilterNumber];
    VstMidiEvent note{};
    note.type = kVstMidiType;
    note.midiData[0] = char(0x90);
    note.midiData[1] = 77;
    note.midiData[2] = 100;
    VstEvents events{};
    events.numEvents = 1;
    events.events[0] = reinterpret_cast<VstEvent*>(&note);
    fx.processEvents(&events);
    EXPECT_EQ(fx.paramValue[quenmire::kFilterNumber], before);
}

TEST(Quenmire, SilentLearnGivesMinus48Db) {
    Quenmire fx;
    fx.setParameter(quenmire::kLearn, 1.0f);
    fx.settle();
    EXPECT_EQ(fx.learning, 1);
    fx.hops(20);
    fx.setParameter(quenmire::kLearn, 0.0f);
    fx.settle();
    EXPECT_EQ(fx.learning, 0);
    for (int i = 0; i < kBins; ++i) {
        ASSERT_NEAR(fx.pageCurveL[i + 2 * kBins], -48.0f, 1e-4);
        ASSERT_NEAR(fx.pageCurveR[i], std::pow(10.0, -2.4), 1e-7);
    }
}

TEST(Quenmire, LearnedToneAndTheFrameLimit) {
    Quenmire fx;
    fx.setParameter(quenmire::kFilterNumber, 0.8f);  // learns into filter one
    fx.setParameter(quenmire::kLearn, 1.0f);
    std::vector<float> l(128), r(128), o(128), o2(128);
    int t = 0;
    for (int h = 0; h < 3005; ++h) {
        for (int i = 0; i < 128; ++i, ++t) l[i] = r[i] = 0.5f * float(std::sin(2 * M_PI * 64 * t / 1024.0));
        float* in[2] = {l.data(), r.data()};
        float* out[2] = {o.data(), o2.data()};
        fx.processReplacing(in, out, 128);
    }
    EXPECT_EQ(fx.getParameter(quenmire::kLearn), 0.0f);
    EXPECT_EQ(fx.learning, 1);
    fx.setParameter(quenmire::kLearn, 0.0f);
    fx.settle();
    const float* db = fx.programs[0].curves[6];
    EXPECT_NEAR(db[64], 0.0f, 1e-4);
    EXPECT_NEAR(*std::min_element(db, db + kBins), -48.0f, 1e-3);
    for (int i = 0; i < kBins; ++i) ASSERT_EQ(fx.programs[0].curves[2][i], 0.0f);  // filter zero untouched
}

TEST(Quenmire, BrokenInputDuringALearnLeavesTheCurvesFinite) {
    Quenmire fx;
    fx.setParameter(quenmire::kLearn, 1.0f);
    std::vector<float> l(1024, 0.1f), r(1024, 0.1f), o(1024), o2(1024);
    l[100] = NAN;
    r[200] = INFINITY;
    float* in[2] = {l.data(), r.data()};
    float* out[2] = {o.data(), o2.data()};
    fx.processReplacing(in, out, 1024);
    fx.processReplacing(in, out, 1024);
    fx.setParameter(quenmire::kLearn, 0.0f);
    fx.settle();
    for (int k = 0; k < 8; ++k)
        for (int i = 0; i < kBins; ++i) ASSERT_TRUE(std::isfinite(fx.currentProgram().curves[k][i])) << k << " " << i;
}

TEST(Quenmire, ResetFlattensTheCurrentPage) {
    Quenmire fx;
    for (int k = 0; k < 8; ++k) std::fill_n(fx.currentProgram().curves[k], kBins, 0.5f);
    fx.setParameter(quenmire::kReset, 1.0f);
    fx.settle();
    for (int i = 0; i < kBins; ++i) {
        ASSERT_EQ(fx.currentProgram().curves[0][i], 1.0f);
        ASSERT_EQ(fx.currentProgram().curves[3][i], 0.0f);
        ASSERT_EQ(fx.currentProgram().curves[4][i], 0.5f);
    }
}

// An edited linear curve reaches the dB curves and the targets at the next hop; a point at zero counts as
// a very low gain, never as an infinity.
TEST(Quenmire, EditsReachTheTargets) {
    Quenmire fx;
    fx.pageCurveL[10] = 0.1f;
    fx.pageCurveL[11] = 0.0f;
    fx.pageCurveL[12] = NAN;
    fx.dbDirty = 1;
    fx.hops(1);
    EXPECT_EQ(fx.dbDirty, 0);
    EXPECT_NEAR(fx.pageCurveL[10 + 2 * kBins], -20.0f, 1e-4);
    EXPECT_NEAR(fx.target(0)[10], 0.1f, 1e-6);
    EXPECT_TRUE(std::isfinite(fx.target(0)[11]) && std::isfinite(fx.target(0)[12]));
    EXPECT_LT(fx.target(0)[11], 1e-5f);
}

std::vector<uint8_t> bytesOf(const void* p, size_t n) {
    auto* b = static_cast<const uint8_t*>(p);
    return {b, b + n};
}

void fillProgram(QuenmireProgram& p, uint32_t seed) {
    Noise n(seed, 0.5f);
    for (float& v : p.r) v = 0.5f + n.next();
    p.r[1] = p.r[2] = 0;  // the program switch clears learn and reset
    for (auto& c : p.curves)
        for (float& v : c) v = n.next();
    std::snprintf(p.name, sizeof p.name, "prog %u", seed);
}

TEST(Quenmire, ChunksRoundTrip) {
    for (int programs : {8, 16}) {
        for (bool preset : {true, false}) {
            SCOPED_TRACE(std::to_string(programs) + (preset ? " preset" : " bank"));
            Quenmire a(programs);
            for (int p = 0; p < programs; ++p) fillProgram(a.programs[p], uint32_t(p + 1));
            a.setProgram(3);
            void* data = nullptr;
            const VstInt32 size = a.getChunk(&data, preset);
            // A bank: the records and the trailer that names the current program.
            ASSERT_EQ(size, preset ? 16488 : 16488 * programs + 4);
            const auto saved = bytesOf(data, size_t(size));
            Quenmire b(programs);
            if (preset) b.setProgram(3);  // a program goes into the current one; a bank names its own
            EXPECT_EQ(b.setChunk(const_cast<uint8_t*>(saved.data()), size, preset), size);
            void* again = nullptr;
            ASSERT_EQ(b.getChunk(&again, preset), size);
            EXPECT_EQ(bytesOf(again, size_t(size)), saved);
            EXPECT_EQ(b.getProgram(), 3);
        }
    }
}

// Shorter and longer curves resample onto 513 points; sizes with no rule are refused and change nothing.
TEST(Quenmire, ChunkResampling) {
    struct Case {
        int32_t size;
        int points;
    };
    for (const Case& c : {Case{8296, 257}, Case{4200, 129}, Case{32872, 1025}, Case{136, 2}}) {
        SCOPED_TRACE(c.size);
        std::vector<uint8_t> chunk(size_t(c.size), 0);
        float r[12] = {0.1f, 0, 0, 1, 0.75f, 0.5f, 0.5f, 0, 0, 0, 0, 0};
        std::memcpy(chunk.data(), r, sizeof r);
        for (int k = 0; k < 8; ++k)
            for (int j = 0; j < c.points; ++j) {
                const float v = float(k) + float(j) / 16.0f;  // inside the ±120 dB a chunk may hold
                std::memcpy(chunk.data() + 48 + 4 * (size_t(k) * size_t(c.points) + size_t(j)), &v, 4);
            }
        std::memcpy(chunk.data() + c.size - 24, "resampled", 10);
        Quenmire fx;
        ASSERT_EQ(fx.setChunk(chunk.data(), c.size, true), c.size);
        const QuenmireProgram& p = fx.programs[0];
        for (int k = 0; k < 8; ++k) {
            for (int j = 0; j < 512; ++j) {
                double expected;
                if (c.points < 513) {
                    expected = k + (j / (512 / (c.points - 1))) / 16.0;
                } else {
                    const int g = (c.points - 1) / 512;
                    expected = k + (j * g + (g - 1) / 2.0) / 16.0;
                }
                ASSERT_NEAR(p.curves[k][j], expected, 1e-5) << k << " " << j;
            }
            ASSERT_EQ(p.curves[k][512], float(k) + float(c.points - 1) / 16.0f);
        }
        EXPECT_STREQ(p.name, "resampled");
        fx.settle();
        EXPECT_FLOAT_EQ(fx.morph, 0.1f);
    }
    for (int32_t size : {71, 104, 135, 72 + 32 * 100, 72 + 32 * 600, 0, -5}) {
        SCOPED_TRACE(size);
        Quenmire fx;
        std::vector<uint8_t> chunk(size_t(std::max(size, 1)), 0x41);
        EXPECT_EQ(fx.setChunk(chunk.data(), size, true), 0);
        EXPECT_STREQ(fx.programs[0].name, "Init");
    }
    // A bank that is not whole records, by bytes that are no trailer, is refused: nothing is read at shifted
    // offsets and the program stays.
    Quenmire fx;
    fx.setProgram(4);
    std::vector<uint8_t> bank = fx.bank();
    bank.resize(8 * 16488);
    bank.resize(bank.size() + 5, 0xFF);
    EXPECT_EQ(fx.setChunk(bank.data(), VstInt32(bank.size()), false), 0);
    EXPECT_EQ(fx.getProgram(), 4);
}

// Values a chunk must not bring in: not-a-number or infinite values are refused, values outside 0..1 are
// held to it, a name without its terminator is cut within its field.
TEST(Quenmire, ChunkValuesAreChecked) {
    Quenmire source;
    void* data = nullptr;
    source.getChunk(&data, true);
    const auto good = bytesOf(data, 16488);
    struct Case {
        size_t offset;
        float value;
        bool accepted;
    };
    for (const Case& c : {Case{40, NAN, false}, Case{40, -0.15f, true}, Case{0, INFINITY, false},
                          Case{48 + 4 * 100, NAN, false}, Case{4152 + 4 * 7, -INFINITY, false}, Case{24, 9.0f, true}}) {
        SCOPED_TRACE(c.offset);
        auto chunk = good;
        std::memcpy(chunk.data() + c.offset, &c.value, 4);
        Quenmire fx;
        EXPECT_EQ(fx.setChunk(chunk.data(), 16488, true), c.accepted ? 16488 : 0);
        fx.settle();
        EXPECT_GE(fx.lfoDivisor, 1);
        fx.setParameter(quenmire::kLfoRate, 1.0f);
        fx.hops(4, 0.2f);
        for (int i = 0; i < kBins; ++i) ASSERT_TRUE(std::isfinite(fx.gainL[i]));
        for (float r : fx.programs[0].r) ASSERT_TRUE(r >= 0 && r <= 1);
    }
    auto chunk = good;
    std::memset(chunk.data() + 16464, 'n', 24);
    Quenmire fx;
    ASSERT_EQ(fx.setChunk(chunk.data(), 16488, true), 16488);
    char name[64];
    fx.getProgramName(name);
    EXPECT_EQ(std::string(name), std::string(23, 'n'));
}

using tamblor::test::BankRestore;

// A program with curves of its own on both pages and channels (each dB curve 20·log10 of its linear one).
void shapeProgram(QuenmireProgram& p, float slopeDb) {
    for (int page = 0; page < 2; ++page)
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < kBins; ++i) {
                const float db = -slopeDb * float(1 + 2 * page + c) * float(i) / 512.0f;
                p.curves[4 * page + c][i] = std::pow(10.0f, db / 20.0f);
                p.curves[4 * page + c + 2][i] = db;
            }
}

// Saved on program 2 with curves of its own, edits and a name, a bank comes back on program 2 with all of them
// in each order hosts restore it (in Ardour's, the host's values first land in the start-up program, which
// the bank then puts back as saved), and plays exactly what the saving instance plays.
TEST(Quenmire, BankComesBackOnItsProgramInEveryHostOrder) {
    for (BankRestore order : {BankRestore::Ardour, BankRestore::Fxb, BankRestore::BankAlone}) {
        SCOPED_TRACE(tamblor::test::restoreName(order));
        Quenmire a;
        shapeProgram(a.programs[2], 12.0f);
        a.setProgram(2);
        a.setParameter(quenmire::kDepth, 0.8f);
        a.setParameter(quenmire::kTilt, 0.65f);
        a.setParameter(quenmire::kFilterNumber, 0.3f);
        a.setParameter(quenmire::kMakeup, 0.55f);
        char name[] = "my filter";
        a.setProgramName(name);
        std::vector<float> values;
        for (int i = 0; i < quenmire::kNumParams; ++i) values.push_back(a.getParameter(i));
        const std::vector<uint8_t> bank = a.bank();
        Quenmire b;
        tamblor::test::restoreBank(b, order, bank, values, 2);
        EXPECT_EQ(b.getProgram(), 2);
        EXPECT_EQ(b.bank(), bank);  // every record as saved, the start-up program's too
        char restored[64];
        b.getProgramName(restored);
        EXPECT_STREQ(restored, "my filter");
        for (int i = 0; i < quenmire::kNumParams; ++i) EXPECT_EQ(b.getParameter(i), values[size_t(i)]) << i;
        EXPECT_EQ(b.played(100, 0.3f, 5), a.played(100, 0.3f, 5));
    }
}

// The bank's layout: block n of the bank divided evenly among the programs (integer division) is record n,
// its values, curves and name where the record layout puts them; the bytes left over are the trailer,
// 'c', 'u', 'r' and the current program. With no more programs than trailer bytes none is written.
TEST(Quenmire, BankLayout) {
    for (int programs : {8, 16}) {
        SCOPED_TRACE(programs);
        Quenmire a(programs);
        for (int p = 0; p < programs; ++p) fillProgram(a.programs[p], uint32_t(p + 1));
        a.setProgram(programs - 2);
        const std::vector<uint8_t> bank = a.bank();
        ASSERT_EQ(bank.size(), size_t(programs) * 16488 + 4);
        const size_t share = bank.size() / size_t(programs);
        ASSERT_EQ(share, 16488u);
        ASSERT_EQ((share - 72) / 32, 513u);
        for (int n = 0; n < programs; ++n) {
            const uint8_t* block = bank.data() + size_t(n) * share;
            const QuenmireProgram& p = a.programs[n];
            EXPECT_EQ(std::memcmp(block, p.r, 48), 0) << n;
            for (int k = 0; k < 8; ++k) EXPECT_EQ(std::memcmp(block + 48 + 4 * k * 513, p.curves[k], 2052), 0) << n;
            EXPECT_EQ(std::memcmp(block + share - 24, p.name, 24), 0) << n;
        }
        const uint8_t trailer[4] = {'c', 'u', 'r', uint8_t(programs - 2)};
        EXPECT_EQ(std::memcmp(bank.data() + size_t(programs) * 16488, trailer, 4), 0);
    }
    Quenmire few(4);
    few.setProgram(2);
    EXPECT_EQ(few.bank().size(), 4u * 16488);
}

// A bank as earlier builds saved it: the records alone, each written field by field where the layout puts
// them (values at 0, curve k at 48 + 2052·k, the name in the last 24 bytes).
std::vector<uint8_t> earlierBank(int programs) {
    std::vector<uint8_t> bank(size_t(programs) * 16488, 0);
    for (int n = 0; n < programs; ++n) {
        uint8_t* block = bank.data() + size_t(n) * 16488;
        for (int k = 0; k < 12; ++k) {
            const float v = k == 1 || k == 2 ? 0.0f : float((n + k) % 10) / 10.0f;
            std::memcpy(block + 4 * k, &v, 4);
        }
        for (int k = 0; k < 8; ++k)
            for (int j = 0; j < 513; ++j) {
                const float v = (k & 2) ? -float(n + k) : 1.0f / float(1 + n + k);
                std::memcpy(block + 48 + 2052 * k + 4 * j, &v, 4);
            }
        std::snprintf(reinterpret_cast<char*>(block + 16464), 24, "earlier %d", n);
    }
    return bank;
}

// An earlier build's bank still loads, every record as saved, and selects program 0 as it always did. So does
// one whose trailer is damaged or names a program the effect does not have; a whole trailer selects its
// program. (A tail that is no trailer's length is refused: the sizes table in spectral_chunks_test.)
TEST(Quenmire, EarlierBanksStillLoad) {
    const std::vector<uint8_t> earlier = earlierBank(8);
    struct Case {
        std::vector<uint8_t> trailer;
        int program;
    };
    for (const Case& c : {Case{{}, 0}, Case{{'c', 'u', 'r', 5}, 5}, Case{{'c', 'u', 'r', 8}, 0},
                          Case{{'c', 'u', 'r', 255}, 0}, Case{{'c', 'u', 'x', 5}, 0}}) {
        SCOPED_TRACE(c.trailer.size());
        std::vector<uint8_t> bank = earlier;
        bank.insert(bank.end(), c.trailer.begin(), c.trailer.end());
        Quenmire fx;
        fx.setProgram(3);
        EXPECT_GE(fx.setChunk(bank.data(), VstInt32(bank.size()), false), 8 * 16488);
        EXPECT_EQ(fx.getProgram(), c.program);
        for (int n = 0; n < 8; ++n) {
            const QuenmireProgram& p = fx.programs[n];
            EXPECT_EQ(p.r[4], float((n + 4) % 10) / 10.0f) << n;
            EXPECT_EQ(p.curves[2][300], -float(n + 2)) << n;
            EXPECT_EQ(p.curves[5][512], 1.0f / float(6 + n)) << n;
            EXPECT_EQ(std::string(p.name), "earlier " + std::to_string(n));
        }
        fx.settle();
        EXPECT_FLOAT_EQ(fx.depth, (float((c.program + 4) % 10) / 10.0f - 0.5f) * 4.0f);
    }
}

// Reading the makeup gain stores the live gain into the program, as a value a set accepts.
TEST(Quenmire, MakeupReadBackFollowsTheAutoGain) {
    Quenmire fx;
    fx.setParameter(quenmire::kAutoGain, 1.0f);
    fx.hops(400, 0.4f);
    const float v = fx.getParameter(quenmire::kMakeup);
    EXPECT_NEAR(v, 20 * std::log10(fx.gain) / 120 + 0.5, 1e-6);
    EXPECT_EQ(fx.currentProgram().r[6], v);
}

// Bypass keeps the latency, so switching it mid-stream joins the input to the output in time: on the default
// program (flat filters) a sine shows no step larger than its own either way. With a program that filters,
// the output jumps from the filtered to the plain sine where bypass goes on (the steps printed).
TEST(Quenmire, BypassSwitchesWithoutAClick) {
    Quenmire flat;
    const auto s = tamblor::test::bypassSwitchSteps(flat, 20037, 40101, 60000);
    std::printf("quenmire-vst, default program: largest step after bypass on %.6f, off %.6f (the sine's own %.6f)\n",
                s.on, s.off, s.sine);
    EXPECT_LT(s.on, s.sine + 1e-4);
    EXPECT_LT(s.off, s.sine + 1e-4);
    Quenmire tilted;
    tilted.setParameter(quenmire::kTilt, 0.6f);
    tilted.setParameter(quenmire::kAutoGain, 1.0f);
    const auto t = tamblor::test::bypassSwitchSteps(tilted, 20037, 40101, 60000);
    std::printf("quenmire-vst, tilt 0.6 and auto gain: largest step after bypass on %.6f, off %.6f (processed %.6f)\n",
                t.on, t.off, t.processed);
    // Leaving bypass the filtered frames take over across a frame: no step beyond the filtered sine's own.
    EXPECT_LT(t.off, 1.25 * std::max(t.processed, t.sine));
}

}  // namespace
