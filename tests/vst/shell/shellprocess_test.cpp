// The part of every VST/RTAS process the shell owns: the controls built from a build's list, the controls of the
// effect's range forwarded to its parameters (and no others), the latency, the render with the host's rate and
// bypass and its meters, and the custom UI going before the effect that owns its editor.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "CShellProcessOf.h"
#include "ControlValue.h"
#include "audioeffectx.h"

namespace {

// Both logging destructors append here, because the objects themselves are gone by the time the
// order is checked.
std::vector<std::string> gLog;  // what went, in order

// Stands in for the real effect and records what the shell sends. The vectors keep the order of
// the calls, so a test can check both how often and in what sequence something arrived.
class FakeEffect : public AudioEffectX {
public:
    FakeEffect() : AudioEffectX(nullptr, 1, 8) {}
    ~FakeEffect() override { gLog.push_back("effect"); }
    void setParameter(VstInt32 index, float value) override { set.push_back({index, value}); }
    void setSampleRate(float rate) override { rates.push_back(rate); }
    bool setBypass(bool on) override {
        bypasses.push_back(on);
        return on;
    }
    void processReplacing(float** inputs, float** outputs, VstInt32 frames) override {
        ++renders;
        (void)inputs, (void)outputs, (void)frames;
    }

    struct Set {
        VstInt32 index;
        float value;
    };
    std::vector<Set> set;
    std::vector<float> rates;
    std::vector<bool> bypasses;
    int renders = 0;
};

class IFakeProcess : public virtual IShellProcess {
public:
    virtual FakeEffect* getAudioEffect() = 0;
};

class LoggedCustomUI : public CShellCustomUI {
public:
    LoggedCustomUI() : CShellCustomUI(nullptr, nullptr, 0, 0, 0, 0) {}
    ~LoggedCustomUI() override { gLog.push_back("custom UI"); }
};

using K = ShellControlSpec;
// Host controls count from 1 in the order of this table: the bypass is control 1 and the three
// knobs are 2, 3 and 4.
const ShellControlSpec kControls[] = {
    {FourCC("bypa"), "Master Bypass\nBypass", K::onOff, 0, 1, 0, 0, true},
    {FourCC("knb1"), "one\none", K::linear, 0, 1, 0.1, 0.5, true},
    {FourCC("knb2"), "two\ntwo", K::linear, 0, 1, 0.1, 0.5, true},
    {FourCC("knb3"), "three\nthr", K::linear, 0, 1, 0.1, 0.5, true},
};

class FakeProcess : public CShellProcessOf<FakeEffect, IFakeProcess> {
public:
    // Controls 2 to 3 are the effect's range, so the bypass in front of it and the last knob
    // behind it both lie outside; 77 is the latency in samples.
    FakeProcess() : CShellProcessOf(kControls, 2, 3, 77) {}
    int setUps = 0;
    size_t controlsAtSetUp = 0;

protected:
    CShellCustomUI* newCustomUI() override { return new LoggedCustomUI; }
    void setUpEffect() override {
        ++setUps;
        // Taken during set-up to show the order: the count is still 0 here, and 4 once the list is
        // built.
        controlsAtSetUp = size_t(GetNumControls());
    }
};

class FakeProcessRTAS : public CShellProcessRTAS<FakeProcess> {
public:
    // The effect is handed to the process through its inherited member, and it is destroyed along
    // with the process, which the lifetime test relies on.
    FakeProcessRTAS() { effect = new FakeEffect; }
};

class ShellProcessBase : public ::testing::Test {
protected:
    void SetUp() override {
        gLog.clear();
        // The rate given here is the one that each render is expected to pass on to the effect.
        process.Attach(nullptr, nullptr, 48000, nullptr, 1);
        process.buildControls();
        fx = process.getEffect();
        // Drops the parameter changes that building the controls may have sent, so a test counts
        // only its own.
        fx->set.clear();
    }
    FakeProcessRTAS process;
    FakeEffect* fx = nullptr;
};

TEST_F(ShellProcessBase, BuildsTheListAfterTheEffectLearnsTheProcess) {
    EXPECT_EQ(process.GetNumControls(), 4);
    EXPECT_EQ(process.setUps, 1);
    EXPECT_EQ(process.controlsAtSetUp, 0u);
    int32_t def = 0;
    ASSERT_EQ(process.GetControlDefaultValue(3, &def), kRTASNoErr);
    EXPECT_EQ(def, controlFloatToLong(0.5f));
    EXPECT_EQ(process.getProcessInterface()->getAudioEffect(), fx);
}

TEST_F(ShellProcessBase, OnlyTheEffectsRangeReachesItsParameters) {
    for (int32_t index : {1, 2, 3, 4}) process.HostSetControlValue(index, controlFloatToLong(0.25f));
    ASSERT_EQ(fx->set.size(), 2u) << "the bypass and a control past the range stay with the library";
    EXPECT_EQ(fx->set[0].index, 2);
    EXPECT_EQ(fx->set[1].index, 3);
    // The expected value takes the same trip through the host's integer as the one sent, so the
    // exact comparison does not depend on rounding.
    EXPECT_EQ(fx->set[1].value, controlLongToFloat(controlFloatToLong(0.25f)));
}

TEST_F(ShellProcessBase, AnswersItsLatencyAndRendersWithTheHostsRateAndBypass) {
    int32_t samples = -1;
    EXPECT_EQ(process.getLatency(&samples), kRTASNoErr);
    EXPECT_EQ(samples, 77);
    // The two ends of the integer range are 1.0 and 0.0, so the bypass is on for the first render
    // and off for the second. The rate is expected twice although it has not changed, since each
    // render passes it again.
    process.HostSetControlValue(1, INT32_MAX);
    process.renderAudio(nullptr, nullptr, 0);
    process.HostSetControlValue(1, INT32_MIN);
    process.renderAudio(nullptr, nullptr, 0);
    EXPECT_EQ(fx->renders, 2);
    EXPECT_EQ(fx->rates, (std::vector<float>{48000.0f, 48000.0f}));
    EXPECT_EQ(fx->bypasses, (std::vector<bool>{true, false}));
}

TEST(ShellProcessLifetime, TheCustomUIGoesBeforeTheEffect) {
    gLog.clear();
    {
        FakeProcessRTAS process;
        PlugInRect rect{};
        process.getViewRect(&rect);  // makes the custom UI
    }
    // Checked only after the inner block has ended, when the process and what it owns have been
    // destroyed.
    EXPECT_EQ(gLog, (std::vector<std::string>{"custom UI", "effect"}));
}

}  // namespace
