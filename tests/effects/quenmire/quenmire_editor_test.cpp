// The morphing filter's plug-in window as an RTAS host drives it: layout and set-up, edits reaching the host
// controls, host changes moving the controls, the idle refresh with its learn and reset release, the mono
// display, the colour scheme and the picture.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "CQuenmireCustomUI.h"
#include "CQuenmireProcess.h"
#include "CVSTEditor.h"
#include "ShellEditorParts.h"
#include "ControlValue.h"
#include "RTASLibrary.h"
#include "mousescript.h"
#include "quenmire.h"
#include "rtasabi.h"
#include "rtasinprocess.h"
#include "window.h"

namespace {

using tamblor::window::HostWindow;
using tamblor::window::MouseScript;

// Drives the filter's editor as a host would: the fixture loads the library, creates an instance
// against a host interface whose callbacks append to this log, and opens the view in a simulated
// window. Input comes from mouse scripts, from control changes on the host's side, or from moving
// the fake clock and then calling idle, since the refresh depends on elapsed time. Results are
// read on both sides: the host's control values and this log, and the effect, the editor's
// controls and its display data.
struct HostLog {
    std::vector<std::pair<int32_t, int32_t>> edits;    // control, value
    std::vector<std::pair<int32_t, int32_t>> touches;  // control, 1 touched / 0 released
};

// In microseconds, so the 120 ms refresh interval is 120000. It is not set back between tests and
// only moves forward.
uint64_t gFakeNow = 1000000;
uint64_t fakeClock() { return gFakeNow; }

class QuenmireEditor : public ::testing::Test {
protected:
    // The clock is replaced before the library loads and an instance exists. The callbacks are
    // plain function pointers that cannot capture the fixture; they find the log through context,
    // which therefore has to point at a HostLog.
    void SetUp() override {
        setShellEditorClock(fakeClock);
        ASSERT_EQ(NewMachOPlugIn("quenmire-vst.so", RTAS_ABI_VERSION), kRTASNoErr);
        host.size = sizeof host;
        host.version = 2;
        host.context = &log;
        host.controlEdited = [](void* ctx, int32_t, int32_t index, int32_t value) {
            static_cast<HostLog*>(ctx)->edits.emplace_back(index, value);
        };
        host.controlTouched = [](void* ctx, int32_t, int32_t index, int32_t touched) {
            static_cast<HostLog*>(ctx)->touches.emplace_back(index, touched);
        };
        id = create(1);
    }
    void TearDown() override {
        setShellEditorClock(nullptr);
        CloseMachOPlugIn();
    }
    int32_t create(int32_t type) { return tamblor::test::rtas::create(type, &host); }
    // Looked up through id on each call, so a test that stores a new instance in id moves the
    // helpers over to it.
    quenmire* effect() { return dynamic_cast<CQuenmireProcessRTAS*>(RTASFindProcess(id))->getEffect(); }
    CVSTEditor* editor() { return dynamic_cast<CVSTEditor*>(effect()->getEditor()); }
    // The order matters: ask for the view's size, make a window of that size, hand over its record
    // as the view port, then draw. The grey fill differs from the editor's black, so a pixel left
    // unpainted can be told apart.
    HostWindow* open() {
        RTASRect rect{sizeof rect, id, 0, 0, 0, 0};
        EXPECT_EQ(Dispatcher(kRTASSelGetViewRect, &rect), kRTASNoErr);
        EXPECT_EQ(rect.right - rect.left, 440);
        EXPECT_EQ(rect.bottom - rect.top, 370);
        windows.push_back(std::make_unique<HostWindow>(rect.right - rect.left, rect.bottom - rect.top, 0xff808080u));
        HostWindow* w = windows.back().get();
        RTASViewPort vp{sizeof vp, id, w->record()};
        EXPECT_EQ(Dispatcher(kRTASSelSetViewPort, &vp), kRTASNoErr);
        w->drawClient();
        return w;
    }
    void idle() { tamblor::test::rtas::idle(id); }
    void play(HostWindow& w, const std::string& text) {
        MouseScript script;
        std::string error;
        ASSERT_TRUE(tamblor::window::parseMouseScript(text, script, &error)) << error;
        HostWindow::Handlers h;
        h.idle = [this] { idle(); };
        w.play(script, h);
    }
    void hostSet(int32_t index, int32_t value) { tamblor::test::rtas::set(id, index, value); }
    int32_t control(int32_t index) { return tamblor::test::rtas::get(id, index); }

