#include <cmath>
#include <vector>

#include "vgtestkit.h"

using namespace vgtest;

namespace {

// A spectrum record with arrays of its own, filled like an editor fills it.
struct SpectKit : Kit {
    int N;
    std::vector<float> a1, b1, a2, b2, c1, c2, o1, o2, normArr;
    float gain = 1.f, scale1 = 1.f, scale2 = 1.f;
    int32_t rotation = 0, logScale = 0, edited = 0;
    VGSpectData data{};
    VGSpect* spect = nullptr;

    SpectKit(int bins, int panes, int curveMode, float curveTop, float curveBottom, CRect rect = CRect(5, 33, 205, 233))
        : N(bins),
          a1(2 * bins),
          b1(2 * bins),
          a2(2 * bins),
          b2(2 * bins),
          c1(2 * bins, 1.f),
          c2(2 * bins, 1.f),
          o1(2 * bins, 1.f),
          o2(2 * bins, 1.f),
          normArr(bins, 1.f) {
        data.bins = bins;
        data.panes = panes;
        data.channels = 2;
        data.spectTopDb = 0;
        data.spectBottomDb = -96;
        data.curveTopDb = curveTop;
        data.curveBottomDb = curveBottom;
        data.curveMode = curveMode;
        data.edited = &edited;
        data.spectA1 = a1.data();
        data.spectB1 = b1.data();
        data.spectA2 = a2.data();
        data.spectB2 = b2.data();
        data.curve1 = c1.data();
        data.curve2 = c2.data();
        data.overlay1 = nullptr;
        data.overlay2 = nullptr;
        data.gain = &gain;
        data.norm = nullptr;
        data.scale1 = &scale1;
        data.scale2 = &scale2;
        data.rotation = &rotation;
        data.logScale = &logScale;
        data.sampleRate = 44100;
        spect = add(new VGSpect(rect, &listener, 1001, palette, &data));
    }
    // A power drawn on row r of the curve scale: just above that row's level.
    float curveRowValue(int r) const { return spect->getCurveRowPower()[r] * 1.01f; }
};

}  // namespace

TEST(VGSpectScales, TablesOfTheTwoEditorLayouts) {
    SpectKit bin(128, 2, 1, 0, -96);
    const VGSpect& s = *bin.spect;
    EXPECT_EQ(s.getRows(), 100);
    EXPECT_FLOAT_EQ(s.getPixelsPerBin(), 1.5625f);
    EXPECT_FLOAT_EQ(s.getSpectRowPower()[0], 1.f);
    EXPECT_NEAR(s.getSpectRowPower()[25], 0.00398107106f, 1e-9);
    EXPECT_NEAR(s.getSpectRowPower()[50], 1.58489256e-5f, 1e-11);
    struct {
        int k, x;
    } b2p[] = {{0, 0}, {1, 25}, {16, 125}, {32, 149}, {64, 174}, {127, 199}};
    for (auto& e : b2p) EXPECT_EQ(s.getBinToPixel()[e.k], e.x) << "bin " << e.k;
    struct {
        int x, k;
    } p2b[] = {{0, 0}, {25, 1}, {50, 2}, {100, 8}, {150, 32}, {175, 64}, {199, 124}};
    for (auto& e : p2b) EXPECT_EQ(s.getPixelToBin()[e.x], e.k) << "pixel " << e.x;
    EXPECT_EQ(s.getOutline1().size(), 129u);

    SpectKit q(512, 2, 0, 24, -24, CRect(0, 0, 410, 210));
    const VGSpect& t = *q.spect;
    EXPECT_EQ(t.getRows(), 105);
    EXPECT_NEAR(t.getCurveRowPower()[0], 251.188705f, 1e-3);
    EXPECT_NEAR(t.getCurveRowPower()[35], 6.30957365f, 1e-4);
    EXPECT_NEAR(t.getCurveRowPower()[70], 0.158489317f, 1e-6);
    struct {
        int k, x;
    } qb[] = {{1, -51}, {2, 0}, {3, 29}, {4, 51}, {64, 256}, {511, 409}};
    for (auto& e : qb) EXPECT_EQ(t.getBinToPixel()[e.k], e.x) << "bin " << e.k;
    struct {
        int x, k;
    } qp[] = {{0, 2}, {52, 4}, {205, 32}, {409, 505}};
    for (auto& e : qp) EXPECT_EQ(t.getPixelToBin()[e.x], e.k) << "pixel " << e.x;
}

