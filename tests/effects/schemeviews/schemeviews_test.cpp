// The decimator, waveshaper and matrix views on live units: when they open, where their controls sit
// and what they are bound to, host values shown on the controls, a drag reaching the unit, the slider
// texts, and the colour button.
#include <gtest/gtest.h>

#include <AUComponentEntry.h>
#include <CAStreamBasicDescription.h>
#include <Carbon/Carbon.h>
#include <carbon/CarbonHost.h>

#include <TBBottomLabel.h>
#include <TBButtonOne.h>
#include <TBButtonTwo.h>
#include <TBKnobOne.h>
#include <TBLabel.h>
#include <TBLogo.h>
#include <TBSliderTwo.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "decimate.h"
#include "decimateView.h"
#include "matrix.h"
#include "matrixView.h"
#include "tessaly.h"
#include "tessalyView.h"

namespace {

// Gives the component entry the plain function form that a record's entry field holds, with one
// instance for each unit class.
template <class Class>
ComponentResult entry(ComponentParameters* p, void* storage) {
    return tamblor::au::ComponentEntry<Class>(p, storage);
}

// A unit of the given class opened through its entry.
template <class Class>
class Unit {
public:
    Unit() {
        // The record must be complete before the open call, because the dispatch goes through its
        // entry.
        record_.abiVersion = kTamblorAUABIVersion;
        record_.entry = &entry<Class>;
        record_.desc = {kAudioUnitType_Effect, tamblor::au::fourcc("Test"), tamblor::au::fourcc("TMBR"), 0, 0};
        ComponentOpenParams open{&record_};
        opened_ = CallComponentDispatch(&record_, kComponentOpenSelect, &open, sizeof open) == noErr;
    }
    ~Unit() {
        // Close is sent only after an open that succeeded, so a failed open is not followed by a
        // close for an instance that was never made.
        if (opened_) CallComponentDispatch(&record_, kComponentCloseSelect, nullptr, 0);
    }
    // au() hands out the address of record_, and the open call was given it too, so a copy would
    // have a different identity and would close the instance a second time.
    Unit(const Unit&) = delete;
    Unit& operator=(const Unit&) = delete;
    AudioUnit au() { return &record_; }
    // Both scopes get the same channel count before the unit is initialised, and the first error
    // ends the sequence. Tests that skip this call have an opened but uninitialised unit.
    ComponentResult start(UInt32 channels) {
        const CAStreamBasicDescription f(44100.0, channels);
        for (AudioUnitScope s : {kAudioUnitScope_Input, kAudioUnitScope_Output}) {
            ComponentResult r = AudioUnitSetProperty(au(), kAudioUnitProperty_StreamFormat, s, 0, &f, sizeof f);
            if (r != noErr) return r;
        }
        return AudioUnitInitialize(au());
    }
    float get(AudioUnitParameterID id) {
        // NaN equals nothing, so if the call leaves v untouched an EXPECT_EQ or EXPECT_LT on the
        // result fails instead of matching a leftover value.
        float v = NAN;
        AudioUnitGetParameter(au(), id, kAudioUnitScope_Global, 0, &v);
        return v;
    }
    void set(AudioUnitParameterID id, float v) {
        AudioUnitParameter p{au(), id, kAudioUnitScope_Global, 0};
        // AUParameterSet notifies parameter listeners, which a plain AudioUnitSetParameter does
        // not. The null listener means that none is left out, so an open view hears of the change
        // as it would from a host.
        AUParameterSet(nullptr, nullptr, &p, v, 0);
    }

private:
    ComponentInstanceRecord record_{};
    bool opened_ = false;
};

// Listener notifications arrive through the run loop, so a test that sets a parameter must call
// this before it reads a control. Passing false keeps the loop running after the first source is
// handled.
void pump() { CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.12, false); }

