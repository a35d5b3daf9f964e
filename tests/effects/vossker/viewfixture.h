/*
 * Drives a unit and its Carbon view from a test with no component lookup: the component record is
 * filled in by hand and the open selector is dispatched to it. SetUp leaves an opened unit and an
 * empty window, and a test calls open() before using any helper that touches the view. start() is
 * separate, for tests that need the unit initialised. Clicks enter through the window while get()
 * and set() use the AudioUnit API, so both ends meet in the unit behind record.
 */
#pragma once
// A unit of class Unit opened through its component entry in this process, with a view of class
// View built over it in a plain window: what the delay views' tests share.
#include <gtest/gtest.h>

#include <AUComponentEntry.h>
#include <CAStreamBasicDescription.h>
#include <Carbon/Carbon.h>
#include <AUCarbonViewBase.h>
#include <TBControl.h>
#include <carbon/CarbonHost.h>

#include <cmath>
#include <memory>
#include <string>

namespace viewtest {

// The first byte is the length and no terminator is looked for: the bytes 3, 'm', 'i', 'x' give
// "mix".
inline std::string pascal(const unsigned char* s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

inline bool sameColour(RGBColor a, RGBColor b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }

template <class Unit, class View, OSType Type>
class Fixture : public ::testing::Test {
protected:
    static ComponentResult entry(ComponentParameters* p, void* storage) {
        return tamblor::au::ComponentEntry<Unit>(p, storage);
    }
    void SetUp() override {
        record.abiVersion = kTamblorAUABIVersion;
        record.entry = &entry;
        record.desc = {Type, tamblor::au::fourcc("test"), tamblor::au::fourcc("TMBR"), 0, 0};
        ComponentOpenParams openParams{&record};
        ASSERT_EQ(CallComponentDispatch(&record, kComponentOpenSelect, &openParams, sizeof openParams), noErr);
        // Rect lists top, left, bottom, right, so the height comes before the width.
        Rect r{0, 0, View::kHeight, View::kWidth};
        ASSERT_EQ(CreateNewWindow(kPlainWindowClass, kWindowNoAttributes, &r, &window), noErr);
    }
    void TearDown() override {
        // The view goes first, while the window and unit it was built on still exist.
        view.reset();
        // A failed assertion in SetUp skips the test body but still runs TearDown, so the window
        // may be null here.
        if (window) DisposeWindow(window);
        CallComponentDispatch(&record, kComponentCloseSelect, nullptr, 0);
    }
    AudioUnit au() { return &record; }
    // Gives both scopes the same format before initialising; the first error is returned and
    // initialisation is then not tried.
    ComponentResult start(UInt32 channels) {
        const CAStreamBasicDescription f(44100.0, channels);
        for (AudioUnitScope s : {kAudioUnitScope_Input, kAudioUnitScope_Output})
            if (ComponentResult r = AudioUnitSetProperty(au(), kAudioUnitProperty_StreamFormat, s, 0, &f, sizeof f))
                return r;
        return AudioUnitInitialize(au());
    }
    OSStatus open() {
        view = std::make_unique<View>(&viewRecord);
        ControlRef pane = nullptr;
        Float32Point where{0, 0}, size{Float32(View::kWidth), Float32(View::kHeight)};
        return view->CreateCarbonView(au(), window, nullptr, where, size, pane);
    }
    void click(TBControl* c) {
        // A control whose corner is at 20, 30 is hit at 25, 35, so it must be more than five
        // pixels wide and high.
        const int x = c->bounds.left + 5, y = c->bounds.top + 5;
        carbon::DeliverMouse(window, kEventMouseDown, x, y);
        carbon::DeliverMouse(window, kEventMouseUp, x, y);
    }
    float get(AudioUnitParameterID id) {
        // Stays NaN if the call writes nothing, and NaN equals no expected value.
        float v = NAN;
        AudioUnitGetParameter(au(), id, kAudioUnitScope_Global, 0, &v);
        return v;
    }
    void set(AudioUnitParameterID id, float v) { AudioUnitSetParameter(au(), id, kAudioUnitScope_Global, 0, v, 0); }
    // The control sits at this rectangle and is bound to the id.
    void expectPlaced(long id, int left, int top, int width, int height) {
        SCOPED_TRACE(id);
        TBControl* control = view->controlFor(id);
        ASSERT_NE(control, nullptr);
        EXPECT_TRUE(control->bound);
        EXPECT_EQ(control->parameter.mParameterID, AudioUnitParameterID(id));
        EXPECT_EQ(control->bounds.left, left);
        EXPECT_EQ(control->bounds.top, top);
        EXPECT_EQ(control->bounds.right - control->bounds.left, width);
        EXPECT_EQ(control->bounds.bottom - control->bounds.top, height);
    }
    // The view opens in `scheme` (back, fore, hilite); the colour button's second state draws random
    // colours, its first gives the scheme back.
    template <class Button>
    void expectColourCycle(Button* button, const RGBColor (&scheme)[3]) {
        EXPECT_TRUE(sameColour(view->getBackColor(), scheme[0]));
        EXPECT_TRUE(sameColour(view->getForeColor(), scheme[1]));
        EXPECT_TRUE(sameColour(view->getHiliteColor(), scheme[2]));
        click(button);
        // Fails only if back and fore both match the scheme, so a random draw may repeat one of
        // them.
        EXPECT_FALSE(sameColour(view->getBackColor(), scheme[0]) && sameColour(view->getForeColor(), scheme[1]));
        click(button);
        EXPECT_TRUE(sameColour(view->getBackColor(), scheme[0]));
        EXPECT_TRUE(sameColour(view->getForeColor(), scheme[1]));
        EXPECT_TRUE(sameColour(view->getHiliteColor(), scheme[2]));
    }
    // The view's pane is `width` by `height`.
    void expectPaneSize(int width, int height) {
        Rect pane;
        GetControlBounds(view->GetCarbonPane(), &pane);
        EXPECT_EQ(pane.right - pane.left, width);
        EXPECT_EQ(pane.bottom - pane.top, height);
    }

    ComponentInstanceRecord record{}, viewRecord{};
    WindowRef window = nullptr;
    std::unique_ptr<View> view;
};

}  // namespace viewtest
