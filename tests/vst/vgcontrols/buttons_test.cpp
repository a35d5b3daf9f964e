/*
 * Drives the buttons, labels and level meter in a test window and compares getters, pixels and the
 * event log with fixed expectations. A test that draws puts its control in a Kit, sets the state,
 * then calls drawAll() or the frame's idle() before it reads pixels. The rectangles the controls
 * return are relative to the control, while pixel reads and mouse scripts use window coordinates,
 * so the control's left and top are added to the sample points.
 */
#include <algorithm>

#include "vgtestkit.h"

using namespace vgtest;

// The button is 65 by 18 pixels at (142, 240). Its lamp spans 52 to 60 across and 5 to 13 down, so
// the local point (56, 9) is the lamp's centre, and (2, 9) is body to the left of the text box.
TEST(VGButtons, TextButtonGeometryAndLampColours) {
    Kit kit;
    auto* b = kit.add(new VGTextButton(CRect(142, 240, 207, 258), &kit.listener, 4, kit.palette));
    b->setLabelText("lfo sync");
    b->setOnText("lfo sync");
    b->setValue(0.f);
    kit.drawAll();
    EXPECT_EQ(b->getOvalRect(), CRect(52, 5, 60, 13));
    EXPECT_EQ(b->getTextRect(), CRect(8, 2, 47, 13)) << "bottom raised by a quarter of its height";
    EXPECT_GT(b->getFontSize(), 0);
    EXPECT_LE(b->getFontSize(), 12) << "at most the height bound of the 14-pixel box";
    EXPECT_TRUE(near(kit.at(142 + 56, 240 + 9), rgba(VGControl::lightColor(kit.palette[0]))));
    EXPECT_TRUE(near(kit.at(142 + 2, 240 + 9), rgba(kit.palette[1]))) << "body";
    b->setValue(1.f);
    kit.frame->idle();
    EXPECT_TRUE(near(kit.at(142 + 56, 240 + 9), rgba(kit.palette[2])));
}

// The caption follows the state: the label while off, the on-text while on, and nothing at all
// while on with an empty on-text (never the label in its place).
TEST(VGButtons, TextButtonCaptionFollowsTheState) {
    struct Case {
        const char* onText;
        float value;
        bool caption;
    } cases[] = {{"", 0.f, true}, {"", 1.f, false}, {"on", 1.f, true}};
    for (const Case& k : cases) {
        Kit kit;
        auto* b = kit.add(new VGTextButton(CRect(142, 240, 207, 258), &kit.listener, 4, kit.palette));
        b->setLabelText("lfo sync");
        b->setOnText(k.onText);
        b->setValue(k.value);
        kit.drawAll();
        // Text pixels in the text colour (black) inside the white text box (8, 2, 47, 13).
        int dark = 0;
        // Scanning x 150 to 188 and y 242 to 252 keeps dark pixels outside the text box out of the
        // count.
        for (int y = 240 + 2; y < 240 + 13; ++y)
            for (int x = 142 + 8; x < 142 + 47; ++x) {
                const Rgba c = kit.at(x, y);
                dark += c.r < 128 && c.g < 128 && c.b < 128;
            }
        EXPECT_EQ(dark > 0, k.caption) << "on-text \"" << k.onText << "\", value " << k.value;
    }
}

namespace {

// The advance of `text` in the controls' font at `size`.
long captionWidth(const char* text, int32_t size) {
    // The context only measures here, so its 8 by 8 size does not limit the width returned.
    COffscreenContext oc(nullptr, 8, 8, kBlackCColor);
    oc.setFont(kNormalFont, size, 0);
    return oc.getStringWidth(text);
}

}  // namespace

// Each caption fits the text box whole, in either state, at one size: the largest at which both fit. An
// on-text wider than the label ("MIDI 12tet" beside "MIDI just") must not lose its end to the box, and the
// caption does not change size as the switch flips.
TEST(VGButtons, TextButtonCaptionsFitTheirBoxInBothStates) {
    struct Case {
        int width;
        const char* label;
        const char* onText;
    } cases[] = {{80, "MIDI just", "MIDI 12tet"}, {55, "linear", "log"}, {85, "peak level", "rms level"},
                 {65, "lfo sync", "lfo sync"},    {60, "peak", "bits"},  {52, "log", "linear"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "\"" << k.label << "\" / \"" << k.onText << "\" in " << k.width);
        Kit kit;
        // The height stays 18, as in the geometry test, which keeps the height bound at 12 for
        // each width tried.
        auto* b = kit.add(new VGTextButton(CRect(10, 10, 10 + k.width, 28), &kit.listener, 4, kit.palette));
        b->setLabelText(k.label);
        b->setOnText(k.onText);
        int32_t size[2] = {};
        for (int on = 0; on < 2; ++on) {
            // Both states are set on one button and drawn before the size is read, so a fit made
            // for the current caption alone would show up as two different sizes.
            b->setValue(float(on));
            kit.drawAll();
            size[on] = b->getFontSize();
            EXPECT_LE(captionWidth(on ? k.onText : k.label, size[on]), b->getTextRect().width()) << "value " << on;
        }
        EXPECT_EQ(size[0], size[1]);
        // The largest such size: the height bound of the 14-pixel box, or one more would not fit.
        const long wider = std::max(captionWidth(k.label, size[0] + 1), captionWidth(k.onText, size[0] + 1));
        // Twelve is 14 / 140 * 128 = 12.8 with the fraction dropped. Below it, one size more must
        // push the wider caption out of the box, or the fit stopped too early.
        EXPECT_TRUE(size[0] == 12 || wider > b->getTextRect().width()) << "size " << size[0];
    }
}

