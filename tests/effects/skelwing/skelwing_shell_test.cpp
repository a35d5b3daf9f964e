// The skelwing plug-in through the RTAS library: what the host sees, note-ons turned into control changes,
// controls reaching the engine, bypass, the render against the VST effect, and the plug-in window.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CSkelwingProcess.h"
#include "CSkelwingVSTEditor.h"
#include "ControlValue.h"
#include "RTASLibrary.h"
#include "Skelwing.h"
#include "mousescript.h"
#include "rtasabi.h"
#include "testsupport.h"
#include "vgframeplaces.h"
#include "window.h"

extern "C" {
// The plug-in's whole C interface as the host sees it: open, close, and one dispatcher whose
// selector tells it which record type the untyped pointer leads to.
int32_t NewMachOPlugIn(const char* bundlePath, int32_t abiVersion);
int32_t CloseMachOPlugIn(void);
int32_t Dispatcher(int32_t selector, void* record);
}

namespace {

using tamblor::window::HostWindow;

// What the plug-in reported through the host callbacks. Tests assign a fresh HostLog just before
// the action they measure, so reports from set-up are not counted.
struct HostLog {
    std::vector<std::pair<int32_t, int32_t>> edits;  // control, value
    // control, then 1 for a touch and 0 for a release
    std::vector<std::pair<int32_t, int32_t>> touches;
};

// Plays the RTAS host: SetUp opens the library and fills in the callbacks, the helpers wrap the
// dispatcher's records, and TearDown closes the library. The windows are members, so they live
// until the fixture is destroyed, which is after the close: a window record the plug-in still
// holds stays valid until then.
class SkelwingShell : public ::testing::Test {
protected:
    void SetUp() override {
        // A failure here ends SetUp and skips the test body, so no test runs on a library that did
        // not open.
        ASSERT_EQ(NewMachOPlugIn("skelwing-vst.so", RTAS_ABI_VERSION), kRTASNoErr);
        host.size = sizeof host;
        host.version = 2;
        // The callbacks are lambdas without captures, since they must convert to plain C function
        // pointers; the context is their only way back to the fixture.
        host.context = this;
        host.getTempo = [](void* ctx, double* bpm) -> int32_t {
            *bpm = static_cast<SkelwingShell*>(ctx)->tempo;
            return 0;
        };
        // The instance argument is ignored, so edits from every instance a test creates land in
        // the same log.
        host.controlEdited = [](void* ctx, int32_t, int32_t index, int32_t value) {
            static_cast<SkelwingShell*>(ctx)->log.edits.emplace_back(index, value);
        };
        host.controlTouched = [](void* ctx, int32_t, int32_t index, int32_t touched) {
            static_cast<SkelwingShell*>(ctx)->log.touches.emplace_back(index, touched);
        };
    }
    void TearDown() override { CloseMachOPlugIn(); }

