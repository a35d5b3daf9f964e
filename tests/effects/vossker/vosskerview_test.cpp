// The granular delay's view on a live unit: what it refuses, where each control sits and what it
// is bound to, the tuning switch's captions and the colour button.
#include <gtest/gtest.h>

#include <AUComponentEntry.h>
#include <CAStreamBasicDescription.h>
#include <Carbon/Carbon.h>
#include <carbon/CarbonHost.h>

#include <TBGrommetKnob.h>
#include <TBTargetButton.h>
#include <TBTextButton.h>

#include <cmath>
#include <memory>
#include <string>

#include "vossker.h"
#include "vosskerView.h"

namespace {

ComponentResult VosskerUnderTest(ComponentParameters* p, void* storage) {
    return tamblor::au::ComponentEntry<vossker>(p, storage);
}

std::string pascal(const unsigned char* s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

bool sameColour(RGBColor a, RGBColor b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }

class VosskerViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        record.abiVersion = kTamblorAUABIVersion;
        record.entry = &VosskerUnderTest;
        record.desc = {kAudioUnitType_MusicEffect, tamblor::au::fourcc("+vsk"), tamblor::au::fourcc("TMBR"), 0, 0};
        ComponentOpenParams openParams{&record};
        ASSERT_EQ(CallComponentDispatch(&record, kComponentOpenSelect, &openParams, sizeof openParams), noErr);
        Rect r{0, 0, vosskerView::kHeight, vosskerView::kWidth};
        ASSERT_EQ(CreateNewWindow(kPlainWindowClass, kWindowNoAttributes, &r, &window), noErr);
    }
    void TearDown() override {
        view.reset();
        if (window) DisposeWindow(window);
        CallComponentDispatch(&record, kComponentCloseSelect, nullptr, 0);
    }
    AudioUnit au() { return &record; }
    ComponentResult start(UInt32 channels) {
        const CAStreamBasicDescription f(44100.0, channels);
        for (AudioUnitScope s : {kAudioUnitScope_Input, kAudioUnitScope_Output})
            if (ComponentResult r = AudioUnitSetProperty(au(), kAudioUnitProperty_StreamFormat, s, 0, &f, sizeof f))
                return r;
        return AudioUnitInitialize(au());
    }
    OSStatus open() {
        view = std::make_unique<vosskerView>(&viewRecord);
        ControlRef pane = nullptr;
        Float32Point where{0, 0}, size{Float32(vosskerView::kWidth), Float32(vosskerView::kHeight)};
        return view->CreateCarbonView(au(), window, nullptr, where, size, pane);
    }
    void click(TBControl* c) {
        const int x = c->bounds.left + 5, y = c->bounds.top + 5;
        carbon::DeliverMouse(window, kEventMouseDown, x, y);
        carbon::DeliverMouse(window, kEventMouseUp, x, y);
    }
    float get(AudioUnitParameterID id) {
        float v = NAN;
        AudioUnitGetParameter(au(), id, kAudioUnitScope_Global, 0, &v);
        return v;
    }

    ComponentInstanceRecord record{}, viewRecord{};
    WindowRef window = nullptr;
    std::unique_ptr<vosskerView> view;
};

TEST_F(VosskerViewTest, NoViewForAUnitWithoutChannels) {
    EXPECT_EQ(open(), kAudioUnitErr_FailedInitialization);
    EXPECT_EQ(view->knobs[0], nullptr);
    EXPECT_EQ(view->eventListener, nullptr);
}

