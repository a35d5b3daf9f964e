// TBSpect in a view: spectra and curves on the pixels, curve edits by mouse, and records from the
// unit that do not fit.
#include <cmath>
#include <memory>
#include <vector>

#include "TBSpect.h"
#include "testsupport.h"
#include "view_fixture.h"

namespace {

using tamblor::test::GuardedBuffer;

// A record with its arrays: spectra of 2n floats, curves of n + 1, room for up to `capacity` bins.
struct SpectData {
    explicit SpectData(int n, int channels, int capacity = 0) {
        if (capacity < n) capacity = n;
        for (auto* v : {&inL, &inR, &outL, &outR}) v->assign(size_t(2 * capacity), 0.0f);
        curveL = std::make_unique<GuardedBuffer<float>>(size_t(capacity + 1), 1.0f);
        curveR = std::make_unique<GuardedBuffer<float>>(size_t(capacity + 1), 1.0f);
        g.bins = n;
        g.channels = channels;
        g.spectrumCount = 0;
        g.spectrumTopDb = 0, g.spectrumBottomDb = -96;
        g.curveTopDb = 0, g.curveBottomDb = -96;
        g.curveKind = 0;
        g.inputSpectrumL = inL.data(), g.inputSpectrumR = inR.data();
        g.outputSpectrumL = outL.data(), g.outputSpectrumR = outR.data();
        g.curveL = curveL->data(), g.curveR = curveR->data();
        g.curveScale = 1;
        g.factorL = g.factorR = 1;
        g.sampleRate = 44100;
        g.valid = true;
    }
    // Every bin of a spectrum at power p (real parts only).
    void fill(std::vector<float>& a, float p) {
        for (int k = 0; k <= g.bins; ++k) a[size_t(k)] = std::sqrt(p);
    }
    std::vector<float> inL, inR, outL, outR;
    std::unique_ptr<GuardedBuffer<float>> curveL, curveR;
    SpectGroup g{};
};

class TBSpectView : public ViewFixture {
protected:
    // 410 x 210 at scale 1, as in the spectral compander's view.
    TBSpect* spect(SpectData& d, long mode = 0) { return make<TBSpect>(5, 35, 410, 210, &d.g, mode); }
    static constexpr RGBColor kGrey{0xF000, 0xF000, 0xF000};
};

TEST_F(TBSpectView, CurveDrawnAtItsRow) {
    SpectData d(32, 1);
    for (int i = 0; i <= 32; ++i) (*d.curveL)[i] = 1e-5f;  // -50 dB
    TBSpect* s = spect(d);
    draw(s);
    const int row = TBSpect::rowOf(1e-5f, s->rowPowerCurve, 210);
    EXPECT_EQ(row, 110);
    EXPECT_EQ(pixel(s, 200, row), rgb(kHilite));
    EXPECT_EQ(pixel(s, 200, row - 3), rgb(kGrey));
    EXPECT_EQ(pixel(s, 200, row + 3), rgb(kGrey));
    EXPECT_EQ(pixel(s, 0, 50), rgb(kText));  // frame

    // Inverse curves: a value is the inverse of the gain; factor and scale multiply the power.
    SpectData inv(32, 1);
    for (int i = 0; i <= 32; ++i) (*inv.curveL)[i] = 1e5f;
    TBSpect* s2 = spect(inv, 1);
    draw(s2);
    EXPECT_EQ(pixel(s2, 200, row), rgb(kHilite));
    inv.g.factorL = 10;  // ten times the power: 10 dB higher
    draw(s2);
    EXPECT_EQ(pixel(s2, 200, TBSpect::rowOf(1e-4f, s2->rowPowerCurve, 210)), rgb(kHilite));
    EXPECT_EQ(pixel(s2, 200, row), rgb(kGrey));
}

TEST_F(TBSpectView, SpectraAsAreas) {
    SpectData d(32, 2);
    d.g.spectrumCount = 2;
    d.fill(d.inL, 1e-3f);   // -30 dB
    d.fill(d.outL, 1e-6f);  // -60 dB
    d.fill(d.inR, 1e-3f);
    d.g.curveL = d.g.curveR = nullptr;
    TBSpect* s = spect(d);
    draw(s);
    EXPECT_EQ(s->panel0.bottom, 105);
    EXPECT_EQ(s->panel1.top, 105);
    const int rowIn = TBSpect::rowOf(1e-3f, s->rowPowerSpectrum, 105);
    const int rowOut = TBSpect::rowOf(1e-6f, s->rowPowerSpectrum, 105);
    const RGBColor lightFore = tbLight(kFore), lightBack = tbLight(kBack);
    // Upper panel: input alone between its level and the output's, both below that.
    EXPECT_EQ(pixel(s, 200, rowIn / 2), rgb(kGrey));
    EXPECT_EQ(pixel(s, 200, (rowIn + rowOut) / 2), rgb(lightFore));
    EXPECT_EQ(pixel(s, 200, (rowOut + 105) / 2), rgb(tbAverage(lightFore, lightBack)));
    EXPECT_EQ(pixel(s, 200, rowIn), rgb(kFore));  // outline of the input area
    // Lower panel: the right channel hangs down from the centre line.
    EXPECT_EQ(pixel(s, 200, 105 + rowIn / 2), rgb(lightFore));
    EXPECT_EQ(pixel(s, 200, 210 - rowIn / 2), rgb(kGrey));
}

TEST_F(TBSpectView, CurveEditByMouse) {
    SpectData d(32, 1);
    TBSpect* s = spect(d);
    draw(s);
    const float at50 = s->rowPowerCurve[50];
    // 12.8125 pixels per bin: x 100 is bin 7, x 300 bin 23.
    press(s, 100, 50, {{300, 50}});
    EXPECT_EQ(d.g.edited, 1);
    for (int i = 0; i <= 32; ++i) EXPECT_FLOAT_EQ((*d.curveL)[i], i >= 7 && i <= 23 ? at50 : 1.0f) << i;
    EXPECT_EQ(s->mouseIsDown, 0);

    // The opposite drag over the same bins writes the same entries.
    d.g.edited = 0;
    press(s, 300, 80, {{100, 80}});
    EXPECT_EQ(d.g.edited, 1);
    for (int i = 0; i <= 32; ++i) EXPECT_FLOAT_EQ((*d.curveL)[i], i >= 7 && i <= 23 ? s->rowPowerCurve[80] : 1.0f) << i;

    // A sloped stroke interpolates the power between its ends.
    press(s, 100, 20, {{300, 120}});
    EXPECT_FLOAT_EQ((*d.curveL)[7], s->rowPowerCurve[20]);
    EXPECT_NEAR((*d.curveL)[23], s->rowPowerCurve[120], 1e-8);  // float steps from the other end
    EXPECT_NEAR((*d.curveL)[15], (s->rowPowerCurve[20] + s->rowPowerCurve[120]) / 2, 1e-9);

    // A click without movement writes nothing.
    d.g.edited = 0;
    std::vector<float> before(d.curveL->data(), d.curveL->data() + 33);
    press(s, 200, 150);
    EXPECT_EQ(d.g.edited, 0);
    EXPECT_EQ(std::vector<float>(d.curveL->data(), d.curveL->data() + 33), before);
    EXPECT_TRUE(d.curveL->intact());
}

TEST_F(TBSpectView, EditWritesTheInverseOfTheDisplay) {
    SpectData d(32, 1);
    d.g.binWeights = nullptr;
    std::vector<float> weights(33, 2.0f);
    d.g.binWeights = weights.data();
    d.g.curveScale = 4;
    TBSpect* s = spect(d, 1);
    draw(s);
    press(s, 100, 50, {{300, 50}});
    const float p = s->rowPowerCurve[50];
    EXPECT_FLOAT_EQ((*d.curveL)[10], (1 * 4.0f) / (p * 2.0f));
    // Drawn back, the edited entries sit on the row they were drawn at (or the next one down:
    // a row's own power counts as below it).
    draw(s);
    EXPECT_TRUE(pixel(s, 200, 50) == rgb(kHilite) || pixel(s, 200, 51) == rgb(kHilite));
}

TEST_F(TBSpectView, TwoChannelsSplitAtTheMiddleRow) {
    SpectData d(32, 2);
    TBSpect* s = spect(d);
    draw(s);
    // On the middle row a click counts as the upper panel, a drag as the lower one.
    press(s, 100, 105, {{300, 105}});
    for (int i = 7; i <= 23; ++i) EXPECT_FLOAT_EQ((*d.curveL)[i], 1.0f) << i;
    EXPECT_FLOAT_EQ((*d.curveR)[10], s->rowPowerCurve[104]);
    // Lower panel rows count up from the bottom.
    press(s, 100, 150, {{300, 150}});
    EXPECT_FLOAT_EQ((*d.curveR)[10], s->rowPowerCurve[60]);
    press(s, 100, 30, {{300, 30}});
    EXPECT_FLOAT_EQ((*d.curveL)[10], s->rowPowerCurve[30]);
}

TEST_F(TBSpectView, BinOffsetRotatesTheCurve) {
    SpectData d(32, 1);
    d.g.binOffset = 16;
    TBSpect* s = spect(d);
    draw(s);
    press(s, 0, 50, {{205, 50}});  // bins 0 to 16
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ((*d.curveL)[i], 1.0f) << i;
    for (int i = 16; i <= 32; ++i) EXPECT_FLOAT_EQ((*d.curveL)[i], s->rowPowerCurve[50]) << i;
    EXPECT_TRUE(d.curveL->intact());
}

TEST_F(TBSpectView, RecordsThatDoNotFit) {
    // Offsets that point outside the curve: nothing is drawn from or written to beyond it.
    for (SInt32 offset : {1000, -1, -1000, 33}) {
        SCOPED_TRACE(offset);
        SpectData d(32, 1);
        d.g.binOffset = offset;
        TBSpect* s = spect(d);
        draw(s);
        press(s, 0, 50, {{405, 60}});
        EXPECT_TRUE(d.curveL->intact());
        EXPECT_EQ(d.g.edited, 1);
    }
    // Channel counts other than 1 and 2 show an empty display and take no edits.
    for (SInt32 channels : {0, 3, -1}) {
        SCOPED_TRACE(channels);
        SpectData d(32, channels);
        d.g.spectrumCount = 2;
        TBSpect* s = spect(d);
        draw(s);
        EXPECT_EQ(pixel(s, 200, 100), rgb(kGrey));
        EXPECT_EQ(pixel(s, 0, 100), rgb(kText));
        press(s, 100, 50, {{300, 50}});
        EXPECT_EQ(d.g.edited, 0);
    }
    // A record whose channel count goes wrong during a stroke edits nothing and the stroke
    // starts again from bin 0.
    {
        SpectData d(32, 2);
        TBSpect* s = spect(d);
        draw(s);
        s->mouseDown(100, 50);
        s->mouseTrack(200, 50);
        EXPECT_EQ(s->lastBin, 15);
        d.g.edited = 0;
        const std::vector<float> before(d.curveL->data(), d.curveL->data() + 33);
        d.g.channels = 3;
        s->mouseTrack(300, 60);
        EXPECT_EQ(s->lastBin, 0);
        EXPECT_EQ(d.g.edited, 0);
        EXPECT_EQ(std::vector<float>(d.curveL->data(), d.curveL->data() + 33), before);
        s->mouseUp(300, 60);
    }
    // No bins at all.
    SpectData none(32, 1);
    none.g.bins = 0;
    TBSpect* s = spect(none);
    draw(s);
    press(s, 100, 50, {{300, 50}});
    EXPECT_EQ(none.g.edited, 0);
}

TEST_F(TBSpectView, BinCountChangeRebuildsTheAxis) {
    SpectData d(32, 1, 64);
    d.g.logFrequency = 1;
    for (int i = 0; i <= 64; ++i) (*d.curveL)[i] = 1e-5f;
    TBSpect* s = spect(d);
    draw(s);
    d.g.bins = 64;
    draw(s);
    const int row = TBSpect::rowOf(1e-5f, s->rowPowerCurve, 210);
    const int x62 = TBSpect::binToXEntry(62, 410, 64);
    EXPECT_EQ(s->binToX[63], TBSpect::binToXEntry(63, 410, 64));
    EXPECT_EQ(pixel(s, x62, row), rgb(kHilite));
    press(s, 300, 50, {{420, 50}});  // the last pixel column is bin 63
    EXPECT_FLOAT_EQ((*d.curveL)[63], s->rowPowerCurve[50]);
    EXPECT_TRUE(d.curveL->intact());
}

TEST_F(TBSpectView, ClickBeforeTheFirstDraw) {
    SpectData d(32, 1);
    d.g.valid = false;
    TBSpect* s = spect(d);
    press(s, 100, 50, {{300, 50}});  // nothing to edit yet
    EXPECT_EQ(d.g.edited, 0);
    d.g.valid = true;
    press(s, 100, 50, {{300, 50}});  // valid now, never drawn
    EXPECT_EQ(d.g.edited, 1);
    EXPECT_FLOAT_EQ((*d.curveL)[10], s->rowPowerCurve[50]);
}

TEST_F(TBSpectView, InvalidRecordDrawsTheFrameOnly) {
    SpectData d(32, 1);
    d.g.valid = false;
    d.g.spectrumCount = 2;
    d.fill(d.inL, 1.0f);
    TBSpect* s = spect(d);
    draw(s);
    EXPECT_EQ(pixel(s, 200, 100), rgb(kGrey));
    EXPECT_EQ(pixel(s, 200, 209), rgb(kText));
    EXPECT_EQ(s->subclassState, 0);
}

TEST_F(TBSpectView, ReadoutFollowsTheMouse) {
    SpectData d(32, 1);
    for (int i = 0; i <= 32; ++i) (*d.curveL)[i] = 1e-5f;  // keep the curve out of the box
    TBSpect* s = spect(d);
    auto boxTouched = [&] {
        for (int y = 1; y < 13; ++y)
            for (int x = 1; x < 409; ++x)
                if (pixel(s, x, y) != rgb(kGrey)) return true;
        return false;
    };
    carbon::DeliverMouse(window, kEventMouseMoved, 700, 500);  // away from the display
    draw(s);
    EXPECT_FALSE(boxTouched());
    carbon::DeliverMouse(window, kEventMouseMoved, 5 + 200, 35 + 150);
    draw(s);
    EXPECT_TRUE(boxTouched());
}

TEST_F(TBSpectView, TwoChannelReadoutBoxes) {
    // Each channel has its box, the upper one in the top eighth of the upper panel and the lower
    // one in the bottom eighth of the lower panel; the full text goes to the half under the mouse.
    SpectData d(32, 2);
    for (int i = 0; i <= 32; ++i) (*d.curveL)[i] = (*d.curveR)[i] = 1e-5f;  // curves mid-panel
    TBSpect* s = spect(d);
    // Leftmost and rightmost inked columns inside the frame over rows [top, bottom).
    auto inkedSpan = [&](int top, int bottom) {
        int first = -1, last = -1;
        for (int x = 1; x < 409; ++x)
            for (int y = top; y < bottom; ++y)
                if (pixel(s, x, y) != rgb(kGrey)) {
                    if (first < 0) first = x;
                    last = x;
                    break;
                }
        return std::pair<int, int>{first, last};
    };
    struct Case {
        int mouseY;
        bool upperFull;
    };
    for (const Case c : {Case{40, true}, Case{170, false}}) {
        SCOPED_TRACE(c.mouseY);
        carbon::DeliverMouse(window, kEventMouseMoved, 5 + 200, 35 + c.mouseY);
        draw(s);
        const auto upper = inkedSpan(1, 13);  // 105 / 8 rows
        const auto lower = inkedSpan(197, 209);
        ASSERT_GE(upper.first, 0);
        ASSERT_GE(lower.first, 0);
        const int upperWidth = upper.second - upper.first, lowerWidth = lower.second - lower.first;
        if (c.upperFull)
            EXPECT_GT(upperWidth, 2 * lowerWidth);
        else
            EXPECT_GT(lowerWidth, 2 * upperWidth);
        // Centred in their boxes.
        EXPECT_NEAR(upper.first, 409 - upper.second, 4);
        EXPECT_NEAR(lower.first, 409 - lower.second, 4);
        // Nothing between the boxes but the curves and the frame.
        EXPECT_EQ(inkedSpan(14, 40).first, -1);
        EXPECT_EQ(inkedSpan(170, 196).first, -1);
    }
}

}  // namespace
