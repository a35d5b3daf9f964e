// The VST spectral engine with its own pass-through rule: delay and unity gain, the bypass path, hop
// bookkeeping across block sizes, the stereo modes, peaks, auto-gain and the VST answers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "ShellHostCallback.h"
#include "spect.h"
#include "spectvsteffect.h"
#include "testsupport.h"

namespace {

using tamblor::test::Noise;

// The engine as a subclass uses it: ready to process once its constructor has finished.
class PassThrough : public spect {
public:
    explicit PassThrough(int8_t windowMode = 0, VstInt32 inputs = 2, audioMasterCallback master = nullptr)
        : spect(master, 1, 2, inputs, windowMode) {
        constructed = 2;
    }
};

struct Stereo {
    std::vector<float> l, r;
    explicit Stereo(size_t n, float fill = 0) : l(n, fill), r(n, fill) {}
};

// Runs the whole input through in blocks of `block` frames.
Stereo run(spect& fx, const Stereo& in, size_t block, bool replacing = true) {
    Stereo out(in.l.size());
    for (size_t pos = 0; pos < in.l.size(); pos += block) {
        const size_t n = std::min(block, in.l.size() - pos);
        float* ins[2] = {const_cast<float*>(in.l.data() + pos), const_cast<float*>(in.r.data() + pos)};
        float* outs[2] = {out.l.data() + pos, out.r.data() + pos};
        if (replacing)
            fx.processReplacing(ins, outs, VstInt32(n));
        else
            fx.process(ins, outs, VstInt32(n));
    }
    return out;
}

Stereo noise(size_t n, uint32_t seed) {
    Stereo s(n);
    Noise a(seed, 0.5f), b(seed + 1, 0.5f);
    a.fill(s.l);
    b.fill(s.r);
    return s;
}

TEST(Spect, StartsStereoWithTheDeclaredPins) {
    PassThrough fx;
    EXPECT_EQ(fx.stereoMode, 1);
    EXPECT_EQ(fx.getAeffect()->initialDelay, 1024);
    EXPECT_EQ(fx.getAeffect()->numInputs, 2);
    EXPECT_EQ(fx.getAeffect()->numOutputs, 2);
    EXPECT_EQ(fx.gain, 1.0f);
    EXPECT_EQ(fx.autoGain, 0);
}

// Both window scalings resynthesise an unchanged spectrum to the input, 1024 samples later.
TEST(Spect, PassThroughIsTheInputDelayedByOneFrame) {
    for (int8_t mode : {0, 1}) {
        SCOPED_TRACE(int(mode));
        PassThrough fx(mode);
        const Stereo in = noise(8192, 7);
        const Stereo out = run(fx, in, 8192);
        // Silence but for the transforms' rounding.
        for (size_t i = 0; i < 1024; ++i) ASSERT_LT(std::fabs(out.l[i]), 1e-7f) << i;
        double worst = 0;
        for (size_t i = 1024; i < in.l.size(); ++i) {
            worst = std::max(worst, std::fabs(double(out.l[i]) - in.l[i - 1024]));
            worst = std::max(worst, std::fabs(double(out.r[i]) - in.r[i - 1024]));
        }
        EXPECT_LT(worst, 0.5 * 1.5e-5);
    }
}

TEST(Spect, WindowScalings) {
    // The synthesis window's factor over the analysis window: 1/(2·N·S2) with S2 the hop-spaced sum of
    // squares after the first scaling.
    for (auto [mode, factor] : {std::pair<int8_t, double>{0, 11.732}, {1, 46.928}}) {
        PassThrough fx(mode);
        EXPECT_NEAR(double(fx.synthesisScale()), factor, 0.002);
        double sum = 0;
        for (int i = 0; i < 1024; ++i) sum += fx.analysisWindow()[i];
        EXPECT_NEAR(sum, mode == 1 ? 1.0 : 2.0, 1e-5);
    }
}

// Bypass plays the input exactly one frame late, the latency the host is told, from the start and after a
// switch in mid-stream (which acts at the next hop), in every stereo mode.
TEST(Spect, BypassDelaysByTheLatencyExactly) {
    const Stereo in = noise(6000, 3);
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        PassThrough fx;
        fx.stereoMode = mode;
        fx.setBypass(true);
        Stereo out(in.l.size(), 7.0f);
        for (size_t pos = 0; pos < in.l.size(); pos += 100) {
            const size_t n = std::min<size_t>(100, in.l.size() - pos);
            float* ins[2] = {const_cast<float*>(in.l.data() + pos), const_cast<float*>(in.r.data() + pos)};
            float* outs[2] = {out.l.data() + pos, out.r.data() + pos};
            fx.processReplacing(ins, outs, VstInt32(n));
        }
        for (size_t i = 0; i < in.l.size(); ++i) {
            const float left = i < 1024 ? 0.0f : in.l[i - 1024];
            ASSERT_EQ(out.l[i], left) << i;
            ASSERT_EQ(out.r[i], mode == 0 ? 7.0f : mode == 2 ? left : (i < 1024 ? 0.0f : in.r[i - 1024])) << i;
        }
    }
    PassThrough fx;
    const Stereo before = noise(3037, 4);
    run(fx, before, 3037);
    fx.setBypass(true);
    const Stereo out = run(fx, in, 100);
    // From the next hop on every frame is the input 1024 earlier, which reaches back before the switch.
    const size_t next = 128 - 3037 % 128;
    std::vector<float> whole = before.l;
    whole.insert(whole.end(), in.l.begin(), in.l.end());
    for (size_t i = next; i < out.l.size(); ++i) ASSERT_EQ(out.l[i], whole[3037 + i - 1024]) << i;
}

