#include <cstring>

#include "vgtestkit.h"

using namespace vgtest;

namespace {

// A 340 x 16 slider at (20, 100), the size of the scope and matrix editors' sliders.
struct SliderKit : Kit {
    VGSlider* slider;
    SliderKit(int w = 340, int h = 16) {
        slider = add(new VGSlider(CRect(20, 100, 20 + w, 100 + h), &listener, 2, palette));
        slider->setValueMin(10.f);
        slider->setValueMax(512.f);
        slider->setLabelText("display");
        slider->setUnitText("samples");
        slider->setDefaultValue(0.25f);
    }
    std::string text() {
        char buf[400];
        slider->valueText(buf, sizeof buf);
        return buf;
    }
};

}  // namespace

TEST(VGSliderText, ValueInTheDisplayRangeWithItsUnit) {
    struct Case {
        float min, max, v;
        const char* unit;
        const char* expected;
    } cases[] = {
        {10, 512, 0.5f, "samples", "261.00 samples"},
        {10, 512, 1.0f, "samples", "512.00 samples"},
        {-12, 12, 0.5f, "dB", "0.00 dB"},
        {-12, 12, 0.f, "dB", "-12.00 dB"},
        {0, 1, 0.f, "", "0.00 "},
    };
    for (const Case& k : cases) {
        SliderKit kit;
        kit.slider->setValueMin(k.min);
        kit.slider->setValueMax(k.max);
        kit.slider->setUnitText(k.unit);
        kit.slider->setValue(k.v);
        EXPECT_EQ(kit.text(), k.expected);
    }
    // The longest unit the control holds still fits whole after the number.
    SliderKit kit;
    std::string unit(255, 'u');
    kit.slider->setUnitText((unit + "cut").c_str());
    kit.slider->setValue(0.5f);
    EXPECT_EQ(kit.text(), "261.00 " + unit);
    kit.drawAll();
}

TEST(VGSliderDraw, HandleAtTheValueOverATrackAlongTheBottom) {
    SliderKit kit;
    EXPECT_EQ(kit.slider->getValue(), 0.f) << "starts at 0";
    EXPECT_EQ(kit.slider->getTrackLeft(), 12);
    EXPECT_EQ(kit.slider->getTrackRight(), 328);
    struct {
        float v;
        int handle;  // local x of the handle centre
    } cases[] = {{0.f, 12}, {0.5f, 170}, {1.f, 328}};
    for (auto& k : cases) {
        kit.slider->setValue(k.v);
        kit.drawAll();
        SCOPED_TRACE(k.v);
        // Low on the handle, where no text reaches.
        EXPECT_TRUE(near(kit.at(20 + k.handle, 100 + 11), rgba(kit.palette[2])));
        // The track runs beside the handle, not through it.
        const int beside = k.handle < 100 ? k.handle + 40 : k.handle - 40;
        EXPECT_TRUE(near(kit.at(20 + beside, 100 + 14), rgba(kit.palette[0])));
        EXPECT_FALSE(near(kit.at(20 + k.handle, 100 + 14), rgba(kit.palette[0])));
        EXPECT_TRUE(near(kit.at(20 + 100, 100 + 1), Rgba{255, 255, 255, 255}));
    }
}

TEST(VGSliderMouse, DragsAlongTheTrackAndShiftMovesATenth) {
    struct Case {
        const char* script;
        float expected;
        bool edits;
    } cases[] = {
        {"press 190 108\nrelease 190 108", 0.5f, true},
        {"press 100 108\nmove 190 108\nrelease 190 108", 0.5f, true},
        {"press 190 108\nmove 25 108\nrelease 25 108", 0.f, true},    // left of the track
        {"press 190 108\nmove 400 108\nrelease 400 108", 1.f, true},  // right of it
        {"press 190 108\nmove 190 108 shift\nmove 222 108 shift\nrelease 222 108 shift",
         0.5f + (190.f / 316 - 0.5f) / 10, true},
        // Shift let go again: the plain drag takes over from where the value stood.
        {"press 190 108\nmove 190 108 shift\nmove 222 108 shift\nmove 222 108\nrelease 222 108", 190.f / 316, true},
        {"press 190 108 command\nrelease 190 108 command", 0.25f, false},  // Command-click: the default
        {"press 190 108 option\nrelease 190 108", 0.25f, false},           // the editor's Option reset
    };
    for (const Case& k : cases) {
        SliderKit kit;
        kit.slider->setValue(0.7f);
        kit.frame->idle();
        kit.play(k.script);
        EXPECT_NEAR(kit.slider->getValue(), k.expected, 1e-5) << k.script;
        if (k.edits) {
            ASSERT_GE(kit.log.size(), 3u) << k.script;
            EXPECT_EQ(kit.log.front(), "begin 2") << k.script;
            EXPECT_EQ(kit.log.back(), "end 2") << k.script;
            ASSERT_FALSE(kit.listener.values.empty());
            EXPECT_NEAR(kit.listener.values.back(), k.expected, 1e-5) << k.script;
        } else {
            EXPECT_EQ(kit.log, (std::vector<std::string>{"changed 2"})) << k.script;
        }
    }
}

TEST(VGSliderMouse, NarrowSliderHasOnlyItsTwoEnds) {
    // 24 wide and 16 high: the track would end before it starts.
    struct {
        int x;
        float expected;
    } cases[] = {{22, 0.f}, {40, 1.f}};
    for (auto& k : cases) {
        SliderKit kit(24, 16);
        kit.slider->setValue(0.5f);
        kit.drawAll();
        kit.play("press " + std::to_string(k.x) + " 108\nrelease " + std::to_string(k.x) + " 108");
        EXPECT_EQ(kit.slider->getValue(), k.expected) << k.x;
        kit.drawAll();
    }
}
