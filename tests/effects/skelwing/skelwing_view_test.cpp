// The pitch-shifting delay's view on a live unit: what it refuses, where every control sits and what it
// shows, a note-on moving the pitch and octave knobs, a knob drag reaching the unit, and the colours.
#include <gtest/gtest.h>

#include <AUComponentEntry.h>
#include <CAStreamBasicDescription.h>
#include <Carbon/Carbon.h>
#include <carbon/CarbonHost.h>

#include <TBBottomLabel.h>
#include <TBGrommetKnob.h>
#include <TBLogo.h>
#include <TBSimpleLabel.h>
#include <TBTargetButton.h>
#include <TBTextButton.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "skelwing.h"
#include "skelwingView.h"

namespace {

// A plain function around the component template, because the unit's record needs an entry point
// with this signature.
ComponentResult SkelwingUnderTest(ComponentParameters* p, void* storage) {
    return tamblor::au::ComponentEntry<skelwing>(p, storage);
}

// Parameter changes reach the view through its event listener, which is served by the run loop.
// The false keeps the loop going for the full 0.12 s instead of returning after the first source
// it handles.
void pump() { CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.12, false); }

// Draws the control first, so that the text read is that of its current value. The cast is
// unchecked: pass only controls that really are a TBQDControl, as the knobs are here.
std::string shown(TBControl* c) {
    Draw1Control(c->controlRef);
    return reinterpret_cast<const char*>(static_cast<TBQDControl*>(c)->valueText);
}

bool same(RGBColor a, RGBColor b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }

// Holds a live unit and a window for the view. SetUp only opens the unit; a test calls start() to
// give it channels and initialise it, then open() to build the view, and the first test leaves
// start() out on purpose.
class SkelwingView : public ::testing::Test {
protected:
    void SetUp() override {
        // The record is filled in by hand, and its entry must be set before the open call below,
        // which is dispatched through it.
        unitRecord.abiVersion = kTamblorAUABIVersion;
        unitRecord.entry = &SkelwingUnderTest;
        unitRecord.desc = {kAudioUnitType_MusicEffect, tamblor::au::fourcc("+skw"), tamblor::au::fourcc("TMBR"), 0, 0};
        ComponentOpenParams open{&unitRecord};
        ASSERT_EQ(CallComponentDispatch(&unitRecord, kComponentOpenSelect, &open, sizeof open), noErr);
        // A Rect lists top, left, bottom, right, so the height comes before the width.
        Rect r{0, 0, skelwingView::kHeight, skelwingView::kWidth};
        ASSERT_EQ(CreateNewWindow(kPlainWindowClass, kWindowNoAttributes, &r, &window), noErr);
    }
    void TearDown() override {
        // The order matters: the view goes first, while the window that holds its controls and the
        // unit it listens to still exist, then the window, then the unit.
        view.reset();
        if (window) DisposeWindow(window);
        CallComponentDispatch(&unitRecord, kComponentCloseSelect, nullptr, 0);
    }
    AudioUnit unit() { return &unitRecord; }
    // Gives input and output the same 44.1 kHz format before initialising, and returns the first
    // error, so a refused format never reaches AudioUnitInitialize.
    ComponentResult start(UInt32 channels) {
        const CAStreamBasicDescription f(44100.0, channels);
        for (AudioUnitScope s : {kAudioUnitScope_Input, kAudioUnitScope_Output}) {
            ComponentResult r = AudioUnitSetProperty(unit(), kAudioUnitProperty_StreamFormat, s, 0, &f, sizeof f);
            if (r != noErr) return r;
        }
        return AudioUnitInitialize(unit());
    }
    // The view is kept even when CreateCarbonView fails, so a test can look at what it left
    // behind.
    OSStatus open() {
        view = std::make_unique<skelwingView>(&viewRecord);
        ControlRef pane = nullptr;
        Float32Point where{0, 0}, size{Float32(skelwingView::kWidth), Float32(skelwingView::kHeight)};
        return view->CreateCarbonView(unit(), window, nullptr, where, size, pane);
    }
    float get(AudioUnitParameterID id) {
        // If the call fails and leaves v untouched, the NaN equals nothing and is greater than
        // nothing, so the caller's check fails too.
        float v = NAN;
        AudioUnitGetParameter(unit(), id, kAudioUnitScope_Global, 0, &v);
        return v;
    }
    // Presses and releases at one point, by default 5 pixels in from the control's top left
    // corner, which is inside even the 18 pixel colour button.
    void click(TBControl* c, int dx = 5, int dy = 5) {
        carbon::DeliverMouse(window, kEventMouseDown, c->bounds.left + dx, c->bounds.top + dy);
        carbon::DeliverMouse(window, kEventMouseUp, c->bounds.left + dx, c->bounds.top + dy);
    }

