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

// Parameter ids as the unit numbers them.
constexpr AudioUnitParameterID kTime = 0, kPitch0 = 13, kTuning = 25;

// The default scheme: back, fore, hilite.
const RGBColor kGreenScheme[3] = {{0x6600, 0xDE00, 0xC800}, {0x9A00, 0xE900, 0x7E00}, {0xFF00, 0x9600, 0x0000}};

TEST_F(VosskerViewTest, NoViewForAUnitWithoutChannels) {
    EXPECT_EQ(open(), kAudioUnitErr_FailedInitialization);
    EXPECT_EQ(view->knobs[0], nullptr);
    EXPECT_EQ(view->eventListener, nullptr);
}

TEST_F(VosskerViewTest, ControlsBoundAsLaidOut) {
    ASSERT_EQ(start(2), noErr);
    ASSERT_EQ(open(), noErr);
    // Parameter id, then the rectangle.
    const int cases[][5] = {
        // clang-format off
        {0, 6, 36, 64, 64},     {10, 216, 36, 64, 64},  {12, 356, 36, 64, 64}, {4, 6, 168, 64, 64},
        {3, 76, 168, 64, 64},   {6, 216, 168, 64, 64},  {8, 356, 168, 64, 64}, {13, 5, 143, 56, 18},
        {14, 30, 122, 61, 18},  {19, 215, 122, 56, 18}, {24, 365, 143, 56, 18}, {25, 5, 254, 66, 18},
        {9, 75, 254, 75, 18},
        // clang-format on
    };
    for (const auto& c : cases) expectPlaced(c[0], c[1], c[2], c[3], c[4]);
    EXPECT_EQ(view->controlFor(26), nullptr);
    EXPECT_EQ(pascal(view->pitchButtons[0]->nameStr), "  0");
    EXPECT_EQ(pascal(view->tuningButton->nameStr), "12tet");
    expectPaneSize(425, 290);

    // Ids beyond the last parameter are ignored; a knob shows its parameter on the log scale.
    const float before = view->knobs[0]->getValue();
    view->HandleParameterChange(AudioUnitParameter{au(), 26, kAudioUnitScope_Global, 0}, 0, 0.5f);
    EXPECT_EQ(view->knobs[0]->getValue(), before);
    set(kTime, 447.2136f);
    view->HandleParameterChange(AudioUnitParameter{au(), kTime, kAudioUnitScope_Global, 0}, 0, 447.2136f);
    EXPECT_NEAR(view->knobs[0]->getValue(), 0.5f, 1e-3f);
}

TEST_F(VosskerViewTest, TuningClicksRelabelThePitchSwitches) {
    ASSERT_EQ(start(2), noErr);
    ASSERT_EQ(open(), noErr);
    click(view->tuningButton);
    EXPECT_EQ(get(kTuning), 1.0f);
    const char* ratios[12] = {"1/1", "16/15", "9/8", "6/5", "5/4", "4/3", "7/5", "3/2", "8/5", "5/3", "7/4", "15/8"};
    for (int k = 0; k < 12; ++k) {
        EXPECT_EQ(pascal(view->pitchButtons[k]->nameStr), ratios[k]);
        EXPECT_EQ(pascal(view->pitchButtons[k]->onStr), ratios[k]);
    }
    click(view->tuningButton);
    EXPECT_EQ(get(kTuning), 0.0f);
    EXPECT_EQ(pascal(view->pitchButtons[0]->nameStr), "0");
    EXPECT_EQ(pascal(view->pitchButtons[11]->nameStr), "1100");
    // A pitch switch click reaches its class.
    click(view->pitchButtons[4]);
    EXPECT_EQ(get(kPitch0 + 4), 1.0f);
}

TEST_F(VosskerViewTest, ColourButtonDrawsRandomColoursThenRestoresTheDefaults) {
    ASSERT_EQ(start(1), noErr);
    ASSERT_EQ(open(), noErr);
    expectColourCycle(view->colourButton, kGreenScheme);
}

}  // namespace
