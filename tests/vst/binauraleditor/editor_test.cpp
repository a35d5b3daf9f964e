// The binaural plug-in window as an RTAS host drives it: the window handed over as the view port, clicks and
// drags through the library's view, edits reported to the host with touch and release, host-side changes
// moving the controls, the idle refresh, the controls state, and opening, closing and deleting.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "CBinauralCustomUI.h"
#include "CBinauralNoUIProcess.h"
#include "CVSTEditor.h"
#include "ControlValue.h"
#include "RTASLibrary.h"
#include "ShellEditorParts.h"
#include "binaural.h"
#include "mousescript.h"
#include "rtasabi.h"
#include "window.h"

extern "C" {
// The tests reach the plug-in through these C entry points: it is loaded once, then addressed
// through Dispatcher with a selector and a record. The record type has to match the selector by
// hand, since void* lets the compiler check nothing. The first field of a record holds its own
// size.
int32_t NewMachOPlugIn(const char* bundlePath, int32_t abiVersion);
int32_t CloseMachOPlugIn(void);
int32_t Dispatcher(int32_t selector, void* record);
}

namespace {

using tamblor::window::HostWindow;
using tamblor::window::MouseScript;
using Touch = std::pair<int32_t, int32_t>;  // control, 1 touched / 0 released

// Both lists are in order of arrival. The tests rely on that when they take the last edit as the
// final value and the first and last touch as the ends of a gesture.
struct HostLog {
    std::vector<std::pair<int32_t, int32_t>> edits;  // control, value
    std::vector<Touch> touches;
};

// Counted in microseconds: the idle test takes 119999 as just short of 120 ms. It is a global
// because fakeClock is a plain function and has no other way to a test's state. Nothing resets it
// between tests, so a test that uses it sets its own start.
uint64_t gFakeNow = 0;
uint64_t fakeClock() { return gFakeNow; }

// SetUp leaves one process alive, whose id the helpers use when no instance is given. Tests that
// make further processes pass the new id or assign it to `id`. The members are destroyed after
// TearDown, so the windows, the host record and the log still exist while the plug-in unloads.
class BinauralEditor : public ::testing::Test {
protected:
    // The host record is filled before create(), which hands its address to the process. A fatal
    // failure here makes googletest skip the test body but still run TearDown.
    void SetUp() override {
        ASSERT_EQ(NewMachOPlugIn("binaural-vst.so", RTAS_ABI_VERSION), kRTASNoErr);
        host.size = sizeof host;
        host.version = 2;
        host.context = &log;
        // Lambdas without captures convert to the C function pointers of the host record, so the
        // log has to come in through host.context. Tests clear the log by assigning a new HostLog
        // to it, which keeps that address valid.
        host.controlEdited = [](void* ctx, int32_t, int32_t index, int32_t value) {
            static_cast<HostLog*>(ctx)->edits.emplace_back(index, value);
        };
        host.controlTouched = [](void* ctx, int32_t, int32_t index, int32_t touched) {
            static_cast<HostLog*>(ctx)->touches.emplace_back(index, touched);
        };
        id = create();
    }
    // Runs even when an assertion ended the test early. Without the reset a later test would go on
    // reading the fake time.
    void TearDown() override {
        setShellEditorClock(nullptr);
        CloseMachOPlugIn();
    }