    ComponentInstanceRecord unitRecord{};
    ComponentInstanceRecord viewRecord{};
    WindowRef window = nullptr;
    std::unique_ptr<skelwingView> view;
};

TEST_F(SkelwingView, NoViewForAUnitWithoutChannels) {
    EXPECT_EQ(open(), kAudioUnitErr_FailedInitialization);
    // A refused view must not be left half built: no controls, no logo and no listener on the
    // unit.
    EXPECT_EQ(view->controlFor(skw::kTime), nullptr);
    EXPECT_EQ(view->logo, nullptr);
    EXPECT_EQ(view->eventListener, nullptr);
}

TEST_F(SkelwingView, EveryControlWhereItBelongs) {
    ASSERT_EQ(start(1), noErr);
    ASSERT_EQ(open(), noErr);
    struct Case {
        long id;
        int left, top, width, height;
        const char* text;
    };
    // The texts are the AudioUnit's own defaults: loop depth shows 50.0 % and mix 100.0 %, where
    // the RTAS control list starts at 25 and 50. The octave's leading space stands where a minus
    // sign would go. Buttons have no text to compare.
    const Case bound[] = {
        // clang-format off
        {skw::kTime, 6, 36, 64, 64, "1.00 s"},     {skw::kPitchShift, 76, 36, 64, 64, "1:1"},
        {skw::kFeedback, 146, 36, 64, 64, "0.000 %"}, {skw::kOctave, 216, 36, 64, 64, " 0"},
        {skw::kLoopDepth, 286, 36, 64, 64, "50.0 %"}, {skw::kMix, 356, 36, 64, 64, "100.0 %"},
        {skw::kTimeLock, 5, 122, 75, 18, nullptr},  {skw::kMidiTuning, 85, 122, 80, 18, nullptr},
        // clang-format on
    };
    for (const Case& c : bound) {
        SCOPED_TRACE(c.id);
        TBControl* control = view->controlFor(c.id);
        ASSERT_NE(control, nullptr);
        EXPECT_TRUE(control->bound);
        EXPECT_EQ(control->parameter.mParameterID, AudioUnitParameterID(c.id));
        EXPECT_EQ(control->bounds.left, c.left);
        EXPECT_EQ(control->bounds.top, c.top);
        EXPECT_EQ(control->bounds.right - control->bounds.left, c.width);
        EXPECT_EQ(control->bounds.bottom - control->bounds.top, c.height);
        if (c.text) {
            EXPECT_EQ(shown(control), c.text);
        }
    }
    EXPECT_EQ(view->controlFor(8), nullptr);
    // Fatal on a mismatch, since the loop below indexes six labels. Label i shares its knob's left
    // edge, 6 + 70 * i, so the last one starts at 356.
    ASSERT_EQ(view->labels.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        TBControl* l = view->labels[size_t(i)];
        EXPECT_EQ(l->bounds.left, 6 + 70 * i);
        EXPECT_EQ(l->bounds.top, 102);
        EXPECT_EQ(l->bounds.right - l->bounds.left, 64);
        EXPECT_EQ(l->bounds.bottom - l->bounds.top, 14);
    }
    struct Place {
        TBControl* control;
        int left, top, width, height;
    };
    // These three belong to no parameter, so they must stay unbound.
    const Place unbound[] = {
        {view->logo, 5, 5, 415, 26}, {view->colourButton, 400, 122, 18, 18}, {view->bottomLabel, 0, 145, 425, 10}};
    for (const Place& p : unbound) {
        EXPECT_FALSE(p.control->bound);
        EXPECT_EQ(p.control->bounds.left, p.left);
        EXPECT_EQ(p.control->bounds.top, p.top);
        EXPECT_EQ(p.control->bounds.right - p.control->bounds.left, p.width);
        EXPECT_EQ(p.control->bounds.bottom - p.control->bounds.top, p.height);
    }
    Rect pane;
    GetControlBounds(view->GetCarbonPane(), &pane);
    // Only the size is compared, so the check doesn't depend on where the pane sits in the window.
    EXPECT_EQ(pane.right - pane.left, 425);
    EXPECT_EQ(pane.bottom - pane.top, 155);
}