    // Type 1 is the stereo type and type 0 the mono one. The record carries the address of the
    // fixture's host interface, and its last field, 0 on the way in, comes back as the new
    // instance's id.
    int32_t create(int32_t type = 1, int32_t rate = 44100) {
        RTASCreateProcess r{sizeof r, type, rate, &host, 0};
        EXPECT_EQ(Dispatcher(kRTASSelCreateProcess, &r), kRTASNoErr);
        return r.instance;
    }
    // Null when the id finds no process or one of another class; effectOf passes that null on, and
    // the tests use its result unchecked, so they must give it a live id.
    CSkelwingProcessRTAS* process(int32_t id) { return dynamic_cast<CSkelwingProcessRTAS*>(RTASFindProcess(id)); }
    Skelwing* effectOf(int32_t id) { return process(id) ? process(id)->getEffect() : nullptr; }
    // Values span the whole int32 range whatever the control's units: INT32_MIN is the minimum,
    // INT32_MAX the maximum and 0 the middle, so 0 on feedback (0 to 200) means 100. A failed
    // ASSERT leaves only this helper, and the test goes on.
    void set(int32_t id, int32_t index, int32_t value) {
        RTASControlValue r{sizeof r, id, index, value};
        ASSERT_EQ(Dispatcher(kRTASSelSetControlValue, &r), kRTASNoErr);
    }
    // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
    // returns a value.
    int32_t get(int32_t id, int32_t index) {
        RTASControlValue r{sizeof r, id, index, 0};
        EXPECT_EQ(Dispatcher(kRTASSelGetControlValue, &r), kRTASNoErr);
        return r.value;
    }
    // Only posts the events. The tests render a block afterwards and then look for the effect,
    // because an event's first field is its frame offset within a block.
    void midi(int32_t id, std::vector<RTASMIDIEvent> events) {
        RTASMIDI m{sizeof m, id, int32_t(events.size()), events.data()};
        ASSERT_EQ(Dispatcher(kRTASSelPostMIDI, &m), kRTASNoErr);
    }
    // The record has no channel count, so both lists must hold as many buffers as the instance's
    // type has channels: two for type 1.
    void render(int32_t id, const std::vector<const float*>& in, const std::vector<float*>& out, int32_t frames) {
        RTASRender r{sizeof r, id, in.data(), out.data(), frames};
        ASSERT_EQ(Dispatcher(kRTASSelRender, &r), kRTASNoErr);
    }
    // Gives a stereo instance one block in which to handle posted events. Both inputs can share
    // one buffer of zeros, as they are only read; the outputs need one each, and what they receive
    // is dropped.
    void renderSilence(int32_t id, int32_t frames = 64) {
        const size_t n = size_t(frames);
        std::vector<float> in(n, 0.0f), l(n, 0.0f), r(n, 0.0f);
        render(id, {in.data(), in.data()}, {l.data(), r.data()}, frames);
    }
    std::string display(int32_t id, VstInt32 index) {
        char text[256] = {};
        effectOf(id)->getParameterDisplay(index, text);
        return text;
    }
    // Takes the host's steps in order: ask for the view's size, make a window of that size, hand
    // over its record, then draw it. The fixture owns the window through a unique_ptr, so the
    // returned pointer stays good even when the list grows.
    HostWindow* open(int32_t id) {
        RTASRect rect{sizeof rect, id, 0, 0, 0, 0};
        EXPECT_EQ(Dispatcher(kRTASSelGetViewRect, &rect), kRTASNoErr);
        EXPECT_EQ(rect.right - rect.left, 425);
        EXPECT_EQ(rect.bottom - rect.top, 155);
        windows.push_back(std::make_unique<HostWindow>(rect.right - rect.left, rect.bottom - rect.top, 0xff808080u));
        HostWindow* w = windows.back().get();
        RTASViewPort vp{sizeof vp, id, w->record()};
        EXPECT_EQ(Dispatcher(kRTASSelSetViewPort, &vp), kRTASNoErr);
        w->drawClient();
        return w;
    }
    // The text has one mouse action a line, with the position in window pixels and an optional
    // modifier, as in "press 388 69 option".
    void play(HostWindow& w, const std::string& text) {
        tamblor::window::MouseScript script;
        std::string error;
        ASSERT_TRUE(tamblor::window::parseMouseScript(text, script, &error)) << error;
        w.play(script, HostWindow::Handlers{});
    }