    // Helpers that return a value check with EXPECT, because ASSERT leaves with a bare return and
    // compiles in void functions only.
    int32_t create() {
        RTASCreateProcess r{sizeof r, 0, 44100, &host, 0};
        EXPECT_EQ(Dispatcher(kRTASSelCreateProcess, &r), kRTASNoErr);
        return r.instance;
    }
    // Instance 0 stands for the current id. The result is null when the process found is null or
    // of another class, as dynamic_cast yields null in both cases.
    binaural* effect(int32_t instance = 0) {
        auto* p = dynamic_cast<CBinauralNoUIProcessRTAS*>(RTASFindProcess(instance ? instance : id));
        return p ? p->getEffect() : nullptr;
    }
    CVSTEditor* editor(int32_t instance = 0) {
        binaural* fx = effect(instance);
        return fx ? dynamic_cast<CVSTEditor*>(fx->getEditor()) : nullptr;
    }
    // Opens the window as a host does: asks the size, makes a window of it, hands it over. The windows
    // outlive the plug-in, as a host's do.
    HostWindow* open(int32_t instance = 0) {
        RTASRect rect{sizeof rect, instance ? instance : id, 0, 0, 0, 0};
        EXPECT_EQ(Dispatcher(kRTASSelGetViewRect, &rect), kRTASNoErr);
        EXPECT_EQ(rect.right - rect.left, 435);
        EXPECT_EQ(rect.bottom - rect.top, 330);
        // Opaque mid grey, 0x80 being 128 per channel. OpensAndClosesTwice compares a pixel with
        // this colour to see that the editor drew over it.
        windows.push_back(std::make_unique<HostWindow>(rect.right - rect.left, rect.bottom - rect.top, 0xff808080u));
        HostWindow* w = windows.back().get();
        // The port goes in before drawClient, which has an editor to draw only once that has
        // attached itself to the window. The returned pointer stays good when more windows open,
        // because the growing vector moves the unique_ptrs and not the windows.
        setPort(w->record(), instance);
        w->drawClient();
        return w;
    }
    // A null port closes the window. A failing ASSERT ends this helper and not the calling test,
    // as in the other void helpers.
    void setPort(void* port, int32_t instance = 0) {
        RTASViewPort vp{sizeof vp, instance ? instance : id, port};
        ASSERT_EQ(Dispatcher(kRTASSelSetViewPort, &vp), kRTASNoErr);
    }
    void idle() {
        RTASInstance r{sizeof r, id};
        ASSERT_EQ(Dispatcher(kRTASSelIdle, &r), kRTASNoErr);
    }
    // The steps of a script are separated by newlines. Whenever the player calls the idle handler
    // the process gets a host idle, so the editor's refresh can run in the middle of a gesture.
    void play(HostWindow& w, const std::string& text) {
        MouseScript script;
        std::string error;
        ASSERT_TRUE(tamblor::window::parseMouseScript(text, script, &error)) << error;
        HostWindow::Handlers h;
        h.idle = [this] { idle(); };
        w.play(script, h);
    }
    void hostSet(int32_t index, int32_t value) {
        RTASControlValue r{sizeof r, id, index, value};
        ASSERT_EQ(Dispatcher(kRTASSelSetControlValue, &r), kRTASNoErr);
    }
    int32_t control(int32_t index, int32_t instance = 0) {
        RTASControlValue r{sizeof r, instance ? instance : id, index, 0};
        EXPECT_EQ(Dispatcher(kRTASSelGetControlValue, &r), kRTASNoErr);
        return r.value;
    }
    int32_t controlDefault(int32_t index) {
        RTASControlInfo info{};
        info.size = sizeof info;
        info.instance = id;
        info.index = index;
        EXPECT_EQ(Dispatcher(kRTASSelGetControlInfo, &info), kRTASNoErr);
        return info.defaultValue;
    }
    std::vector<uint8_t> state(int32_t instance) {
        // One record serves both calls: with data null it brings back the size, then it carries
        // the buffer allocated from that size. The final resize keeps the length the second call
        // reported.
        RTASChunk r{sizeof r, instance, RTAS_CONTROLS_STATE_CHUNK, 0, nullptr};
        EXPECT_EQ(Dispatcher(kRTASSelGetChunkSize, &r), kRTASNoErr);
        std::vector<uint8_t> data(size_t(r.dataSize));
        r.data = data.data();
        EXPECT_EQ(Dispatcher(kRTASSelGetChunk, &r), kRTASNoErr);
        data.resize(size_t(r.dataSize));
        return data;
    }
    // The effect holds what the host control says, as an effect given the control's value reads it back.
    void expectEffectHolds(int32_t index, int32_t value) {
        // A second effect given the same value supplies the expectation, so rounding inside the
        // effect happens on both sides of the comparison.
        binaural reference(nullptr);
        reference.setParameter(index, controlLongToFloat(value));
        EXPECT_FLOAT_EQ(effect()->getParameter(index), reference.getParameter(index)) << "parameter " << index;
    }
    // Every edit of the host's log went to `index`, inside a touch and a release of it.
    void expectEditsOf(int32_t index) {
        // Fatal, because the loop below would pass over an empty log without checking anything.
        ASSERT_FALSE(log.edits.empty());
        for (const auto& e : log.edits) EXPECT_EQ(e.first, index);
        // Guards front() and back(). A gesture gives at least one touch and one release, hence
        // two.
        ASSERT_GE(log.touches.size(), 2u);
        EXPECT_EQ(log.touches.front(), Touch(index, 1));
        EXPECT_EQ(log.touches.back(), Touch(index, 0));
    }

