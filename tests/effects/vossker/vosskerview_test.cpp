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

#include "viewfixture.h"
#include "vossker.h"
#include "vosskerView.h"

namespace {

using viewtest::pascal;
using VosskerViewTest = viewtest::Fixture<vossker, vosskerView, kAudioUnitType_MusicEffect>;

TEST_F(VosskerViewTest, NoViewForAUnitWithoutChannels) {
    EXPECT_EQ(open(), kAudioUnitErr_FailedInitialization);
    EXPECT_EQ(view->knobs[0], nullptr);
    EXPECT_EQ(view->eventListener, nullptr);
}

TEST_F(VosskerViewTest, ControlsBoundAsLaidOut) {
    ASSERT_EQ(start(2), noErr);
    ASSERT_EQ(open(), noErr);
    const int cases[][5] = {
        {vsk::kTime, 6, 36, 64, 64},         {vsk::kFilterFreq, 216, 36, 64, 64}, {vsk::kMix, 356, 36, 64, 64},
        {vsk::kDensity, 6, 168, 64, 64},     {vsk::kGrainSize, 76, 168, 64, 64},  {vsk::kOctave, 216, 168, 64, 64},
        {vsk::kGReversal, 356, 168, 64, 64}, {vsk::kPitch0, 5, 143, 56, 18},      {vsk::kPitch0 + 1, 30, 122, 61, 18},
        {vsk::kPitch0 + 6, 215, 122, 56, 18}, {vsk::kPitch0 + 11, 365, 143, 56, 18}, {vsk::kTuning, 5, 254, 66, 18},
        {vsk::kTimeLock, 75, 254, 75, 18},
    };
    for (const auto& c : cases) expectPlaced(c[0], c[1], c[2], c[3], c[4]);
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
    set(vsk::kTime, 447.2136f);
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
    expectColourCycle(view->colourButton);
}

}  // namespace
