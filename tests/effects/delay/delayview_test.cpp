// The modulated delay's view on a live unit: what it refuses, where each control sits and what it
// is bound to, the shape knob's names and the colour button.
#include <gtest/gtest.h>

#include <TBGrommetKnob.h>
#include <TBTargetButton.h>
#include <TBTextButton.h>

#include <string>

#include "delay.h"
#include "delayView.h"
#include "viewfixture.h"

namespace {

using viewtest::pascal;
using DelayViewTest = viewtest::Fixture<delay, delayView, kAudioUnitType_Effect>;

// Parameter ids as the unit numbers them.
constexpr AudioUnitParameterID kLfoFreq = 4, kLfoShape = 6, kFreeze = 9;

// The default scheme: back, fore, hilite.
const RGBColor kGreenScheme[3] = {{0x6600, 0xDE00, 0xC800}, {0x9A00, 0xE900, 0x7E00}, {0xFF00, 0x9600, 0x0000}};

TEST_F(DelayViewTest, NoViewForAUnitWithoutChannels) {
    EXPECT_EQ(open(), kAudioUnitErr_FailedInitialization);
    EXPECT_EQ(view->knobs[0], nullptr);
}

TEST_F(DelayViewTest, ControlsBoundAsLaidOut) {
    ASSERT_EQ(start(2), noErr);
    ASSERT_EQ(open(), noErr);
    // Parameter id, then the rectangle.
    const int cases[][5] = {
        {0, 10, 36, 96, 96},    {1, 113, 36, 96, 96},   {4, 216, 36, 96, 96},   {5, 319, 36, 96, 96},
        {6, 5, 155, 66, 66},    {7, 75, 155, 66, 66},   {2, 145, 155, 66, 66},  {12, 215, 155, 66, 66},
        {13, 285, 155, 66, 66}, {8, 355, 155, 66, 66},  {3, 5, 242, 85, 18},    {9, 95, 242, 60, 18},
        {10, 160, 242, 75, 18}, {11, 240, 242, 70, 18}, {14, 315, 242, 80, 18},
    };
    for (const auto& c : cases) expectPlaced(c[0], c[1], c[2], c[3], c[4]);
    EXPECT_EQ(view->controlFor(15), nullptr);
    EXPECT_EQ(pascal(view->switches[0]->nameStr), "feedback -");
    EXPECT_EQ(pascal(view->switches[0]->onStr), "feedback +");
    EXPECT_EQ(pascal(view->switches[4]->nameStr), "one head");
    EXPECT_EQ(pascal(view->switches[4]->onStr), "two head");
    expectPaneSize(425, 275);

    // An id beyond the last parameter changes nothing; a knob follows the unit on its log scale.
    const float before = view->knobs[0]->getValue();
    view->HandleParameterChange(AudioUnitParameter{au(), 15, kAudioUnitScope_Global, 0}, 0, 1.0f);
    EXPECT_EQ(view->knobs[0]->getValue(), before);
    set(kLfoFreq, 0.31622777f);
    view->HandleParameterChange(AudioUnitParameter{au(), kLfoFreq, kAudioUnitScope_Global, 0}, 0, 0.31622777f);
    EXPECT_NEAR(view->knobs[2]->getValue(), 0.5f, 1e-3f);
}

TEST_F(DelayViewTest, ShapeKnobNamesItsShape) {
    ASSERT_EQ(start(1), noErr);
    ASSERT_EQ(open(), noErr);
    TBGrommetKnob* shape = view->knobs[4];
    const std::pair<float, const char*> cases[] = {{0, "sine"},   {3, "ramp up"}, {4, "ramp down"},
                                                   {5, "random"}, {6, "random"},  {1, "triangle"}};
    for (const auto& [value, text] : cases) {
        set(kLfoShape, value);
        view->HandleParameterChange(AudioUnitParameter{au(), kLfoShape, kAudioUnitScope_Global, 0}, 0, value);
        Draw1Control(shape->controlRef);
        EXPECT_STREQ(shape->valueText, text) << value;
    }
}

TEST_F(DelayViewTest, SwitchClicksAndTheColourButton) {
    ASSERT_EQ(start(2), noErr);
    ASSERT_EQ(open(), noErr);
    click(view->switches[1]);
    EXPECT_EQ(get(kFreeze), 1.0f);
    click(view->switches[1]);
    EXPECT_EQ(get(kFreeze), 0.0f);
    expectColourCycle(view->colourButton, kGreenScheme);
}

}  // namespace