// A new target button reads 0, unlike the base control, which starts at 1. It is 17 pixels square,
// so (423, 308) is its centre and (417, 308), two pixels in from the left edge, lies on the ring.
TEST(VGButtons, TargetButtonStartsOffAndTogglesOnClick) {
    Kit kit;
    auto* t = kit.add(new VGTargetButton(CRect(415, 300, 432, 317), &kit.listener, 1206, kit.palette));
    EXPECT_EQ(t->getValue(), 0.f);
    kit.drawAll();
    EXPECT_TRUE(near(kit.at(423, 308), rgba(VGControl::lightColor(kit.palette[0]))));
    EXPECT_TRUE(near(kit.at(417, 308), rgba(kit.palette[1]))) << "ring";
    kit.play("press 423 308\nrelease 423 308");
    EXPECT_EQ(t->getValue(), 1.f);
    EXPECT_TRUE(near(kit.at(423, 308), rgba(kit.palette[2]))) << "redrawn on the click's idle";
    kit.play("press 423 308 control\nrelease 423 308");
    EXPECT_EQ(t->getValue(), 1.f) << "a Control-click is the right button: ignored";
}

// The switch-like controls share one click rule.
TEST(VGButtons, ToggleClicksFlipTheIntegerPartAndReportInOrder) {
    // The fraction is dropped toward zero before the flip: 0.7 and -0.5 both count as 0 and become
    // 1, while 2 counts as on and becomes 0. Rounding 0.7 up, or flooring -0.5 to -1, would give 0
    // instead.
    struct Case {
        float before, after;
    } cases[] = {{0.f, 1.f}, {1.f, 0.f}, {0.7f, 1.f}, {-0.5f, 1.f}, {2.f, 0.f}};
    for (const Case& k : cases) {
        Kit kit;
        auto* b = kit.add(new VGTextButton(CRect(10, 10, 75, 28), &kit.listener, 4, kit.palette));
        b->setValue(k.before);
        kit.log.clear();
        kit.play("press 20 20\nrelease 20 20");
        EXPECT_EQ(b->getValue(), k.after) << k.before;
        EXPECT_EQ(kit.log, (std::vector<std::string>{"begin 4", "changed 4", "end 4"}));
    }
    // Option-click goes to the editor, which resets to the default; Option-Command does not.
    Kit kit;
    auto* b = kit.add(new VGTextButton(CRect(10, 10, 75, 28), &kit.listener, 4, kit.palette));
    b->setDefaultValue(0.f);
    b->setValue(1.f);
    kit.log.clear();
    kit.play("press 20 20 option\nrelease 20 20");
    EXPECT_EQ(b->getValue(), 0.f);
    // A reset is a single change with no begin or end around it, unlike the three events of a
    // flip.
    EXPECT_EQ(kit.log, (std::vector<std::string>{"changed 4"}));
    b->setValue(1.f);
    kit.play("press 20 20 option command\nrelease 20 20");
    EXPECT_EQ(b->getValue(), 0.f) << "not handled by the editor: the button flips";
    EXPECT_EQ(kit.listener.modifierClicks, 2);
}

TEST(VGButtons, LabelsAndLogoDrawTheirFixedShapes) {
    Kit kit;
    auto* logo = kit.add(new VGLogo(CRect(5, 5, 430, 31), &kit.listener, 1234, kit.palette));
    logo->setLabelText("+ b i n a u r a l");
    auto* bottom = kit.add(new VGBottomLabel(CRect(0, 320, 435, 330), &kit.listener, 999, kit.palette));
    bottom->setLabelText("");
    auto* label = kit.add(new VGSimpleLabel(CRect(5, 300, 65, 315), &kit.listener, 1000, kit.palette));
    label->setLabelText("angle");
    auto* flat = kit.add(new VGSimpleLabel(CRect(100, 300, 160, 300), &kit.listener, 1000, kit.palette));
    flat->setLabelText("zero height");
    kit.drawAll();
    EXPECT_EQ(logo->getTextRect(), CRect(157, 1, 424, 25));
    EXPECT_TRUE(near(kit.at(5 + 420, 5 + 13), rgba(VGControl::lightColor(kit.palette[0])))) << "emblem";
    EXPECT_TRUE(near(kit.at(5 + 300, 5 + 3), rgba(VGControl::lightColor(kit.palette[0])))) << "title bar";
    EXPECT_TRUE(near(kit.at(5 + 160, 5 + 10), rgba(kit.palette[0]))) << "slot";
    EXPECT_TRUE(near(kit.at(5 + 14, 5 + 4), rgba(VGControl::lightColor(kit.palette[1])))) << "maker capsule";
    // These are the first and last pixels of the 435 by 10 rectangle, whose right and bottom edges
    // are exclusive, so the fill must reach both corners.
    EXPECT_EQ(kit.at(0, 320), (Rgba{239, 232, 229, 255}));
    EXPECT_EQ(kit.at(434, 329), (Rgba{239, 232, 229, 255}));
    // The height of 15 gives 15 / 140 * 128 = 13.7, cut to 13 before the 2 is taken off.
    EXPECT_EQ(label->getFontSize(), 11) << "fitted 13, lowered by 2";
    EXPECT_EQ(flat->getFontSize(), -2) << "zero height: size 0 lowered by 2, drawn as nothing";
    kit.log.clear();
    kit.play("press 30 310\nrelease 30 310");
    EXPECT_EQ(kit.log, (std::vector<std::string>{"begin 1000", "changed 1000", "end 1000"}));
}

