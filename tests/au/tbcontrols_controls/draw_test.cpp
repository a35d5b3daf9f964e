// The TB controls drawn and clicked in a real view: geometry and colours on the offscreen pixels,
// values and read-outs after mouse and parameter changes.
#include <cairo.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>

#include "TBBackground.h"
#include "TBBottomLabel.h"
#include "TBButtonZero.h"
#include "TBEnvelope.h"
#include "TBGrommetKnob.h"
#include "TBLogo.h"
#include "TBMagicEye.h"
#include "TBOrvane.h"
#include "TBSimpleLabel.h"
#include "TBSlider.h"
#include "TBSliderTwo.h"
#include "TBTargetButton.h"
#include "TBTextButton.h"
#include "TBTextDisplay.h"
#include "TBVUBitMeter.h"
#include "TBVertMeter.h"
#include "testsupport.h"
#include "view_fixture.h"

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// A point at QuickDraw angle t (degrees, 0 at the top, clockwise) and radius r around (cx, cy).
std::pair<int, int> polar(float cx, float cy, float r, float t) {
    const float rad = t * 3.1415927f / 180.0f;
    return {int(std::lround(cx + r * std::sin(rad))), int(std::lround(cy - r * std::cos(rad)))};
}

using TBControlsDraw = ViewFixture;

TEST_F(TBControlsDraw, KnobPointerNotchAndLamp) {
    // 60 x 60 at scale 2: ring between radius 45 and 60 around (60, 60), dots on radius 52.5.
    auto* knob = make<TBGrommetKnob>(5, 5, 60, 60, 0, 0);
    EXPECT_EQ(tbRawValue(*knob), 8192);  // gain 1 of 0..2
    for (SInt32 v : {0, 4096, 8192, 16384}) {
        SCOPED_TRACE(v);
        tbSetRawValue(*knob, v);
        draw(knob);
        const float pointer = v * 300.0f / 16384.0f + 210.0f;
        auto [lx, ly] = polar(60, 60, 52.5f, pointer);
        EXPECT_EQ(pixel(knob, lx, ly), rgb(kHilite));
        for (float side : {-18.0f, 18.0f}) {
            auto [nx, ny] = polar(60, 60, 52.5f, pointer + side);
            EXPECT_EQ(pixel(knob, nx, ny), rgb(kWhite));  // the notch
        }
        for (float away : {90.0f, 180.0f, 270.0f}) {
            auto [rx, ry] = polar(60, 60, 52.5f, pointer + away);
            EXPECT_EQ(pixel(knob, rx, ry), rgb(kFore));  // the ring
        }
        EXPECT_EQ(pixel(knob, 60, 20), rgb(kWhite));          // face
        EXPECT_EQ(pixel(knob, 60, 33), rgb(tbLight(kBack)));  // hub, above the read-out
    }
}

TEST_F(TBControlsDraw, KnobReadsTheParameterNotTheControl) {
    auto* gain = make<TBGrommetKnob>(5, 5, 60, 60, 0, 0);
    gain->setLabelStr(" dB");
    tbSetRawValue(*gain, 0);
    draw(gain);
    EXPECT_STREQ(gain->valueText, "1.00 dB");

    auto* cutoff = make<TBGrommetKnob>(75, 5, 60, 60, 1, 1);
    // Log mapping places 1000 Hz of 20..20000 at the start; the flag is cleared afterwards.
    const float expected = float((std::log(1000.0) - std::log(20.0)) / (std::log(20000.0) - std::log(20.0)));
    EXPECT_NEAR(tbRawValue(*cutoff) / 16384.0f, expected, 1.0f / 16384);
    EXPECT_EQ(cutoff->logMapping, 0);
    cutoff->setLabelStr(" Hz");
    draw(cutoff);
    EXPECT_STREQ(cutoff->valueText, "1.00 kHz");
    ASSERT_EQ(AudioUnitSetParameter(unit.unit(), 1, kAudioUnitScope_Global, 0, 440.0f, 0), noErr);
    draw(cutoff);
    EXPECT_STREQ(cutoff->valueText, "440.0 Hz");

    auto* index = make<TBGrommetKnob>(145, 5, 60, 60, 1, 0);
    index->setIndexText(1);
    index->setIndexString("a name longer than sixteen", 4);
    index->setIndexString("ignored", 50);
    index->setIndexString("ignored", -1);
    EXPECT_STREQ(index->indexStrings[4], "a name longer th");
    draw(index);  // 440 is far outside the table
    EXPECT_STREQ(index->valueText, "");
}