    // Held by pointer, so what open returns stays valid when the vector grows. The vector also
    // outlives TearDown, so the window records handed to the editor still exist while the library
    // closes.
    std::vector<std::unique_ptr<HostWindow>> windows;
    RTASHostInterface host{};
    HostLog log;
    int32_t id = 0;
};

TEST_F(QuenmireEditor, LayoutTagsAndSetUp) {
    [[maybe_unused]] auto w = open();
    CFrame* frame = editor()->getFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getBackgroundColor(), (CColor{0, 0, 0, 255}));
    struct Row {
        const char* what;
        bool (*isClass)(CView*);
        int left, top, right, bottom;
        long tag;
        const char* label;
    };
// dynamic_cast needs its type at compile time; a lambda without captures turns that type into a
// function pointer a table row can hold.
#define CLASS_OF(T) [](CView* v) { return dynamic_cast<T*>(v) != nullptr; }
    const Row rows[] = {
        {"logo", CLASS_OF(VGLogo), 5, 5, 435, 31, 1234, "+ q u e n m i r e"},
        {"splash", CLASS_OF(CSplashScreen), 5, 5, 435, 30, 748, nullptr},
        {"spect", CLASS_OF(VGSpect), 5, 35, 415, 245, 1001, nullptr},
        {"learn", CLASS_OF(VGTextButton), 5, 250, 60, 268, 5, "learn"},
        {"reset", CLASS_OF(VGTextButton), 65, 250, 120, 268, 6, "reset"},
        {"linear/log", CLASS_OF(VGTextButton), 125, 250, 180, 268, 7, "linear"},
        {"lfo sync", CLASS_OF(VGTextButton), 185, 250, 245, 268, 11, "lfo sync"},
        {"stereolink", CLASS_OF(VGTextButton), 265, 250, 340, 268, 10, "stereolink"},
        {"autogain", CLASS_OF(VGTextButton), 345, 250, 415, 268, 9, "autogain"},
        {"depth", CLASS_OF(VGGrommetKnob), 5, 269, 71, 335, 2, nullptr},
        {"filter", CLASS_OF(VGGrommetKnob), 75, 269, 141, 335, 4, nullptr},
        {"lfo", CLASS_OF(VGGrommetKnob), 145, 269, 211, 335, 13, nullptr},
        {"divide", CLASS_OF(VGGrommetKnob), 215, 269, 281, 335, 12, nullptr},
        {"tilt", CLASS_OF(VGGrommetKnob), 285, 269, 351, 335, 3, nullptr},
        {"makeup", CLASS_OF(VGGrommetKnob), 355, 269, 421, 335, 8, nullptr},
        {"depth label", CLASS_OF(VGSimpleLabel), 5, 335, 71, 350, 1000, "filter depth"},
        {"filter label", CLASS_OF(VGSimpleLabel), 73, 335, 143, 350, 1000, "filter number"},
        {"lfo label", CLASS_OF(VGSimpleLabel), 145, 335, 211, 350, 1000, "filter lfo"},
        {"divide label", CLASS_OF(VGSimpleLabel), 215, 335, 281, 350, 1000, "lfo divide"},
        {"tilt label", CLASS_OF(VGSimpleLabel), 285, 335, 351, 350, 1000, "tilt"},
        {"makeup label", CLASS_OF(VGSimpleLabel), 351, 335, 421, 350, 1000, "makeup gain"},
        {"meter", CLASS_OF(VGVertMeter), 420, 35, 437, 253, 1005, nullptr},
        {"colour", CLASS_OF(VGTargetButton), 420, 335, 437, 352, 1206, nullptr},
        {"credits", CLASS_OF(VGBottomLabel), 0, 360, 440, 370, 999, nullptr},
    };
#undef CLASS_OF
    // Stops on a wrong count, because the loop below indexes rows by the frame's view number.
    ASSERT_EQ(frame->getNbViews(), long(std::size(rows)));
    for (long i = 0; i < frame->getNbViews(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.what);
        CView* v = frame->getView(i);
        ASSERT_TRUE(row.isClass(v));
        CRect r;
        v->getViewSize(r);
        EXPECT_EQ((std::vector<long>{r.left, r.top, r.right, r.bottom}),
                  (std::vector<long>{row.left, row.top, row.right, row.bottom}));
        EXPECT_EQ(dynamic_cast<CControl*>(v)->getTag(), row.tag);
        if (row.label) {
            EXPECT_STREQ(dynamic_cast<VGControl*>(v)->getLabelText(), row.label);
        }
    }
    // The controls start from the host's controls: filter 0.5, depth 0 (the middle), divisor 3.
    EXPECT_FLOAT_EQ(editor()->controlForParameter(quenmire::kFilterNumber)->getValue(), 0.5f);
    EXPECT_NEAR(editor()->controlForParameter(quenmire::kDepth)->getValue(), 0.5f, 1e-6);
    // Divisor 3 out of 1..11 sits at (3 - 1) / 10 = 0.2; the tolerance is half of the 0.1 between
    // two steps.
    EXPECT_NEAR(editor()->controlForParameter(quenmire::kLfoDivide)->getValue(), 0.2f, 0.05f);