// Opens a unit and a window for each test but leaves initialising the unit and creating the view
// to the test, as some check what happens when the unit was never started.
template <class UnitClass, class ViewClass>
class ViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A Rect lists top, left, bottom, right, so the height comes before the width.
        Rect r{0, 0, TBSchemeView::kViewHeight, TBSchemeView::kViewWidth};
        ASSERT_EQ(CreateNewWindow(kPlainWindowClass, kWindowNoAttributes, &r, &window), noErr);
    }
    void TearDown() override {
        // The view goes before the window its controls were made in. The unit, a member of the
        // fixture, outlives both.
        view.reset();
        if (window) DisposeWindow(window);
    }
    OSStatus open() {
        // The view object stays in place even when creating its pane fails, so a test can still
        // check that its control pointers are null.
        view = std::make_unique<ViewClass>(&viewRecord);
        ControlRef pane = nullptr;
        Float32Point where{0, 0}, size{Float32(TBSchemeView::kViewWidth), Float32(TBSchemeView::kViewHeight)};
        return view->CreateCarbonView(unit.au(), window, nullptr, where, size, pane);
    }
    // Coordinates are relative to the control and shifted by its bounds into the window. The drag
    // has four steps, the last exactly on the end point: from x = 300 to 2, integer division gives
    // 226, 151, 77 and 2.
    void stroke(TBControl* c, int x, int y, int x2, int y2) {
        const int ox = c->bounds.left, oy = c->bounds.top;
        carbon::DeliverMouse(window, kEventMouseDown, ox + x, oy + y);
        for (int i = 1; i <= 4; ++i)
            carbon::DeliverMouse(window, kEventMouseDragged, ox + x + (x2 - x) * i / 4, oy + y + (y2 - y) * i / 4);
        carbon::DeliverMouse(window, kEventMouseUp, ox + x2, oy + y2);
    }
    void click(TBControl* c) { stroke(c, 5, 5, 5, 5); }
    static SInt32 raw(TBControl* c) { return GetControl32BitValue(c->controlRef); }

    struct Place {
        TBControl* control;
        long id;
        short left, top, width, height;
    };
    void expectPlaces(std::initializer_list<Place> places) {
        for (const Place& p : places) {
            ASSERT_TRUE(p.control);
            SCOPED_TRACE(testing::Message() << "control at " << p.left << "," << p.top);
            EXPECT_EQ(p.control->bounds.left, p.left);
            EXPECT_EQ(p.control->bounds.top, p.top);
            EXPECT_EQ(p.control->bounds.right - p.control->bounds.left, p.width);
            EXPECT_EQ(p.control->bounds.bottom - p.control->bounds.top, p.height);
            // A negative id marks a control whose binding is not checked: the parameter is then
            // compared with itself. Ids from 0 up must match.
            EXPECT_EQ(p.control->parameter.mParameterID,
                      p.id >= 0 ? AudioUnitParameterID(p.id) : p.control->parameter.mParameterID);
        }
    }
    // The colour button draws a scheme from rand() and gives the defaults back: back (0x0D00, 0x0000,
    // 0x2700), fore (0x9000, 0x0800, 0x0000), hilite (0x5000, 0xBD00, 0xD800).
    void expectColourButton() {
        const RGBColor back{0x0D00, 0x0000, 0x2700}, fore{0x9000, 0x0800, 0x0000}, hilite{0x5000, 0xBD00, 0xD800};
        // A fixed seed makes the first click draw the same scheme on each run with a given
        // library, so the comparison with the default back colour does not depend on chance.
        std::srand(7);
        click(view->colourButton);
        EXPECT_NE(std::memcmp(&view->scheme[0], &back, sizeof(RGBColor)), 0);
        // The drawn scheme must also be the one in use, not merely stored.
        EXPECT_EQ(std::memcmp(&view->scheme[0], &view->backColor, sizeof(RGBColor)), 0);
        click(view->colourButton);
        EXPECT_EQ(std::memcmp(&view->backColor, &back, sizeof(RGBColor)), 0);
        EXPECT_EQ(std::memcmp(&view->foreColor, &fore, sizeof(RGBColor)), 0);
        EXPECT_EQ(std::memcmp(&view->hiliteColor, &hilite, sizeof(RGBColor)), 0);
    }

    Unit<UnitClass> unit;
    ComponentInstanceRecord viewRecord{};
    WindowRef window = nullptr;
    std::unique_ptr<ViewClass> view;
};

std::string sliderText(TBSliderTwo* s) {
    char text[64];
    // Builds the text from the control's present raw value and range, so it can be checked without
    // drawing. The unit is "samples" only when both flags are set; a slider with powerOfTwo alone
    // reads "bits".
    TBSliderTwo::formatValue(TBSliderTwo::displayValue(GetControl32BitValue(s->controlRef), s->getValueMin(),
                                                       s->getValueMax(), s->powerOfTwo, s->integerValue),
                             s->powerOfTwo && s->integerValue ? "samples" : "bits", text, sizeof text);
    return text;
}

// ---- decimate

using DecimateView = ViewTest<decimate, decimateView>;

TEST_F(DecimateView, NoViewWithoutChannels) {
    // The unit is open but start() was not called, so creation must fail and leave no control
    // behind.
    EXPECT_EQ(open(), kAudioUnitErr_FailedInitialization);
    EXPECT_EQ(view->depthSlider, nullptr);
    EXPECT_EQ(view->colourButton, nullptr);
}

TEST_F(DecimateView, ControlsTextsAndEdits) {
    ASSERT_EQ(unit.start(1), noErr);
    ASSERT_EQ(open(), noErr);
    expectPlaces({{view->depthSlider, 0, 5, 40, 340, 15},
                  {view->averageSlider, 1, 5, 60, 340, 15},
                  {view->logo, -1, 5, 5, 340, 25},
                  {view->colourButton, -1, 330, 80, 15, 15},
                  {view->bottomLabel, -1, 0, 100, 350, 10}});
    EXPECT_TRUE(view->depthSlider->powerOfTwo);
    EXPECT_FALSE(view->depthSlider->integerValue);
    EXPECT_TRUE(view->averageSlider->integerValue);
    EXPECT_EQ(sliderText(view->depthSlider), "32.00 bits");
    unit.set(decimator::kAverageParam, 3.7f);
    pump();
    // 8 is 2 to the power 3: the text drops the fraction of 3.7, while the unit must keep 3.7
    // itself.
    EXPECT_EQ(sliderText(view->averageSlider), "8.00 samples");
    EXPECT_EQ(unit.get(decimator::kAverageParam), 3.7f) << "the view writes nothing back";
    // A drag to the slider's left end takes the depth down.
    stroke(view->depthSlider, 300, 7, 2, 7);
    EXPECT_LT(unit.get(decimator::kDepthParam), 1.0f);
    expectColourButton();
}

