#include "vgtestkit.h"

using namespace vgtest;

namespace {

// The binaural layout: a 200 × 200 envelope at (210, 33), times in parameters 17..24, values in 9..16.
struct EnvKit : Kit {
    TestEffect effect;
    VGEnvelope* env;
    EnvKit() {
        env = add(new VGEnvelope(CRect(210, 33, 410, 233), &effect, &listener, 1003, palette, 17, 9));
        for (int k = 0; k < 8; ++k) {
            effect.params[17 + k] = k / 7.f;
            effect.params[9 + k] = k / 7.f;
        }
    }
    void times(std::initializer_list<float> t) {
        int k = 0;
        for (float v : t) effect.params[17 + k++] = v;
    }
    float T(int k) const { return effect.params[17 + k]; }
    float V(int k) const { return effect.params[9 + k]; }
};

}  // namespace

TEST(VGEnvelopeEdit, SetValueMovesThePointNearestTheCursor) {
    struct Case {
        float cursor;
        int point;  // -1: nothing moves
        bool timeMoves;
    } cases[] = {
        // clang-format off
        {0.5f, 2, true},     // exact tie between 0.25 and 0.75: the later point
        {0.3f, 1, true},
        {0.05f, 0, false},   // first segment, nearer point 0: only its value
        {0.98f, 7, false},   // last segment, nearer point 7: only its value
        {0.f, -1, false},    // not after the first time: no segment
        {1.5f, -1, false},
        // clang-format on
    };
    for (const Case& k : cases) {
        EnvKit kit;
        kit.times({0.f, 0.25f, 0.75f, 0.8f, 0.85f, 0.9f, 0.95f, 1.f});
        TestEffect before = kit.effect;
        kit.env->setCursor(k.cursor);
        kit.env->setValue(0.6f);
        SCOPED_TRACE(k.cursor);
        for (int p = 0; p < 8; ++p) {
            const bool moved = p == k.point;
            EXPECT_FLOAT_EQ(kit.V(p), moved ? 0.6f : before.params[9 + p]) << "value " << p;
            EXPECT_FLOAT_EQ(kit.T(p), moved && k.timeMoves ? k.cursor : before.params[17 + p]) << "time " << p;
        }
        EXPECT_FLOAT_EQ(kit.env->getValue(), 1.f) << "the value is not kept";
    }
}

TEST(VGEnvelopeEdit, ClickMovesANearbyPointAndKeepsTheCursor) {
    EnvKit kit;
    kit.times({0.f, 0.25f, 0.75f, 0.8f, 0.85f, 0.9f, 0.95f, 1.f});
    kit.env->setCursor(0.9f);
    // x: 210 + 6 + 94 -> 0.5 of the plot; y: 33 + 6 + 47 -> 0.25.
    kit.play("press 310 86\nrelease 310 86");
    EXPECT_FLOAT_EQ(kit.T(2), 0.5f);
    EXPECT_FLOAT_EQ(kit.V(2), 0.25f);
    EXPECT_FLOAT_EQ(kit.env->getCursor(), 0.9f);
    EXPECT_TRUE(kit.listener.values.empty()) << "edits go to the effect, not the listener";

    // Outside the plot horizontally nothing happens; y 0 and 1 are inside.
    for (const char* s : {"press 216 86\nrelease 216 86", "press 404 86\nrelease 404 86",
                          "press 300 38\nrelease 300 38", "press 300 228\nrelease 300 228"}) {
        EnvKit k2;
        const int before = k2.effect.sets;
        k2.play(s);
        EXPECT_EQ(k2.effect.sets, before) << s;
    }
    for (const char* s : {"press 300 39\nrelease 300 39", "press 300 227\nrelease 300 227"}) {
        EnvKit k2;
        k2.play(s);
        EXPECT_GT(k2.effect.sets, 0) << s;
    }
}

TEST(VGEnvelopeDraw, PointsLinesAndTheCyclicWrap) {
    EnvKit kit;
    kit.effect.params[9 + 0] = 0.9f;
    kit.effect.params[9 + 1] = 0.1f;
    kit.env->setCursor(0.5f);
    kit.drawAll();
    auto px = [](float t) { return 210 + static_cast<int>(t * 188 + 6); };
    auto py = [](float v) { return 33 + static_cast<int>(v * 188 + 6); };
    const Rgba grey{240, 240, 240, 255};
    // Points in the highlight colour (the lines through them are drawn afterwards).
    for (int k : {3, 7}) {
        const Rgba c = kit.at(px(k / 7.f) + 1, py(k / 7.f) - 1);
        EXPECT_TRUE(c.r > 180 && c.g < 120) << "point " << k;
    }
    // Segment 2-3 is a plain line: its midpoint is drawn.
    EXPECT_FALSE(near(kit.at((px(2 / 7.f) + px(3 / 7.f)) / 2, (py(2 / 7.f) + py(3 / 7.f)) / 2), grey, 20));
    // 0.9 then 0.1 leaves through the bottom and comes back from the top, not straight across.
    const int x0 = px(0), y0 = py(0.9f), x1 = px(1 / 7.f), y1 = py(0.1f);
    EXPECT_TRUE(near(kit.at((x0 + x1) / 2, (y0 + y1) / 2), grey));
    const int xm = x0 + 10;
    const int yDown = y0 + static_cast<int>(std::lround(10.0 * (y1 + 200 - y0) / (x1 - x0)));
    EXPECT_FALSE(near(kit.at(xm, yDown), grey, 20)) << "running off the bottom edge";
    // Cursor line in the base colour at x = trunc(188 * 0.5 + 6).
    EXPECT_TRUE(near(kit.at(210 + 100, 33 + 150), rgba(kit.palette[0]), 20));
    EXPECT_TRUE(near(kit.at(210 + 100, 33 + 3), grey)) << "the cursor stops 6 pixels from the edge";
}
