/*
 * Exercises the grommet knob: where its pointer is drawn, how drags and modified clicks change its
 * value, and how that value becomes text. KnobKit supplies a window with one knob, and optionally
 * an effect that provides the text in place of the display range. Scripts send mouse input through
 * the kit, and the results are read from the knob, the listener's values and the event log.
 * Composing or drawing the text can itself change the value when integer snap is on.
 */
#include "vgtestkit.h"

using namespace vgtest;

namespace {

// A 66-pixel knob at (10, 10), the size every editor uses.
struct KnobKit : Kit {
    VGGrommetKnob* knob;
    TestEffect effect;
    explicit KnobKit(bool withEffect = false) {
        knob = add(new VGGrommetKnob(CRect(10, 10, 76, 76), &listener, 3, palette, withEffect ? &effect : nullptr));
        // The start value and the default differ, so a reset to 0.2 cannot be mistaken for a knob
        // that was left alone at 0.5.
        knob->setValue(0.5f);
        knob->setDefaultValue(0.2f);
    }
    // Takes a point relative to the knob and tells whether the pointer's colour is there.
    bool pointerAt(int x, int y) { return near(at(10 + x, 10 + y), rgba(palette[2])); }
};

}  // namespace

// The dot moves on a circle of radius 28 around (33, 33). At value 0 it sits 14 left and 24 below
// the centre, 30 degrees from straight down, and value 1 mirrors that, so the full travel over the
// top is 300 degrees.
TEST(VGKnob, PointerSitsAtSevenTwelveAndFiveOClock) {
    // Pointer dot centres for values 0, 0.5 and 1: (15,53,23,61), (29,1,37,9), (43,53,51,61).
    struct {
        float v;
        int x, y;
    } cases[] = {{0.f, 19, 57}, {0.5f, 33, 5}, {1.f, 47, 57}};
    for (auto& k : cases) {
        KnobKit kit;
        kit.knob->setValue(k.v);
        kit.drawAll();
        SCOPED_TRACE(k.v);
        // Comparing addresses expects the dot at the current value's position and at neither of
        // the other two.
        for (auto& other : cases) EXPECT_EQ(kit.pointerAt(other.x, other.y), &other == &k);
        // Face in the body colour at 3 o'clock, centre disc in the light base colour.
        EXPECT_TRUE(near(kit.at(10 + 61, 10 + 33), rgba(kit.palette[1])));
        EXPECT_TRUE(near(kit.at(10 + 33, 10 + 19), rgba(VGControl::lightColor(kit.palette[0]))));
    }
    // The notch: at 0.5 the face is open straight up beside the pointer, closed straight down.
    KnobKit kit;
    kit.drawAll();
    EXPECT_TRUE(near(kit.at(10 + 26, 10 + 4), Rgba{255, 255, 255, 255}));
    EXPECT_TRUE(near(kit.at(10 + 33, 10 + 61), rgba(kit.palette[1])));
}

TEST(VGKnob, DragsUpAndRightAcrossTheHeightAndFinerWithCommand) {
    // Motion up and to the right is added together and divided by the height of 66, or by 330 for
    // fine drags. Each move is scaled by the modifier held during it, so 10 plain and 10 fine
    // pixels add 10 / 66 + 10 / 330, about 0.18. Far moves stop at 0 or 1.
    struct Case {
        const char* script;
        float expected;
    } cases[] = {
        {"press 43 43\nmove 43 23\nrelease 43 23", 0.5f + 20.f / 66},
        {"press 43 43\nmove 53 33\nrelease 53 33", 0.5f + 20.f / 66},  // up 10 and right 10
        {"press 43 43\nmove 33 53\nrelease 33 53", 0.5f - 20.f / 66},
        {"press 43 43 command\nmove 43 23 command\nrelease 43 23 command", 0.5f + 20.f / 330},
        {"press 43 43 shift\nmove 43 23 shift\nrelease 43 23 shift", 0.5f + 20.f / 66},  // not this build's modifier
        // Command pressed halfway: only the motion after it is finer.
        {"press 43 43\nmove 43 33\nmove 43 33 command\nmove 43 23 command\nrelease 43 23 command",
         0.5f + 10.f / 66 + 10.f / 330},
        // ... and released again: no jump either way.
        {"press 43 43 command\nmove 43 33 command\nmove 43 33\nmove 43 23\nrelease 43 23",
         0.5f + 10.f / 330 + 10.f / 66},
        {"press 43 43\nmove 43 -200\nrelease 43 -200", 1.f},
        {"press 43 43\nmove 43 400\nrelease 43 400", 0.f},
        {"press 43 43\nrelease 43 43", 0.5f},
    };
    for (const Case& k : cases) {
        KnobKit kit;
        kit.play(k.script);
        EXPECT_NEAR(kit.knob->getValue(), k.expected, 1e-5) << k.script;
        ASSERT_FALSE(kit.log.empty());
        EXPECT_EQ(kit.log.front(), "begin 3") << k.script;
        EXPECT_EQ(kit.log.back(), "end 3") << k.script;
        // A press and release without motion still logs begin and end, but need not report a
        // value, so the listener is checked only when the value should change.
        if (k.expected != 0.5f) {
            ASSERT_FALSE(kit.listener.values.empty());
            EXPECT_NEAR(kit.listener.values.back(), k.expected, 1e-5);
        }
    }
}