TEST_F(TBControlsDraw, KnobDragRightAndUp) {
    auto* knob = make<TBGrommetKnob>(5, 5, 60, 60, 0, 0);
    press(knob, 30, 30, {{40, 20}});
    EXPECT_EQ(tbRawValue(*knob), SInt32((20.0f * (0.25f / 60.0f) + 0.5f) * 16384));
    ASSERT_FALSE(view->changes.empty());
    EXPECT_EQ(view->changes.back().control, knob);
    press(knob, 30, 30, {{30 + 400, 30}});
    EXPECT_EQ(tbRawValue(*knob), 16384);
    press(knob, 30, 30, {{30, 30 + 400}});
    EXPECT_EQ(tbRawValue(*knob), 0);
    const size_t before = view->changes.size();
    press(knob, 10, 10);  // a click alone does not move it
    EXPECT_EQ(view->changes.size(), before);
}

TEST_F(TBControlsDraw, VertMeterLampsAndClip) {
    auto* meter = make<TBVertMeter>(420, 40, 15, 205);
    EXPECT_EQ(tbRawValue(*meter), 0);
    auto lampCentre = [&](int i) { return std::pair<int, int>{15, int(i * meter->lampStep * 3) + 15}; };

    meter->setValue(0.5f);  // just below -6 dB
    draw(meter);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(pixel(meter, lampCentre(i).first, lampCentre(i).second), rgb(kBack)) << i;
    const float level = tbRawValue(*meter) * 0.00003051851f;
    const float f = (level - meter->lampLevels[4]) / (meter->lampLevels[3] - meter->lampLevels[4]);
    EXPECT_NEAR(f, 0.9919f, 0.001f);
    EXPECT_EQ(pixel(meter, lampCentre(3).first, lampCentre(3).second), rgb(tbBlend(kHilite, kBack, f)));
    for (int i = 4; i < 12; ++i) EXPECT_EQ(pixel(meter, lampCentre(i).first, lampCentre(i).second), rgb(kHilite)) << i;
    // Lamps are circles as wide as the meter, 1/12 of the height apart; the frame is the fore colour.
    EXPECT_EQ(pixel(meter, 1, lampCentre(5).second), rgb(kFore));
    EXPECT_FLOAT_EQ(meter->lampStep, 410 * 0.027777778f);
    EXPECT_EQ(pixel(meter, 15, 373), rgb(kWhite));  // between lamp 10 (341..371) and lamp 11 (375..405)
    EXPECT_EQ(pixel(meter, 15, 376), rgb(kFore));
    EXPECT_EQ(pixel(meter, 15, 407), rgb(kWhite));

    meter->setValue(1.0f);  // full scale never reaches the +6 dB lamp
    draw(meter);
    EXPECT_EQ(pixel(meter, lampCentre(0).first, lampCentre(0).second), rgb(kBack));
    for (int i = 2; i < 12; ++i) EXPECT_EQ(pixel(meter, lampCentre(i).first, lampCentre(i).second), rgb(kHilite)) << i;
}

TEST_F(TBControlsDraw, BitMeterModesAndLimits) {
    auto* meter = make<TBVUBitMeter>(400, 5, 15, 361, -1);
    EXPECT_EQ(tbRawValue(*meter), 0);
    auto centre = [&](int b) {
        return std::pair<int, int>{15, int(b * meter->lampStep * 3 + meter->meterRect.top) + 13};
    };
    meter->setDecibelsOn(false);
    float levels[24];
    for (float& l : levels) l = 1.0f;
    meter->setBitLevels(levels);
    draw(meter);
    for (int b = 0; b < 24; ++b) EXPECT_EQ(pixel(meter, centre(b).first, centre(b).second), rgb(kHilite)) << b;

    // Bit 24 is the top lamp; levels outside 0..1 are limited, one that is not a number is unlit.
    levels[23] = 2.0f;
    levels[22] = -1.0f;
    levels[21] = kNaN;
    levels[0] = 0.0f;
    meter->setBitLevels(levels);
    draw(meter);
    EXPECT_EQ(pixel(meter, centre(0).first, centre(0).second), rgb(kHilite));
    EXPECT_EQ(pixel(meter, centre(1).first, centre(1).second), rgb(tbLight(kBack)));
    EXPECT_EQ(pixel(meter, centre(2).first, centre(2).second), rgb(tbLight(kBack)));
    EXPECT_EQ(pixel(meter, centre(23).first, centre(23).second), rgb(tbLight(kBack)));

    meter->setDecibelsOn(true);
    draw(meter);  // silence in decibel mode: every lamp in the light back colour
    for (int b = 0; b < 24; ++b) EXPECT_EQ(pixel(meter, centre(b).first, centre(b).second), rgb(tbLight(kBack))) << b;
}