// A note-on in the unit reaches the view through its listener: the pitch knob shows the step's ratio
// name, the octave knob the octave.
TEST_F(SkelwingView, NoteOnMovesPitchAndOctaveKnobs) {
    ASSERT_EQ(start(2), noErr);
    ASSERT_EQ(open(), noErr);
    struct Case {
        UInt8 note;
        const char* pitch;
        const char* octave;
    };
    // Step is note % 12 and octave note / 12 - 5, held to -3..3: note 45 gives step 9 (5:3) and
    // -2, note 30 step 6 (7:5) and -3. Each case differs from the one before in both texts, so a
    // knob that failed to move would show.
    const Case cases[] = {{45, "5:3", "-2"}, {84, "1:1", " 2"}, {127, "3:2", " 3"}, {30, "7:5", "-3"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.note));
        ASSERT_EQ(MusicDeviceMIDIEvent(unit(), 0x90, c.note, 100, 0), noErr);
        // Without this the notification would still be waiting and the knobs would show the
        // previous note.
        pump();
        EXPECT_EQ(shown(view->controlFor(skw::kPitchShift)), c.pitch);
        EXPECT_EQ(shown(view->controlFor(skw::kOctave)), c.octave);
    }
}

TEST_F(SkelwingView, KnobDragSetsTheUnitAndTheColourButtonComesBack) {
    ASSERT_EQ(start(2), noErr);
    ASSERT_EQ(open(), noErr);
    TBControl* feedback = view->controlFor(skw::kFeedback);
    carbon::DeliverMouse(window, kEventMouseDown, feedback->bounds.left + 32, feedback->bounds.top + 40);
    // Four moves of 8 pixels upwards, from 40 to 8 below the knob's top; the release then comes at
    // the last move's height.
    for (int i = 1; i <= 4; ++i)
        carbon::DeliverMouse(window, kEventMouseDragged, feedback->bounds.left + 32, feedback->bounds.top + 40 - 8 * i);
    carbon::DeliverMouse(window, kEventMouseUp, feedback->bounds.left + 32, feedback->bounds.top + 8);
    EXPECT_GT(get(skw::kFeedback), 0.0f);

    click(view->controlFor(skw::kTimeLock));
    EXPECT_EQ(get(skw::kTimeLock), 1.0f);

    // The default scheme, then random colours, then the default scheme again.
    const RGBColor back{0x6600, 0xDE00, 0xC800}, fore{0x9A00, 0xE900, 0x7E00}, hilite{0xFF00, 0x9600, 0x0000};
    EXPECT_TRUE(same(view->getBackColor(), back));
    EXPECT_TRUE(same(view->getForeColor(), fore));
    EXPECT_TRUE(same(view->getHiliteColor(), hilite));
    // A random scheme draws back, fore and hilite in that order, red, green and blue each.
    std::srand(17);
    UInt16 draws[9];
    // The modulus has to be the one the view uses, or the expected colours would differ; it gives
    // 0 to 65534.
    for (UInt16& d : draws) d = UInt16(std::rand() % 65535);
    std::srand(17);
    click(view->colourButton);
    EXPECT_TRUE(same(view->getBackColor(), RGBColor{draws[0], draws[1], draws[2]}));
    EXPECT_TRUE(same(view->getForeColor(), RGBColor{draws[3], draws[4], draws[5]}));
    EXPECT_TRUE(same(view->getHiliteColor(), RGBColor{draws[6], draws[7], draws[8]}));
    // The second click must bring back the fixed scheme, not draw another random one.
    click(view->colourButton);
    EXPECT_TRUE(same(view->getBackColor(), back));
    EXPECT_TRUE(same(view->getForeColor(), fore));
    EXPECT_TRUE(same(view->getHiliteColor(), hilite));
}

}  // namespace
