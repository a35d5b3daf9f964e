// The compander window as an RTAS host drives it: layout and knob texts, the eyes refreshed at
// every idle, edits reaching the host controls, Command- and Option-clicks landing on defaults the
// effect and the drawing agree on, host changes moving the controls, and the colour button.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CCompandProcess.h"
#include "CCompandVSTEditor.h"
#include "ControlValue.h"
#include "RTASLibrary.h"
#include "compand.h"
#include "mousescript.h"
#include "rtasabi.h"
#include "vgframeplaces.h"
#include "window.h"

// Both knob settings hold for this whole test program; the Command-click step of
// ModifierClicksLandOnDefaults depends on the second.
TAMBLOR_VG_FINE_DRAG_MODIFIER(kShift)
TAMBLOR_VG_KNOB_COMMAND_CLICK_DEFAULT()

extern "C" {
// Declared by hand with C linkage, so the linker cannot notice a parameter list that differs from
// the definition; keep the two in step.
int32_t NewMachOPlugIn(const char* bundlePath, int32_t abiVersion);
int32_t CloseMachOPlugIn(void);
int32_t Dispatcher(int32_t selector, void* record);
}

namespace {

using tamblor::window::HostWindow;

CRect sizeOf(const CView* v) {
    CRect r;
    return v->getViewSize(r);
}

// SetUp takes the steps in a host's order: load the plug-in, create a stereo instance, ask for the
// view size, hand over a window of that size, then draw once. Test bodies then act through
// Dispatcher records or mouse scripts, and compare what the host received with the state of the
// effect and the editor.
class CompandEditor : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(NewMachOPlugIn("compand-vst.so", RTAS_ABI_VERSION), kRTASNoErr);
        host.size = sizeof host;
        host.version = 2;
        host.context = &edits;
        // The lambda captures nothing, so the edit list reaches it through the context pointer set
        // above. Edits are kept in arrival order as (control index, value).
        host.controlEdited = [](void* ctx, int32_t, int32_t index, int32_t value) {
            static_cast<std::vector<std::pair<int32_t, int32_t>>*>(ctx)->emplace_back(index, value);
        };
        RTASCreateProcess r{sizeof r, 1, 44100, &host, 0};  // the stereo type
        ASSERT_EQ(Dispatcher(kRTASSelCreateProcess, &r), kRTASNoErr);
        id = r.instance;
        RTASRect rect{sizeof rect, id, 0, 0, 0, 0};
        ASSERT_EQ(Dispatcher(kRTASSelGetViewRect, &rect), kRTASNoErr);
        ASSERT_EQ(rect.right - rect.left, 424);
        ASSERT_EQ(rect.bottom - rect.top, 285);
        window = std::make_unique<HostWindow>(424, 285, 0xff808080u);
        RTASViewPort vp{sizeof vp, id, window->record()};
        ASSERT_EQ(Dispatcher(kRTASSelSetViewPort, &vp), kRTASNoErr);
        window->drawClient();
    }
    // Runs before the fixture's members are destroyed, so the window, the edit list and the host
    // record still exist while the plug-in closes.
    void TearDown() override { CloseMachOPlugIn(); }

    compand* effect() { return dynamic_cast<CCompandProcessRTAS*>(RTASFindProcess(id))->getEffect(); }
    CCompandVSTEditor* editor() { return dynamic_cast<CCompandVSTEditor*>(effect()->getEditor()); }
    void idle() {
        RTASInstance r{sizeof r, id};
        ASSERT_EQ(Dispatcher(kRTASSelIdle, &r), kRTASNoErr);
    }
    // A script that fails to parse ends this helper but not the calling test, as a gtest ASSERT
    // returns from its own function alone. Idles that occur during the script go through the same
    // Dispatcher call as a direct idle().
    void play(const std::string& text) {
        tamblor::window::MouseScript script;
        std::string error;
        ASSERT_TRUE(tamblor::window::parseMouseScript(text, script, &error)) << error;
        HostWindow::Handlers h;
        h.idle = [this] { idle(); };
        window->play(script, h);
    }
    void hostSet(int32_t index, int32_t value) {
        RTASControlValue r{sizeof r, id, index, value};
        ASSERT_EQ(Dispatcher(kRTASSelSetControlValue, &r), kRTASNoErr);
    }
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    int32_t control(int32_t index) {
        RTASControlValue r{sizeof r, id, index, 0};
        EXPECT_EQ(Dispatcher(kRTASSelGetControlValue, &r), kRTASNoErr);
        return r.value;
    }
    // Renders in place: input and output point at the same two buffers. The processed samples are
    // dropped, as callers look at the meters.
    void render(float level, int frames) {
        std::vector<float> l(size_t(frames), level), r(size_t(frames), level);
        const float* in[2] = {l.data(), r.data()};
        float* out[2] = {l.data(), r.data()};
        RTASRender rr{sizeof rr, id, in, out, frames};
        ASSERT_EQ(Dispatcher(kRTASSelRender, &rr), kRTASNoErr);
    }

    // A member, not a local of SetUp, because the plug-in is given its address and may report
    // edits during a test body.
    RTASHostInterface host{};
    std::vector<std::pair<int32_t, int32_t>> edits;
    std::unique_ptr<HostWindow> window;
    int32_t id = 0;
};