TEST_F(TBControlsDraw, MeterClicksShowAndHideMarks) {
    auto* meter = make<TBVertMeter>(420, 40, 15, 205);
    press(meter, 5, 5);
    EXPECT_TRUE(meter->showLabels);
    press(meter, 5, 5);
    EXPECT_FALSE(meter->showLabels);
    press(meter, 5, 5, {{-100, 5}});  // held and moved away: hidden
    EXPECT_FALSE(meter->showLabels);
    press(meter, 5, 5, {{6, 6}});
    EXPECT_TRUE(meter->showLabels);
    draw(meter);                         // labelled lamps still draw
    EXPECT_TRUE(view->changes.empty());  // nothing reaches the parameters
}

TEST_F(TBControlsDraw, MagicEyeArcs) {
    // 130 x 130 at scale 2: eye (6, 6, 254, 254) around (130, 130), pupil (80, 80, 180, 180).
    auto* eye = make<TBMagicEye>(5, 35, 130, 130, 0);
    EXPECT_EQ(eye->eyeRect.left, 6);
    EXPECT_EQ(eye->pupilRect.left, 80);
    EXPECT_EQ(eye->pupilRect.bottom, 180);
    const float r = 90;  // between pupil and rim
    struct Case {
        long orientation;
        float left, right;
        float angle;
        bool lit;
    };
    const Case cases[] = {
        // clang-format off
        {0, 1.0f, 1.0f, 45, true},       {0, 1.0f, 1.0f, 315, true},     {0, 1e-6f, 1e-6f, 45, false},
        {0, 1e-6f, 1e-6f, 315, false},   {0, 1e-6f, 1e-6f, 180, true},   // only the divider
        {0, 0.0056f, 0.0056f, 135, true}, {0, 0.0056f, 0.0056f, 60, false},  // -45 dB: half open
        {0, 0.0056f, 0.0056f, 225, true}, {0, 0.0056f, 0.0056f, 300, false},
        {1, 1.0f, 1.0f, 90, false},      {1, 1e-6f, 1e-6f, 90, true},   {1, 1e-6f, 1e-6f, 270, true},
        {1, 1.0f, 1e-6f, 270, true},     {1, 1.0f, 1e-6f, 90, false},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.orientation << " " << c.left << " " << c.angle);
        eye->orientation = c.orientation;
        eye->setLeft(c.left);
        eye->setRight(c.right);
        draw(eye);
        auto [x, y] = polar(130, 130, r, c.angle);
        EXPECT_EQ(pixel(eye, x, y), rgb(c.lit ? kHilite : tbDim(kHilite)));
        EXPECT_EQ(pixel(eye, 130, 100), rgb(kFore));  // pupil
    }
}

TEST_F(TBControlsDraw, MagicEyeLevelText) {
    auto* eye = make<TBMagicEye>(5, 35, 130, 130, 0);
    eye->setLabelStr(" dB");
    const struct {
        float channels, left, right;
        const char* text;
    } cases[] = {
        // clang-format off
        {2, 1.0f, 0.5f, "0.0 dB"},        {2, 0.25f, 0.5f, "-6.0 dB"},  // the louder channel
        {1, 0.25f, 1.0f, "-12.0 dB"},     // mono shows the left channel
        {2, 1e-6f, 0.0f, "-90.3 dB"},     {2, -0.5f, -3.0f, "-90.3 dB"},  // levels below silence
        {2, kNaN, kNaN, "-90.3 dB"},      {2, 40.0f, 0.0f, "0.0 dB"},
        {kNaN, 0.25f, 1.0f, "0.0 dB"},    // a count that is no number leaves it stereo
        {1e9f, 0.25f, 1.0f, "0.0 dB"},
        // clang-format on
    };
    for (const auto& c : cases) {
        eye->setChannels(c.channels);
        eye->setLeft(c.left);
        eye->setRight(c.right);
        draw(eye);
        EXPECT_STREQ(eye->valueText, c.text);
    }
}