// Leaving bypass hands back to the frames in time: an unchanged spectrum plays on as the input one frame late,
// through the switch and the frames that take over after it.
TEST(Spect, LeavingBypassKeepsTheSignalInTime) {
    PassThrough fx;
    const Stereo in = noise(20000, 6);
    Stereo out(in.l.size());
    for (size_t pos = 0; pos < in.l.size(); pos += 100) {
        if (pos == 5000) fx.setBypass(true);
        if (pos == 9000 || pos == 14000) fx.setBypass(false);
        if (pos == 13500) fx.setBypass(true);  // a short bypass of a few hops
        const size_t n = std::min<size_t>(100, in.l.size() - pos);
        float* ins[2] = {const_cast<float*>(in.l.data() + pos), const_cast<float*>(in.r.data() + pos)};
        float* outs[2] = {out.l.data() + pos, out.r.data() + pos};
        fx.processReplacing(ins, outs, VstInt32(n));
    }
    double worst = 0;
    for (size_t i = 1024; i < in.l.size(); ++i) {
        worst = std::max(worst, std::fabs(double(out.l[i]) - in.l[i - 1024]));
        worst = std::max(worst, std::fabs(double(out.r[i]) - in.r[i - 1024]));
    }
    EXPECT_LT(worst, 0.5 * 1.5e-5);
}

// Switching bypass on or off mid-stream leaves no step in a sine larger than the sine's own.
TEST(Spect, BypassSwitchesWithoutAClick) {
    PassThrough fx;
    const auto s = tamblor::test::bypassSwitchSteps(fx, 20037, 40101, 60000);
    std::printf("pass-through: largest step after bypass on %.6f, off %.6f (the sine's own %.6f)\n", s.on, s.off,
                s.sine);
    EXPECT_LT(s.on, s.sine + 1e-4);
    EXPECT_LT(s.off, s.sine + 1e-4);
}

TEST(Spect, AnyBlockSplitGivesTheSameOutput) {
    const Stereo in = noise(5000, 11);
    PassThrough whole;
    const Stereo reference = run(whole, in, 5000);
    for (size_t block : {1, 64, 127, 128, 129, 300, 512, 4096}) {
        SCOPED_TRACE(block);
        PassThrough fx;
        const Stereo out = run(fx, in, block);
        ASSERT_EQ(out.l, reference.l);
        ASSERT_EQ(out.r, reference.r);
    }
}