TEST(VGSpectDraw, SpectrumAndCurveRowsFromTheRecord) {
    // One pane, linear axis: bin k at x = trunc(1.5625 k).
    SpectKit kit(128, 1, 0, 0, -96);
    kit.data.channels = 1;
    const auto& T = kit.spect->getSpectRowPower();
    for (int k = 0; k < 128; ++k) kit.a1[k] = std::sqrt(T[30] * 1.01f);  // power just above row 30's level
    for (int k = 1; k < 128; ++k) kit.a1[256 - k] = 0.f;
    for (int k = 0; k < 128; ++k) kit.c1[k] = kit.curveRowValue(70);
    kit.drawAll();
    const Rgba grey{240, 240, 240, 255};
    const Rgba fill = rgba(VGControl::lightColor(kit.palette[1]));
    // Above the outline the background, below it the light body colour.
    EXPECT_TRUE(near(kit.at(5 + 100, 33 + 20), grey));
    EXPECT_TRUE(near(kit.at(5 + 100, 33 + 50), fill));
    EXPECT_TRUE(near(kit.at(5 + 100, 33 + 30), rgba(kit.palette[1]), 30)) << "outline stroke";
    // The curve at row 70, in (255, green, blue of the highlight) at alpha 192 over the fill.
    auto blend = [](int src, int dst) { return static_cast<uint8_t>((src * 192 + dst * 63 + 127) / 255); };
    const Rgba curve{blend(255, fill.r), blend(kit.palette[2].green, fill.g), blend(kit.palette[2].blue, fill.b), 255};
    EXPECT_TRUE(near(kit.at(5 + 100, 33 + 70), curve, 3));
    EXPECT_TRUE(near(kit.at(5 + 100, 33 + 72), fill));
}

// Levels beyond the scale: above the top row's level at row 0, below every row's level at the base.
TEST(VGSpectDraw, LevelsOffTheScaleSitAtTheTopOrTheBase) {
    struct Case {
        float spectrum, curve;
        bool filled;      // spectrum fill reaches the middle of the pane
        bool curveOnTop;  // the curve runs along row 0
    } cases[] = {{100.f, 1e6f, true, true}, {0.f, 0.f, false, false}};
    for (const Case& k : cases) {
        SpectKit kit(128, 1, 0, 0, -96);
        kit.data.channels = 1;
        std::fill(kit.a1.begin(), kit.a1.end(), 0.f);
        for (int i = 0; i < 128; ++i) kit.a1[i] = k.spectrum;
        std::fill(kit.c1.begin(), kit.c1.end(), k.curve);
        kit.drawAll();
        SCOPED_TRACE(k.spectrum);
        const Rgba fill = rgba(VGControl::lightColor(kit.palette[1]));
        const Rgba grey{240, 240, 240, 255};
        EXPECT_TRUE(near(kit.at(5 + 100, 33 + 100), k.filled ? fill : grey));
        EXPECT_TRUE(near(kit.at(5 + 100, 33 + 198), k.filled ? fill : grey));
        // The base lies below the last row: levels under the scale leave the black frame alone.
        EXPECT_TRUE(near(kit.at(5 + 100, 33 + 199), k.filled ? fill : Rgba{0, 0, 0, 255}));
        const Rgba top = kit.at(5 + 100, 33);
        EXPECT_EQ(top.r > 150 && top.g < 60, k.curveOnTop) << "row 0 over the black frame";
    }
}

TEST(VGSpectDraw, LowerPaneHangsFromTheMiddleLine) {
    SpectKit kit(128, 2, 1, 0, -96);
    kit.data.channels = 1;
    const auto& T = kit.spect->getSpectRowPower();
    for (int k = 0; k < 128; ++k) kit.b1[k] = std::sqrt(T[20] * 1.01f);  // row 20 of the lower pane
    std::fill(kit.c1.begin(), kit.c1.end(), 0.f);                        // responses of nothing: at the base
    std::fill(kit.c2.begin(), kit.c2.end(), 0.f);
    kit.drawAll();
    const Rgba fill = rgba(VGControl::lightColor(kit.palette[1]));
    const Rgba grey{240, 240, 240, 255};
    // Lower pane spans 100..200; its outline lies at y = 200 - 20 = 180 and the fill hangs above it.
    EXPECT_TRUE(near(kit.at(5 + 100, 33 + 150), fill));
    EXPECT_TRUE(near(kit.at(5 + 100, 33 + 190), grey));
    EXPECT_TRUE(near(kit.at(5 + 100, 33 + 50), grey)) << "upper pane empty";
}