// The read-outs are sized for a sample ("0123", ten digits for a caption) and keep that size while
// they fit the control; a wider one ("-60.000 dB" in a 60-pixel knob) shrinks rather than lose its
// sign to the control's edge.
TEST_F(TBControlsDraw, ReadOutsFitTheirControls) {
    auto* knob = make<TBGrommetKnob>(5, 5, 60, 60, 0, 0);
    knob->setIndexText(1);
    ASSERT_EQ(AudioUnitSetParameter(unit.unit(), 0, kAudioUnitScope_Global, 0, 0.0f, 0), noErr);
    auto* eye = make<TBMagicEye>(75, 5, 130, 130, 0);
    eye->setLeft(1.0f);
    eye->setRight(1.0f);
    auto* label = make<TBSimpleLabel>(5, 335, 60, 15);
    expectReadOutsFit({
        {knob,
         [&](bool wide) {
             // The read-out of the knob at 0 is the text of slot 0.
             knob->setIndexString(wide ? "-60.000 dB" : "-6.0 dB", 0);
             draw(knob);
             return std::string(knob->valueText);
         }},
        {eye,
         [&](bool wide) {
             eye->setLabelStr(wide ? " dB of headroom" : " dB");
             draw(eye);
             return std::string(eye->valueText);
         }},
        captionCase(label, "threshold", "makeup gain"),
    });
}

TEST_F(TBControlsDraw, TextButtonLampAndMouse) {
    // 60 x 18 at scale 3: lamp (13, 141, 39, 167), capsule in the fore colour, inner bar white.
    auto* button = make<TBTextButton>(5, 250, 60, 18, -1);
    button->setNameStr("linear");
    button->setOnStr("log");
    EXPECT_EQ(tbRawValue(*button), 1);
    const struct {
        SInt32 value;
        bool inverse, lit;
    } cases[] = {{1, false, true}, {0, false, false}, {0, true, true}, {1, true, false}};
    for (const auto& c : cases) {
        tbSetRawValue(*button, c.value);
        button->setInverse(c.inverse);
        draw(button);
        EXPECT_EQ(pixel(button, 154, 26), rgb(c.lit ? kHilite : tbLight(kBack))) << c.value << c.inverse;
        EXPECT_EQ(pixel(button, 154, 13), rgb(c.lit ? tbDim(kHilite) : kBack));
        EXPECT_EQ(pixel(button, 2, 27), rgb(kFore));
        EXPECT_EQ(pixel(button, 90, 10), rgb(kWhite));
    }
    button->setInverse(false);
    tbSetRawValue(*button, 1);
    press(button, 10, 9);
    EXPECT_EQ(tbRawValue(*button), 0);  // a click toggles
    press(button, 10, 9, {{11, 9}});
    EXPECT_EQ(tbRawValue(*button), 1);  // off at the click, on again at the first drag inside
    press(button, 10, 9, {{11, 9}, {-30, 9}});
    EXPECT_EQ(tbRawValue(*button), 0);  // a drag outside turns it off
}

TEST_F(TBControlsDraw, TargetButtonAndLogoFlipWhileDragged) {
    auto* target = make<TBTargetButton>(420, 335, 15, 15, -1);
    auto* logo = make<TBLogo>(5, 5, 430, 25);
    EXPECT_EQ(tbRawValue(*target), 0);
    EXPECT_EQ(target->textRect.right - target->textRect.left, 0);
    EXPECT_EQ(target->fontSize, 0);
    for (TBControl* c : {static_cast<TBControl*>(target), static_cast<TBControl*>(logo)}) {
        tbSetRawValue(*c, 0);
        press(c, 3, 3);
        EXPECT_EQ(tbRawValue(*c), 1);
        press(c, 3, 3, {{4, 4}});
        EXPECT_EQ(tbRawValue(*c), 1);  // off at the click, on again at the drag
        press(c, 3, 3, {{4, 4}, {5, 5}, {-200, 4}});
        EXPECT_EQ(tbRawValue(*c), 0);  // 1 -> 0 -> 1 -> 0, outside leaves it
    }
    // Circle (0, 0, 45, 45), ring inset 5, centre inset 11.
    for (SInt32 v : {0, 1}) {
        tbSetRawValue(*target, v);
        draw(target);
        EXPECT_EQ(pixel(target, 22, 22), rgb(v ? kHilite : tbLight(kBack)));
        EXPECT_EQ(pixel(target, 22, 2), rgb(kFore));
        EXPECT_EQ(pixel(target, 22, 7), rgb(kWhite));
    }
}