TEST(Spect, HopPosition) {
    PassThrough fx;
    Stereo in(300), out(300);
    float* ins[2] = {in.l.data(), in.r.data()};
    float* outs[2] = {out.l.data(), out.r.data()};
    fx.processReplacing(ins, outs, 300);
    EXPECT_EQ(fx.hopPos, 44);
    EXPECT_EQ(fx.sampleCount, 300);
    PassThrough small;
    small.processReplacing(ins, outs, 64);
    EXPECT_EQ(small.hopPos, 64);
    small.processReplacing(ins, outs, 64);
    EXPECT_EQ(small.hopPos, 0);
}

// Mode 0 leaves the right output as the host gave it, mode 2 copies the processed left into it.
TEST(Spect, StereoModes) {
    const Stereo in = noise(3000, 5);
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        PassThrough fx;
        fx.stereoMode = mode;
        Stereo out(3000, 7.0f);
        float* ins[2] = {const_cast<float*>(in.l.data()), const_cast<float*>(in.r.data())};
        float* outs[2] = {out.l.data(), out.r.data()};
        fx.processReplacing(ins, outs, 3000);
        for (size_t i = 1024; i < 3000; ++i) {
            ASSERT_NEAR(out.l[i], in.l[i - 1024], 1e-5);
            const float expected = mode == 0 ? 7.0f : mode == 1 ? in.r[i - 1024] : out.l[i];
            ASSERT_NEAR(out.r[i], expected, 1e-5);
        }
    }
}

TEST(Spect, ProcessAddsWhereReplacingWrites) {
    const Stereo in = noise(2048, 9);
    PassThrough a, b;
    const Stereo replaced = run(a, in, 256, true);
    Stereo added(2048, 0.25f);
    for (size_t pos = 0; pos < 2048; pos += 256) {
        float* ins[2] = {const_cast<float*>(in.l.data() + pos), const_cast<float*>(in.r.data() + pos)};
        float* outs[2] = {added.l.data() + pos, added.r.data() + pos};
        b.process(ins, outs, 256);
    }
    for (size_t i = 0; i < 2048; ++i) ASSERT_FLOAT_EQ(added.l[i], replaced.l[i] + 0.25f);
}

TEST(Spect, NothingIsProcessedBeforeTheSubclassIsReady) {
    class Bare : public spect {
    public:
        Bare() : spect(nullptr, 1, 2, 2, 0) {}
    } fx;
    Stereo in(256, 0.5f), out(256, 3.0f);
    float* ins[2] = {in.l.data(), in.r.data()};
    float* outs[2] = {out.l.data(), out.r.data()};
    fx.processReplacing(ins, outs, 256);
    EXPECT_EQ(out.l[100], 3.0f);
    EXPECT_EQ(fx.sampleCount, 0);
}

TEST(Spect, PeaksDecayPerHop) {
    PassThrough fx;
    Stereo in(128 * 20), out(128 * 20);
    in.l[5] = -1.0f;
    float* ins[2] = {in.l.data(), in.r.data()};
    float* outs[2] = {out.l.data(), out.r.data()};
    fx.processReplacing(ins, outs, 128);
    EXPECT_FLOAT_EQ(fx.getPeak(0), 0.99112f);
    for (int k = 2; k <= 6; ++k) {
        float* more[2] = {in.l.data() + 128 * k, in.r.data() + 128 * k};
        fx.processReplacing(more, outs, 128);
        EXPECT_NEAR(fx.getPeak(0), std::pow(0.99112, k), 1e-6) << k;
    }
    EXPECT_EQ(fx.getPeak(2), 0.0f);
    // The impulse leaves the engine a frame later and lifts the output peak then.
    Stereo rest(2048);
    float* r[2] = {rest.l.data(), rest.r.data()};
    fx.processReplacing(r, outs, 1024);
    EXPECT_GT(fx.getPeak(1), 0.9f);
}