    const VGSpectData& d = editor()->getSpectData();
    quenmire* fx = effect();
    EXPECT_EQ(d.bins, 512);
    EXPECT_EQ(d.curveTopDb, 24.0f);
    EXPECT_EQ(d.curveBottomDb, -24.0f);
    EXPECT_EQ(d.curveMode, 0);
    // From here on addresses are compared, not contents: the display has to work on the effect's
    // own arrays, so that it shows their current values and an edit raises dbDirty in the effect
    // itself.
    EXPECT_EQ(d.edited, &fx->dbDirty);
    EXPECT_EQ(d.spectA1, fx->inSpectrum[0]);
    EXPECT_EQ(d.spectB2, fx->shownSpectrum[1]);
    EXPECT_EQ(d.curve1, fx->pageCurveL);
    EXPECT_EQ(d.curve2, fx->pageCurveR);
    EXPECT_EQ(d.overlay1, fx->gainL);
    EXPECT_EQ(d.norm, fx->tiltCurve);
    EXPECT_EQ(*d.gain, 1.0f);
}

TEST_F(QuenmireEditor, KnobDragIsAnEditOfItsHostControl) {
    auto w = open();
    const int32_t before = control(quenmire::kTilt);
    // The tilt knob covers 285..351 by 269..335, so the press lands on its centre and the drag
    // goes 22 pixels up.
    play(*w, "press 318 302\nmove 318 290\nmove 318 280\nrelease 318 280");
    ASSERT_FALSE(log.edits.empty());
    for (const auto& e : log.edits) EXPECT_EQ(e.first, quenmire::kTilt);
    EXPECT_EQ(log.touches.front(), std::make_pair(int32_t(quenmire::kTilt), 1));
    EXPECT_EQ(log.touches.back(), std::make_pair(int32_t(quenmire::kTilt), 0));
    EXPECT_NE(control(quenmire::kTilt), before);
    // The effect must agree with what the control reads back. Tilt is 6·x - 3 dB, so a control at
    // 0.75 would mean 1.5 dB.
    EXPECT_NEAR(effect()->tiltDb, 6 * controlLongToFloat(control(quenmire::kTilt)) - 3, 1e-5);
}