TEST_F(TBControlsDraw, ConstructorsThatClearTheValueTellNobody) {
    ASSERT_EQ(AudioUnitSetParameter(unit.unit(), 0, kAudioUnitScope_Global, 0, 2.0f, 0), noErr);
    auto* target = make<TBTargetButton>(420, 335, 15, 15, 0);
    make<TBVertMeter>(420, 40, 15, 205);
    make<TBVUBitMeter>(400, 5, 15, 361, 0);
    EXPECT_EQ(tbRawValue(*target), 0);
    EXPECT_TRUE(view->changes.empty());
    AudioUnitParameterValue v = 0;
    ASSERT_EQ(AudioUnitGetParameter(unit.unit(), 0, kAudioUnitScope_Global, 0, &v), noErr);
    EXPECT_EQ(v, 2.0f);
    press(target, 3, 3);  // the user's clicks are reported as before
    ASSERT_EQ(view->changes.size(), 1u);
    EXPECT_EQ(view->changes[0].value, 1);
}

TEST_F(TBControlsDraw, LogoGeometry) {
    // 430 x 25 at scale 3: H = 75, badge 450 wide, title groove from 412 to 1243.
    auto* logo = make<TBLogo>(5, 5, 430, 25);
    logo->setNameStr("+ h a l v o r n");
    EXPECT_EQ(logo->badgeRect.right, 450);
    EXPECT_EQ(logo->titleRect.left, 450);
    draw(logo);
    const struct {
        int x, y;
        RGBColor c;
    } cases[] = {
        {50, 20, kWhite},            // badge groove
        {200, 10, tbLight(kFore)},   // badge
        {200, 2, kFore},             // badge's top line, pen 6
        {470, 60, kBack},            // title groove
        {700, 10, tbLight(kBack)},   // title bar
        {700, 1, kFore},             // its top line, pen 3
        {1280, 37, tbLight(kBack)},  // its rounded end
    };
    for (const auto& c : cases) EXPECT_EQ(pixel(logo, c.x, c.y), rgb(c.c)) << c.x << "," << c.y;
}

TEST_F(TBControlsDraw, LabelsFillWithTheirColour) {
    auto* label = make<TBSimpleLabel>(5, 335, 60, 15);
    auto* bottom = make<TBBottomLabel>(0, 360, 440, 10);
    label->setNameStr("threshold");
    bottom->setNameStr("credits");
    draw(label);
    draw(bottom);
    EXPECT_EQ(pixel(label, 1, 1), rgb(kWhite));
    EXPECT_EQ(pixel(bottom, 1, 1), rgb(RGBColor{0xEEEE, 0xE888, 0xE555}));
    label->setBackColor(kBack);
    draw(label);
    EXPECT_EQ(pixel(label, 1, 1), rgb(kBack));
    EXPECT_EQ(label->backColor.red, 0xFFFF);  // the control's own background stays
}

TEST_F(TBControlsDraw, ScopeFigureAndPointer) {
    float left[8] = {}, right[8] = {};
    // 340 x 340 at scale 2: scope (6, 6, 674, 674), a value v at 6 + trunc((v + 1) x 334).
    auto* scope = make<TBOrvane>(5, 5, 340, 340, left, right, 8);
    EXPECT_EQ(scope->crossRect.left, 206);
    EXPECT_EQ(scope->crossRect.bottom, 474);
    // Mono content above the cross: a vertical line through the centre.
    left[0] = right[0] = -0.4f;
    left[1] = right[1] = -0.6f;
    scope->setSamples(2);
    draw(scope);
    EXPECT_EQ(pixel(scope, 340, 100), rgb(kBack));
    EXPECT_EQ(pixel(scope, 320, 100), rgb(tbDim(kHilite)));
    EXPECT_EQ(pixel(scope, 338, 300), rgb(kFore));  // the M axis
    // Side-only content below the cross: a horizontal line.
    left[0] = 0.3f, right[0] = -0.3f;
    left[1] = 0.1f, right[1] = -0.1f;
    left[2] = 0.5f, right[2] = 0.4f;
    scope->setSamples(2);
    draw(scope);
    const int y = 6 + int(334.0f * 1.0f);
    EXPECT_EQ(pixel(scope, 420, y), rgb(kBack));
    EXPECT_EQ(pixel(scope, 420, y - 20), rgb(tbDim(kHilite)));

    // The pointer moves a fifth of the way at each draw and starts from the top.
    TBOrvane* fresh = make<TBOrvane>(5, 5, 340, 340, left, right, 8);
    float expected = 0;
    left[0] = right[0] = 0;
    for (int i = 0; i < 3; ++i) {
        fresh->setSamples(0);
        draw(fresh);
        expected = 0.8f * expected + 0.2f * std::atan2(-1.0f, 0.0f);
        EXPECT_NEAR(fresh->pointerAngle, expected, 1e-5);
    }
}