TEST(VGSpectDraw, SwitchingPanesRebuildsTheTablesSafely) {
    SpectKit kit(128, 2, 0, 0, -96);
    EXPECT_EQ(kit.spect->getRows(), 100);
    kit.data.panes = 1;
    kit.drawAll();
    EXPECT_EQ(kit.spect->getRows(), 200);
    EXPECT_EQ(kit.spect->getCurveRowPower().size(), 200u);
    EXPECT_EQ(kit.spect->getPaneCount(), 1);
    kit.data.panes = 2;
    kit.drawAll();
    EXPECT_EQ(kit.spect->getRows(), 100);
    // Nonsense counts neither divide by zero nor read out of bounds.
    for (int panes : {0, -1, 3}) {
        kit.data.panes = panes;
        kit.drawAll();
        EXPECT_EQ(kit.spect->getRows(), 200) << panes;
    }
    kit.data.panes = 2;
    kit.data.bins = 0;
    kit.drawAll();
    kit.play("press 50 80\nmove 150 80\nrelease 150 80");
    kit.data.bins = 64;  // fewer bins than the arrays hold: tables follow
    kit.drawAll();
    EXPECT_EQ(kit.spect->getBinToPixel().size(), 64u);
    // Odd heights: the lower pane has one row more than the upper one.
    SpectKit odd(128, 2, 0, 0, -96, CRect(0, 0, 200, 201));
    std::fill(odd.b1.begin(), odd.b1.end(), 0.f);
    odd.drawAll();
    EXPECT_GE(odd.spect->getCurveRowPower().size(), 101u);
}

TEST(VGSpectDraw, ReadoutShowsOnlyWhileTheMouseIsOver) {
    SpectKit kit(128, 2, 1, 0, -96);
    auto textPixels = [&](int top, int bottom) {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 5; x < 205; ++x) {
                Rgba c = kit.at(x, y);
                n += !near(c, Rgba{240, 240, 240, 255}, 6) && !(c.r == 0 && c.g == 0 && c.b == 0);
            }
        return n;
    };
    kit.window.setMouse(300, 300, false);
    kit.drawAll();
    const int quietTop = textPixels(34, 33 + 12), quietBottom = textPixels(233 - 12, 232);
    kit.window.setMouse(105, 60, false);  // upper pane
    kit.drawAll();
    EXPECT_GT(textPixels(34, 33 + 12), quietTop);
    EXPECT_GT(textPixels(233 - 12, 232), quietBottom) << "\"channel 2\" at the bottom";
}

TEST(VGSpectStroke, HorizontalStrokeWritesEveryBinBetween) {
    struct Case {
        int rotation;
        bool reciprocal;
        bool norm;
        float gain, scale;
    } cases[] = {
        // clang-format off
        {0, false, false, 1.f, 1.f},
        {0, false, true, 2.f, 0.5f},
        {0, true, false, 2.f, 1.f},
        {0, true, true, 1.f, 4.f},
        {5, false, false, 1.f, 1.f},
        {-3, false, false, 1.f, 1.f},  // a negative rotation wraps backwards
        {-131, false, false, 1.f, 1.f},
        // clang-format on
    };
    for (const Case& k : cases) {
        SpectKit kit(128, 1, 0, 0, -96);
        kit.rotation = k.rotation;
        kit.spect->setReciprocal(k.reciprocal);
        kit.gain = k.gain;
        kit.scale1 = k.scale;
        for (int i = 0; i < 128; ++i) kit.normArr[i] = 0.5f + i / 256.f;
        if (k.norm) kit.data.norm = kit.normArr.data();
        const std::vector<float> before = kit.c1;
        // x 15 -> bin 9, x 65 -> bin 41 (1.5625 pixels a bin), both at row 50.
        kit.play("press 20 83\nmove 70 83\nrelease 70 83");
        SCOPED_TRACE(k.rotation);
        const float P = kit.spect->getCurveRowPower()[50];
        for (int i = 0; i < 128; ++i) {
            const int j = ((i + k.rotation) % 128 + 128) % 128;
            const float d = k.norm ? kit.normArr[j] : 1.f;
            const float expected = k.reciprocal ? k.gain * k.scale / (P * d) : P / (k.gain * k.scale * d);
            if (i >= 9 && i <= 41)
                EXPECT_NEAR(kit.c1[j], expected, std::fabs(expected) * 1e-5) << "bin " << i;
            else
                EXPECT_EQ(kit.c1[j], before[j]) << "bin " << i;
        }
        EXPECT_EQ(kit.edited, 1);
        EXPECT_EQ(kit.log.front(), "begin 1001");
        EXPECT_EQ(kit.log.back(), "end 1001");
    }
}