TEST_F(QuenmireEditor, HostChangesMoveTheControls) {
    [[maybe_unused]] auto w = open();
    // Learn (5) and reset (6) are left out because they start actions in the effect and have tests
    // of their own. Control 1, the bypass, has no view in the editor.
    for (int32_t index : {2, 3, 4, 7, 8, 9, 10, 11, 12, 13}) {
        SCOPED_TRACE(index);
        // 0.55 lies between the divisor's steps 0.5 and 0.6, so the expected position is read back
        // from the control, not taken from the value sent. A button shows 1 for 0.8.
        hostSet(index, controlFloatToLong(index == 12 ? 0.55f : 0.8f));
        const bool button = index == 7 || (index >= 9 && index <= 11);
        const float expected = button ? 1.0f : controlLongToFloat(control(index));
        EXPECT_NEAR(editor()->controlForParameter(index)->getValue(), expected, 1e-6);
    }
}

// A reset from the host acts once; the open editor turns the control off again at its next refresh.
TEST_F(QuenmireEditor, ResetIsReleasedWithin120Milliseconds) {
    [[maybe_unused]] auto w = open();
    quenmire* fx = effect();
    std::fill_n(fx->pageCurveL, 513, 0.25f);
    hostSet(quenmire::kReset, controlFloatToLong(1.0f));
    EXPECT_EQ(fx->pageCurveL[7], 1.0f);
    // At 60 ms the refresh is not due yet; the second step brings the total to 120001, just past
    // the interval.
    gFakeNow += 60000;
    idle();
    EXPECT_EQ(control(quenmire::kReset), controlFloatToLong(1.0f));  // not yet
    gFakeNow += 60001;
    idle();
    EXPECT_EQ(control(quenmire::kReset), controlFloatToLong(0.0f));
    EXPECT_EQ(fx->getParameter(quenmire::kReset), 0.0f);
    EXPECT_EQ(editor()->controlForParameter(quenmire::kReset)->getValue(), 0.0f);
}

// The output spectra drawn are the input spectra through the gains as they stand at the refresh.
TEST_F(QuenmireEditor, RefreshShowsTheFilteredSpectrum) {
    [[maybe_unused]] auto w = open();
    quenmire* fx = effect();
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < 1024; ++k) fx->inSpectrum[c][k] = float(k % 97 - 48) + 0.5f * float(c);
    // The two channels get different gains, and the gains vary with the bin, so a swapped channel
    // or a shifted bin fails the comparison.
    for (int k = 0; k < 513; ++k) {
        fx->gainL[k] = 0.01f * float(k % 13 + 1);
        fx->gainR[k] = 2.0f - 0.001f * float(k);
    }
    gFakeNow += 130000;
    idle();
    for (int c = 0; c < 2; ++c) {
        const float* gain = c == 0 ? fx->gainL : fx->gainR;
        const float* in = fx->inSpectrum[c];
        const float* shown = fx->shownSpectrum[c];
        // Entries 0..512 hold the real parts and entry 1024 - k the imaginary part of bin k, so
        // entry 1023 takes the gain of bin 1. Bins 0 and 512 have no imaginary part, which is why
        // the second loop runs over 1..511.
        for (int k = 0; k <= 512; ++k) ASSERT_EQ(shown[k], in[k] * gain[k]) << c << " " << k;
        for (int k = 1; k < 512; ++k) ASSERT_EQ(shown[1024 - k], in[1024 - k] * gain[k]) << c << " " << k;
    }
}