TEST_F(TBControlsDraw, ScopeKeepsToItsArraysAndFiniteSamples) {
    tamblor::test::GuardedBuffer<float> left(16, 0.25f), right(16, -0.25f);
    auto* scope = make<TBOrvane>(5, 5, 340, 340, left.data(), right.data(), 16);
    scope->setSamples(1e9f);
    EXPECT_EQ(scope->sampleCount, 16);
    scope->setSamples(kNaN);
    EXPECT_EQ(scope->sampleCount, 0);
    scope->setSamples(-5);
    EXPECT_EQ(scope->sampleCount, 0);
    scope->setSamples(16);
    left[3] = kNaN;
    right[4] = std::numeric_limits<float>::infinity();
    left[5] = 1e30f;
    draw(scope);
    EXPECT_TRUE(std::isfinite(scope->pointerAngle));
    EXPECT_TRUE(left.intact());
    EXPECT_TRUE(right.intact());
}

TEST_F(TBControlsDraw, SliderTwoKnobTrackAndValue) {
    // 340 x 15 at scale 3: offscreen 1020 x 45, knob centre 33 + trunc(f x 954).
    auto* slider = make<TBSliderTwo>(5, 5, 340, 15, 0, false, false);
    slider->setNameStr("display");
    slider->setLabelStr("x");
    EXPECT_EQ(tbRawValue(*slider), 8192);
    draw(slider);
    EXPECT_EQ(slider->knobRect.left, 510 - 22);
    EXPECT_EQ(slider->knobRect.right, 510 + 22);
    EXPECT_EQ(pixel(slider, 510, 22), rgb(kHilite));
    EXPECT_EQ(pixel(slider, 300, 40), rgb(kBack));   // track
    EXPECT_EQ(pixel(slider, 300, 30), rgb(kWhite));  // above it
    EXPECT_STREQ(slider->valueText, "1.00 x");
    press(slider, 300, 5, {{400, 5}});  // held and moved past the end
    EXPECT_EQ(tbRawValue(*slider), 16384);
    press(slider, 100, 5, {{0, 5}});
    EXPECT_EQ(tbRawValue(*slider), 0);
    draw(slider);
    EXPECT_EQ(slider->knobRect.left, 33 - 22);
    EXPECT_STREQ(slider->valueText, "0.00 x");
}

TEST_F(TBControlsDraw, EnvelopeStartsFlatAndTakesClicks) {
    // 120 x 60 at scale 2: points at x = trunc(228 t + 6), y = trunc(108 v + 6).
    auto* env = make<TBEnvelope>(5, 5, 120, 60);
    EXPECT_EQ(env->getPoint(), 0.0f);
    draw(env);
    EXPECT_EQ(pixel(env, 6, 4), rgb(kHilite));
    EXPECT_EQ(pixel(env, 40, 6), rgb(kFore));
    EXPECT_EQ(pixel(env, 120, 60), rgb(RGBColor{0xF000, 0xF000, 0xF000}));
    press(env, 50, 30);  // t = 44 / 108, v = 0.5: point 3 is nearer
    EXPECT_FLOAT_EQ(env->values[3], 0.5f);
    EXPECT_FLOAT_EQ(env->times[3], 44.0f / 108.0f);
    EXPECT_EQ(tbRawValue(*env), SInt32(0.5f * (44.0f / 108.0f) * 0x7FFF));
    ASSERT_EQ(view->changes.size(), 1u);
    press(env, 2, 30);  // left of the first point: nothing
    EXPECT_EQ(view->changes.size(), 1u);
}