    std::vector<std::unique_ptr<HostWindow>> windows;
    RTASHostInterface host{};
    HostLog log;
    int32_t id = 0;
};

// Each case goes the whole way round: the script moves a control, the editor reports the edit to
// the host, and the new value comes back to the effect and the window. The scripts press in the
// middle of a control: the angle knob spans 5 to 71 across and 234 to 300 down, which gives 38,
// 267.
TEST_F(BinauralEditor, EachMouseEditReachesItsControlWithTouchAndRelease) {
    struct Case {
        const char* what;
        const char* script;
        int32_t index;
        // A function instead of a pointer to the control, since the control exists only while a
        // window is open and each case opens its own.
        CControl* (*control)(CVSTEditor*);
    };
    const Case cases[] = {
        {"angle knob", "press 38 267\nmove 38 257\nmove 38 247\nrelease 38 247", binaural::kAngle,
         [](CVSTEditor* e) -> CControl* { return e->getAzimuthKnob(); }},
        {"gain knob", "press 108 267\nmove 108 277\nrelease 108 277", binaural::kGain,
         [](CVSTEditor* e) -> CControl* { return e->getGainKnob(); }},
        {"position knob", "press 243 267\nmove 243 250\nrelease 243 250", binaural::kLfoPosition,
         [](CVSTEditor* e) -> CControl* { return e->getPositionKnob(); }},
        {"speed knob", "press 313 267\nmove 313 280\nrelease 313 280", binaural::kLfoSpeed,
         [](CVSTEditor* e) -> CControl* { return e->getSpeedKnob(); }},
        {"divide knob", "press 383 267\nmove 383 237\nrelease 383 237", binaural::kLfoDivide,
         [](CVSTEditor* e) -> CControl* { return e->getDivideKnob(); }},
        {"sync button", "press 174 295\nrelease 174 295", binaural::kLfoTempo,
         [](CVSTEditor* e) -> CControl* { return e->getSyncButton(); }},
        {"filter two button", "press 174 272\nrelease 174 272", binaural::kFilterNumber,
         [](CVSTEditor* e) -> CControl* { return e->getFilterTwoButton(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The first case takes the process from SetUp and the others get a new one, so each starts
        // from the defaults and sees no edits of the case before.
        if (c.index != binaural::kAngle) id = create();
        log = HostLog{};
        const int32_t before = control(c.index);
        auto w = open();
        play(*w, c.script);
        expectEditsOf(c.index);
        const int32_t now = control(c.index);
        // Catches a gesture that leaves the value as it was. The next check ties the last reported
        // edit to the value the control ended on.
        EXPECT_NE(now, before);
        EXPECT_EQ(log.edits.back().second, now);
        // The edit came back to the effect and to the control the way a host change does.
        expectEffectHolds(c.index, now);
        EXPECT_FLOAT_EQ(c.control(editor())->getValue(), controlLongToFloat(now));
        // Closed while `id` still names this case's process; the next case assigns a new one.
        setPort(nullptr);
    }
}

// One click edits two host controls, as a point has a value and a time. The envelope view starts
// at 210, 33 and is 200 pixels square; 6 pixels off each edge give the origin 216, 39 and the span
// 188. The click at 301, 100 is therefore time 85/188 = 0.452 and value 61/188 = 0.324, counted
// downwards.
TEST_F(BinauralEditor, EnvelopeEditsBecomeEditsOfTheEnvelopeControlsAndSurviveTheControlsState) {
    [[maybe_unused]] auto w = open();
    binaural* fx = effect();
    // The click time 0.452 lies nearest point 3 (time 3/7): its time and value move to the click.
    const float t = (301.f - 216.f) / 188.f, v = (100.f - 39.f) / 188.f;
    play(*w, "press 301 100\nrelease 301 100");
    // The constants count points from 1, so adding 3 gives the fourth one. Its default time is 3/7
    // = 0.429, closer to the click than its neighbours at 0.286 and 0.571.
    const int32_t timeIndex = binaural::kPointTime1 + 3, valueIndex = binaural::kPointValue1 + 3;
    std::vector<int32_t> edited;
    for (const auto& e : log.edits) edited.push_back(e.first);
    // Exactly two edits, the value first. The touch list shows the value released before the time
    // is touched, so the two gestures follow each other and do not nest.
    EXPECT_EQ(edited, (std::vector<int32_t>{valueIndex, timeIndex}));
    EXPECT_EQ(log.touches, (std::vector<Touch>{{valueIndex, 1}, {valueIndex, 0}, {timeIndex, 1}, {timeIndex, 0}}));
    // The tolerance leaves room for the way from float to a 32-bit control value and back. Host
    // control and effect are both checked, because the envelope writes the effect directly and the
    // effect alone would not show that the host was told.
    EXPECT_NEAR(controlLongToFloat(control(timeIndex)), t, 1e-6);
    EXPECT_NEAR(controlLongToFloat(control(valueIndex)), v, 1e-6);
    EXPECT_NEAR(fx->getParameter(timeIndex), t, 1e-6);
    EXPECT_NEAR(fx->getParameter(valueIndex), v, 1e-6);

    // Saved with the controls and restored into a new process, the envelope is the edited one.
    const std::vector<uint8_t> saved = state(id);
    const int32_t other = create();
    RTASChunk r{sizeof r, other, RTAS_CONTROLS_STATE_CHUNK, int32_t(saved.size()), const_cast<uint8_t*>(saved.data())};
    ASSERT_EQ(Dispatcher(kRTASSelSetChunk, &r), kRTASNoErr);
    // Values and times are numbered in one run, so a single loop covers both halves of the eight
    // points.
    for (int32_t k = binaural::kPointValue1; k <= binaural::kPointTime8; ++k)
        EXPECT_FLOAT_EQ(effect(other)->getParameter(k), fx->getParameter(k)) << "parameter " << k;
    // Automation of the untouched points leaves the edit alone.
    hostSet(timeIndex + 1, control(timeIndex + 1));
    EXPECT_NEAR(fx->getParameter(timeIndex), t, 1e-6);
}

TEST_F(BinauralEditor, HostChangesMoveTheRightControl) {
    // -1 can serve as the marker because control values run from 0 to 1.
    constexpr float kAsControl = -1;  // the control shows the host control's value
    [[maybe_unused]] auto w = open();
    CVSTEditor* e = editor();
    struct Case {
        int32_t index;
        float value;
        // Plain pointers are good enough here, as one window stays open for the whole test.
        CControl* control;
        float shown;
    };
    const Case cases[] = {
        {binaural::kGain, 0.25f, e->getGainKnob(), kAsControl},
        {binaural::kAngle, 0.8f, e->getAzimuthKnob(), kAsControl},
        {binaural::kLfoTempo, 1.f, e->getSyncButton(), 1.f},
        {binaural::kLfoDivide, 0.5f, e->getDivideKnob(), kAsControl},
        {binaural::kLfoSpeed, 0.3f, e->getSpeedKnob(), kAsControl},
        {binaural::kLfoPosition, 0.6f, e->getPositionKnob(), kAsControl},
        {binaural::kFilterNumber, 1.f, e->getFilterTwoButton(), 1.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        // Read just before the change, because an earlier row can have moved this control as a
        // side effect.
        const float before = c.control->getValue();
        hostSet(c.index, controlFloatToLong(c.value));
        // Read back from the host control and not taken from c.value, since the conversion to a
        // 32-bit integer can change the last digits.
        const float value = controlLongToFloat(control(c.index));
        EXPECT_FLOAT_EQ(c.control->getValue(), c.shown == kAsControl ? value : c.shown);
        EXPECT_NE(c.control->getValue(), before);
        expectEffectHolds(c.index, control(c.index));
    }
    // The cursor follows the position parameter, which the table left at 0.6.
    EXPECT_FLOAT_EQ(e->getEnvelope()->getCursor(), effect()->getParameter(binaural::kLfoPosition));
    // The filter set shows on both buttons: filter one is on exactly when the control is off.
    EXPECT_EQ(e->getFilterOneButton()->getValue(), 0.f);
    // INT32_MIN is the off end of a switch. The last row of the table left the filter set on, so
    // this is a real change.
    hostSet(binaural::kFilterNumber, INT32_MIN);
    EXPECT_EQ(e->getFilterOneButton()->getValue(), 1.f);
    EXPECT_EQ(e->getFilterTwoButton()->getValue(), 0.f);
    // Every envelope control redraws the envelope and nothing else moves.
    for (int32_t index = binaural::kPointValue1; index <= binaural::kPointTime8; ++index) {
        // The flags are cleared before each change so that the checks see that change alone. The
        // run includes the times of the first and last point, which the effect holds at 0 and 1;
        // the envelope is marked for redraw for those as well.
        e->getEnvelope()->setDirty(false);
        e->getGainKnob()->setDirty(false);
        hostSet(index, controlFloatToLong(0.5f));
        EXPECT_TRUE(e->getEnvelope()->isDirty()) << index;
        EXPECT_FALSE(e->getGainKnob()->isDirty()) << index;
    }
    EXPECT_TRUE(log.edits.empty()) << "a host change came back as a user edit";
}

// Both buttons show one control, off meaning filter one and on meaning filter two. Pressing filter
// one while it is lit switches it off, and the complement goes to the control, so filter two comes
// on and the choice is never empty.
TEST_F(BinauralEditor, FilterOnePressedWhileOnSelectsFilterTwo) {
    [[maybe_unused]] auto w = open();
    CVSTEditor* e = editor();
    ASSERT_EQ(e->getFilterOneButton()->getValue(), 1.f);
    play(*w, "press 174 249\nrelease 174 249");
    expectEditsOf(binaural::kFilterNumber);
    EXPECT_EQ(control(binaural::kFilterNumber), INT32_MAX);
    EXPECT_EQ(e->getFilterTwoButton()->getValue(), 1.f);
    EXPECT_EQ(e->getFilterOneButton()->getValue(), 0.f);
    EXPECT_EQ(effect()->filterSet, 1);
}

TEST_F(BinauralEditor, OptionClickResetsAKnobToTheHostDefault) {
    [[maybe_unused]] auto w = open();
    // The angle is first moved away from its default; otherwise a reset could not be told from a
    // click that was ignored.
    hostSet(binaural::kAngle, controlFloatToLong(0.9f));
    play(*w, "press 38 267 option\nrelease 38 267");
    expectEditsOf(binaural::kAngle);
    // Compared as integers: the control has to land on the host's exact default and not on a float
    // close to it.
    EXPECT_EQ(control(binaural::kAngle), controlDefault(binaural::kAngle));
    EXPECT_FLOAT_EQ(editor()->getAzimuthKnob()->getValue(), controlLongToFloat(controlDefault(binaural::kAngle)));
    // With Command held as well the knob drags instead.
    log = HostLog{};
    // Modifiers are given per step and so are repeated through the drag. The knob starts at the
    // default left by the reset above, so a different value at the end shows that it was dragged.
    play(*w, "press 38 267 option+command\nmove 38 257 option+command\nrelease 38 257 option+command");
    expectEditsOf(binaural::kAngle);
    EXPECT_NE(control(binaural::kAngle), controlDefault(binaural::kAngle));
}

TEST_F(BinauralEditor, ColourSchemePressedTwiceReturnsToTheDefaults) {
    [[maybe_unused]] auto w = open();
    CColor* palette = editor()->getPalette();
    // getPalette gives the editor's live array, so the defaults are copied before the first press
    // changes it.
    const CColor defaults[4] = {palette[0], palette[1], palette[2], palette[3]};
    play(*w, "press 423 308\nrelease 423 308");
    // At least one of the first three colours has to change, while the fourth stays as it is.
    EXPECT_FALSE(palette[0] == defaults[0] && palette[1] == defaults[1] && palette[2] == defaults[2]);
    EXPECT_EQ(palette[3], defaults[3]);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(palette[i].alpha, 255);
    play(*w, "press 423 308\nrelease 423 308");
    for (int i = 0; i < 4; ++i) EXPECT_EQ(palette[i], defaults[i]) << i;
    EXPECT_TRUE(log.edits.empty());
}

TEST_F(BinauralEditor, NoControlIsUnderTheMouseForTheHost) {
    [[maybe_unused]] auto w = open();
    for (auto [h, v] : {std::pair<int16_t, int16_t>{38, 267}, {174, 249}, {300, 100}, {-5, 1000}}) {
        // The index starts at 7 so that a 0 afterwards shows the call wrote it. The points are a
        // knob, a button, the envelope and one outside the window.
        RTASChoose c{sizeof c, id, h, v, 7};
        EXPECT_EQ(Dispatcher(kRTASSelChooseControl, &c), kRTASNoErr);
        EXPECT_EQ(c.index, 0);
    }
}

TEST_F(BinauralEditor, IdleRefreshesAtMostEvery120Milliseconds) {
    // The wrap comes 50 ms after the opening, inside the first 120 ms interval, where arithmetic
    // that mixed truncated and full times would go wrong.
    gFakeNow = (uint64_t(1) << 32) - 50000;  // the low word wraps between refreshes
    // Installed before the window opens, because the first interval is counted from the opening.
    setShellEditorClock(fakeClock);
    [[maybe_unused]] auto w = open();
    CVSTEditor* e = editor();
    binaural* fx = effect();
    // The angle goes straight into the effect, past the host, so the knob can learn of it only
    // from the idle refresh.
    auto refreshedTo = [&](float angle) {
        fx->setParameter(binaural::kAngle, angle);
        idle();
        return std::fabs(e->getAzimuthKnob()->getValue() - angle) < 1e-5f;
    };
    gFakeNow += 119999;
    EXPECT_FALSE(refreshedTo(0.1f));
    gFakeNow += 1;
    EXPECT_TRUE(refreshedTo(0.2f));
    int refreshes = 0;
    for (int i = 0; i < 100; ++i) {
        gFakeNow += 10000;  // a second of host idles every 10 ms
        // Successive angles lie 0.005 apart, far more than the tolerance of 1e-5, so a knob still
        // showing an earlier angle is not counted.
        refreshes += refreshedTo(0.3f + 0.005f * float(i));
    }
    // The last refresh was just before the loop. Idles at 120, 240 and so on up to 960 ms refresh,
    // which makes 8; a ninth would be due at 1080 ms, after the 1000 ms have run out.
    EXPECT_EQ(refreshes, 8);
}

TEST_F(BinauralEditor, OpensAndClosesTwice) {
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        auto w = open();
        ASSERT_TRUE(w->hasClient());
        ASSERT_NE(editor()->getFrame(), nullptr);
        // The knob face is drawn where the grey window was.
        EXPECT_NE(w->pixel(38, 267), (tamblor::window::Rgba{128, 128, 128, 255}));
        play(*w, "press 38 267\nmove 38 250\nrelease 38 250");
        EXPECT_FALSE(log.edits.empty());
        setPort(nullptr);
        EXPECT_FALSE(w->hasClient());
        // Closing takes down the frame and its controls while the editor itself stays with the
        // effect. Control pointers fetched before a close must be fetched again after reopening.
        EXPECT_EQ(editor()->getFrame(), nullptr);
        EXPECT_EQ(editor()->getAzimuthKnob(), nullptr);
        // Host calls with the window closed reach nothing.
        hostSet(binaural::kAngle, 0);
        idle();
    }
    // A second window without closing the first: the first is let go.
    auto first = open();
    auto second = open();
    // No null port came in between, so the editor has to detach from the first window by itself.
    EXPECT_FALSE(first->hasClient());
    EXPECT_TRUE(second->hasClient());
    setPort(nullptr);
    EXPECT_FALSE(second->hasClient());
}

TEST_F(BinauralEditor, DeletingTheProcessWithTheWindowOpenClosesIt) {
    [[maybe_unused]] auto w = open();
    play(*w, "press 38 267\nmove 38 250\nrelease 38 250");
    // After this call `id` names no process, hence the create() below.
    RTASInstance del{sizeof del, id};
    ASSERT_EQ(Dispatcher(kRTASSelDeleteProcess, &del), kRTASNoErr);
    EXPECT_FALSE(w->hasClient());
    // Unloading the plug-in with a window open does the same.
    id = create();
    auto w2 = open();
    ASSERT_TRUE(w2->hasClient());
    ASSERT_EQ(CloseMachOPlugIn(), kRTASNoErr);
    EXPECT_FALSE(w2->hasClient());
    // Loaded again so that TearDown has a plug-in to close.
    ASSERT_EQ(NewMachOPlugIn("binaural-vst.so", RTAS_ABI_VERSION), kRTASNoErr);
}

// The window's controls in the order they are added: class, rectangle, tag and set-up.
TEST_F(BinauralEditor, LayoutTagsAndSetUp) {
    [[maybe_unused]] auto w = open();
    CVSTEditor* e = editor();
    CFrame* frame = e->getFrame();
    ASSERT_NE(frame, nullptr);
    CRect size;
    frame->getViewSize(size);
    EXPECT_EQ((std::vector<long>{size.left, size.top, size.right, size.bottom}), (std::vector<long>{0, 0, 435, 330}));
    EXPECT_EQ(frame->getBackgroundColor(), (CColor{255, 255, 255, 255}));

    // Rows and views are matched by position, since tags repeat: 1000 and 1001 both occur more
    // than once. The knobs and the sync button carry their host control's index as tag, such as 2
    // for the gain; the two filter buttons share control 6 and carry 1006 and 2006.
    struct Row {
        const char* what;
        bool (*isClass)(CView*);
        int left, top, right, bottom;
        long tag;
        const char* label;  // nullptr: not checked
    };
// Makes a captureless lambda that converts to the isClass pointer; a type cannot itself be stored
// in the table. Classes derived from T pass as well.
#define CLASS_OF(T) [](CView* v) { return dynamic_cast<T*>(v) != nullptr; }
    const Row rows[] = {
        {"logo", CLASS_OF(VGLogo), 5, 5, 430, 31, 1234, "+ b i n a u r a l"},
        {"splash", CLASS_OF(CSplashScreen), 5, 5, 430, 26, 748, nullptr},
        {"spect", CLASS_OF(VGSpect), 5, 33, 205, 233, 1001, nullptr},
        {"envelope", CLASS_OF(VGEnvelope), 210, 33, 410, 233, 1003, nullptr},
        {"azimuth knob", CLASS_OF(VGGrommetKnob), 5, 234, 71, 300, 3, nullptr},
        {"azimuth label", CLASS_OF(VGSimpleLabel), 5, 300, 65, 315, 1000, "angle"},
        {"gain knob", CLASS_OF(VGGrommetKnob), 75, 234, 141, 300, 2, nullptr},
        {"gain label", CLASS_OF(VGSimpleLabel), 75, 300, 135, 315, 1000, "gain"},
        {"filter one", CLASS_OF(VGTextButton), 142, 240, 207, 258, 1006, "filter one"},
        {"filter two", CLASS_OF(VGTextButton), 142, 263, 207, 281, 2006, "filter two"},
        {"sync", CLASS_OF(VGTextButton), 142, 286, 207, 304, 4, "lfo sync"},
        {"position knob", CLASS_OF(VGGrommetKnob), 210, 234, 276, 300, 8, nullptr},
        {"position label", CLASS_OF(VGSimpleLabel), 210, 300, 270, 315, 1001, "lfo position"},
        {"speed knob", CLASS_OF(VGGrommetKnob), 280, 234, 346, 300, 7, nullptr},
        {"speed label", CLASS_OF(VGSimpleLabel), 280, 300, 340, 315, 1002, "lfo speed"},
        {"divide knob", CLASS_OF(VGGrommetKnob), 350, 234, 416, 300, 5, nullptr},
        {"divide label", CLASS_OF(VGSimpleLabel), 350, 300, 410, 315, 1000, "lfo divide"},
        {"meter", CLASS_OF(VGVertMeter), 415, 35, 432, 253, 1005, nullptr},
        {"colour button", CLASS_OF(VGTargetButton), 415, 300, 432, 317, 1206, ""},
        {"credits", CLASS_OF(VGBottomLabel), 0, 320, 435, 330, 999, nullptr},
    };
#undef CLASS_OF
    // Fatal, because the loop indexes rows by the frame's own count.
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
        auto* c = dynamic_cast<CControl*>(v);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->getTag(), row.tag);
        if (row.label) {
            auto* vg = dynamic_cast<VGControl*>(v);
            ASSERT_NE(vg, nullptr);
            EXPECT_STREQ(vg->getLabelText(), row.label);
        }
    }

    // Knobs: display range, integer snap, value and unit from the effect, default from the host control.
    binaural* fx = effect();
    // max and min are the displayed range, while the knob's value and default are fractions from 0
    // to 1: an angle of 0.5 shows as 0 between -180 and 180. The divide knob snaps to whole
    // numbers, so number d is the fraction (d - 1) / 10.
    struct Knob {
        VGGrommetKnob* knob;
        int32_t index;
        float max, min;
        bool snap;
    };
    const Knob knobs[] = {{e->getAzimuthKnob(), binaural::kAngle, 180, -180, false},
                          {e->getGainKnob(), binaural::kGain, 12, -12, false},
                          {e->getPositionKnob(), binaural::kLfoPosition, 1, 0, false},
                          {e->getSpeedKnob(), binaural::kLfoSpeed, 1, -1, false},
                          {e->getDivideKnob(), binaural::kLfoDivide, 11, 1, true}};
    for (const Knob& k : knobs) {
        SCOPED_TRACE(k.index);
        EXPECT_EQ(k.knob->getDisplayMax(), k.max);
        EXPECT_EQ(k.knob->getDisplayMin(), k.min);
        EXPECT_EQ(k.knob->getIntegerSnap(), k.snap);
        char unit[64] = {};
        fx->getParameterLabel(k.index, unit);
        EXPECT_STREQ(k.knob->getUnitText(), unit);
        EXPECT_FLOAT_EQ(k.knob->getValue(), controlLongToFloat(control(k.index)));
        EXPECT_FLOAT_EQ(k.knob->getDefaultValue(), controlLongToFloat(controlDefault(k.index)));
    }
    // Switches: filter one shows the complement of the filter-set control, default included.
    EXPECT_EQ(e->getFilterOneButton()->getValue(), 1.f);
    EXPECT_EQ(e->getFilterOneButton()->getDefaultValue(), 1.f);
    EXPECT_EQ(e->getFilterTwoButton()->getValue(), 0.f);
    EXPECT_EQ(e->getFilterTwoButton()->getDefaultValue(), 0.f);
    EXPECT_EQ(e->getSyncButton()->getValue(), 0.f);
    EXPECT_EQ(e->getMeter()->getValue(), 0.f);
    EXPECT_EQ(e->getColourButton()->getValue(), 0.f);

    const CColor defaults[4] = {{240, 145, 116, 255}, {232, 133, 10, 255}, {203, 0, 40, 255}, {0, 0, 0, 255}};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(e->getPalette()[i], defaults[i]) << i;

    // The spectrum record: input and each ear's output with that ear's filter response.
    const VGSpectData& d = e->getSpectData();
    EXPECT_EQ(d.bins, fx->halfSize);
    EXPECT_EQ(d.panes, 2);
    EXPECT_EQ(d.channels, 2);
    EXPECT_EQ((std::vector<float>{d.spectTopDb, d.spectBottomDb, d.curveTopDb, d.curveBottomDb}),
              (std::vector<float>{0, -96, 0, -96}));
    EXPECT_EQ(d.curveMode, 1);
    ASSERT_NE(d.edited, nullptr);
    EXPECT_EQ(*d.edited, 0);
    EXPECT_EQ(d.spectA1, fx->inputSpectrum);
    EXPECT_EQ(d.spectB1, fx->inputSpectrum);
    EXPECT_EQ(d.spectA2, fx->displayLeft);
    EXPECT_EQ(d.spectB2, fx->displayRight);
    EXPECT_EQ(d.curve1, fx->filterSpectrum[0]);
    EXPECT_EQ(d.curve2, fx->filterSpectrum[1]);
    EXPECT_EQ(d.overlay1, nullptr);
    EXPECT_EQ(d.overlay2, nullptr);
    EXPECT_EQ(d.norm, nullptr);
    ASSERT_NE(fx->currentTable, nullptr);
    EXPECT_EQ(d.gain, &fx->currentTable->inputGain);
    ASSERT_NE(d.scale1, nullptr);
    EXPECT_EQ(*d.scale1, 0.5f);
    EXPECT_EQ(d.scale2, d.scale1);
    ASSERT_NE(d.rotation, nullptr);
    EXPECT_EQ(*d.rotation, 0);
    ASSERT_NE(d.logScale, nullptr);
    EXPECT_EQ(*d.logScale, 0);
    EXPECT_EQ(d.sampleRate, fx->getSampleRate());
}

// The host may close a window twice, or close it after the library let its view go.
TEST_F(BinauralEditor, ClosingTwiceIsHarmless) {
    [[maybe_unused]] auto w = open();
    setPort(nullptr);
    setPort(nullptr);
    EXPECT_EQ(editor()->getFrame(), nullptr);
    auto again = open();
    ASSERT_TRUE(again->hasClient());
    // The log is still empty here, so the check shows that a window reopened after a double close
    // reports edits as usual.
    play(*again, "press 38 267\nmove 38 250\nrelease 38 250");
    expectEditsOf(binaural::kAngle);
    setPort(nullptr);
    setPort(nullptr);
    // The library's own view selectors: made, closed, deleted, closed again.
    RTASInstance view{sizeof view, id};
    RTASRect rect{sizeof rect, id, 0, 0, 0, 0};
    ASSERT_EQ(Dispatcher(kRTASSelGetViewRect, &rect), kRTASNoErr);
    ASSERT_EQ(Dispatcher(kRTASSelCreateView, &view), kRTASNoErr);
    // The view exists but was given no window. Closing has to work in this state and again once
    // the view is deleted.
    setPort(nullptr);
    ASSERT_EQ(Dispatcher(kRTASSelDeleteView, &view), kRTASNoErr);
    setPort(nullptr);
    idle();
}

TEST_F(BinauralEditor, CustomUICallsBeforeTheWindowOpensAreHarmless) {
    auto* process = dynamic_cast<CBinauralNoUIProcessRTAS*>(RTASFindProcess(id));
    ASSERT_NE(process, nullptr);
    binaural* fx = effect();
    CBinauralCustomUI ui(process->getProcessInterface());
    // Constructing the custom UI is enough to give the effect its editor, with no window involved.
    ASSERT_NE(ui.getEditor(), nullptr);
    EXPECT_EQ(fx->getEditor(), ui.getEditor());
    const float angle = fx->getParameter(binaural::kAngle);
    EXPECT_EQ(ui.close(), 0);
    // This call is for moving a control of the window. With none open it returns 0 and leaves the
    // effect's parameter alone.
    EXPECT_EQ(ui.setControlValue(binaural::kAngle, INT32_MAX), 0);
    EXPECT_EQ(fx->getParameter(binaural::kAngle), angle);
    ui.idle();
    ui.draw(0, 0, 435, 330);
    EXPECT_EQ(ui.mouseDown(38, 267), 0);
    ui.setControlHighlight(3, true, 1);
    int32_t index = 9;
    ui.getControlIndexFromPoint(38, 267, &index);
    EXPECT_EQ(index, 0);
    int16_t l = -1, t = -1, r = -1, b = -1;
    ui.getRect(&l, &t, &r, &b);
    EXPECT_EQ((std::vector<int16_t>{l, t, r, b}), (std::vector<int16_t>{0, 0, 435, 330}));
    // The rectangle is kept even without a window and comes back from the next getRect.
    ui.setRect(0, 0, 200, 100);
    ui.getRect(&l, &t, &r, &b);
    EXPECT_EQ((std::vector<int16_t>{l, t, r, b}), (std::vector<int16_t>{0, 0, 200, 100}));
    // A second custom UI of the same effect takes the editor over rather than orphaning it.
    CBinauralCustomUI again(process->getProcessInterface());
    EXPECT_EQ(again.getEditor(), ui.getEditor());
}

TEST_F(BinauralEditor, WithoutAProcessOnlyTheEffectIsWritten) {
    HostWindow w(435, 330);  // outlives the effect, which deletes the editor
    binaural fx(nullptr);
    // There is no delete for this object because the effect owns it. With a null process a knob
    // edit has no host control to pass through, which is the way it reaches the effect in the
    // other tests; the envelope writes the effect itself.
    auto* e = new CVSTEditor(nullptr, &fx);
    ASSERT_TRUE(e->open(w.record()));
    w.drawClient();
    MouseScript script;
    ASSERT_TRUE(tamblor::window::parseMouseScript(
        "press 38 267\nmove 38 247\nrelease 38 247\npress 301 100\nrelease 301 100", script));
    const float angle = fx.getParameter(binaural::kAngle);
    w.play(script);
    EXPECT_EQ(fx.getParameter(binaural::kAngle), angle);  // a knob edit needs the host
    EXPECT_NEAR(fx.getParameter(binaural::kPointTime1 + 3), (301.f - 216.f) / 188.f, 1e-6);  // the envelope does not
    e->close();
    EXPECT_FALSE(w.hasClient());
}

}  // namespace