namespace {

// Lamp 0 is at the top and has the highest mark; lamp 11 is at the bottom and lights first.
struct MeterCase {
    float level;
    // per lamp: 0 off, 1 on, 2 clip
    int lamps[12];
};

}  // namespace

TEST(VGMeter, LampsLightAboveTheirMarkAndClipOverFullScale) {
    // Ten to the power -0.3 is about 0.501. The row that uses it rests on a strict comparison: a
    // level even slightly above the mark would light lamp 3.
    const float t3 = powf(10.f, -6.f * 0.05f);
    // Above 1 the lit lamps all take the clip colour, not just the top ones: 1.5 turns lamps 1 to
    // 11 to clip, and 2.5 adds lamp 0.
    const MeterCase cases[] = {
        {0.f, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {0.001f, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {0.0011f, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
        {t3, {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1}},  // exactly at -6 dB: that lamp stays off
        {1.0f, {0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {1.5f, {0, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}},
        {2.5f, {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}},
    };
    Kit kit;
    auto* m = kit.add(new VGVertMeter(CRect(415, 35, 432, 253), &kit.listener, 1005, kit.palette));
    const CColor colours[3] = {VGControl::lightColor(kit.palette[0]), kit.palette[2],
                               VGVertMeter::clipColor(kit.palette[2])};
    EXPECT_EQ(colours[2], (CColor{255, 0, 5, 255}));
    for (const MeterCase& k : cases) {
        m->setValue(k.level);
        kit.frame->idle();
        EXPECT_EQ(m->getValue(), k.level) << "levels above 1 are kept";
        for (int i = 0; i < 12; ++i) {
            // Lamps repeat every 18 pixels from one pixel below the top, and 7 more lands well
            // inside each: lamp 11 is read at y = 35 + 198 + 8 = 241.
            const Rgba c = kit.at(415 + 8, 35 + 18 * i + 1 + 7);
            EXPECT_TRUE(near(c, rgba(colours[k.lamps[i]]))) << "level " << k.level << " lamp " << i;
        }
    }
}

TEST(VGMeter, ClipColourRaisesOneComponent) {
    // The largest component goes to 255 and the others are divided by eight with the fraction
    // dropped: (10, 200, 50) becomes (1, 255, 6), from 10 / 8 = 1.25 and 50 / 8 = 6.25.
    struct {
        CColor in, out;
    } cases[] = {
        {{203, 0, 40, 255}, {255, 0, 5, 255}},
        {{0, 99, 148, 255}, {0, 12, 255, 255}},
        {{217, 54, 0, 255}, {255, 6, 0, 255}},
        {{10, 200, 50, 255}, {1, 255, 6, 255}},
    };
    for (auto& k : cases) EXPECT_EQ(VGVertMeter::clipColor(k.in), k.out);
}

TEST(VGMeter, ClickTogglesNumbersAndReportsTheUnchangedLevel) {
    Kit kit;
    auto* m = kit.add(new VGVertMeter(CRect(415, 35, 432, 253), &kit.listener, 1005, kit.palette));
    m->setValue(0.3f);
    kit.frame->idle();
    // Read before the click, while 0.3 keeps lamp 11 lit, so it is the plain lamp colour that the
    // scan below compares against.
    const Rgba lamp = kit.at(423, 35 + 18 * 11 + 8);
    kit.play("press 423 100\nrelease 423 100");
    EXPECT_TRUE(m->getShowNumbers());
    EXPECT_EQ(m->getValue(), 0.3f);
    ASSERT_EQ(kit.listener.values.size(), 1u);
    EXPECT_EQ(kit.listener.values[0], 0.3f);
    // The numbers are drawn over the lamps: some pixel of the last lamp changes.
    bool changed = false;
    for (int y = 35 + 18 * 11 + 3; y < 35 + 18 * 11 + 14; ++y)
        for (int x = 418; x < 429; ++x) changed |= !(kit.at(x, y) == lamp);
    EXPECT_TRUE(changed);
    kit.play("press 423 100\nrelease 423 100");
    EXPECT_FALSE(m->getShowNumbers());
}
