// The compand VST effect: parameter texts and read-backs, programs, the change gate, values that
// are no number, output against the core with this build's options, bypass, meters, the sample
// rate, and the RTAS process around it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "CompandCore.h"
#include "compand.h"
#include "rtasplugin.h"
#include "testsupport.h"

namespace {

// Checks the compander at three levels: the effect object driven directly, the same effect against
// a CompandCore set up by hand, and the loaded bundle run as an RTAS process. Parameters enter as
// normalized 0..1 floats in the effect and as signed 32-bit control values in the process, so the
// tests convert between the two before comparing. Audio comparisons are exact, which means both
// sides must repeat the same float and double steps in the same order. Tests of the effect build
// their own instance, while the RTAS tests share one loaded module and create a process each.
constexpr uint32_t code(const char (&s)[5]) {
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
           uint32_t(uint8_t(s[3]));
}

// Answers 0 to every request, so no result in these tests depends on what a host would say.
VstIntPtr silentHost(AEffect*, VstInt32, VstInt32, VstIntPtr, void*, float) { return 0; }

// Joins value text and unit label with a bar so that one comparison covers both; a text ending in
// the bar, as for the ratio, means the label is empty.
std::string display(compand& fx, VstInt32 i) {
    char text[64] = {};
    fx.getParameterDisplay(i, text);
    char label[64] = {};
    fx.getParameterLabel(i, label);
    return std::string(text) + "|" + label;
}

// Expected texts come from the effect's own formatter, so the display tests check which number is
// shown, not how it is rounded or padded.
std::string floatText(compand& fx, float v) {
    char text[64] = {};
    fx.float2string(v, text, 23);
    return text;
}

TEST(CompandVst, IdentityAndDefaults) {
    compand fx(&silentHost);
    AEffect* e = fx.getAeffect();
    EXPECT_EQ(e->numInputs, 2);
    EXPECT_EQ(e->numOutputs, 2);
    EXPECT_EQ(e->numParams, 10);
    EXPECT_EQ(e->numPrograms, 10);
    EXPECT_EQ(e->uniqueID, 0x7178636D);
    EXPECT_EQ(fx.stereo, 1);  // a VST host gets the declared two channels
    char text[64];
    fx.getProgramName(text);
    EXPECT_STREQ(text, "empty");
    EXPECT_EQ(display(fx, compand::kRatio), "1 : 1.0|");
    EXPECT_EQ(display(fx, compand::kThreshold), floatText(fx, -40) + "| dB");
    EXPECT_EQ(display(fx, compand::kAttack), floatText(fx, 20) + "| ms");
    EXPECT_EQ(display(fx, compand::kRelease), floatText(fx, 0.5f) + "| s");
}

// Each row sets a normalized x and expects a text and a read-back. Threshold 1/3 maps to 60/3 - 60
// = -40. The ratio maps to 42x - 39, so 0 gives -39, shown as "1 : 40.0", and 1 gives 3, shown as
// "4.0 : 1": the text is one more than the size of the mapped number, and the sign picks the side.
TEST(CompandVst, DisplaysAndReadBacks) {
    const struct {
        VstInt32 index;
        float x;
        const char* text;  // null: float2string of `mapped`
        // Read only when the text is null; rows with a literal text leave it at 0.
        float mapped;
        // Switches read back as 0 or 1 whatever was set, so 0.7 gives 1 and 0.49 gives 0.
        // Continuous values return as set, except that those outside the range return the nearer
        // end.
        float readBack;
    } cases[] = {
        {compand::kRatio, 0.0f, "1 : 40.0", 0, 0.0f},
        {compand::kRatio, 1.0f, "4.0 : 1", 0, 1.0f},
        {compand::kThreshold, 1.0f / 3, nullptr, -40, 1.0f / 3},
        {compand::kAttack, 1.0f, nullptr, 100, 1.0f},
        {compand::kRelease, 0.0f, nullptr, 0.1f, 0.0f},
        {compand::kMakeupGain, 0.5f, nullptr, 30, 0.5f},
        {compand::kSoftKnee, 0.25f, nullptr, 0.25f, 0.25f},
        {compand::kRmsOrPeak, 0.5f, "on", 0, 1.0f},
        {compand::kRmsOrPeak, 0.49f, "off", 0, 0.0f},
        {compand::kStereoLinked, 0.7f, "on", 0, 1.0f},
        {compand::kRatio, 2.0f, "4.0 : 1", 0, 1.0f},  // clamped to 0..1
        {compand::kThreshold, -1.0f, nullptr, -60, 0.0f},
    };
    for (const auto& c : cases) {
        // A fresh effect for each row keeps one row's value from hiding a failure in the next.
        compand fx(&silentHost);
        fx.setParameter(c.index, c.x);
        char text[64] = {};
        fx.getParameterDisplay(c.index, text);
        EXPECT_EQ(std::string(text), c.text ? std::string(c.text) : floatText(fx, c.mapped)) << c.index << " " << c.x;
        EXPECT_NEAR(fx.getParameter(c.index), c.readBack, 1e-6) << c.index << " " << c.x;
    }
    compand fx(&silentHost);
    // Neither the display of index 0 nor the name of index 1 may write to the buffer, so the
    // marker text has to survive both calls.
    char text[64] = "untouched";
    fx.getParameterDisplay(0, text);
    fx.getParameterName(1, text);
    EXPECT_STREQ(text, "untouched");
    EXPECT_EQ(fx.getParameter(1), 0.0f);
}

TEST(CompandVst, UnchangedValuesAndNaNMarkNothingPending) {
    compand fx(&silentHost);
    float* io[2];
    std::vector<float> l(64, 0.1f), r(64, 0.1f);
    io[0] = l.data();
    io[1] = r.data();
    fx.processReplacing(io, io, 64);  // builds the table
    // Bound once and read again after later changes, so the flags seen below have to be the
    // effect's live state.
    const CompandCore& core = fx.getCore();
    ASSERT_FALSE(core.thresholdPending);
    ASSERT_FALSE(core.tablePending);
    // Writing back what was just read must count as no change, so the trip through the normalized
    // value has to land on the number already held.
    for (VstInt32 i = compand::kRatio; i <= compand::kSoftKnee; ++i) fx.setParameter(i, fx.getParameter(i));
    // NaN compares unequal to everything, itself included, so a plain "differs from the old value"
    // test would take it for a change.
    fx.setParameter(compand::kThreshold, std::numeric_limits<float>::quiet_NaN());
    fx.setParameter(compand::kMakeupGain, std::numeric_limits<float>::quiet_NaN());
    EXPECT_FALSE(core.thresholdPending);
    EXPECT_FALSE(core.tablePending);
    EXPECT_EQ(core.makeup, 1.0f);
    // Half range is -30 dB instead of the default -40, a real change; it shows that the gate can
    // still open.
    fx.setParameter(compand::kThreshold, 0.5f);
    EXPECT_TRUE(core.thresholdPending);
}

// setProgram applies the program's values in the order 8, 9, 2 to 7; indices out of range do nothing.
TEST(CompandVst, ProgramsApplyInOrder) {
    // Notes each index and then passes the call on, so the program still takes effect. It relies
    // on setProgram reaching setParameter through the virtual call.
    struct Recorder : compand {
        using compand::compand;
        void setParameter(VstInt32 index, float value) override {
            order.push_back(index);
            compand::setParameter(index, value);
        }
        std::vector<VstInt32> order;
    } fx(&silentHost);
    fx.setProgram(4);
    EXPECT_EQ(fx.order, (std::vector<VstInt32>{8, 9, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(fx.getProgram(), 4);
    fx.order.clear();
    // With ten programs the valid indices are 0 to 9, so 10 and -1 are the nearest values outside
    // on either side.
    fx.setProgram(10);
    fx.setProgram(-1);
    EXPECT_TRUE(fx.order.empty());
    EXPECT_EQ(fx.getProgram(), 4);
    // One buffer serves as input and output, so it needs room for the added number. The number
    // counts from one: program 4 reads back as 5.
    char name[64] = "Init";
    fx.setProgramName(name);
    fx.getProgramName(name);
    EXPECT_STREQ(name, "Init 5");
}

// The effect's output is the core's with this build's options, in stereo and, as the RTAS mono
// type sets it, mono.
TEST(CompandVst, OutputEqualsTheCore) {
    for (int stereo : {1, 0})
        for (float linked : {0.0f, 1.0f}) {
            SCOPED_TRACE(std::to_string(stereo) + " " + std::to_string(linked));
            compand fx(&silentHost);
            // Set straight on the effect, because the constructor has already chosen two channels.
            fx.stereo = stereo;
            const float x[][2] = {{compand::kRatio, 0.4f},    {compand::kThreshold, 0.6f},  {compand::kAttack, 0.05f},
                                  {compand::kRelease, 0.1f},  {compand::kMakeupGain, 0.1f}, {compand::kSoftKnee, 0.5f},
                                  {compand::kRmsOrPeak, 1.0f}};
            for (auto& p : x) fx.setParameter(VstInt32(p[0]), p[1]);
            fx.setParameter(compand::kStereoLinked, linked);

            // These have to agree with the options the effect is built with, since the comparison
            // below allows no tolerance.
            CompandCore::Options o;
            o.rebuildLimit = false;
            o.stereoLookupScale = 8190;
            CompandCore core(o);
            core.CompInit();
            // The normalized inputs are turned into units by hand: ratio 42 * 0.4 - 39 = -22.2,
            // threshold 60 * 0.6 - 60 = -24 dB, attack 99 * 0.05 + 1 = 5.95 ms, release 1.9 * 0.1
            // + 0.1 = 0.29 s, makeup 6 dB. The float constants are widened to double first,
            // because 0.4f and 0.4 differ and the last bits would show in the output.
            core.ratio = CompandCore::ratioFromParameter(42.0 * double(0.4f) - 39.0);
            core.threshold = float(60.0 * double(0.6f) - 60.0);
            core.softKnee = 0.5f;
            core.attackCoef = CompandCore::attackCoefficient(float(99.0 * double(0.05f) + 1.0), 44100);
            core.releaseCoef = CompandCore::releaseCoefficient(float(1.9 * double(0.1f) + 0.1), 44100);
            core.makeup = CompandCore::makeupFromDb(float(60.0 * double(0.1f)));
            core.detectorMode = 1;
            core.linked = int(linked);

            const size_t n = 6000;
            // The -7 in the second output is a marker no processed sample here should produce, so
            // an unwritten channel can be told from a silent one.
            std::vector<float> l(n), r(n), ol(n), orr(n, -7.0f), el(n), er(n);
            tamblor::test::Noise noise(tamblor::test::seed(), 0.8f);
            noise.fill(l);
            noise.fill(r);
            // Twelve blocks of 500 frames, so detector and gain state must also carry over from
            // call to call identically.
            for (size_t off = 0; off < n; off += 500) {
                float* in[2] = {l.data() + off, r.data() + off};
                float* out[2] = {ol.data() + off, orr.data() + off};
                fx.processReplacing(in, out, 500);
                // The effect does this itself inside processReplacing; a core driven by hand needs
                // it before the first block, or it would run without the table for the settings
                // above.
                core.rebuildIfPending();
                core.CompProcess(in[0], in[1], el.data() + off, er.data() + off, 500, stereo ? 2 : 1);
            }
            EXPECT_EQ(ol, el);
            // Output 1 is not written in mono.
            EXPECT_EQ(orr, stereo ? er : std::vector<float>(n, -7.0f));
        }
}

// The lowest ratio and 30 dB of makeup would change the signal plainly if it were processed, so
// equal buffers prove the copy.
TEST(CompandVst, BypassCopiesWhileMetersMove) {
    compand fx(&silentHost);
    fx.setParameter(compand::kRatio, 0.0f);
    fx.setParameter(compand::kMakeupGain, 0.5f);
    EXPECT_TRUE(fx.setBypass(true));
    std::vector<float> l(256, 0.5f), r(256, -0.25f), ol(256), orr(256);
    float* in[2] = {l.data(), r.data()};
    float* out[2] = {ol.data(), orr.data()};
    fx.processReplacing(in, out, 256);
    EXPECT_EQ(ol, l);
    EXPECT_EQ(orr, r);
    EXPECT_EQ(fx.getMeter(compand::kInPeakL), 0.5f);
    EXPECT_EQ(fx.getMeter(compand::kOutPeakR), 0.25f);
    // Midway between the two channel peaks: (0.5 + 0.25) / 2.
    EXPECT_FLOAT_EQ(fx.getVu(), 0.375f);
}

// At the default 44100 Hz a tenth of a second is 4410 frames. The first call ends exactly on that
// count and keeps the peak; one more frame passes it and the peak drops to 0.7 of its value.
TEST(CompandVst, MetersFallPastATenthOfASecond) {
    compand fx(&silentHost);
    std::vector<float> l(4410, 0.0f), r(4410, 0.0f);
    l[0] = 1.0f;
    float* io[2] = {l.data(), r.data()};
    fx.processReplacing(io, io, 4410);
    EXPECT_EQ(fx.getMeter(compand::kInPeakL), 1.0f);  // 4410 frames: not past yet
    // Processing is in place, so this slot holds the last output and would otherwise feed a new
    // peak.
    l[0] = 0.0f;
    fx.processReplacing(io, io, 1);
    EXPECT_FLOAT_EQ(fx.getMeter(compand::kInPeakL), 0.7f);
    EXPECT_EQ(fx.getMeter(6), 0.0f);
}

// The default attack of 20 ms is 1920 samples at 96000 Hz, so the attack factor multiplied 1920
// times gives 10. The default release of 0.5 s is 48000 samples, over which the release factor
// gives a tenth. Both would differ if they still used the old rate.
TEST(CompandVst, SampleRateChangeRecomputesTimes) {
    compand fx(&silentHost);
    fx.setSampleRate(96000);
    EXPECT_FLOAT_EQ(fx.getCore().attackCoef, float(std::pow(10.0, 1.0 / (20 * 0.001 * 96000))));
    EXPECT_FLOAT_EQ(fx.getCore().releaseCoef, float(std::pow(double(0.1f), 1.0 / (0.5 * 96000))));
}

// ---- the RTAS process --------------------------------------------------------------------------

using tamblor::host::RtasModule;
using tamblor::host::RtasProcess;

// Loaded on first use and kept for the whole run. The error text is dropped and a failed load is
// not retried, so the first RTAS test asserts on the result.
std::shared_ptr<RtasModule> module() {
    static std::shared_ptr<RtasModule> m = [] {
        std::string error;
        return RtasModule::load(tamblor::test::bundlePath("compand-vst"), error);
    }();
    return m;
}

TEST(CompandRtas, TypesControlsAndLatency) {
    auto m = module();
    ASSERT_TRUE(m);
    ASSERT_EQ(m->types().size(), 2u);
    const struct {
        uint32_t code;
        int channels;
        const char* shortest;
    } types[] = {{code("+cp1"), 1, "+cmp"}, {code("+cp2"), 2, "+cby"}};
    for (size_t t = 0; t < 2; ++t) {
        const RTASTypeInfo& info = m->types()[t];
        EXPECT_EQ(info.typeCode, types[t].code);
        EXPECT_EQ(info.productCode, code("qxcm"));
        EXPECT_EQ(info.inputChannels, types[t].channels);
        EXPECT_EQ(info.outputChannels, types[t].channels);
        EXPECT_NE(std::string(info.names).find(types[t].shortest), std::string::npos);
        EXPECT_STREQ(info.pageTables, "CompandPageTables");
    }
    std::string error;
    auto p = RtasProcess::create(m, 1, 48000, error);
    ASSERT_TRUE(p) << error;
    const auto controls = p->controls();
    ASSERT_EQ(controls.size(), 9u);
    const int steps[] = {1, 1, 1, 1, 2, 1};
    // Entry 0 is the master bypass, hence the offset of one to reach the six knobs.
    for (int k = 0; k < 6; ++k) EXPECT_EQ(controls[size_t(k + 1)].info.numSteps, steps[k]) << k;
    // Starts at a value that cannot be the answer, so 0 shows that the call wrote it.
    int32_t latency = -1;
    p->latency(&latency);
    EXPECT_EQ(latency, 0);
}

// The control list as a host reads it, written out: id, name, kind, range, the step argument and the step
// count the library derives from it, default and automation, in both types.
TEST(CompandRtas, ControlList) {
    struct Row {
        // Four characters and the terminator, the array size code() accepts.
        char id[5];
        const char* name;
        int32_t kind;
        double min, max, step;
        int32_t steps;
        // In the control's own unit, such as dB or ms; the host's integer default goes through
        // valueToText before it is compared.
        double defaultNumber;
    };
    const Row rows[] = {
        {"bypa", "Master Bypass\nBypass", kRTASControlOnOff, 0, 1, 0, 2, 0},
        {"knb1", "Ratio\nRtio", kRTASControlLinear, -39, 3, 420, 1, 0},
        {"knb2", "Threshold\nThr", kRTASControlLinear, -60, 0, 600, 1, -40},
        {"knb3", "Attack\nAtt", kRTASControlLinear, 1, 100, 990, 1, 20},
        {"knb4", "Release\nRls", kRTASControlLinear, 0.1, 2, 198, 1, 0.5},
        {"knb5", "Makeup Gain\nMGn", kRTASControlLinear, 0, 60, 60, 2, 0},
        {"knb6", "Softness\nSft", kRTASControlLinear, 0, 1, 100, 1, 0},
        {"but1", "RMS or Peak\nRMS", kRTASControlOnOff, 0, 1, 0, 2, 0},
        {"but2", "Stereo Link\nLnk", kRTASControlOnOff, 0, 1, 0, 2, 0},
    };
    for (int type : {0, 1}) {
        SCOPED_TRACE(type ? "stereo" : "mono");
        std::string error;
        auto p = RtasProcess::create(module(), type, 44100, error);
        ASSERT_TRUE(p) << error;
        const auto controls = p->controls();
        ASSERT_EQ(controls.size(), std::size(rows));
        for (size_t i = 0; i < controls.size(); ++i) {
            const Row& row = rows[i];
            const RTASControlInfo& info = controls[i].info;
            SCOPED_TRACE(row.id);
            // Control numbers start at 1, so list position 0 is control 1.
            EXPECT_EQ(controls[i].index, int32_t(i + 1));
            EXPECT_EQ(info.id, code(row.id));
            EXPECT_STREQ(info.name, row.name);
            EXPECT_EQ(info.kind, row.kind);
            EXPECT_EQ(info.min, row.min);
            EXPECT_EQ(info.max, row.max);
            // The on/off rows carry only a placeholder step, so it is compared for linear controls
            // alone.
            if (row.kind == kRTASControlLinear) {
                EXPECT_EQ(info.step, row.step);
            }
            EXPECT_EQ(info.numSteps, row.steps);
            EXPECT_TRUE(info.automatable);
            EXPECT_EQ(info.value, info.defaultValue);
            std::string text;
            double number = 0;
            ASSERT_EQ(p->valueToText(int32_t(i + 1), info.defaultValue, text, &number), 0);
            // The tolerance grows with the range, leaving room for the trip through a 32-bit
            // control value: 6e-5 for the 60 dB threshold.
            EXPECT_NEAR(number, row.defaultNumber, 1e-6 * (row.max - row.min));
        }
    }
}

// Both types run the same effect: the stereo type's output is the VST effect's, and the mono type
// processes its one channel on the mono path.
TEST(CompandRtas, RendersLikeTheEffect) {
    std::string error;
    for (int type : {0, 1}) {
        auto p = RtasProcess::create(module(), type, 48000, error);
        ASSERT_TRUE(p) << error;
        const int channels = type + 1;
        p->setControl(2, 0);        // ratio control at mid range
        // Maps to about 0.75, over the switch's threshold of 0.5.
        p->setControl(8, 1 << 30);  // rms on
        compand fx(&silentHost);
        fx.setSampleRate(48000);
        fx.stereo = type;
        int32_t v = 0;
        // Copies the process's settings into the effect, skipping control 1, the bypass. The
        // lowest 32-bit value maps to 0, control value 0 to about 0.5 and the highest to 1. The
        // value passes through float first, and that rounding matters to the exact comparison.
        for (int32_t k = 2; k <= 9; ++k) {
            p->control(k, &v);
            fx.setParameter(k, float((double(float(v)) + 2147483648.0) / 4294967295.0));
        }
        const size_t n = 2048;
        std::vector<float> l(n), r(n);
        tamblor::test::Noise noise(tamblor::test::seed(), 0.7f);
        noise.fill(l);
        noise.fill(r);
        std::vector<float> ol(n), orr(n), el(n), er(n);
        const float* in[2] = {l.data(), r.data()};
        float* out[2] = {ol.data(), orr.data()};
        ASSERT_EQ(p->render(in, out, int32_t(n)), 0);
        float* fin[2] = {l.data(), r.data()};
        float* fout[2] = {el.data(), er.data()};
        fx.processReplacing(fin, fout, int32_t(n));
        EXPECT_EQ(ol, el) << type;
        // On the mono path the second output is not written, so there is nothing to compare.
        if (channels == 2) {
            EXPECT_EQ(orr, er);
        }
        // The switch on the host control reads as on in the effect.
        EXPECT_EQ(fx.getParameter(compand::kRmsOrPeak), 1.0f);
    }
}

// The host's peak meters read what the compander put out, channel by channel: with makeup gain the output
// peaks are not the input's. Between queries they hold and decay as the other bundles' meters do, and an
// output past full scale clips.
TEST(CompandRtas, MetersReadTheOutputPeaks) {
    std::string error;
    for (int type : {0, 1}) {
        SCOPED_TRACE(type ? "stereo" : "mono");
        auto p = RtasProcess::create(module(), type, 44100, error);
        ASSERT_TRUE(p) << error;
        const size_t channels = size_t(type + 1);
        int32_t makeup = 0;
        // Control 6 is the makeup gain; 12 dB is a factor of about 4. Noise within 0.2 then peaks
        // near 0.8, more than double the input yet below full scale.
        ASSERT_EQ(p->valueFromNumber(6, 12.0, &makeup), 0);
        ASSERT_EQ(p->setControl(6, makeup), 0);
        const size_t n = 1024;
        std::vector<float> l(n), r(n), ol(n), orr(n);
        tamblor::test::Noise noise(tamblor::test::seed(), 0.2f);
        noise.fill(l);
        noise.fill(r);
        for (float& x : r) x *= 0.25f;  // the channels differ
        const float* in[2] = {l.data(), r.data()};
        float* out[2] = {ol.data(), orr.data()};
        ASSERT_EQ(p->render(in, out, int32_t(n)), 0);

        auto peakOf = [](const std::vector<float>& v) {
            float m = 0;
            for (float x : v) m = std::max(m, std::fabs(x));
            return m;
        };
        const float outPeak[2] = {peakOf(ol), peakOf(orr)}, inPeak[2] = {peakOf(l), peakOf(r)};
        RTASMeters m;
        ASSERT_EQ(p->meters(m), 0);
        ASSERT_EQ(m.count, int32_t(channels));
        for (size_t c = 0; c < channels; ++c) {
            SCOPED_TRACE(c);
            ASSERT_GT(outPeak[c], 2 * inPeak[c]);  // the makeup gain is audible in the peaks
            // Also keeps the next conversion valid: 1.0 times 2^31 would not fit in an int32_t.
            ASSERT_LT(outPeak[c], 1.0f);
            EXPECT_EQ(m.values[c], int32_t(double(outPeak[c]) * 2147483648.0));
            EXPECT_EQ(m.clips[c], 0);
        }
        // No render since: the held peak, 0.7 of the last reading.
        ASSERT_EQ(p->meters(m), 0);
        // The decayed peak is rounded to float before it is scaled to an integer; another order of
        // rounding could miss by a few units.
        for (size_t c = 0; c < channels; ++c)
            EXPECT_EQ(m.values[c], int32_t(double(float(double(outPeak[c]) * 0.7)) * 2147483648.0)) << c;

        // Past full scale: the clip flag and the host's clip indication.
        std::vector<float> loud(n, 0.9f);
        // Both inputs may share one buffer because render only reads them. At a gain of about 4,
        // 0.9 comes out well above 1.
        const float* inLoud[2] = {loud.data(), loud.data()};
        ASSERT_EQ(p->render(inLoud, out, int32_t(n)), 0);
        ASSERT_EQ(p->meters(m), 0);
        for (size_t c = 0; c < channels; ++c) EXPECT_EQ(m.clips[c], 1) << c;
        bool clipped = false;
        ASSERT_EQ(p->clipped(&clipped), 0);
        EXPECT_TRUE(clipped);
    }
}

}  // namespace