TEST_F(VosskerViewTest, ControlsBoundAsLaidOut) {
    ASSERT_EQ(start(2), noErr);
    ASSERT_EQ(open(), noErr);
    struct Case {
        long id;
        int left, top, width, height;
    } cases[] = {
        {vsk::kTime, 6, 36, 64, 64},         {vsk::kFilterFreq, 216, 36, 64, 64}, {vsk::kMix, 356, 36, 64, 64},
        {vsk::kDensity, 6, 168, 64, 64},     {vsk::kGrainSize, 76, 168, 64, 64},  {vsk::kOctave, 216, 168, 64, 64},
        {vsk::kGReversal, 356, 168, 64, 64}, {vsk::kPitch0, 5, 143, 56, 18},      {vsk::kPitch0 + 1, 30, 122, 61, 18},
        {vsk::kPitch0 + 6, 215, 122, 56, 18}, {vsk::kPitch0 + 11, 365, 143, 56, 18}, {vsk::kTuning, 5, 254, 66, 18},
        {vsk::kTimeLock, 75, 254, 75, 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        TBControl* control = view->controlFor(c.id);
        ASSERT_NE(control, nullptr);
        EXPECT_TRUE(control->bound);
        EXPECT_EQ(control->parameter.mParameterID, AudioUnitParameterID(c.id));
        EXPECT_EQ(control->bounds.left, c.left);
        EXPECT_EQ(control->bounds.top, c.top);
        EXPECT_EQ(control->bounds.right - control->bounds.left, c.width);
        EXPECT_EQ(control->bounds.bottom - control->bounds.top, c.height);
    }
    EXPECT_EQ(view->controlFor(26), nullptr);
    EXPECT_EQ(pascal(view->pitchButtons[0]->nameStr), "  0");
    EXPECT_EQ(pascal(view->tuningButton->nameStr), "12tet");
    Rect pane;
    GetControlBounds(view->GetCarbonPane(), &pane);
    EXPECT_EQ(pane.right - pane.left, vosskerView::kWidth);
    EXPECT_EQ(pane.bottom - pane.top, vosskerView::kHeight);

    // Ids beyond the last parameter are ignored; a knob shows its parameter on the log scale.
    const float before = view->knobs[0]->getValue();
    view->HandleParameterChange(AudioUnitParameter{au(), 26, kAudioUnitScope_Global, 0}, 0, 0.5f);
    EXPECT_EQ(view->knobs[0]->getValue(), before);
    ASSERT_EQ(AudioUnitSetParameter(au(), vsk::kTime, kAudioUnitScope_Global, 0, 447.2136f, 0), noErr);
    view->HandleParameterChange(AudioUnitParameter{au(), vsk::kTime, kAudioUnitScope_Global, 0}, 0, 447.2136f);
    EXPECT_NEAR(view->knobs[0]->getValue(), 0.5f, 1e-3f);
}

TEST_F(VosskerViewTest, TuningClicksRelabelThePitchSwitches) {
    ASSERT_EQ(start(2), noErr);
    ASSERT_EQ(open(), noErr);
    click(view->tuningButton);
    EXPECT_EQ(get(vsk::kTuning), 1.0f);
    const char* ratios[12] = {"1/1", "16/15", "9/8", "6/5", "5/4", "4/3", "7/5", "3/2", "8/5", "5/3", "7/4", "15/8"};
    for (int k = 0; k < 12; ++k) {
        EXPECT_EQ(pascal(view->pitchButtons[k]->nameStr), ratios[k]);
        EXPECT_EQ(pascal(view->pitchButtons[k]->onStr), ratios[k]);
    }
    click(view->tuningButton);
    EXPECT_EQ(get(vsk::kTuning), 0.0f);
    EXPECT_EQ(pascal(view->pitchButtons[0]->nameStr), "0");
    EXPECT_EQ(pascal(view->pitchButtons[11]->nameStr), "1100");
    // A pitch switch click reaches its class.
    click(view->pitchButtons[4]);
    EXPECT_EQ(get(vsk::kPitch0 + 4), 1.0f);
}

TEST_F(VosskerViewTest, ColourButtonDrawsRandomColoursThenRestoresTheDefaults) {
    ASSERT_EQ(start(1), noErr);
    ASSERT_EQ(open(), noErr);
    click(view->colourButton);
    EXPECT_FALSE(sameColour(view->getBackColor(), vosskerView::kDefaultBack) &&
                 sameColour(view->getForeColor(), vosskerView::kDefaultFore));
    click(view->colourButton);
    EXPECT_TRUE(sameColour(view->getBackColor(), vosskerView::kDefaultBack));
    EXPECT_TRUE(sameColour(view->getForeColor(), vosskerView::kDefaultFore));
    EXPECT_TRUE(sameColour(view->getHiliteColor(), vosskerView::kDefaultHilite));
}

}  // namespace