// One broken input sample with auto-gain on: the output breaks while the sample is in the frame, the level
// sums and so the gain stay finite, and the stream recovers.
TEST(Spect, AutoGainSurvivesBrokenInput) {
    for (float bad : {NAN, INFINITY}) {
        PassThrough fx;
        fx.autoGain = 1;
        Stereo in = noise(16384, 21);
        in.l[3000] = bad;
        const Stereo out = run(fx, in, 512);
        EXPECT_TRUE(std::isfinite(fx.gain));
        for (size_t i = 8192; i < out.l.size(); ++i) ASSERT_TRUE(std::isfinite(out.l[i])) << i;
    }
}

TEST(Spect, AutoGainSettlesAsItsFormulaSays) {
    PassThrough fx;
    fx.autoGain = 1;
    const Stereo in = noise(44100, 4);
    run(fx, in, 512);
    // Stereo: the right output samples count once more into the output sum, so the level settles near 2.
    EXPECT_GT(fx.gain, 1.5f);
    EXPECT_LT(fx.gain, 2.5f);
}

TEST(Spect, VstAnswers) {
    PassThrough fx;
    char yes[] = "receiveVstEvents", midi[] = "receiveVstMidiEvent", no[] = "sendVstEvents";
    EXPECT_EQ(fx.canDo(yes), 1);
    EXPECT_EQ(fx.canDo(midi), 1);
    EXPECT_EQ(fx.canDo(no), -1);
    VstPinProperties pin{};
    struct Case {
        bool input;
        VstInt32 inputs, index;
        const char* label;  // null: refused
    };
    const Case cases[] = {{true, 2, 0, "Input 1"},     {true, 2, 1, "Input 2"},     {true, 2, 2, nullptr},
                          {true, 4, 2, "Sidechain 1"}, {true, 4, 3, "Sidechain 2"}, {true, 2, -1, nullptr},
                          {false, 2, 0, "Output 1"},   {false, 2, 1, "Output 2"},   {false, 2, 2, nullptr},
                          {false, 2, -1, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        PassThrough p(0, c.inputs);
        const bool ok = c.input ? p.getInputProperties(c.index, &pin) : p.getOutputProperties(c.index, &pin);
        ASSERT_EQ(ok, c.label != nullptr);
        if (!ok) continue;
        EXPECT_STREQ(pin.label, c.label);
        EXPECT_EQ(pin.flags, 3);
    }
    char name[64];
    fx.getParameterName(0, name);
    EXPECT_STREQ(name, "Param A: ");
    fx.setParameter(1, 0.25f);
    EXPECT_EQ(fx.getParameter(1), 0.25f);
    EXPECT_EQ(fx.getParameter(5), 0.0f);
    char longName[80];
    std::memset(longName, 'x', sizeof longName - 1);
    longName[79] = 0;
    fx.setProgramName(longName);
    char back[64];
    fx.getProgramName(back);
    EXPECT_EQ(std::strlen(back), 31u);
}

// Under the RTAS shell the engine's MIDI request comes back to its own dispatcher as a label request with
// no buffer: it must change nothing.
TEST(Spect, ResumeThroughTheShellCallbackIsHarmless) {
    PassThrough fx(0, 2, &shellHostCallback);
    fx.resume();
    fx.suspend();
    fx.resume();
    EXPECT_EQ(fx.getParameter(0), 1.0f);
}

TEST(Spect, SuspendClearsTheSignal) {
    PassThrough fx;
    const Stereo in = noise(2000, 8);
    run(fx, in, 2000);
    fx.suspend();
    EXPECT_EQ(fx.getPeak(0), 0.0f);
    EXPECT_EQ(fx.hopPos, 2000 % 128);
    const Stereo silent(2048);
    const Stereo out = run(fx, silent, 2048);
    for (float v : out.l) ASSERT_EQ(v, 0.0f);
}

}  // namespace
