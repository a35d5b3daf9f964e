#include <cmath>
#include <cstring>
#include <limits>

#include "vgtestkit.h"

using namespace vgtest;

namespace {

// The scope at the editor's size, over histories the test fills.
struct ScopeKit : Kit {
    float left[512] = {}, right[512] = {};
    VGOrvane* scope;
    ScopeKit() : Kit(440, 420) {
        scope = add(new VGOrvane(CRect(25, 35, 365, 375), &listener, -99, palette, left, right, 512));
    }
    // Whether the trace colour shows at local (x, y) (the trace is drawn at alpha 128).
    bool traceAt(int x, int y) {
        const Rgba c = at(25 + x, 35 + y), inner = rgba(VGControl::darkColor(palette[2]));
        return !near(c, inner, 6);
    }
};

}  // namespace

TEST(VGOrvaneDraw, GuidesTracesAndTheSettlingDot) {
    ScopeKit kit;
    kit.drawAll();
    EXPECT_EQ(kit.scope->getGuideLeft(), 103);
    EXPECT_EQ(kit.scope->getGuideTop(), 103);
    EXPECT_EQ(kit.scope->getGuideRight(), 236);
    EXPECT_EQ(kit.scope->getGuideBottom(), 236);

    // Silence: the dot heads straight up, a fifth of the way each draw.
    for (int i = 1; i < 10; ++i) kit.drawAll();
    EXPECT_NEAR(kit.scope->getNeedleAngle(), -1.40213f, 1e-5f);

    struct Case {
        const char* what;
        float l, r;
        int x0, y0, x1, y1;  // a point on the trace and a point the trace must not cross
    } cases[] = {
        {"mono: vertical", 0.5f, 0.5f, 169, 250, 220, 170},
        {"side only: horizontal", 0.5f, -0.5f, 250, 170, 169, 250},
    };
    for (const Case& k : cases) {
        ScopeKit s;
        for (int i = 0; i < 512; ++i) {
            const float g = float(i % 64) / 63.f;  // a ramp, so the trace runs between its ends
            s.left[i] = k.l * g;
            s.right[i] = k.r * g;
        }
        s.scope->setSamples(512);
        s.drawAll();
        EXPECT_TRUE(s.traceAt(k.x0, k.y0)) << k.what;
        EXPECT_FALSE(s.traceAt(k.x1, k.y1)) << k.what;
    }
}

TEST(VGOrvaneDraw, CountsAndSamplesThatCannotBeDrawn) {
    struct {
        float set;
        int count;
    } counts[] = {{512, 512},   {10000, 512}, {1e30f, 512}, {-3, 0}, {std::numeric_limits<float>::quiet_NaN(), 0},
                  {261.9f, 261}};
    for (auto& k : counts) {
        ScopeKit kit;
        kit.scope->setSamples(k.set);
        EXPECT_EQ(kit.scope->getDisplaySamples(), k.count) << k.set;
    }
    // Non-finite and huge samples give points off the control, never an undefined conversion.
    ScopeKit kit;
    kit.left[0] = std::numeric_limits<float>::infinity();
    kit.right[1] = std::numeric_limits<float>::quiet_NaN();
    kit.left[2] = 1e30f;
    kit.right[3] = -1e30f;
    kit.scope->setSamples(8);
    kit.drawAll();
    EXPECT_TRUE(std::isfinite(kit.scope->getNeedleAngle()));
}

TEST(VGVUBitMeterLamps, PeakAndBitModes) {
    Kit kit;
    // The phase scope editor's palette.
    CColor palette[4] = {{13, 0, 39, 255}, {144, 8, 0, 255}, {80, 189, 216, 255}, {0, 0, 0, 255}};
    auto* m = kit.add(new VGVUBitMeter(CRect(5, 35, 20, 396), &kit.listener, 901, palette));
    const CColor off{134, 127, 147, 255}, on{80, 189, 216, 255}, clip{10, 23, 255, 255};
    EXPECT_EQ(VGControl::lightColor(palette[0]), off);
    struct Case {
        float v;
        std::vector<std::pair<int, CColor>> lamps;  // lamp, colour
    } cases[] = {
        {1.0f, {{0, off}, {1, on}, {2, on}, {23, on}}},
        {0.5f, {{0, off}, {5, off}, {7, on}, {23, on}}},
        {1.5f, {{0, clip}, {1, clip}, {23, clip}}},
        {1.05f, {{0, {0, 0, 255, 255}}, {1, clip}, {23, clip}}},
        {std::numeric_limits<float>::quiet_NaN(), {{0, off}, {23, off}}},
        {0.f, {{0, off}, {22, off}, {23, off}}},
    };
    for (const Case& k : cases) {
        m->setValue(k.v);
        for (auto& [lamp, colour] : k.lamps) EXPECT_EQ(m->lampColor(lamp), colour) << "v " << k.v << " lamp " << lamp;
    }
    // Lamp 6 holds 0.5: blended part way.
    m->setValue(0.5f);
    const CColor mid = m->lampColor(6);
    EXPECT_NE(mid, on);
    EXPECT_NE(mid, off);

    m->setDecibelsOn(false);
    float levels[24] = {};
    levels[23] = 0.5f;                                    // bit 31: the top lamp
    levels[0] = std::numeric_limits<float>::quiet_NaN();  // bit 8: the bottom lamp
    levels[1] = 7.f;                                      // beyond full activity
    m->setBitLevels(levels);
    EXPECT_EQ(m->lampColor(0), (CColor{107, 157, 181, 255}));
    EXPECT_EQ(m->lampColor(23), off);
    EXPECT_EQ(m->lampColor(22), on);

    char text[16];
    struct {
        bool decibels;
        int lamp;
        const char* label;
    } labels[] = {{true, 0, "  1"},   {true, 1, "  0"}, {true, 2, " -1"},
                  {true, 23, "-128"}, {false, 0, "24"}, {false, 23, " 1"}};
    for (auto& l : labels) {
        m->setDecibelsOn(l.decibels);
        m->lampLabel(l.lamp, text, sizeof text);
        EXPECT_STREQ(text, l.label);
    }
    // A click shows the labels and reports the unchanged level.
    m->setValue(0.25f);
    kit.frame->idle();
    kit.play("press 12 100\nrelease 12 100");
    EXPECT_TRUE(m->getShowNumbers());
    ASSERT_EQ(kit.listener.values.size(), 1u);
    EXPECT_EQ(kit.listener.values[0], 0.25f);
}