    // What the getTempo callback answers. The render comparison sets its reference effect to the
    // same 120, so the two must change together.
    double tempo = 120;
    RTASHostInterface host{};
    HostLog log;
    std::vector<std::unique_ptr<HostWindow>> windows;
};

TEST_F(SkelwingShell, HostSeesAMonoAndAStereoTypeWithMIDI) {
    RTASGroupInfo g{};
    g.size = sizeof g;
    ASSERT_EQ(Dispatcher(kRTASSelGetGroupInfo, &g), kRTASNoErr);
    EXPECT_STREQ(g.names, "Tamblor +skelwing\n+skelwing\n+skw");
    EXPECT_EQ(g.manufacturer, FourCC("TMBR"));
    EXPECT_EQ(g.wantsMIDI, 1);
    EXPECT_STREQ(g.viewNames, "SkelwingView");
    ASSERT_EQ(g.numTypes, 2);
    // Indexed by type: 0 is the mono type and 1 the stereo one, which is why the channel counts
    // below are i + 1.
    const uint32_t codes[2] = {FourCC("+sk1"), FourCC("+sk2")};
    for (int32_t i = 0; i < 2; ++i) {
        RTASTypeInfo t{};
        t.size = sizeof t;
        t.typeIndex = i;
        ASSERT_EQ(Dispatcher(kRTASSelGetTypeInfo, &t), kRTASNoErr);
        EXPECT_EQ(t.productCode, FourCC("+skw"));
        EXPECT_EQ(t.typeCode, codes[i]);
        EXPECT_EQ(t.thirdValue, 16);
        EXPECT_EQ(t.inputChannels, i + 1);
        EXPECT_EQ(t.outputChannels, i + 1);
        EXPECT_STREQ(t.names, "Tamblor +skelwing");
        EXPECT_STREQ(t.pageTables, "SkelwingPageTables");
    }
}

TEST_F(SkelwingShell, ControlList) {
    const int32_t id = create();
    // One control as the host should see it, with the range and default in the control's own
    // units. The name holds the long and the short form, parted by a line break.
    struct Row {
        const char* id;
        const char* name;
        int32_t kind;
        double min, max, defaultNumber;
    };
    const Row rows[] = {
        {"bypa", "Master Bypass\nBypass", kRTASControlOnOff, 0, 1, 0},
        {"knb1", "time\nTime", kRTASControlLogTime, 0.02, 10.0, 1.0},
        {"knba", "pitch shift\nPSft", kRTASControlLinear, 0, 34, 0},
        {"knb3", "feedback\nFB", kRTASControlLinear, 0, 200, 0},
        {"knb8", "octave\nOctv", kRTASControlLinear, -3, 3, 0},
        {"knb9", "loop depth\nLpDp", kRTASControlLinear, 0, 100, 25},
        {"knbc", "mix\nMix", kRTASControlLinear, 0, 100, 50},
        {"but1", "time lock\nTmeLck", kRTASControlOnOff, 0, 1, 0},
        {"but2", "MIDI tuning\nMIDITun", kRTASControlOnOff, 0, 1, 0},
    };
    CProcess* p = process(id);
    ASSERT_EQ(p->GetNumControls(), 9);
    // Controls count from 1 and the rows from 0, so control i is checked against rows[i - 1].
    // Moving a row would also break the control numbers used all through these tests.
    for (int32_t i = 1; i <= 9; ++i) {
        const Row& r = rows[i - 1];
        SCOPED_TRACE(r.id);
        RTASControlInfo info{};
        info.size = sizeof info;
        info.instance = id;
        info.index = i;
        ASSERT_EQ(Dispatcher(kRTASSelGetControlInfo, &info), kRTASNoErr);
        // FourCC takes an array of five characters, but the row holds a pointer, so the cast views
        // the id as four letters and their terminator. Every id must therefore be exactly four
        // characters long.
        EXPECT_EQ(info.id, FourCC(*reinterpret_cast<const char(*)[5]>(r.id)));
        EXPECT_STREQ(info.name, r.name);
        EXPECT_EQ(info.kind, r.kind);
        EXPECT_TRUE(info.automatable);
        // A switch's range is not checked, though its row holds 0 and 1.
        if (r.kind != kRTASControlOnOff) {
            EXPECT_DOUBLE_EQ(info.min, r.min);
            EXPECT_DOUBLE_EQ(info.max, r.max);
        }
        if (r.kind == kRTASControlLinear) {
            EXPECT_EQ(info.step, 1.0);
        }
        // The default arrives as a raw int32 and is turned back into units by the control itself.
        // A small tolerance is needed because a number such as 25 of 100 need not fall exactly on
        // an int32 step.
        EXPECT_NEAR(p->GetControl(i)->ValueToNumber(info.defaultValue), r.defaultNumber, 1e-6);
    }
    // The stereo type's effect runs both channels; the mono type's one.
    EXPECT_EQ(effectOf(id)->stereo, 1);
    EXPECT_EQ(effectOf(create(0))->stereo, 0);
}

// A note-on moves control 3 to its ratio step and control 5 to its octave, as a user edit, and the
// effect follows at once.
TEST_F(SkelwingShell, NoteOnsBecomeControlChanges) {
    struct Case {
        int note;
        bool twelveTet;
        const char* pitch;
        const char* octave;
    };
    // The expected texts follow from note % 12 for the step and note / 12 - 5 for the octave, held
    // to -3..3. Note 73 gives step 1 (100c) and octave 1; note 127 gives step 7 (3:2) and 5, held
    // to 3; note 0 gives step 0 and -5, held to -3.
    const Case cases[] = {{69, false, "5:3", "0"},  {69, true, "900c", "0"},   {0, false, "1:1", "-3"},
                          {127, false, "3:2", "3"}, {61, false, "16:15", "0"}, {73, true, "100c", "1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        const int32_t id = create();
        if (c.twelveTet) set(id, 9, INT32_MAX);
        // Cleared after the tuning switch is set, so that the two edits counted below can come
        // only from the note.
        log = HostLog{};
        midi(id, {{3, 0x90, uint8_t(c.note), 100, 0}});
        renderSilence(id);
        EXPECT_EQ(display(id, Skelwing::kPitchFactor), c.pitch);
        EXPECT_EQ(display(id, Skelwing::kOctave), c.octave);
        // Pitch first, then octave, and both every time: note 0 asks for 1:1, where the pitch
        // control already stands, and still yields two edits.
        ASSERT_EQ(log.edits.size(), 2u);
        EXPECT_EQ(log.edits[0].first, 3);
        EXPECT_EQ(log.edits[1].first, 5);
    }
    // Note 69 puts control 5 just below 0 (octave 0), and control 0 sets its minimum.
    const int32_t id = create();
    midi(id, {{0, 0x90, 69, 100, 0}});
    renderSilence(id);
    EXPECT_EQ(get(id, 5), skelwingOctaveControlValue(0));
    EXPECT_EQ(skelwingOctaveControlValue(-3), INT32_MIN);
    EXPECT_EQ(skelwingOctaveControlValue(3), INT32_MAX);
    // Note-offs, velocity 0, other messages and events past the block are not notes.
    const int32_t quiet = create();
    log = HostLog{};
    // In order: a note-off, a note-on with velocity 0, a controller message, and a real note-on at
    // offset 65. The block below covers frames 0 to 63, so the last one falls outside it.
    midi(quiet, {{0, 0x80, 69, 100, 0}, {1, 0x90, 69, 0, 0}, {2, 0xB0, 1, 100, 0}, {65, 0x90, 69, 100, 0}});
    renderSilence(quiet, 64);
    EXPECT_TRUE(log.edits.empty());
}

// Every ratio step and octave a note can give, set as a control, reaches the engine as that step.
TEST_F(SkelwingShell, EveryStepAndOctaveSurvivesTheControl) {
    const int32_t id = create();
    Skelwing* fx = effectOf(id);
    for (int step = 0; step < skw::kNumRatios; ++step) {
        set(id, 3, skelwingPitchControlValue(step));
        // The 0..1 parameter times the 35 ratios, cut to a whole number, gives the step. Step 19
        // thus needs a parameter from 19/35 up to but not including 20/35; a value rounded just
        // below 19/35 would play step 18.
        EXPECT_EQ(int(std::trunc(35.0f * fx->getParameter(Skelwing::kPitchFactor))), step) << step;
    }
    for (int octave = -3; octave <= 3; ++octave) {
        set(id, 5, skelwingOctaveControlValue(octave));
        // With the pitch at 0 (1:1) only the octave counts. The increment is the speed ratio less
        // 1: -0.875 for octave -3, 0 for octave 0 and 7 for octave 3.
        EXPECT_FLOAT_EQ(fx->engine.headIncrementFor(0, fx->getParameter(Skelwing::kOctave)),
                        float(std::exp2(octave) - 1))
            << octave;
    }
}

TEST_F(SkelwingShell, BypassCopiesWithoutRunningTheEffect) {
    const int32_t id = create();
    set(id, 1, INT32_MAX);
    // Equal output alone would not show that the effect was skipped, so the engine's write
    // position is compared too: it must not move during the block.
    const int32_t write = effectOf(id)->engine.writeIndex;
    std::vector<float> l(1000), r(1000), outL(1000), outR(1000);
    tamblor::test::Noise(tamblor::test::seed(), 0.7f).fill(l);
    // A different seed for the right channel, so swapped or doubled channels would fail the
    // comparison.
    tamblor::test::Noise(tamblor::test::seed() + 1, 0.7f).fill(r);
    render(id, {l.data(), r.data()}, {outL.data(), outR.data()}, 1000);
    EXPECT_EQ(outL, l);
    EXPECT_EQ(outR, r);
    EXPECT_EQ(effectOf(id)->engine.writeIndex, write);
}

// At 44.1 kHz the process renders what the VST effect renders with the same values, tempo and channels.
TEST_F(SkelwingShell, RendersLikeTheVstEffect) {
    const int32_t id = create();
    set(id, 3, skelwingPitchControlValue(19));
    set(id, 4, 0);  // feedback 100
    set(id, 8, INT32_MAX);
    // The reference has no host to ask, so its channel mode and tempo are set by hand to match the
    // instance's.
    Skelwing reference(nullptr);
    reference.stereo = 1;
    reference.tempo = 120;
    // Read back from the running effect rather than worked out again, so both sides hold the very
    // same floats after the controls' int32 rounding. Numbers 2 to 9 mean the same as parameter
    // and as control.
    for (VstInt32 i = 2; i <= 9; ++i) reference.setParameter(i, effectOf(id)->getParameter(i));
    const size_t frames = 8192, block = 512;
    std::vector<float> l(frames), r(frames), a(frames), b(frames), c(frames), d(frames);
    tamblor::test::Noise(tamblor::test::seed(), 0.5f).fill(l);
    tamblor::test::Noise(tamblor::test::seed() + 7, 0.5f).fill(r);
    // Sixteen blocks of 512 frames. Both sides get the same block boundaries, and whatever the
    // engines keep from one block to the next is compared as well.
    for (size_t pos = 0; pos < frames; pos += block) {
        render(id, {l.data() + pos, r.data() + pos}, {a.data() + pos, b.data() + pos}, int32_t(block));
        float* ins[2] = {l.data() + pos, r.data() + pos};
        float* outs[2] = {c.data() + pos, d.data() + pos};
        reference.processReplacing(ins, outs, VstInt32(block));
    }
    // Exact equality, without a tolerance: both sides must do the same arithmetic in the same
    // order.
    EXPECT_EQ(a, c);
    EXPECT_EQ(b, d);
}

TEST_F(SkelwingShell, WindowClicksOnLogoAndLabelsChangeNothing) {
    const int32_t id = create();
    Skelwing* fx = effectOf(id);
    HostWindow* w = open(id);
    std::vector<float> before;
    for (VstInt32 i = 0; i < 10; ++i) before.push_back(fx->getParameter(i));
    log = HostLog{};
    // One click each on the logo, on the first knob's caption and on the credits line. The points
    // lie inside the rectangles listed in WindowLayout and must move with them.
    play(*w, "press 200 18\nrelease 200 18\npress 38 110\nrelease 38 110\npress 200 150\nrelease 200 150");
    for (VstInt32 i = 0; i < 10; ++i) EXPECT_EQ(fx->getParameter(i), before[size_t(i)]) << i;
    EXPECT_TRUE(log.edits.empty());
}

TEST_F(SkelwingShell, WindowEditsAndHostChanges) {
    const int32_t id = create();
    Skelwing* fx = effectOf(id);
    HostWindow* w = open(id);
    auto* editor = dynamic_cast<CSkelwingVSTEditor*>(fx->getEditor());
    ASSERT_NE(editor, nullptr);
    // A feedback knob drag is an edit of control 4 inside a touch and release.
    log = HostLog{};
    // Starts at the centre of the feedback knob and goes up 20 pixels. Up raises the value, and
    // feedback starts at 0, so any movement shows.
    play(*w, "press 178 69\nmove 178 59\nmove 178 49\nrelease 178 49");
    ASSERT_FALSE(log.edits.empty());
    for (const auto& e : log.edits) EXPECT_EQ(e.first, 4);
    EXPECT_EQ(log.touches.front(), std::make_pair(4, 1));
    EXPECT_EQ(log.touches.back(), std::make_pair(4, 0));
    EXPECT_GT(fx->getParameter(Skelwing::kFeedback), 0.0f);
    // The effect's parameter and the host's control must agree after the drag, once the control's
    // int32 is brought to 0..1.
    EXPECT_FLOAT_EQ(fx->getParameter(Skelwing::kFeedback), controlLongToFloat(get(id, 4)));
    // Option-click puts a knob back to its control's default (mix 50).
    set(id, 7, INT32_MAX);
    play(*w, "press 388 69 option\nrelease 388 69 option");
    EXPECT_NEAR(controlLongToFloat(get(id, 7)), 0.5f, 1e-6);
    // A host change (here MIDI tuning) moves the switch.
    set(id, 9, INT32_MAX);
    EXPECT_EQ(editor->controlForParameter(Skelwing::kMidiTuning)->getValue(), 1.0f);
    // The colour button twice: the default palette again.
    const CColor first = editor->getPalette()[0];
    play(*w, "press 409 131\nrelease 409 131\npress 409 131\nrelease 409 131");
    EXPECT_EQ(editor->getPalette()[0].red, first.red);
    EXPECT_EQ(editor->getPalette()[0].green, first.green);
    EXPECT_EQ(editor->getPalette()[0].blue, first.blue);
    // A null port takes the view out of its window while the instance is still alive.
    RTASViewPort vp{sizeof vp, id, nullptr};
    EXPECT_EQ(Dispatcher(kRTASSelSetViewPort, &vp), kRTASNoErr);
}

// Every control of the window where it belongs, in the order the frame holds them: the logo, each knob with
// its caption (the last caption a pixel shorter), the two switches, the colour button and the credits.
TEST_F(SkelwingShell, WindowLayout) {
    const int32_t id = create();
    open(id);
    // Fetched after the window is open. In the table below, tags 2 to 9 are parameter numbers,
    // negative tags mark controls without a parameter, and each rectangle reads left, top, right,
    // bottom. The knobs are 66 pixels wide and stand 70 apart.
    auto* editor = dynamic_cast<CSkelwingVSTEditor*>(effectOf(id)->getEditor());
    ASSERT_NE(editor, nullptr);
    // clang-format off
    tamblor::test::expectFramePlaces(editor->getFrame(), {
        {-1, CRect(5, 5, 420, 31)},
        {2, CRect(5, 36, 71, 102)},     {-99, CRect(5, 102, 71, 118)},
        {3, CRect(75, 36, 141, 102)},   {-99, CRect(75, 102, 141, 118)},
        {4, CRect(145, 36, 211, 102)},  {-99, CRect(145, 102, 211, 118)},
        {5, CRect(215, 36, 281, 102)},  {-99, CRect(215, 102, 281, 118)},
        {6, CRect(285, 36, 351, 102)},  {-99, CRect(285, 102, 351, 118)},
        {7, CRect(355, 36, 421, 102)},  {-99, CRect(355, 102, 421, 117)},
        {8, CRect(5, 122, 80, 140)},    {9, CRect(85, 122, 165, 140)},
        {-8888, CRect(400, 122, 418, 140)}, {-99, CRect(0, 145, 425, 155)},
    });
    // clang-format on
    // Each parameter's control is the one host changes move.
    for (long i = 0; i < editor->getFrame()->getNbViews(); ++i) {
        // Views that are not controls give null here and are passed over, as are the negative
        // tags, which have no parameter to look up.
        auto* c = dynamic_cast<CControl*>(editor->getFrame()->getView(i));
        if (c && c->getTag() >= 2) {
            EXPECT_EQ(editor->controlForParameter(VstInt32(c->getTag())), c);
        }
    }
    RTASViewPort vp{sizeof vp, id, nullptr};
    EXPECT_EQ(Dispatcher(kRTASSelSetViewPort, &vp), kRTASNoErr);
}

// The window's switches show their whole caption in either state (the MIDI button's "MIDI 12tet" used to
// lose its last letter to its text box).
TEST_F(SkelwingShell, WindowSwitchCaptionsFitTheirButtons) {
    const int32_t id = create();
    Skelwing* fx = effectOf(id);
    HostWindow* w = open(id);
    auto* editor = dynamic_cast<CSkelwingVSTEditor*>(fx->getEditor());
    ASSERT_NE(editor, nullptr);
    // The caption expected in each state. The time lock reads the same on and off; only the MIDI
    // switch changes its text.
    const struct {
        VstInt32 index;
        const char* off;
        const char* on;
    } switches[] = {{Skelwing::kTimeLock, "time lock", "time lock"},
                    {Skelwing::kMidiTuning, "MIDI just", "MIDI 12tet"}};
    for (const auto& s : switches) {
        auto* button = dynamic_cast<VGTextButton*>(editor->controlForParameter(s.index));
        ASSERT_NE(button, nullptr) << s.index;
        for (int32_t value : {INT32_MIN, INT32_MAX}) {
            set(id, s.index, value);
            w->drawClient();
            const bool on = value == INT32_MAX;
            // The state is settled first, so that the caption measured below is the one the button
            // shows.
            ASSERT_EQ(button->getValue(), on ? 1.0f : 0.0f);
            // Serves only to measure text, so its 8 by 8 pixels need not hold the caption. It gets
            // the button's own font size, and the width is held against the text box, not the
            // whole button.
            COffscreenContext oc(nullptr, 8, 8, kBlackCColor);
            oc.setFont(kNormalFont, button->getFontSize(), 0);
            EXPECT_LE(oc.getStringWidth(on ? s.on : s.off), button->getTextRect().width())
                << (on ? s.on : s.off) << " at size " << button->getFontSize();
        }
    }
    RTASViewPort vp{sizeof vp, id, nullptr};
    EXPECT_EQ(Dispatcher(kRTASSelSetViewPort, &vp), kRTASNoErr);
}

}  // namespace