TEST(VGSpectStroke, InterpolatesPowerAndPicksThePaneAtThePress) {
    SpectKit kit(128, 2, 0, 0, -96);
    // Lower pane (press below the middle): rows count up from the bottom edge, written to curve2.
    // x 15 -> bin 9 at y 233-30 (row 30); x 65 -> bin 41 at y 233-60 (row 60).
    kit.play("press 20 203\nmove 70 173\nrelease 70 173");
    const auto& T = kit.spect->getCurveRowPower();
    EXPECT_NEAR(kit.c2[9], T[30], T[30] * 1e-6);
    EXPECT_NEAR(kit.c2[41], T[60], T[30] * 1e-6);
    EXPECT_NEAR(kit.c2[25], (T[30] + T[60]) / 2, T[30] * 1e-5) << "power, not rows, runs linearly";
    EXPECT_EQ(kit.c1[25], 1.f) << "upper curve untouched";
}

TEST(VGSpectStroke, StrokesThatWriteNothing) {
    {
        SpectKit kit(128, 1, 0, 0, -96);
        kit.play("press 50 60\nmove 50 120\nrelease 50 120");
        EXPECT_EQ(kit.edited, 0) << "vertical only";
        EXPECT_EQ(kit.c1[29], 1.f);
    }
    {
        SpectKit kit(128, 1, 1, 0, -96);
        kit.play("press 20 83\nmove 70 83\nrelease 70 83");
        EXPECT_EQ(kit.edited, 0) << "responses are read-only";
        EXPECT_TRUE(kit.log.empty());
    }
    {
        // A modifier pressed mid-stroke ends it before the move that carries it is used.
        SpectKit kit(128, 1, 0, 0, -96);
        kit.play("press 20 83\nmove 20 83 shift\nmove 70 83 shift\nrelease 70 83");
        EXPECT_EQ(kit.edited, 0);
        EXPECT_EQ(kit.log.back(), "end 1001");
    }
    {
        // Zero gain, scale or norm: the bin cannot be written, nothing divides by zero.
        SpectKit kit(128, 1, 0, 0, -96);
        kit.gain = 0.f;
        kit.play("press 20 83\nmove 70 83\nrelease 70 83");
        for (float v : kit.c1) EXPECT_TRUE(std::isfinite(v));
        SpectKit r(128, 1, 0, 0, -96);
        r.spect->setReciprocal(true);
        std::fill(r.normArr.begin(), r.normArr.end(), 0.f);
        r.data.norm = r.normArr.data();
        r.play("press 20 83\nmove 70 83\nrelease 70 83");
        for (float v : r.c1) EXPECT_TRUE(std::isfinite(v));
        r.drawAll();
    }
    {
        // No curve arrays but mouse drawing enabled (a curve mode with no curves): nothing to write.
        SpectKit kit(128, 1, 2, 0, -96);
        kit.data.curve1 = nullptr;
        kit.play("press 20 83\nmove 70 83\nrelease 70 83");
        kit.drawAll();
    }
}

TEST(VGSpectDraw, RotationShiftsWhichIndexEachBinShows) {
    struct {
        int rotation, spikeBin;
    } cases[] = {{0, 20}, {10, 10}, {-10, 30}, {138, 10}};
    for (auto& k : cases) {
        SpectKit kit(128, 1, 0, 0, -96);
        kit.data.channels = 0;
        kit.rotation = k.rotation;
        for (int i = 0; i < 128; ++i) kit.c1[i] = kit.curveRowValue(150);
        kit.c1[20] = kit.curveRowValue(20);
        kit.drawAll();
        auto curveAt = [&](int bin) {
            const Rgba c = kit.at(5 + static_cast<int>(bin * 1.5625f), 33 + 40);
            return c.r > 240 && c.g < 120;
        };
        SCOPED_TRACE(k.rotation);
        EXPECT_TRUE(curveAt(k.spikeBin));
        for (int other : {10, 20, 30}) {
            if (other != k.spikeBin) {
                EXPECT_FALSE(curveAt(other)) << other;
            }
        }
    }
}
