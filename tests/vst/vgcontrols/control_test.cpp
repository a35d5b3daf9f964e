#include <cstring>

#include "vgtestkit.h"

using namespace vgtest;

namespace {

// Exposes the protected parts of the base control.
class PlainControl : public VGControl {
public:
    using VGControl::VGControl;
    CRect sizeRectForTest() const { return sizeRect; }
};

}  // namespace

TEST(VGControlBase, StartsWithTheDocumentedDefaults) {
    CColor pal[4];
    PlainControl c(CRect(10, 20, 76, 86), nullptr, 5, pal);
    EXPECT_EQ(c.getValue(), 1.0f);
    EXPECT_EQ(c.getFontSize(), 12);
    EXPECT_EQ(c.getTextRect(), CRect(0, 0, 0, 0));
    EXPECT_EQ(c.sizeRectForTest(), CRect(10, 20, 76, 86));
    EXPECT_STREQ(c.getLabelText(), "");
    EXPECT_STREQ(c.getUnitText(), "");
    EXPECT_EQ(c.getTag(), 5);
}

TEST(VGControlBase, TextsLongerThanTheirFieldsAreCut) {
    CColor pal[4];
    PlainControl c(CRect(0, 0, 10, 10), nullptr, 0, pal);
    std::string longText(1000, 'x');
    c.setLabelText(longText.c_str());
    c.setUnitText(longText.c_str());
    EXPECT_EQ(std::strlen(c.getLabelText()), 255u);
    EXPECT_EQ(std::strlen(c.getUnitText()), 255u);
    c.setLabelText(nullptr);
    EXPECT_STREQ(c.getLabelText(), "");
    VGTextButton b(CRect(0, 0, 65, 18), nullptr, 0, pal);
    b.setOnText(longText.c_str());  // must not overrun its field either
    b.setOnText("on");
}

TEST(VGControlBase, FitFontSizeTakesTheSmallerOfWidthAndHeightFits) {
    CColor pal[4];
    PlainControl c(CRect(0, 0, 10, 10), nullptr, 0, pal);
    COffscreenContext oc(nullptr, 10, 10);
    // A very wide box: the height bound trunc(h / 140 * 128) decides.
    struct {
        int h, size;
    } bounds[] = {{10, 9}, {11, 10}, {14, 12}, {18, 16}, {28, 25}, {32, 29}, {140, 128}, {0, 0}};
    for (auto b : bounds) {
        c.fitFontSize(&oc, "0123", 100000, b.h);
        EXPECT_EQ(c.getFontSize(), b.size) << "box height " << b.h;
        EXPECT_EQ(oc.getFontSize(), b.size) << "and it is selected";
    }
    // A narrow, tall box: the width fit decides.
    oc.setFont(kNormalFont, 128, 0);
    const long w128 = oc.getStringWidth("0123");
    c.fitFontSize(&oc, "0123", 40, 1000);
    EXPECT_EQ(c.getFontSize(), static_cast<int>(40.f / w128 * 128.f));
    EXPECT_LT(c.getFontSize(), 40);
    // An empty caption measures nothing: the height bound is used, never a division by zero.
    c.fitFontSize(&oc, "", 40, 28);
    EXPECT_EQ(c.getFontSize(), 25);
    c.fitFontSize(&oc, nullptr, 40, 28);
    EXPECT_EQ(c.getFontSize(), 25);
}

TEST(VGControlBase, ColourFormsHalveTowardWhiteAndBlack) {
    EXPECT_EQ(VGControl::lightColor(CColor{240, 145, 116, 7}), (CColor{247, 200, 185, 255}));
    EXPECT_EQ(VGControl::darkColor(CColor{203, 0, 40, 7}), (CColor{101, 0, 20, 255}));
}

TEST(VGControlBase, DrawCopiesToItsRectangleAndLeavesItClean) {
    Kit kit(100, 100);
    auto* c = kit.add(new PlainControl(CRect(20, 30, 60, 70), &kit.listener, 1, kit.palette));
    c->setValue(0.f);
    EXPECT_TRUE(c->isDirty());
    kit.frame->idle();
    EXPECT_FALSE(c->isDirty());
    // Value 0: the white inner disc covers the coloured one; nothing outside the rectangle.
    EXPECT_TRUE(near(kit.at(40, 50), Rgba{255, 255, 255, 255}));
    EXPECT_EQ(kit.at(20, 30), (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(kit.at(19, 50), (Rgba{255, 255, 255, 255}));
    kit.window.clear(0xff000000);
    c->setValue(1.f);
    kit.frame->idle();
    // Value 1: the white disc is inset to nothing, the whole disc shows (255, 0, 127).
    EXPECT_TRUE(near(kit.at(40, 50), Rgba{255, 0, 127, 255}));
    c->setValue(0.5f);
    kit.frame->idle();
    EXPECT_TRUE(near(kit.at(40, 50), Rgba{255, 255, 255, 255}));
    EXPECT_TRUE(near(kit.at(25, 50), Rgba{127, 127, 63, 255})) << "ring at half value";
    EXPECT_EQ(kit.at(19, 50), (Rgba{0, 0, 0, 255})) << "outside the control untouched";
}