TEST_F(CompandEditor, LayoutAndKnobTexts) {
    CCompandVSTEditor* e = editor();
    ASSERT_TRUE(e);
    const struct {
        VstInt32 index;
        CRect rect;
        const char* text;
    } knobs[] = {
        {compand::kRatio, CRect(5, 170, 71, 236), "1.0:1 "},
        {compand::kThreshold, CRect(75, 170, 141, 236), "-40.0  dB"},
        {compand::kAttack, CRect(145, 170, 211, 236), "20.0  ms"},
        {compand::kRelease, CRect(215, 170, 281, 236), "0.50  s"},
        {compand::kMakeupGain, CRect(355, 170, 421, 236), "0.0  dB"},
        {compand::kSoftKnee, CRect(285, 170, 351, 236), "0.00 "},
    };
    // The texts are those of a fresh instance, so this must run before anything moves a control.
    // Note that the soft knee sits left of the makeup gain, although its index is higher.
    for (const auto& k : knobs) {
        auto* knob = dynamic_cast<VGGrommetKnob*>(e->controlForParameter(k.index));
        ASSERT_TRUE(knob) << k.index;
        EXPECT_EQ(sizeOf(knob), k.rect) << k.index;
        char text[64];
        knob->composeValueText(text, sizeof text);
        EXPECT_STREQ(text, k.text) << k.index;
    }
    EXPECT_EQ(sizeOf(e->getInputEye()), CRect(5, 35, 139, 169));
    EXPECT_EQ(sizeOf(e->getGainEye()), CRect(145, 35, 279, 169));
    // Orientation 1 is the gain reading, where a shadow grows from the top as the gain falls; the
    // level eyes fill from the bottom.
    EXPECT_EQ(e->getGainEye()->getOrientation(), 1);
    EXPECT_EQ(sizeOf(e->getOutputEye()), CRect(285, 35, 419, 169));
    EXPECT_EQ(sizeOf(e->controlForParameter(compand::kStereoLinked)), CRect(5, 250, 90, 268));
    EXPECT_EQ(sizeOf(e->controlForParameter(compand::kRmsOrPeak)), CRect(105, 250, 190, 268));
    EXPECT_EQ(sizeOf(e->getColourButton()), CRect(395, 250, 412, 267));
    EXPECT_TRUE(e->getIsOpen());
    // Before any idle the gain eye shows unity.
    EXPECT_EQ(e->getGainEye()->getLeft(), 1.0f);
    // The whole frame in the order it is made: each knob with its caption under it (the makeup gain's
    // caption wider), then the switches.
    // clang-format off
    tamblor::test::expectFramePlaces(e->getFrame(), {
        {-1, CRect(5, 5, 419, 31)},
        {-99, CRect(5, 35, 139, 169)},      {-99, CRect(145, 35, 279, 169)},    {-99, CRect(285, 35, 419, 169)},
        {2, CRect(5, 170, 71, 236)},        {-99, CRect(5, 236, 71, 251)},
        {3, CRect(75, 170, 141, 236)},      {-99, CRect(75, 236, 141, 251)},
        {4, CRect(145, 170, 211, 236)},     {-99, CRect(145, 236, 211, 251)},
        {5, CRect(215, 170, 281, 236)},     {-99, CRect(215, 236, 281, 251)},
        {7, CRect(285, 170, 351, 236)},     {-99, CRect(285, 236, 351, 251)},
        {6, CRect(355, 170, 421, 236)},     {-99, CRect(350, 236, 429, 251)},
        {9, CRect(5, 250, 90, 268)},        {8, CRect(105, 250, 190, 268)},
        {-8888, CRect(395, 250, 412, 267)}, {-99, CRect(0, 275, 424, 285)},
    });
    // clang-format on
}