// A learn whose frame limit ended the pass goes off at the host and on the button.
TEST_F(QuenmireEditor, LearnSwitchFollowsTheEffect) {
    [[maybe_unused]] auto w = open();
    quenmire* fx = effect();
    hostSet(quenmire::kLearn, controlFloatToLong(1.0f));
    gFakeNow += 130000;
    idle();
    EXPECT_EQ(fx->learning, 1);
    EXPECT_EQ(control(quenmire::kLearn), controlFloatToLong(1.0f));  // still learning: left on
    fx->learning = 0;  // as after the limit and a finish, shown once a block has run
    // With 0 frames there is no sample to read or write, so null buffers will do; the call is here
    // to pass the changed state on.
    fx->processReplacing(nullptr, nullptr, 0);
    gFakeNow += 130000;
    idle();
    EXPECT_EQ(control(quenmire::kLearn), controlFloatToLong(0.0f));
    EXPECT_EQ(editor()->controlForParameter(quenmire::kLearn)->getValue(), 0.0f);
}

TEST_F(QuenmireEditor, MonoShowsOnePaneOfTheLeftCurve) {
    // Type 0 is mono. The stereo instance from SetUp still exists, but the helpers now address
    // this one.
    id = create(0);
    [[maybe_unused]] auto w = open();
    gFakeNow += 130000;
    idle();
    const VGSpectData& d = editor()->getSpectData();
    EXPECT_EQ(d.panes, 1);
    EXPECT_EQ(d.curve1, effect()->pageCurveL);
    EXPECT_EQ(d.curve2, effect()->pageCurveL);
}

TEST_F(QuenmireEditor, LinkedStereoDrawsTheLeftCurveTwice) {
    [[maybe_unused]] auto w = open();
    hostSet(quenmire::kStereoLink, controlFloatToLong(1.0f));
    gFakeNow += 130000;
    idle();
    const VGSpectData& d = editor()->getSpectData();
    EXPECT_EQ(d.panes, 2);
    EXPECT_EQ(d.curve2, effect()->pageCurveL);
    EXPECT_EQ(d.scale2, &effect()->scaleL);
}

TEST_F(QuenmireEditor, ColourSchemeAndPicture) {
    auto w = open();
    // The background and the logo's body colour from the default palette.
    EXPECT_EQ(w->pixel(438, 300), (tamblor::window::Rgba{0, 0, 0, 255}));
    // Copied out so that the last loop compares the palette with its earlier colours and not with
    // itself.
    CColor defaults[4];
    std::copy_n(editor()->getPalette(), 4, defaults);
    EXPECT_EQ(defaults[0], (CColor{229, 80, 105, 255}));
    // (428, 343) lies in the colour button, 420..437 by 335..352. The second click has to bring
    // the default scheme back exactly.
    play(*w, "press 428 343\nrelease 428 343");
    EXPECT_TRUE(editor()->getColourScheme());
    play(*w, "press 428 343\nrelease 428 343");
    EXPECT_FALSE(editor()->getColourScheme());
    for (int i = 0; i < 4; ++i) EXPECT_EQ(editor()->getPalette()[i], defaults[i]);
    EXPECT_EQ(log.edits.size(), 0u);  // the scheme is no host control
}

TEST_F(QuenmireEditor, HighlightIsKeptButNoControlIsUnderTheMouse) {
    [[maybe_unused]] auto w = open();
    RTASHighlight h{};
    h.size = sizeof h;
    h.instance = id;
    h.index = 3;
    h.highlighted = 1;
    h.colour = 2;
    ASSERT_EQ(Dispatcher(kRTASSelSetControlHighlight, &h), kRTASNoErr);
    EXPECT_TRUE(editor()->getHighlight());
    RTASChoose c{};
    c.size = sizeof c;
    c.instance = id;
    // (38, 300) is inside the depth knob, 5..71 by 269..335, and the answer is still 0, meaning no
    // control.
    c.h = 38;
    c.v = 300;
    ASSERT_EQ(Dispatcher(kRTASSelChooseControl, &c), kRTASNoErr);
    EXPECT_EQ(c.index, 0);
}

}  // namespace