// ---- tessaly

using TessalyView = ViewTest<tessaly, tessalyView>;

TEST_F(TessalyView, OpensBeforeInitialiseWithItsKnobs) {
    ASSERT_EQ(open(), noErr);
    EXPECT_EQ(view->numChannels, 0u);
    for (long k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        // Knobs are 60 wide at a pitch of 65, so the sixth starts at 330 and ends at 390, 5 short
        // of the 395 of the bottom label. Each caption starts at 100, where its knob ends (40 +
        // 60).
        expectPlaces({{view->knobs[k], k, short(5 + 65 * k), 40, 60, 60},
                      {view->captions[k], -1, short(5 + 65 * k), 100, 60, 15}});
    }
    expectPlaces({{view->bottomLabel, -1, 0, 135, 395, 10},
                  {view->logo, -1, 5, 5, 385, 25},
                  {view->colourButton, -1, 375, 115, 15, 15}});
    // -60..0 dB over the knob's range: the host's -30 dB sits half-way.
    unit.set(tessaly_ids::kThirdParam, -30.0f);
    pump();
    // (-30 + 60) / 60 = 0.5 of the control's maximum, with two raw steps allowed for rounding.
    EXPECT_NEAR(raw(view->knobs[2]), 0.5 * GetControl32BitMaximum(view->knobs[2]->controlRef), 2);
    EXPECT_EQ(unit.get(tessaly_ids::kThirdParam), -30.0f);
}

TEST_F(TessalyView, AKnobDragEditsItsLevel) {
    ASSERT_EQ(unit.start(2), noErr);
    ASSERT_EQ(open(), noErr);
    // Starts at the centre of the 60 by 60 knob and moves straight up to its top edge.
    stroke(view->knobs[1], 30, 30, 30, 0);
    EXPECT_NE(unit.get(tessaly_ids::kSecondParam), -60.0f);
    EXPECT_EQ(unit.get(tessaly_ids::kThirdParam), -60.0f) << "only the dragged knob's level moves";
}

// ---- matrix

using MatrixView = ViewTest<matrix, matrixView>;

TEST_F(MatrixView, NoViewWithoutChannels) {
    EXPECT_EQ(open(), kAudioUnitErr_FailedInitialization);
    EXPECT_EQ(view->controlFor(matrix_ids::kMidGainParam), nullptr);
}

TEST_F(MatrixView, ControlsFollowTheHostAndEditTheUnit) {
    ASSERT_EQ(unit.start(2), noErr);
    ASSERT_EQ(open(), noErr);
    // The control of each parameter, each of its own kind.
    auto* midSlider = dynamic_cast<TBSliderTwo*>(view->controlFor(matrix_ids::kMidGainParam));
    auto* sideSlider = dynamic_cast<TBSliderTwo*>(view->controlFor(matrix_ids::kSideGainParam));
    auto* directionButton = dynamic_cast<TBButtonOne*>(view->controlFor(matrix_ids::kEncodeParam));
    // A dynamic_cast gives null for a control of another kind as well as for a missing one, so
    // this must pass before the pointers are used below.
    ASSERT_TRUE(midSlider && sideSlider && directionButton);
    expectPlaces({{midSlider, 0, 5, 40, 340, 15},
                  {sideSlider, 1, 5, 60, 340, 15},
                  {directionButton, 2, 5, 79, 80, 18},
                  {view->logo, -1, 5, 5, 340, 25},
                  {view->colourButton, -1, 330, 80, 15, 15},
                  {view->bottomLabel, -1, 0, 100, 350, 10}});
    EXPECT_FALSE(midSlider->powerOfTwo);
    EXPECT_FALSE(midSlider->integerValue);
    unit.set(matrix_ids::kMidGainParam, 6.0f);
    pump();
    // 6 sits three quarters along the slider, and the raw value must match the integer quotient
    // exactly, without the tolerance the knobs get.
    EXPECT_EQ(raw(midSlider), 3 * GetControl32BitMaximum(midSlider->controlRef) / 4);
    EXPECT_EQ(unit.get(matrix_ids::kMidGainParam), 6.0f);
    // A host "encode" of 0.5 decodes; the open view leaves it so.
    unit.set(matrix_ids::kEncodeParam, 0.5f);
    pump();
    // The button has two states, yet showing 0.5 must not round it in the unit; only the click
    // below may change it.
    EXPECT_EQ(unit.get(matrix_ids::kEncodeParam), 0.5f);
    click(directionButton);
    EXPECT_NE(unit.get(matrix_ids::kEncodeParam), 0.5f) << "a click switches the direction";
    expectColourButton();
}

}  // namespace
