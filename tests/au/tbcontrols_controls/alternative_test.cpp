// The controls of the views built without log mapping, in that build of the library: each draws
// and behaves as the control it stands in for.
#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "TBButtonOne.h"
#include "TBButtonTwo.h"
#include "TBGrommetKnob.h"
#include "TBKnobOne.h"
#include "TBLabel.h"
#include "TBSimpleLabel.h"
#include "TBTargetButton.h"
#include "TBTextButton.h"
#include "view_fixture.h"

namespace {

using TBAlternativeControls = ViewFixture;

// Both controls' offscreen pixels, optionally only outside a circle around (cx, cy).
void expectSamePixels(TBQDControl* a, TBQDControl* b, float cx = 0, float cy = 0, float radius = -1) {
    // The loops below use a's size for both controls, so unequal sizes must stop the comparison
    // first. ASSERT leaves this helper only, not the calling test.
    ASSERT_EQ(a->offscreenRect.right, b->offscreenRect.right);
    ASSERT_EQ(a->offscreenRect.bottom, b->offscreenRect.bottom);
    int differ = 0;
    for (int y = 0; y < a->offscreenRect.bottom; ++y)
        for (int x = 0; x < a->offscreenRect.right; ++x) {
            // Distances are taken from pixel centres. The default radius of -1 turns the mask off
            // and compares the whole image.
            if (radius >= 0 && std::hypot(x + 0.5f - cx, y + 0.5f - cy) <= radius) continue;
            // Differences are counted so that a mismatch reports one number, not a failure for
            // each pixel.
            if (ViewFixture::pixel(a, x, y) != ViewFixture::pixel(b, x, y)) ++differ;
        }
    EXPECT_EQ(differ, 0);
}

TEST_F(TBAlternativeControls, ButtonOneIsTheTextButton) {
    auto* one = make<TBButtonOne>(5, 250, 85, 18, -1);
    auto* text = make<TBTextButton>(5, 280, 85, 18, -1);
    for (auto* c : {static_cast<TBQDControl*>(one), static_cast<TBQDControl*>(text)}) c->setNameStr("peak level");
    one->setOnStr("rms level");
    text->setOnStr("rms level");
    EXPECT_TRUE(one->clipToBounds);
    EXPECT_EQ(one->lampRect.left, text->lampRect.left);
    const struct {
        SInt32 value;
        bool inverse;
    } states[] = {{1, false}, {0, false}, {0, true}, {1, true}};
    // The four states pair both values with both inverse settings; the lamp is lit when exactly
    // one of "value is 1" and "inverse" holds, so 0 with inverse is lit.
    for (const auto& s : states) {
        tbSetRawValue(*one, s.value);
        tbSetRawValue(*text, s.value);
        one->setInverse(s.inverse);
        text->setInverse(s.inverse);
        draw(one);
        draw(text);
        expectSamePixels(one, text);
        const bool lit = (s.value == 1) != s.inverse;
        const int cx = (one->lampRect.left + one->lampRect.right) / 2,
                  cy = (one->lampRect.top + one->lampRect.bottom) / 2;
        EXPECT_EQ(pixel(one, cx, cy), rgb(lit ? kHilite : tbLight(kBack)));
    }
    one->setInverse(false);
    tbSetRawValue(*one, 1);
    // From 1, a click alone gives 0. The next press drags inside and ends at 1; the last ends at x
    // = -30, outside the button, and leaves 0.
    press(one, 10, 9);
    EXPECT_EQ(tbRawValue(*one), 0);
    press(one, 10, 9, {{11, 9}});
    EXPECT_EQ(tbRawValue(*one), 1);
    press(one, 10, 9, {{11, 9}, {-30, 9}});
    EXPECT_EQ(tbRawValue(*one), 0);
}

TEST_F(TBAlternativeControls, ButtonTwoIsTheTargetButtonAndStartsOff) {
    // The parameter is set away from 0 before the button is made. The checks below then show that
    // starting at 0 neither reports a change nor overwrites the 2.0.
    ASSERT_EQ(AudioUnitSetParameter(unit.unit(), 0, kAudioUnitScope_Global, 0, 2.0f, 0), noErr);
    auto* two = make<TBButtonTwo>(395, 250, 18, 18, 0);
    // With id -1 the reference button is bound to no parameter; it is here for its drawing and
    // takes its values from the loop.
    auto* target = make<TBTargetButton>(395, 280, 18, 18, -1);
    EXPECT_EQ(tbRawValue(*two), 0);  // whatever the parameter holds
    EXPECT_TRUE(view->changes.empty());
    AudioUnitParameterValue v = 0;
    ASSERT_EQ(AudioUnitGetParameter(unit.unit(), 0, kAudioUnitScope_Global, 0, &v), noErr);
    EXPECT_EQ(v, 2.0f);
    for (SInt32 value : {0, 1}) {
        tbSetRawValue(*two, value);
        tbSetRawValue(*target, value);
        draw(two);
        draw(target);
        expectSamePixels(two, target);
        // The button is 18 wide at scale 3, 54 pixels, so (27, 27) is its centre.
        EXPECT_EQ(pixel(two, 27, 27), rgb(value ? kHilite : tbLight(kBack)));
    }
    tbSetRawValue(*two, 0);
    press(two, 3, 3, {{4, 4}, {5, 5}});
    EXPECT_EQ(tbRawValue(*two), 1);  // 0 -> 1 -> 0 -> 1
}

TEST_F(TBAlternativeControls, LabelIsTheSimpleLabel) {
    auto* label = make<TBLabel>(5, 230, 60, 15);
    auto* simple = make<TBSimpleLabel>(75, 230, 60, 15);
    EXPECT_FALSE(label->clipToBounds);
    label->setNameStr("soft knee");
    simple->setNameStr("soft knee");
    draw(label);
    draw(simple);
    expectSamePixels(label, simple);
    // The corner pixel lies clear of the caption, so it shows the fill colour alone.
    label->setBackColor(kBack);
    draw(label);
    EXPECT_EQ(pixel(label, 1, 1), rgb(kBack));
    press(label, 5, 5);
    EXPECT_TRUE(view->changes.empty());
}

TEST_F(TBAlternativeControls, KnobOneRingAndReadout) {
    auto* one = make<TBKnobOne>(5, 170, 60, 60, 0);
    auto* grommet = make<TBGrommetKnob>(75, 170, 60, 60, 0, 0);
    // The gain starts at 1 in a range of 0 to 2, halfway along the 16384 steps.
    EXPECT_EQ(tbRawValue(*one), 8192);
    for (SInt32 v : {0, 5000, 8192, 16384}) {
        tbSetRawValue(*one, v);
        tbSetRawValue(*grommet, v);
        draw(one);
        draw(grommet);
        // Same ring, notch and dots; the read-outs in the middle differ.
        expectSamePixels(one, grommet, 60, 60, 46);
        // This point is 40 pixels from the centre, inside the masked circle of 46, so the
        // comparison above does not cover it.
        EXPECT_EQ(pixel(one, 60, 20), rgb(kWhite));  // face
    }
    // The read-out follows the control, not the parameter, over the displayed range.
    tbSetRawValue(*one, 8192);
    // The control stays at 8192, half of 0 to 2, which reads 1.0. A read-out taken from the
    // parameter would show the 0.25 set here instead.
    ASSERT_EQ(AudioUnitSetParameter(unit.unit(), 0, kAudioUnitScope_Global, 0, 0.25f, 0), noErr);
    one->setLabelStr(" dB");
    draw(one);
    EXPECT_STREQ(one->valueText, "1.0 dB");
    // In ratio mode the sign of the value picks the side: -39 at the bottom reads as 1 + 39 to 1,
    // and 3 at the top as 1 to 1 + 3.
    one->setValueMin(-39);
    one->setValueMax(3);
    one->setRatio(1);
    one->setLabelStr("");
    tbSetRawValue(*one, 0);
    draw(one);
    EXPECT_STREQ(one->valueText, "40.0:1");
    tbSetRawValue(*one, 16384);
    draw(one);
    EXPECT_STREQ(one->valueText, "1:4.0");

    press(one, 30, 30, {{40, 20}});  // drags like the grommet knob
    // The drag goes right and up, which raises the value, but the knob is already at its maximum
    // and stays there.
    EXPECT_EQ(tbRawValue(*one), 16384);
    press(one, 30, 30, {{30, 30 + 60}});
    // A drag moves the knob by 0.25 / 60 of its range per pixel, so 60 pixels down take off a
    // quarter: 16384 x 0.25 = 4096.
    EXPECT_EQ(tbRawValue(*one), 16384 - 4096);
}

// As in the library with log mapping: the knob's read-out and the label's caption keep the size
// fitted to their sample while they fit, and shrink to the control's width when they would not.
TEST_F(TBAlternativeControls, ReadOutsFitTheirControls) {
    auto* knob = make<TBKnobOne>(5, 170, 60, 60, 0);
    knob->setValueMin(-120);
    knob->setValueMax(0);
    // Raw 0 selects the minimum, -120, so the number itself is already long before the wide suffix
    // is added.
    tbSetRawValue(*knob, 0);
    auto* label = make<TBLabel>(75, 230, 60, 15);
    expectReadOutsFit({
        {knob,
         [&](bool wide) {
             knob->setLabelStr(wide ? " dB of gain" : " dB");
             // The text is read back after drawing, because the draw brings valueText up to date
             // with the new suffix.
             draw(knob);
             return std::string(knob->valueText);
         }},
        captionCase(label, "soft knee", "makeup gain"),
    });
}

TEST_F(TBAlternativeControls, StartValueIsLinear) {
    auto* knob = make<TBKnobOne>(5, 170, 60, 60, 1);  // cutoff 1000 of 20..20000
    // Linear placement gives 16384 x 980 / 19980 = 803.6, cut to 803. A logarithmic start would
    // lie above 9000, so this tells the two mappings apart.
    EXPECT_EQ(tbRawValue(*knob), SInt32(std::trunc(16384.0 * (1000.0 - 20.0) / 19980.0)));
    EXPECT_FLOAT_EQ(knob->getValueMin(), 20.0f);
    EXPECT_FLOAT_EQ(knob->getValueMax(), 20000.0f);
}

}  // namespace
