// The matrix for VST 2 hosts and, through its shell, RTAS hosts: parameters and their texts, the program
// name, bypass, the stereo gate, the control list, how controls reach the effect, and the plug-in window.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CMatrixProcess.h"
#include "CMatrixVSTEditor.h"
#include "ControlValue.h"
#include "RTASLibrary.h"
#include "matrix.h"
#include "rtasabi.h"
#include "testsupport.h"
#include "window.h"

extern "C" {
// The library's three entry points, with C linkage so that the names match the exported ones. The
// host side of the tests below goes through them.
int32_t NewMachOPlugIn(const char* bundlePath, int32_t abiVersion);
int32_t CloseMachOPlugIn(void);
int32_t Dispatcher(int32_t selector, void* record);
}

namespace {

using tamblor::test::Noise;

TEST(MatrixVST, GainParameters) {
    struct Case {
        float x, gain, readBack;
    };
    // The 0 to 1 range covers -12 to +12 dB, so a step of 0.25 is 6 dB: 0.25 is -6 dB, a gain of
    // about 0.501. The settings hold the linear gain, and reading the parameter turns it back into
    // a fraction.
    const Case cases[] = {
        {0.0f, 0.251188636f, 0.0f},  {0.25f, 0.501187205f, 0.25f}, {0.5f, 1.0f, 0.5f},
        {0.75f, 1.99526238f, 0.75f}, {1.0f, 3.98107195f, 1.0f},
    };
    for (const Case& c : cases) {
        matrix fx(nullptr);
        fx.setParameter(matrix::kMidGain, c.x);
        fx.setParameter(matrix::kSideGain, c.x);
        EXPECT_FLOAT_EQ(fx.settings[matrix_params::kMidGain], c.gain) << c.x;
        EXPECT_FLOAT_EQ(fx.settings[matrix_params::kSideGain], c.gain) << c.x;
        EXPECT_NEAR(fx.getParameter(matrix::kMidGain), c.readBack, 1e-6) << c.x;
    }
    matrix fx(nullptr);
    fx.setParameter(matrix::kMidGain, 0.5f);
    // The middle gives 10 to the power 0, which must be exactly 1 so that the default setting
    // changes no sample.
    EXPECT_EQ(fx.settings[matrix_params::kMidGain], 1.0f) << "exactly 0 dB";
    matrix fresh(nullptr);
    EXPECT_EQ(fresh.getParameter(matrix::kMidGain), 0.5f);
    EXPECT_EQ(fresh.getParameter(matrix::kSideGain), 0.5f);
}

// The gains' mapping in single precision, to the bit: 10^((x - 0.5)·24·0.05) one way and
// 20·log10(gain)·0.041666664 + 0.5 back, with 0.041666664 the float of bits 0x3D2AAAAA (one unit
// under the nearest to 1/24, so -12 dB reads back a hair above 0); the display is 20·log10(gain).
TEST(MatrixVST, GainMappingToTheBit) {
    const float perDecibel = std::bit_cast<float>(0x3D2AAAAAu);
    matrix fx(nullptr);
    // Runs 64 steps past each end, from -0.015625 to 1.015625. Values outside 0 to 1 follow the
    // same formula and are not clamped: the lowest gives -12.375 dB.
    for (int i = -64; i <= 4096 + 64; ++i) {
        // Multiples of 1/4096 in this range are exact in a float, and so is 1 - x. Any difference
        // found below therefore comes from the mapping and not from the test's own inputs.
        const float x = float(i) / 4096.0f, y = 1.0f - x;
        fx.setParameter(matrix::kMidGain, x);
        fx.setParameter(matrix::kSideGain, y);
        // The order of the operations matters: folding 24 * 0.05 into one constant, or working in
        // double, could change the last bit and break the exact comparison.
        const float mid = powf(10.0f, (x - 0.5f) * 24.0f * 0.05f), side = powf(10.0f, (y - 0.5f) * 24.0f * 0.05f);
        ASSERT_EQ(fx.settings[matrix_params::kMidGain], mid) << x;
        ASSERT_EQ(fx.settings[matrix_params::kSideGain], side) << y;
        ASSERT_EQ(fx.getParameter(matrix::kMidGain), 20.0f * log10f(mid) * perDecibel + 0.5f) << x;
        ASSERT_EQ(fx.getParameter(matrix::kSideGain), 20.0f * log10f(side) * perDecibel + 0.5f) << y;
        char shown[64] = {}, expected[64] = {};
        fx.getParameterDisplay(matrix::kSideGain, shown);
        // The expected text is made by the effect's own formatter, so this checks which number is
        // shown and leaves the formatting itself to other tests.
        fx.float2string(20.0f * log10f(side), expected, 23);
        ASSERT_STREQ(shown, expected) << y;
    }
    fx.setParameter(matrix::kMidGain, 0.0f);
    // The constant is 11184810 * 2^-28, and 12 times that is 0.5 - 2^-25. Adding -12 dB times the
    // constant to 0.5 therefore leaves 2^-25.
    EXPECT_EQ(fx.getParameter(matrix::kMidGain), 0x1p-25f) << "-12 dB reads back a hair above 0";
}

TEST(MatrixVST, EncodeThresholdAndUnusedParameters) {
    // The switch turns on strictly above one half: 0.5 itself still encodes, and the smallest step
    // tried above it decodes. What is stored and read back is a clean 0 or 1, not the value that
    // was set.
    const std::pair<float, float> cases[] = {{0.0f, 0.0f}, {0.5f, 0.0f}, {0.500001f, 1.0f}, {1.0f, 1.0f}};
    for (const auto& [x, encode] : cases) {
        matrix fx(nullptr);
        fx.setParameter(matrix::kEncode, x);
        EXPECT_EQ(fx.settings[matrix_params::kEncode], encode) << x;
        EXPECT_EQ(fx.getParameter(matrix::kEncode), encode);
    }
    matrix fx(nullptr);
    AEffect* e = fx.getAeffect();
    // The count includes indexes 0 and 1, which carry no parameter of the effect; the real ones
    // are 2 to 4.
    EXPECT_EQ(e->numParams, 5);
    EXPECT_EQ(e->numPrograms, 1);
    EXPECT_EQ(e->numInputs, 2);
    EXPECT_EQ(e->numOutputs, 2);
    // The four characters "+mtx" packed with the first one in the top byte.
    EXPECT_EQ(e->uniqueID, ('+' << 24) | ('m' << 16) | ('t' << 8) | 'x');
    EXPECT_TRUE(e->flags & effFlagsCanReplacing);
    struct Text {
        VstInt32 index;
        const char *name, *label;
    };
    const Text texts[] = {{0, "ERROR", "ERROR"},
                          {1, "ERROR", "ERROR"},
                          {2, "mid gain", " dB"},
                          {3, "side gain", " dB"},
                          {4, "encode", ""}};
    // The texts are asked for through the dispatcher, the way a host does it, and not by calling
    // the methods.
    for (const Text& t : texts) {
        char name[64] = {}, label[64] = {}, display[64] = {};
        e->dispatcher(e, effGetParamName, t.index, 0, name, 0);
        e->dispatcher(e, effGetParamLabel, t.index, 0, label, 0);
        e->dispatcher(e, effGetParamDisplay, t.index, 0, display, 0);
        EXPECT_STREQ(name, t.name);
        EXPECT_STREQ(label, t.label);
        // An index without a parameter answers "ERROR" as text and -1 as value, and a write to it
        // is dropped: the 0.9 set here does not come back.
        if (t.index < 2 || t.index > 4) {
            EXPECT_STREQ(display, "ERROR");
            fx.setParameter(t.index, 0.9f);
            EXPECT_EQ(fx.getParameter(t.index), -1.0f);
        }
    }
    // Past the host's count, straight to the effect.
    char name[64] = {};
    fx.getParameterName(7, name);
    EXPECT_STREQ(name, "ERROR");
    EXPECT_EQ(fx.getParameter(7), -1.0f);
    char display[64] = {};
    fx.setParameter(matrix::kMidGain, 0.0f);
    e->dispatcher(e, effGetParamDisplay, matrix::kMidGain, 0, display, 0);
    // The text is read back as a number, so the test does not tie down how many decimals are
    // shown.
    EXPECT_EQ(std::stof(display), -12.0f) << display;
    fx.setParameter(matrix::kEncode, 1.0f);
    e->dispatcher(e, effGetParamDisplay, matrix::kEncode, 0, display, 0);
    EXPECT_STREQ(display, "1");
}

TEST(MatrixVST, ProgramNameIsBounded) {
    matrix fx(nullptr);
    AEffect* e = fx.getAeffect();
    // The host's field is 24 bytes; the 8 after it are guard bytes, filled with 'z' so that a
    // write past the end shows.
    char name[24 + 8];
    std::memset(name, 'z', sizeof name);
    e->dispatcher(e, effGetProgramName, 0, 0, name, 0);
    EXPECT_STREQ(name, "Default");
    std::string longName(300, 'q');
    fx.setProgramName(longName.data());
    // The name is cut twice: the effect keeps 31 of the 300 characters, and the host is given 23
    // of those and a terminating zero, which fill its 24 bytes.
    EXPECT_EQ(std::strlen(fx.programName), 31u);
    std::memset(name, 'z', sizeof name);
    e->dispatcher(e, effGetProgramName, 0, 0, name, 0);
    EXPECT_EQ(std::strlen(name), 23u);
    EXPECT_EQ(name[24], 'z') << "nothing written past the host's 24 bytes";
}

// Runs one block through an effect, separate buffers or in place.
std::vector<std::vector<float>> run(matrix& fx, const std::vector<std::vector<float>>& in, bool inPlace) {
    // In place, this copy of the input is both source and target. Otherwise it is filled with -7,
    // so samples the effect did not write can be told from processed ones.
    std::vector<std::vector<float>> out = in;
    if (!inPlace)
        for (auto& c : out) std::fill(c.begin(), c.end(), -7.0f);
    // The effect takes pointers to non-const samples, so it works from a copy and the caller's
    // input stays unchanged for later comparisons.
    std::vector<std::vector<float>> src = in;
    float* ins[2] = {inPlace ? out[0].data() : src[0].data(), inPlace ? out[1].data() : src[1].data()};
    float* outs[2] = {out[0].data(), out[1].data()};
    // The length comes from the first channel; both channels must have the same size.
    fx.processReplacing(ins, outs, VstInt32(in[0].size()));
    return out;
}

TEST(MatrixVST, ProcessingBypassAndStereoGate) {
    SCOPED_TRACE(tamblor::test::seedText());
    // An odd length, so a loop that works in groups of samples also has to handle a remainder.
    const size_t n = 777;
    std::vector<std::vector<float>> in(2, std::vector<float>(n));
    Noise(tamblor::test::seed(), 1.0f).fill(in[0]);
    Noise(tamblor::test::seed() + 3, 1.0f).fill(in[1]);
    for (float encode : {0.0f, 1.0f}) {
        matrix fx(nullptr);
        fx.setParameter(matrix::kEncode, encode);
        fx.setParameter(matrix::kMidGain, 0.3f);
        fx.setParameter(matrix::kSideGain, 0.8f);
        EXPECT_EQ(run(fx, in, true), run(fx, in, false)) << "encode " << encode;
    }
    // L 1, R 0 encodes to M 0.5, S 0.5; a second instance decodes it back.
    matrix enc(nullptr), dec(nullptr);
    dec.setParameter(matrix::kEncode, 1.0f);
    auto ms = run(enc, {{1.0f}, {0.0f}}, false);
    EXPECT_EQ(ms[0][0], 0.5f);
    EXPECT_EQ(ms[1][0], 0.5f);
    // Both instances still have their default gains of exactly 1, which is why encoding and then
    // decoding gives the input back within rounding.
    auto back = run(dec, run(enc, in, false), false);
    for (size_t i = 0; i < n; ++i) {
        ASSERT_NEAR(back[0][i], in[0][i], 2.5e-7f) << i;
        ASSERT_NEAR(back[1][i], in[1][i], 2.5e-7f) << i;
    }
    // Bypass passes the input whatever the gains, in place or not.
    matrix bypassed(nullptr);
    // The gains are set to opposite ends, -12 dB for the mid and +12 dB for the side, so any
    // processing left on under bypass would change the samples.
    bypassed.setParameter(matrix::kMidGain, 0.0f);
    bypassed.setParameter(matrix::kSideGain, 1.0f);
    EXPECT_TRUE(bypassed.getAeffect()->dispatcher(bypassed.getAeffect(), effSetBypass, 0, 1, nullptr, 0));
    EXPECT_EQ(run(bypassed, in, false), in);
    EXPECT_EQ(run(bypassed, in, true), in);
    // Without the stereo flag the outputs stay as they were.
    matrix gated(nullptr);
    // The flag must be non-zero for any processing to happen. With it cleared the call returns
    // without touching the outputs, so the -7 fill is still there.
    gated.stereoFlag = 0;
    auto untouched = run(gated, in, false);
    for (const auto& c : untouched) EXPECT_EQ(c[0], -7.0f);
}

// ---- RTAS

class MatrixShell : public ::testing::Test {
protected:
    // Opens the library and creates one instance of type 0 at 44100 Hz. The library writes the new
    // instance's id into the record, and the other helpers use that id.
    void SetUp() override {
        ASSERT_EQ(NewMachOPlugIn("matrix-vst.so", RTAS_ABI_VERSION), kRTASNoErr);
        host.size = sizeof host;
        host.version = 2;
        RTASCreateProcess r{sizeof r, 0, 44100, &host, 0};
        ASSERT_EQ(Dispatcher(kRTASSelCreateProcess, &r), kRTASNoErr);
        id = r.instance;
    }
    // The instance is deleted before the library closes, in the reverse order of SetUp.
    void TearDown() override {
        RTASInstance r{sizeof r, id};
        Dispatcher(kRTASSelDeleteProcess, &r);
        CloseMachOPlugIn();
    }
    // Gives null when the id is unknown or belongs to another class of process, so tests check the
    // result before relying on it.
    matrix* effect() {
        auto* p = dynamic_cast<CMatrixProcessRTAS*>(RTASFindProcess(id));
        return p ? p->getEffect() : nullptr;
    }
    // A value covers the whole 32-bit range: INT32_MIN stands for 0, 0 for one half and INT32_MAX
    // for 1. A failed ASSERT here leaves only this helper, and the calling test goes on.
    void set(int32_t index, int32_t value) {
        RTASControlValue r{sizeof r, id, index, value};
        ASSERT_EQ(Dispatcher(kRTASSelSetControlValue, &r), kRTASNoErr);
    }
    // Needs two channels on each side, with the outputs at least as long as the inputs, since the
    // frame count comes from the first input.
    void render(std::vector<std::vector<float>>& in, std::vector<std::vector<float>>& out) {
        const float* ins[] = {in[0].data(), in[1].data()};
        float* outs[] = {out[0].data(), out[1].data()};
        RTASRender r{sizeof r, id, ins, outs, int32_t(in[0].size())};
        ASSERT_EQ(Dispatcher(kRTASSelRender, &r), kRTASNoErr);
    }
    // The library is given this record's address when the instance is created, so it must live as
    // long as the instance does.
    RTASHostInterface host{};
    int32_t id = 0;
};

TEST_F(MatrixShell, ControlList) {
    struct Row {
        const char* id;
        const char* name;
        int32_t kind;
        double min, max;
        int32_t steps;
        float defaultFraction;
    };
    const Row rows[] = {
        {"bypa", "Master Bypass\nBypass", kRTASControlOnOff, 0, 1, 2, 0},
        {"knb1", "Mid Gain\nMid", kRTASControlLinear, -12, 12, 1, 0.5f},
        {"knb2", "Side Gain\nSide", kRTASControlLinear, -12, 12, 1, 0.5f},
        {"dire", "Encode-Decode\nE-D", kRTASControlOnOff, 0, 1, 2, 0},
    };
    RTASControlValue n{sizeof n, id, 0, 0};
    ASSERT_EQ(Dispatcher(kRTASSelGetNumControls, &n), kRTASNoErr);
    ASSERT_EQ(n.value, 4);
    // Controls are numbered from 1, so the table is read at i - 1. Controls 2 to 4 share their
    // numbers with the effect's parameters, while control 1 is the bypass, which the effect has no
    // parameter for.
    for (int32_t i = 1; i <= 4; ++i) {
        const Row& row = rows[i - 1];
        SCOPED_TRACE(row.id);
        RTASControlInfo info{};
        info.size = sizeof info;
        info.instance = id;
        info.index = i;
        ASSERT_EQ(Dispatcher(kRTASSelGetControlInfo, &info), kRTASNoErr);
        // Unpacks the id from its top byte down, giving back the four characters as they are
        // written in the table.
        char code[5] = {char(info.id >> 24), char(info.id >> 16), char(info.id >> 8), char(info.id), 0};
        EXPECT_STREQ(code, row.id);
        EXPECT_STREQ(info.name, row.name);
        EXPECT_EQ(info.kind, row.kind);
        EXPECT_EQ(info.min, row.min);
        EXPECT_EQ(info.max, row.max);
        EXPECT_EQ(info.numSteps, row.steps);
        EXPECT_TRUE(info.automatable);
        // The default is held as a 32-bit control value and compared as a fraction: 0.5 puts a
        // gain at 0 dB, and 0 leaves a switch off.
        EXPECT_NEAR(controlLongToFloat(info.defaultValue), row.defaultFraction, 1e-6);
    }
    // The shell has to set this flag on the effect it creates; with it at 0 the render would leave
    // the outputs unwritten.
    EXPECT_EQ(effect()->stereoFlag, 1);
}

TEST_F(MatrixShell, ControlsReachTheEffect) {
    matrix* fx = effect();
    ASSERT_TRUE(fx);
    // A gain value between the library's (single) steps is kept as it is.
    set(2, 0);
    EXPECT_EQ(fx->getParameter(matrix::kMidGain), 0.5f);
    EXPECT_EQ(fx->settings[matrix_params::kMidGain], 1.0f);
    set(2, INT32_MIN);
    EXPECT_FLOAT_EQ(fx->settings[matrix_params::kMidGain], 0.251188636f) << "-12 dB arrives as 0";
    // Not an exact zero: the readback at -12 dB is 2^-25, about 3e-8, which is inside the
    // tolerance.
    EXPECT_NEAR(fx->getParameter(matrix::kMidGain), 0.0f, 1e-7);
    set(3, 1 << 29);
    // 2^29 is a quarter of the way from the middle to the top, so the fraction is 0.625 and the
    // gain +3 dB.
    EXPECT_NEAR(fx->getParameter(matrix::kSideGain), controlLongToFloat(1 << 29), 1e-6);
    set(4, INT32_MAX);
    EXPECT_EQ(fx->settings[matrix_params::kEncode], 1.0f) << "on decodes";
    set(4, INT32_MIN);
    EXPECT_EQ(fx->settings[matrix_params::kEncode], 0.0f);
}

TEST_F(MatrixShell, RendersAsTheVSTEffectAndBypassPassesAudio) {
    SCOPED_TRACE(tamblor::test::seedText());
    std::vector<std::vector<float>> in(2, std::vector<float>(512)), out(2, std::vector<float>(512));
    Noise(tamblor::test::seed(), 1.0f).fill(in[0]);
    Noise(tamblor::test::seed() + 9, 1.0f).fill(in[1]);
    set(2, -(1 << 30));
    set(4, INT32_MAX);
    render(in, out);
    matrix plain(nullptr);
    // The same conversion the control goes through gives the fraction, 0.25 or -6 dB, so the plain
    // effect gets the very same gain and the outputs can be compared exactly.
    plain.setParameter(matrix::kMidGain, controlLongToFloat(-(1 << 30)));
    plain.setParameter(matrix::kEncode, 1.0f);
    EXPECT_EQ(out, run(plain, in, false));
    set(1, INT32_MAX);
    render(in, out);
    // The gain and the decode switch are still set from before, so equal samples show that the
    // bypass overrides them.
    EXPECT_EQ(out, in);
}

// ---- the plug-in window

TEST_F(MatrixShell, WindowShowsItsControlsAndFollowsTheHost) {
    RTASRect rect{sizeof rect, id, 0, 0, 0, 0};
    ASSERT_EQ(Dispatcher(kRTASSelGetViewRect, &rect), kRTASNoErr);
    EXPECT_EQ(rect.right - rect.left, 350);
    EXPECT_EQ(rect.bottom - rect.top, 110);
    // This window belongs to the test body and is gone before TearDown deletes the instance, so
    // the view is closed at the end of the test while the window still exists.
    auto window = std::make_unique<tamblor::window::HostWindow>(350, 110, 0xff808080u);
    RTASViewPort vp{sizeof vp, id, window->record()};
    ASSERT_EQ(Dispatcher(kRTASSelSetViewPort, &vp), kRTASNoErr);
    window->drawClient();
    auto* editor = dynamic_cast<CMatrixVSTEditor*>(effect()->getEditor());
    ASSERT_TRUE(editor);
    // The controls of parameters 2 to 4, each of its own kind.
    auto* midSlider = dynamic_cast<VGSlider*>(editor->controlForParameter(2));
    auto* sideSlider = dynamic_cast<VGSlider*>(editor->controlForParameter(3));
    auto* encodeButton = dynamic_cast<VGTextButton*>(editor->controlForParameter(4));
    ASSERT_TRUE(midSlider && sideSlider && encodeButton);
    // The host's control 1, the bypass, has no counterpart in the window, and 5 is the first
    // number past the parameters.
    EXPECT_EQ(editor->controlForParameter(1), nullptr);
    EXPECT_EQ(editor->controlForParameter(5), nullptr);
    struct Box {
        CControl* control;
        CRect rect;
        long tag;
    };
    // A control for a parameter carries the parameter's number as its tag. The logo, the colour
    // button and the bottom label have negative tags, which cannot be taken for a parameter.
    const Box boxes[] = {
        {editor->getLogo(), CRect(5, 5, 345, 31), -1},
        {midSlider, CRect(5, 40, 345, 56), 2},
        {sideSlider, CRect(5, 60, 345, 76), 3},
        {encodeButton, CRect(5, 79, 85, 97), 4},
        {editor->getColourButton(), CRect(330, 80, 347, 97), -8888},
        {editor->getBottomLabel(), CRect(0, 100, 350, 110), -99},
    };
    for (const Box& b : boxes) {
        CRect r;
        b.control->getViewSize(r);
        EXPECT_EQ(r.left, b.rect.left);
        EXPECT_EQ(r.top, b.rect.top);
        EXPECT_EQ(r.right, b.rect.right);
        EXPECT_EQ(r.bottom, b.rect.bottom);
        EXPECT_EQ(b.control->getTag(), b.tag);
    }
    struct Slider {
        VGSlider* slider;
        const char* label;
    };
    for (const Slider& s : {Slider{midSlider, "mid gain"}, Slider{sideSlider, "side gain"}}) {
        EXPECT_STREQ(s.slider->getLabelText(), s.label);
        EXPECT_STREQ(s.slider->getUnitText(), "dB");
        // The slider's limits are in decibels, but its value is the 0 to 1 fraction, so the
        // starting 0.5 checked below is 0 dB.
        EXPECT_EQ(s.slider->getValueMin(), -12.0f);
        EXPECT_EQ(s.slider->getValueMax(), 12.0f);
    }
    // The caption while the switch is off, which is the encoding direction.
    EXPECT_STREQ(encodeButton->getLabelText(), "lr to ms");
    EXPECT_EQ(midSlider->getValue(), 0.5f);
    // A host-side change to +6 dB moves the slider to three quarters and its text to "6.00 dB".
    set(2, controlFloatToLong(0.75f));
    char text[64];
    midSlider->valueText(text, sizeof text);
    // The text follows from the fraction: (0.75 - 0.5) * 24 = 6 dB.
    EXPECT_STREQ(text, "6.00 dB");
    EXPECT_NEAR(midSlider->getValue(), 0.75f, 1e-6);
    set(4, INT32_MAX);
    // The button follows the host's change without an idle call in between.
    EXPECT_EQ(encodeButton->getValue(), 1.0f);
    // The process id in the name keeps test runs going on at the same time from writing to the
    // same file.
    const std::string png = ::testing::TempDir() + "matrixeditor-" + std::to_string(getpid()) + ".png";
    std::string error;
    // Drawn again so that the image includes the changes the host has just made.
    window->drawClient();
    EXPECT_TRUE(window->writePng(png, &error)) << error;
    std::remove(png.c_str());
    // A null window record closes the view. It has to come before the window is destroyed at the
    // end of this body.
    RTASViewPort closeVp{sizeof closeVp, id, nullptr};
    ASSERT_EQ(Dispatcher(kRTASSelSetViewPort, &closeVp), kRTASNoErr);
}

}  // namespace