TEST(VGKnob, OptionClickResetsWithoutDraggingAndOtherClicksDoNot) {
    KnobKit kit;
    kit.play("press 43 43 option\nmove 43 23 option\nrelease 43 23");
    EXPECT_FLOAT_EQ(kit.knob->getValue(), 0.2f);
    EXPECT_EQ(kit.log, (std::vector<std::string>{"changed 3"})) << "no drag, no edit gesture";

    KnobKit cmd;
    cmd.play("press 43 43 command\nrelease 43 43 command");
    EXPECT_FLOAT_EQ(cmd.knob->getValue(), 0.5f) << "Command-click does not reset this knob";

    KnobKit ctrl;
    ctrl.play("press 43 43 control\nmove 43 23 control\nrelease 43 23");
    EXPECT_FLOAT_EQ(ctrl.knob->getValue(), 0.5f) << "Control-click is the right button";
    EXPECT_TRUE(ctrl.log.empty());
}

TEST(VGKnob, ValueTextFromTheEffectOrTheDisplayRange) {
    // Without an effect the value is spread over the range: 0.75 on -12 to 12 is -12 + 0.75 * 24 =
    // 6. Ratio mode adds 1 to the distance from zero and picks the side by sign: 0.875 on -4 to 4
    // is 3, shown as 1:4.0. Snapping cuts 6.5 to 6 on 1 to 11 and stores (6 - 1) / 10 = 0.5.
    struct Case {
        bool effect;
        bool writes;
        float max, min;
        int ratio;
        bool snap;
        float value;
        const char* unit;
        const char* text;
        float after;
    } cases[] = {
        {true, true, 1, 0, 0, false, 0.3f, "dB", "12.5 dB", 0.3f},
        {true, false, 1, 0, 0, false, 0.3f, "dB", " dB", 0.3f},  // effect wrote nothing: no garbage
        {false, false, 12, -12, 0, false, 0.75f, "dB", "6.0 dB", 0.75f},
        {false, false, 15, 0, 0, false, 0.5f, "", "7.50 ", 0.5f},
        {false, false, 1, 0, 0, false, 0.5f, "Hz", "0.50 Hz", 0.5f},
        {false, false, 4, -4, 1, false, 0.875f, "", "1:4.0 ", 0.875f},
        {false, false, 4, -4, 1, false, 0.125f, "", "4.0:1 ", 0.125f},
        {false, false, 4, -4, 1, false, 0.5f, "", "1.0:1 ", 0.5f},
        {false, false, 11, 1, 0, true, 0.55f, "", "6.00 ", 0.5f},
        {false, false, 3, 3, 0, true, 0.4f, "", "3.00 ", 0.4f},  // empty range: no snap position
    };
    for (const Case& k : cases) {
        KnobKit kit(k.effect);
        kit.effect.writesDisplay = k.writes;
        kit.knob->setDisplayMax(k.max);
        kit.knob->setDisplayMin(k.min);
        kit.knob->setRatioMode(k.ratio);
        kit.knob->setIntegerSnap(k.snap);
        kit.knob->setUnitText(k.unit);
        kit.knob->setValue(k.value);
        char text[600];
        kit.knob->composeValueText(text, sizeof text);
        EXPECT_STREQ(text, k.text);
        EXPECT_FLOAT_EQ(kit.knob->getValue(), k.after);
    }
    // A snapping draw moves the value silently; the next drag starts from there.
    KnobKit kit;
    kit.knob->setDisplayMax(11);
    kit.knob->setDisplayMin(1);
    kit.knob->setIntegerSnap(true);
    kit.knob->setValue(0.55f);
    kit.drawAll();
    EXPECT_FLOAT_EQ(kit.knob->getValue(), 0.5f);
    EXPECT_TRUE(kit.listener.values.empty());
    // The snap happens during the draw, so it must not leave the knob dirty and ask for another
    // one.
    EXPECT_FALSE(kit.knob->isDirty());
}