TEST_F(CompandEditor, EveryIdleRefreshesTheEyes) {
    hostSet(compand::kRatio, controlFloatToLong(0.0f));  // 40:1
    // At 44100 Hz this is about 46 ms, over twice the 20 ms attack, with a level of -6 dB against
    // a -40 dB threshold, so the gain has time to fall well below one half.
    render(0.5f, 2048);
    for (int i = 0; i < 2; ++i) {
        idle();
        EXPECT_EQ(editor()->getGainEye()->getLeft(), effect()->getMeter(compand::kGainL));
        EXPECT_EQ(editor()->getInputEye()->getRight(), effect()->getMeter(compand::kInPeakR));
        EXPECT_EQ(editor()->getOutputEye()->getLeft(), effect()->getMeter(compand::kOutPeakL));
        // Changes the meters between the two passes, so an eye refreshed just once would fail the
        // second. These 64 frames last about 1.5 ms against a 0.50 s release, so the gain hardly
        // recovers.
        render(0.1f, 64);
    }
    EXPECT_LT(editor()->getGainEye()->getLeft(), 0.5f);
}

// A Command-click returns a knob to its parameter's default, and the host sees that edit; an
// Option-click on a switch lands on off, which the effect reads as off too.
TEST_F(CompandEditor, ModifierClicksLandOnDefaults) {
    // (38, 203) is the centre of the ratio knob. The knob starts at 39/42, about 0.93, so an
    // upward drag has only about 0.07 left to travel.
    play("press 38 203\nmove 38 183\nrelease 38 183");  // drag the ratio knob up
    ASSERT_FALSE(edits.empty());
    EXPECT_NE(control(compand::kRatio), controlFloatToLong(39.0f / 42));
    // Empties the list so that the edit examined next can come only from the Command-click.
    edits.clear();
    play("press 38 203 command\nrelease 38 203 command");
    ASSERT_FALSE(edits.empty());
    EXPECT_EQ(edits.back().first, compand::kRatio);
    RTASControlInfo info{};
    info.size = sizeof info;
    info.instance = id;
    info.index = compand::kRatio;
    ASSERT_EQ(Dispatcher(kRTASSelGetControlInfo, &info), kRTASNoErr);
    // A float near 0.93 moves in steps of 2^-24, which is 256 units on a 32-bit control scale; 512
    // allows two such steps.
    EXPECT_NEAR(double(edits.back().second), double(info.defaultValue), 512.0);  // through a float
    EXPECT_NEAR(effect()->getCore().ratio, 1.0f, 1e-5);

    play("press 40 259\nrelease 40 259");  // link on
    EXPECT_EQ(effect()->getParameter(compand::kStereoLinked), 1.0f);
    // The switch was turned on first, so reading off here shows that the Option-click changed it.
    play("press 40 259 option\nrelease 40 259 option");
    EXPECT_EQ(effect()->getParameter(compand::kStereoLinked), 0.0f);
    EXPECT_EQ(editor()->controlForParameter(compand::kStereoLinked)->getValue(), 0.0f);
}

TEST_F(CompandEditor, HostChangesMoveTheControls) {
    // A switch splits its range at 0.5, so 0.7 from the host must show as fully on, not as 0.7.
    hostSet(compand::kRmsOrPeak, controlFloatToLong(0.7f));
    EXPECT_EQ(editor()->controlForParameter(compand::kRmsOrPeak)->getValue(), 1.0f);
    hostSet(compand::kThreshold, controlFloatToLong(0.5f));
    EXPECT_NEAR(editor()->controlForParameter(compand::kThreshold)->getValue(), 0.5f, 1e-6);
}

TEST_F(CompandEditor, ColourButtonRandomisesThreeEntries) {
    CColor* p = editor()->getPalette();
    // Copies, since p points at the editor's own palette and the clicks below change its entries.
    const CColor text = p[3], base = p[0];
    play("press 403 258\nrelease 403 258");
    EXPECT_EQ(p[3], text);
    EXPECT_EQ(p[0].alpha, 255);
    // A second click restores the base colour, so the button acts as a toggle for this entry.
    play("press 403 258\nrelease 403 258");
    EXPECT_EQ(p[0], base);
}

}  // namespace