TEST_F(TBControlsDraw, EnvelopeJoinsAcrossTheWrap) {
    auto* env = make<TBEnvelope>(5, 5, 120, 60);
    float t[8] = {0, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 0.95f, 1.0f};
    float v[8] = {0.9f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f};
    env->setEnvelope(t, v);
    draw(env);
    // From (6, 103) to (120, 16) the short way runs off the bottom edge and comes in at the top,
    // not across the middle.
    const RGBColor grey{0xF000, 0xF000, 0xF000};
    EXPECT_EQ(pixel(env, 63, 60), rgb(grey));
    EXPECT_TRUE(pixel(env, 40, 112) == rgb(kFore) || pixel(env, 40, 113) == rgb(kFore));
    EXPECT_TRUE(pixel(env, 100, 10) == rgb(kFore) || pixel(env, 100, 11) == rgb(kFore));
    env->position = 0.25f;
    EXPECT_NEAR(env->getPoint(), 1.0f, 1e-6);
    EXPECT_EQ(env->output, env->getPoint());
}

TEST_F(TBControlsDraw, QuartzControlsFillTheirRectangles) {
    auto* display = make<TBTextDisplay>(10, 10, 100, 20, TBColor{0, 0, 0}, TBColor{0, 128, 255}, TBColor{255, 0, 0},
                                        "Helvetica", 10.0f, 0, 1);
    auto* slider = make<TBSlider>(-1, 10, 40, 100, 10, TBColor{255, 255, 0}, TBColor{0, 0, 255});
    EXPECT_TRUE(display->ready);
    EXPECT_TRUE(slider->ready);
    draw(display);
    EXPECT_STREQ(display->text, "1000 ms");  // bound: the cutoff in milliseconds
    display->setText(nullptr);
    EXPECT_STREQ(display->text, "1000 ms");

    PixMapHandle pm = GetGWorldPixMap(GetWindowPort(window));
    auto windowPixel = [&](int x, int y) {
        return *reinterpret_cast<const uint32_t*>(GetPixBaseAddr(pm) + y * GetPixRowBytes(pm) + x * 4) | 0xFF000000u;
    };
    EXPECT_EQ(windowPixel(105, 12), 0xFF0080FFu);
    EXPECT_EQ(windowPixel(10, 15), 0xFFFF0000u);  // frame

    draw(slider);  // starts at its maximum: all bar
    EXPECT_EQ(windowPixel(60, 45), 0xFF0000FFu);
    press(slider, 5, 5, {{-10, 5}});
    EXPECT_EQ(tbRawValue(*slider), 0);
    draw(slider);
    EXPECT_EQ(windowPixel(60, 45), 0xFFFFFF00u);
}

TEST_F(TBControlsDraw, TextDisplayAlignment) {
    PixMapHandle pm = GetGWorldPixMap(GetWindowPort(window));
    auto windowPixel = [&](int x, int y) {
        return *reinterpret_cast<const uint32_t*>(GetPixBaseAddr(pm) + y * GetPixRowBytes(pm) + x * 4) | 0xFF000000u;
    };
    // Columns of the display's inside (frame excluded) where text was drawn.
    auto inkedColumns = [&](int left) {
        std::vector<int> columns;
        for (int x = left + 1; x < left + 99; ++x)
            for (int y = 11; y < 29; ++y)
                if (windowPixel(x, y) != 0xFF0080FFu) {
                    columns.push_back(x - left);
                    break;
                }
        return columns;
    };
    int left = 10;
    for (long alignment : {0L, 1L, 2L}) {
        SCOPED_TRACE(alignment);
        auto* d = make<TBTextDisplay>(left, 10, 100, 20, TBColor{0, 0, 0}, TBColor{0, 128, 255}, TBColor{255, 0, 0},
                                      "Helvetica", 12.0f, alignment, -1);
        d->setText_dB(0.0f);
        EXPECT_STREQ(d->text, "-oo dB");
        draw(d);
        const auto cols = inkedColumns(left);
        ASSERT_FALSE(cols.empty());
        const int first = cols.front(), last = cols.back();
        const int slack = 100 - (last - first);
        if (alignment == 0) {
            EXPECT_LT(first, 6);
        } else if (alignment == 1) {
            EXPECT_NEAR(first, 100 - last, 6);
        } else {
            EXPECT_GT(last, 100 - 6);
        }
        EXPECT_GT(slack, 30);
        left += 120;
    }
}

