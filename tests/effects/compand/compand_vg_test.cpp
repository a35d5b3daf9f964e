// compand-vst's VG pieces: the magic eye (table, geometry, arcs, guards, raster) and this build's
// knob clicks (Command returns to the default, Shift drags finer, Option drags).
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "vgtestkit.h"

TAMBLOR_VG_FINE_DRAG_MODIFIER(kShift)
TAMBLOR_VG_KNOB_COMMAND_CLICK_DEFAULT()

using namespace vgtest;

namespace {

TEST(VGMagicEye, TableGeometryAndText) {
    Kit kit;
    auto* eye = kit.add(new VGMagicEye(CRect(10, 10, 144, 144), &kit.listener, -99, kit.palette));
    const float* t = eye->getDbTable();
    EXPECT_NEAR(t[0], -90.309f, 1e-3);
    EXPECT_NEAR(t[16383], -6.0206f, 1e-4);
    EXPECT_EQ(t[32767], 0.0f);
    EXPECT_NEAR(eye->getDegreesPerDb(), -1.993157f, 1e-5);
    EXPECT_EQ(eye->getChannels(), 2);
    kit.drawAll();
    EXPECT_EQ(eye->getEyeRect(), CRect(3, 3, 131, 131));
    EXPECT_EQ(eye->getPupilRect(), CRect(41, 41, 92, 92));
    eye->setUnitText("");
    eye->setLeft(1.0f);
    eye->setRight(0.5f);
    char text[64];
    eye->composeText(text, sizeof text);
    EXPECT_STREQ(text, "0.0 ");
}

// The advance of `text` in the controls' font at `size`.
long textWidth(const char* text, int32_t size) {
    COffscreenContext oc(nullptr, 8, 8, kBlackCColor);
    oc.setFont(kNormalFont, size, 0);
    return oc.getStringWidth(text);
}

// The read-out keeps the size fitted to "0.00" while it fits the pupil; a longer one (a level of -10 dB
// or less, "-90.3 " at silence) takes the largest smaller size that fits rather than lose its sign.
TEST(VGMagicEye, ReadOutFitsThePupil) {
    Kit kit;
    auto* eye = kit.add(new VGMagicEye(CRect(10, 10, 144, 144), &kit.listener, -99, kit.palette));
    eye->setUnitText("");
    auto show = [&](float level) {
        eye->setLeft(level);
        eye->setRight(level);
        eye->setDirty(true);
        kit.drawAll();
        char text[64];
        eye->composeText(text, sizeof text);
        return std::string(text);
    };
    ASSERT_EQ(show(1.0f), "0.0 ");
    const long room = eye->getPupilRect().width();
    const int32_t size = eye->getFontSize();
    const struct {
        float level;
        const char* text;
        bool shrinks;
    } cases[] = {{0.5f, "-6.0 ", false}, {0.25f, "-12.0 ", true}, {0.0f, "-90.3 ", true}, {1.0f, "0.0 ", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(show(c.level), c.text);
        EXPECT_EQ(textWidth(c.text, size) > room, c.shrinks) << "at the size of \"0.0 \"";
        EXPECT_LE(textWidth(c.text, eye->getFontSize()), room) << "at size " << eye->getFontSize();
        if (c.shrinks)
            EXPECT_GT(textWidth(c.text, eye->getFontSize() + 1), room) << "fits at a larger size";
        else
            EXPECT_EQ(eye->getFontSize(), size);
    }
}

// Levels a meter may be handed: none reads outside the table or overflows the conversion.
TEST(VGMagicEye, LevelIndexGuards) {
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float level;
        int index;
    } cases[] = {{std::nanf(""), 0}, {-1.0f, 0},    {-inf, 0},         {0.0f, 0},      {0.5f, 16384},
                 {1.0f, 32767},      {2.0f, 32767}, {70000.0f, 32767}, {1e30f, 32767}, {inf, 32767}};
    for (const auto& c : cases) EXPECT_EQ(VGMagicEye::tableIndex(c.level), c.index) << c.level;
}

TEST(VGMagicEye, ArcsForBothOrientations) {
    Kit kit;
    auto* eye = kit.add(new VGMagicEye(CRect(0, 0, 134, 134), &kit.listener, -99, kit.palette));
    const float floor = eye->getDbTable()[0];
    VGMagicEye::Arc a[3];
    const struct {
        int orientation;
        float l, r;
        VGMagicEye::Arc right, left, mark;
    } cases[] = {
        // clang-format off
        {0, 0, 0, {-90, 90}, {-270, -90}, {89, 91}},        // full scale: both halves full
        {0, floor, floor, {90, 90}, {-270, -270}, {89, 91}},  // silence: both empty, exactly
        {1, 0, 0, {-90, -90}, {270, 270}, {269, -89}},      // unity gain: no shadow
        // clang-format on
    };
    for (const auto& c : cases) {
        eye->setOrientation(c.orientation != 0);
        eye->arcs(c.l, c.r, a);
        EXPECT_FLOAT_EQ(a[0].start, c.right.start);
        EXPECT_FLOAT_EQ(a[0].end, c.right.end);
        EXPECT_FLOAT_EQ(a[1].start, c.left.start);
        EXPECT_FLOAT_EQ(a[1].end, c.left.end);
        EXPECT_FLOAT_EQ(a[2].start, c.mark.start);
        EXPECT_FLOAT_EQ(a[2].end, c.mark.end);
    }
    // 2.0 reads as full scale.
    EXPECT_EQ(eye->levelDb(2.0f), 0.0f);
}

// On the raster: the gain eye's shadow grows from the top as the gain falls; the level eye fills
// from the bottom.
TEST(VGMagicEye, HalvesFillOnTheRaster) {
    Kit kit;
    auto* gain = kit.add(new VGMagicEye(CRect(0, 0, 134, 134), &kit.listener, -99, kit.palette));
    gain->setOrientation(true);
    auto* level = kit.add(new VGMagicEye(CRect(140, 0, 274, 134), &kit.listener, -99, kit.palette));
    const Rgba bright = rgba(kit.palette[2]);
    const Rgba dim{uint8_t(kit.palette[2].red >> 1), uint8_t(kit.palette[2].green >> 1),
                   uint8_t(kit.palette[2].blue >> 1), 255};
    // 20° right of the top, between the rim and the pupil; and the mirror point at the bottom.
    const int topX = 67 + int(50 * std::cos(-70 * M_PI / 180)), topY = 67 + int(50 * std::sin(-70 * M_PI / 180));
    const int botX = 140 + topX, botY = 134 - topY;

    gain->setLeft(1.0f);
    gain->setRight(1.0f);
    level->setLeft(0.0f);
    level->setRight(0.0f);
    kit.drawAll();
    EXPECT_TRUE(near(kit.at(topX, topY), dim));
    EXPECT_TRUE(near(kit.at(botX, botY), dim));

    gain->setRight(0.1f);  // -20 dB: a 40° shadow right of the top
    level->setRight(1.0f);
    gain->setDirty(true);
    level->setDirty(true);
    kit.drawAll();
    EXPECT_TRUE(near(kit.at(topX, topY), bright));
    EXPECT_TRUE(near(kit.at(2 * 67 - topX, topY), dim));  // the left half keeps unity
    EXPECT_TRUE(near(kit.at(botX, botY), bright));
}

// ---- the knob clicks of this build ----------------------------------------------------------

TEST(CompandKnob, CommandClickReturnsToTheDefaultWithoutADrag) {
    Kit kit;
    auto* knob = kit.add(new VGGrommetKnob(CRect(10, 10, 76, 76), &kit.listener, 3, kit.palette, nullptr));
    knob->setDefaultValue(0.25f);
    knob->setValue(0.8f);
    kit.play("press 43 43 command\nmove 43 13 command\nrelease 43 13 command");
    EXPECT_FLOAT_EQ(knob->getValue(), 0.25f);
    EXPECT_EQ(kit.listener.values.size(), 1u);
    kit.play("press 43 43 command\nrelease 43 43 command");  // already there: nothing to tell
    EXPECT_EQ(kit.listener.values.size(), 1u);
    EXPECT_EQ(kit.listener.modifierClicks, 0);
}

TEST(CompandKnob, OptionAndShiftDrag) {
    const struct {
        const char* script;
        float expected;
    } cases[] = {
        {"press 43 43 option\nmove 43 23 option\nrelease 43 23 option", 0.5f + 20.f / 66},
        {"press 43 43 shift\nmove 43 3 shift\nrelease 43 3 shift", 0.5f + 40.f / 330},
        {"press 43 43\nmove 43 33\nmove 43 33 shift\nmove 43 23 shift\nrelease 43 23", 0.5f + 10.f / 66 + 10.f / 330},
    };
    for (const auto& c : cases) {
        Kit kit;
        auto* knob = kit.add(new VGGrommetKnob(CRect(10, 10, 76, 76), &kit.listener, 3, kit.palette, nullptr));
        knob->setValue(0.5f);
        kit.play(c.script);
        EXPECT_NEAR(knob->getValue(), c.expected, 1e-5) << c.script;
        EXPECT_EQ(kit.listener.modifierClicks, 0) << c.script;
    }
}

}  // namespace