TEST_F(TBControlsDraw, ButtonZeroShowsTheImageHalfOfItsValue) {
    // Upper half red, lower half blue: value 0 shows the upper half, value 1 the lower.
    const std::string file =
        (std::filesystem::temp_directory_path() / ("tbbuttonzero-" + std::to_string(getpid()) + ".png")).string();
    {
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 24, 20);
        cairo_t* cr = cairo_create(s);
        cairo_set_source_rgb(cr, 1, 0, 0);
        cairo_rectangle(cr, 0, 0, 24, 10);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0, 0, 1);
        cairo_rectangle(cr, 0, 10, 24, 10);
        cairo_fill(cr);
        cairo_destroy(cr);
        ASSERT_EQ(cairo_surface_write_to_png(s, file.c_str()), CAIRO_STATUS_SUCCESS);
        cairo_surface_destroy(s);
    }
    CGDataProviderRef provider = CGDataProviderCreateWithFilename(file.c_str());
    ASSERT_NE(provider, nullptr);
    CGImageRef image = CGImageCreateWithPNGDataProvider(provider, nullptr, false, kCGRenderingIntentDefault);
    CGDataProviderRelease(provider);
    std::filesystem::remove(file);
    ASSERT_NE(image, nullptr);

    auto* button = make<TBButtonZero>(200, 300, image);
    EXPECT_EQ(button->width, 24);
    EXPECT_EQ(button->height, 10);
    EXPECT_TRUE(button->clipToBounds);
    PixMapHandle pm = GetGWorldPixMap(GetWindowPort(window));
    auto windowPixel = [&](int x, int y) {
        return *reinterpret_cast<const uint32_t*>(GetPixBaseAddr(pm) + y * GetPixRowBytes(pm) + x * 4) | 0xFF000000u;
    };
    const uint32_t below = windowPixel(212, 313);
    EXPECT_EQ(tbRawValue(*button), 1);  // starts at its maximum
    draw(button);
    for (int y : {301, 305, 308}) EXPECT_EQ(windowPixel(212, y), 0xFF0000FFu) << y;
    EXPECT_EQ(windowPixel(212, 313), below);  // nothing outside the control

    press(button, 5, 5);
    EXPECT_EQ(tbRawValue(*button), 0);
    draw(button);
    for (int y : {301, 305, 308}) EXPECT_EQ(windowPixel(212, y), 0xFFFF0000u) << y;
    EXPECT_EQ(windowPixel(212, 313), below);
    EXPECT_EQ(windowPixel(212, 297), windowPixel(250, 297));  // nor above it

    controls.clear();
    CGImageRelease(image);
}

TEST_F(TBControlsDraw, PlainControlAndBackgroundDrawings) {
    // A plain QuickDraw control: an oval in (v, ~v, v >> 1) with its middle, inset by v times half
    // the size, painted back over in the control's background.
    auto* plain = make<TBQDControl>(300, 400, 20, 20, 1, -1, 2.0f TB_QD_LOG(0));
    EXPECT_EQ(tbRawValue(*plain), 1);
    draw(plain);
    EXPECT_EQ(pixel(plain, 20, 20), rgb(RGBColor{1, 0xFFFE, 0}));
    EXPECT_EQ(pixel(plain, 1, 1), rgb(kWhite));
    tbSetRawValue(*plain, 0);
    draw(plain);
    EXPECT_EQ(pixel(plain, 20, 20), rgb(kWhite));

    // A background panel is its white fill with the editor's stars behind it.
    auto* panel = make<TBBackground>(0, 0, 400, 500);
    EXPECT_EQ(panel->offscreenRect.right, 400);
    draw(panel);
    PixMapHandle pm = GetGWorldPixMap(GetWindowPort(window));
    auto windowPixel = [&](int x, int y) {
        return *reinterpret_cast<const uint32_t*>(GetPixBaseAddr(pm) + y * GetPixRowBytes(pm) + x * 4) | 0xFF000000u;
    };
    ASSERT_GT(view->starCount, 0);
    int stars = 0;
    for (SInt32 i = 0; i < view->starCount; ++i) {
        const int x = view->starX[i] + 2, y = view->starY[i] + 2;
        if (x >= 400 || y >= 500) continue;
        EXPECT_EQ(windowPixel(x, y), rgb(view->starColor)) << i;
        ++stars;
    }
    EXPECT_GT(stars, 0);
    int white = 0;
    for (int y = 0; y < 500; y += 7)
        for (int x = 0; x < 400; x += 7) white += windowPixel(x, y) == rgb(kWhite);
    EXPECT_GT(white, 57 * 72 * 9 / 10);
}

}  // namespace
