/*
 * Draws through the VSTGUI classes into offscreen cairo surfaces or a HostWindow and checks the
 * pixels, text widths, control values and clicks that result. The drawing tests build a
 * COffscreenContext with a known background, paint on it and read it back through pixelOf. The
 * control and frame tests record events in Recorder and ProbeView, with clicks fed in as parsed
 * mouse scripts that the window plays into its frame. A frame takes over the views added to it, so
 * tests create those with new and leave their deletion to the frame. The window is declared before
 * its frame, because the frame is built on the window's record and has to go first.
 */
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "mousescript.h"
#include "vstgui.h"
#include "window.h"

using tamblor::window::HostWindow;
using tamblor::window::MouseScript;
using tamblor::window::Rgba;

namespace {

// Alpha is fixed at 255, so colours built here stand for opaque pixels.
Rgba rgb(uint8_t r, uint8_t g, uint8_t b) { return Rgba{r, g, b, 255}; }

// Reads a pixel of an offscreen context.
Rgba pixelOf(COffscreenContext& oc, int x, int y) {
    cairo_surface_t* s = oc.getSurface();
    // Cairo may still hold drawing back; flushing first is what makes reading the surface memory
    // directly valid.
    cairo_surface_flush(s);
    const unsigned char* d = cairo_image_surface_get_data(s);
    // Rows are stride bytes apart, which can be more than width * 4. Each pixel is one 32-bit word
    // in native byte order with alpha in the top byte, then red, green and blue.
    uint32_t p = *reinterpret_cast<const uint32_t*>(d + y * cairo_image_surface_get_stride(s) + x * 4);
    Rgba c{static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p),
           static_cast<uint8_t>(p >> 24)};
    // Cairo stores colours multiplied by their alpha, so this divides it out again: a stored red
    // of 64 at alpha 128 gives 64 * 255 / 128 = 127. Alpha 0 is skipped to avoid dividing by zero,
    // and 255 needs no change.
    if (c.a && c.a != 255) {
        c.r = static_cast<uint8_t>(c.r * 255 / c.a);
        c.g = static_cast<uint8_t>(c.g * 255 / c.a);
        c.b = static_cast<uint8_t>(c.b * 255 / c.a);
    }
    return c;
}

// Thresholds rather than equality, so that slight blending from antialiasing still counts as red.
bool isRed(const Rgba& c) { return c.r > 200 && c.g < 60 && c.b < 60; }

}  // namespace

TEST(VstguiDraw, RectanglesCoverTheirPixelsExactly) {
    COffscreenContext oc(nullptr, 20, 20, kWhiteCColor);
    oc.setFillColor(kRedCColor);
    // Left and top are included, right and bottom are not: this fills columns 2 to 5 and rows 3 to
    // 7, so (5, 7) is the last red pixel.
    oc.fillRect(CRect(2, 3, 6, 8));
    EXPECT_EQ(pixelOf(oc, 2, 3), rgb(255, 0, 0));
    EXPECT_EQ(pixelOf(oc, 5, 7), rgb(255, 0, 0));
    EXPECT_EQ(pixelOf(oc, 6, 7), rgb(255, 255, 255)) << "right edge excluded";
    EXPECT_EQ(pixelOf(oc, 5, 8), rgb(255, 255, 255)) << "bottom edge excluded";

    oc.setFrameColor(kBlueCColor);
    oc.setLineWidth(1);
    // A one-pixel frame lies inside the rectangle: its right and bottom strokes fall on column 15
    // and row 15, and column 16 stays white.
    oc.drawRect(CRect(10, 10, 16, 16));
    EXPECT_EQ(pixelOf(oc, 10, 12), rgb(0, 0, 255));
    EXPECT_EQ(pixelOf(oc, 15, 15), rgb(0, 0, 255));
    EXPECT_EQ(pixelOf(oc, 12, 12), rgb(255, 255, 255)) << "stroke only";
    EXPECT_EQ(pixelOf(oc, 16, 12), rgb(255, 255, 255));
}

TEST(VstguiDraw, ColoursBlendByTheirAlpha) {
    COffscreenContext oc(nullptr, 4, 4, kWhiteCColor);
    // Black at alpha 192 over white leaves 255 * (1 - 192 / 255) = 63 in each colour channel. The
    // background is opaque, so the result stays at alpha 255.
    oc.setFillColor(CColor{0, 0, 0, 192});
    oc.fillRect(CRect(0, 0, 4, 4));
    Rgba c = pixelOf(oc, 1, 1);
    EXPECT_NEAR(c.r, 63, 1);
    EXPECT_EQ(c.a, 255);
}

// Arcs: degrees clockwise from 3 o'clock, swept clockwise from start to end.
TEST(VstguiDraw, ArcAnglesRunClockwiseFromThreeOClock) {
    // The flags name the quarters of the circle that the pie should fill. Since y grows downwards,
    // 0° to 90° clockwise is the lower right quarter.
    struct Case {
        float start, end;
        bool lowerRight, lowerLeft, upperLeft, upperRight;
    } cases[] = {
        // clang-format off
        {0, 90, true, false, false, false},        // 3 o'clock to 6 o'clock
        {90, 180, false, true, false, false},
        {270, 90, true, false, false, true},       // right half, through 0
        {-270, -90, false, true, true, false},     // left half, negative angles
        {150, 90, true, false, true, true},        // 300° with its gap from 90° to 150°
        {45, 45, false, false, false, false},      // nothing
        {0, 360, false, false, false, false},      // same angle once reduced
        // clang-format on
    };
    for (const Case& k : cases) {
        COffscreenContext oc(nullptr, 100, 100, kWhiteCColor);
        oc.setDrawMode(kAntialias);
        oc.setFillColor(kRedCColor);
        oc.drawArc(CRect(0, 0, 100, 100), k.start, k.end, kDrawFilled);
        // The same expectations run for each case, so the angles are added to a failure message to
        // tell which one broke.
        SCOPED_TRACE(std::to_string(k.start) + " -> " + std::to_string(k.end));
        // Two points per quarter, 20 and 25 pixels from the centre along the axes, sit at about
        // 39° and 51° into it and well within the radius of 50. For 150 to 90 the lower left
        // points lie at about 129° and 141°, both in the gap.
        EXPECT_EQ(isRed(pixelOf(oc, 70, 75)) && isRed(pixelOf(oc, 75, 70)), k.lowerRight);
        EXPECT_EQ(isRed(pixelOf(oc, 30, 75)) && isRed(pixelOf(oc, 25, 70)), k.lowerLeft);
        EXPECT_EQ(isRed(pixelOf(oc, 30, 25)) && isRed(pixelOf(oc, 25, 30)), k.upperLeft);
        EXPECT_EQ(isRed(pixelOf(oc, 70, 25)) && isRed(pixelOf(oc, 75, 30)), k.upperRight);
    }
    // The gap of the 150 -> 90 pie is centred at 120° clockwise from 3 o'clock:
    // (50 + 40 cos 120°, 50 + 40 sin 120°) = (30, 85).
    COffscreenContext oc(nullptr, 100, 100, kWhiteCColor);
    oc.setFillColor(kRedCColor);
    oc.drawArc(CRect(0, 0, 100, 100), 150, 90, kDrawFilled);
    EXPECT_FALSE(isRed(pixelOf(oc, 30, 84)));
    // This point is about 39 pixels from the centre at roughly 330°, inside the 300° that are
    // filled.
    EXPECT_TRUE(isRed(pixelOf(oc, 84, 30)));
}

TEST(VstguiDraw, EllipsesAndPolygonsFillInsideOnly) {
    COffscreenContext oc(nullptr, 40, 40, kWhiteCColor);
    oc.setFillColor(kGreenCColor);
    oc.fillEllipse(CRect(0, 0, 40, 20));
    EXPECT_EQ(pixelOf(oc, 20, 10), rgb(0, 255, 0));
    // The ellipse has its centre at (20, 10) and radii 20 and 10. For the middle of this pixel,
    // (18.5 / 20)² + (8.5 / 10)² is about 1.58, and anything above 1 is outside.
    EXPECT_EQ(pixelOf(oc, 1, 1), rgb(255, 255, 255)) << "corner outside the ellipse";
    CPoint tri[] = {CPoint(0, 39), CPoint(39, 39), CPoint(39, 21)};
    oc.setFillColor(kBlueCColor);
    oc.fillPolygon(tri, 3);
    EXPECT_EQ(pixelOf(oc, 35, 37), rgb(0, 0, 255));
    // The sloping edge runs from (0, 39) to (39, 21), so at x = 5 it is near y = 36.7. Row 25 is
    // above it, and below the ellipse, which ends at row 20.
    EXPECT_EQ(pixelOf(oc, 5, 25), rgb(255, 255, 255));
    oc.setFrameColor(kBlackCColor);
    oc.moveTo(CPoint(2, 30));
    oc.lineTo(CPoint(2, 34));
    EXPECT_EQ(pixelOf(oc, 2, 30), rgb(0, 0, 0));
    EXPECT_EQ(pixelOf(oc, 2, 34), rgb(0, 0, 0)) << "lines include their end point";
    EXPECT_EQ(pixelOf(oc, 3, 32), rgb(255, 255, 255));
}

TEST(VstguiText, SizesScaleWidthsAndZeroDrawsNothing) {
    COffscreenContext oc(nullptr, 200, 60, kWhiteCColor);
    oc.setFont(kNormalFont, 128, 0);
    long w128 = oc.getStringWidth("0123");
    oc.setFont(kNormalFont, 64, 0);
    long w64 = oc.getStringWidth("0123");
    EXPECT_GT(w128, 100);
    // Widths are whole numbers, so a fraction lost at size 64 counts twice here; the tolerance
    // covers that.
    EXPECT_NEAR(w128, 2 * w64, 2);
    oc.setFont(kNormalFont, 64, 8);
    EXPECT_EQ(oc.getStringWidth("0123"), w64) << "style 8 is plain";
    oc.setFont(kNormalFont, 64, 16);
    EXPECT_EQ(oc.getStringWidth("0123"), w64) << "style 16 is plain";
    oc.setFont(kNormalFont, 64, kBoldFace);
    EXPECT_GT(oc.getStringWidth("0123"), w64);
    EXPECT_EQ(oc.getStringWidth(""), 0);
    EXPECT_EQ(oc.getStringWidth(nullptr), 0);

    // Zero and negative sizes must both measure as 0 and leave no mark, which the scan for dark
    // pixels on the white background confirms.
    for (long size : {0L, -2L}) {
        oc.setFont(kNormalFont, size, 0);
        EXPECT_EQ(oc.getStringWidth("0123"), 0);
        oc.setFontColor(kBlackCColor);
        oc.drawString("0123", CRect(0, 0, 200, 60), 0, kCenterText);
        int dark = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 200; ++x) dark += pixelOf(oc, x, y).r < 128;
        EXPECT_EQ(dark, 0) << "size " << size;
    }
    // And the context still draws afterwards.
    oc.setFont(kNormalFont, 40, 0);
    // A cairo context that has run into an error ignores later drawing, so visible digits here
    // show that the odd sizes did not leave it in that state.
    oc.drawString("0123", CRect(0, 0, 200, 60), 0, kLeftText);
    int dark = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x) dark += pixelOf(oc, x, y).r < 128;
    EXPECT_GT(dark, 50);
}

TEST(VstguiText, AlignmentPlacesTheTextInItsRectangle) {
    for (int align : {kLeftText, kCenterText, kRightText}) {
        COffscreenContext oc(nullptr, 300, 40, kWhiteCColor);
        oc.setFont(kNormalFont, 20, 0);
        oc.setFontColor(kBlackCColor);
        oc.drawString("00", CRect(0, 0, 300, 40), 0, static_cast<CHoriTxtAlign>(align));
        // Starting values outside the picture: if no dark pixel turns up, maxX stays at -1 and the
        // assertion after the scan stops the test before the positions are compared.
        int minX = 300, maxX = -1;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 300; ++x)
                if (pixelOf(oc, x, y).r < 128) {
                    minX = std::min(minX, x);
                    maxX = std::max(maxX, x);
                }
        ASSERT_GE(maxX, 0);
        if (align == kLeftText) {
            EXPECT_LT(minX, 10);
        } else if (align == kCenterText) {
            // The middle of the dark pixels is compared, not the text's box, so a few pixels are
            // allowed for the blank space around the glyphs.
            EXPECT_NEAR((minX + maxX) / 2.0, 150, 4);
        } else {
            EXPECT_GT(maxX, 288);
        }
    }
}

TEST(VstguiOffscreen, CopyFromPutsTheImageAtTheRectangle) {
    COffscreenContext dest(nullptr, 30, 30, kWhiteCColor);
    COffscreenContext src(nullptr, 10, 10, kBlackCColor);
    src.setFillColor(kRedCColor);
    src.fillRect(CRect(5, 5, 10, 10));
    // The image is black with a red lower right quarter. Its (0, 0) lands on (10, 12), so
    // destination (16, 18) shows source (6, 6), which is red. The pixels checked at (9, 12) and
    // (20, 21) are just outside the target.
    src.copyFrom(&dest, CRect(10, 12, 20, 22), CPoint(0, 0));
    EXPECT_EQ(pixelOf(dest, 10, 12), rgb(0, 0, 0));
    EXPECT_EQ(pixelOf(dest, 16, 18), rgb(255, 0, 0));
    EXPECT_EQ(pixelOf(dest, 9, 12), rgb(255, 255, 255));
    EXPECT_EQ(pixelOf(dest, 20, 21), rgb(255, 255, 255));
    // With a source offset the copy starts inside the image.
    src.copyFrom(&dest, CRect(0, 0, 5, 5), CPoint(5, 5));
    EXPECT_EQ(pixelOf(dest, 0, 0), rgb(255, 0, 0));
    src.copyFrom(nullptr, CRect(0, 0, 5, 5));  // no destination: nothing
    // An image of no size has nothing to copy; the call only has to return normally.
    COffscreenContext empty(nullptr, 0, 0);
    empty.copyFrom(&dest, CRect(0, 0, 5, 5));
}

namespace {

struct Recorder : CControlListener {
    int changes = 0;
    float last = -1;
    long modifierAnswer = 0;
    int modifierCalls = 0;
    void valueChanged(CDrawContext*, CControl* c) override {
        ++changes;
        last = c->getValue();
    }
    long controlModifierClicked(CDrawContext*, CControl*, long) override {
        ++modifierCalls;
        return modifierAnswer;
    }
};

// Reports whether it was deleted and records what the frame tells it.
struct ProbeView : CControl {
    // Points at a flag of the test, which must outlive the view because the destructor writes to
    // it.
    bool* deleted;
    int clicks = 0;
    long lastButtons = 0;
    CPoint lastWhere;
    ProbeView(const CRect& r, bool* d) : CControl(r), deleted(d) {}
    ~ProbeView() override { *deleted = true; }
    void draw(CDrawContext* ctx) override {
        ctx->setFillColor(kBlueCColor);
        ctx->fillRect(size);
        // Marks the view as drawn. Without this it would stay dirty and be painted again at every
        // idle, which the idle test checks against.
        setDirty(false);
    }
    void mouse(CDrawContext*, CPoint& where, long buttons) override {
        ++clicks;
        lastButtons = buttons;
        lastWhere = where;
    }
};

}  // namespace

TEST(VstguiControl, ValuesAreKeptUnclampedUntilBounced) {
    Recorder rec;
    CControl c(CRect(0, 0, 10, 10), &rec, 7);
    c.setValue(2.5f);
    EXPECT_EQ(c.getValue(), 2.5f);
    EXPECT_TRUE(c.isDirty());
    // Cleared by hand, so that the next setValue with the same number can show that it does not
    // mark the control dirty.
    c.setDirty(false);
    EXPECT_FALSE(c.isDirty());
    c.setValue(2.5f);
    EXPECT_FALSE(c.isDirty()) << "same value";
    // Brings the value back into the range 0 to 1: 2.5 becomes 1, and further down -3 becomes 0.
    c.bounceValue();
    EXPECT_EQ(c.getValue(), 1.f);
    c.setValue(-3.f);
    c.bounceValue();
    EXPECT_EQ(c.getValue(), 0.f);

    c.setDefaultValue(0.25f);
    // The modifiers must match exactly: control with the left button resets the value, but adding
    // shift or using alt instead does not.
    EXPECT_FALSE(c.checkDefaultValue(nullptr, kLButton | kControl | kShift));
    EXPECT_FALSE(c.checkDefaultValue(nullptr, kLButton | kAlt));
    // Neither setValue nor bounceValue told the listener about the changes so far; the reset that
    // follows is the first to do so.
    EXPECT_EQ(rec.changes, 0);
    EXPECT_TRUE(c.checkDefaultValue(nullptr, kLButton | kControl));
    EXPECT_EQ(c.getValue(), 0.25f);
    EXPECT_EQ(rec.changes, 1);
    // The click is still taken when the value is already the default, but the listener hears
    // nothing.
    EXPECT_TRUE(c.checkDefaultValue(nullptr, kLButton | kControl));
    EXPECT_EQ(rec.changes, 1) << "no change, no notice";
}

TEST(VstguiFrame, ClicksReachTheTopmostViewWithTheMacButtonBits) {
    HostWindow win(100, 80);
    bool d1 = false, d2 = false;
    {
        auto* frame = new CFrame(CRect(0, 0, 100, 80), win.record(), nullptr);
        auto* below = new ProbeView(CRect(0, 0, 50, 50), &d1);
        // Overlaps the first view from 20 to 50 in both directions. A press at (30, 30) is inside
        // both and must go to the view added last, while (10, 10) is only inside the first.
        auto* above = new ProbeView(CRect(20, 20, 60, 60), &d2);
        frame->addView(below);
        frame->addView(above);
        EXPECT_TRUE(win.hasClient());

        // The expected buttons are compared as a whole. Command arrives as kControl, and the
        // control key turns the press into a right click with no left button bit.
        struct Case {
            const char* script;
            ProbeView* target;
            long buttons;
        } cases[] = {
            {"press 30 30", above, kLButton},
            {"press 10 10 shift", below, kLButton | kShift},
            {"press 10 10 command", below, kLButton | kControl},
            {"press 10 10 option", below, kLButton | kAlt},
            {"press 10 10 control", below, kRButton},
            {"press 10 10 control+shift", below, kRButton | kShift},
        };
        for (const Case& k : cases) {
            MouseScript s;
            ASSERT_TRUE(tamblor::window::parseMouseScript(k.script, s));
            // The lower view is the target of several cases, so the count is compared with the one
            // just before the press.
            int before = k.target->clicks;
            win.play(s);
            EXPECT_EQ(k.target->clicks, before + 1) << k.script;
            EXPECT_EQ(k.target->lastButtons, k.buttons) << k.script;
        }
        // Positions are in the frame's coordinates: the view starts at (20, 20), yet a press at
        // (30, 30) is not reported as (10, 10).
        EXPECT_EQ(above->lastWhere, CPoint(30, 30));
        // With no button down, the control key on its own is reported as kApple.
        win.setMouse(5, 6, false, TAMBLOR_MOD_CONTROL);
        EXPECT_EQ(frame->getCurrentMouseButtons(), long(kApple));
        CPoint p;
        frame->getCurrentMouseLocation(p);
        EXPECT_EQ(p, CPoint(5, 6));

        frame->draw();
        EXPECT_EQ(win.pixel(10, 10), rgb(0, 0, 255));
        EXPECT_EQ(win.pixel(70, 70), rgb(255, 255, 255)) << "frame background";
        // Deleted inside the block so that both flags and the window's client can be checked
        // afterwards.
        delete frame;
    }
    EXPECT_TRUE(d1 && d2) << "the frame releases its views";
    EXPECT_FALSE(win.hasClient()) << "and detaches from the window";
}

TEST(VstguiFrame, IdleDrawsOnlyDirtyViewsAndDoIdleStuffPlaysTheMouse) {
    HostWindow win(40, 40);
    CFrame frame(CRect(0, 0, 40, 40), win.record(), nullptr);
    bool d = false;
    auto* v = new ProbeView(CRect(0, 0, 10, 10), &d);
    frame.addView(v);
    // A newly added view counts as dirty, so the first idle draws it.
    frame.idle();
    EXPECT_EQ(win.pixel(5, 5), rgb(0, 0, 255));
    // Wipes the window behind the view's back, so that any repainting would show up as blue.
    win.clear(0xffffffff);
    frame.idle();
    EXPECT_EQ(win.pixel(5, 5), rgb(255, 255, 255)) << "clean views are not drawn again";
    v->setDirty(true);
    frame.idle();
    EXPECT_EQ(win.pixel(5, 5), rgb(0, 0, 255));

    // A drag loop polling through the frame sees the rest of the script.
    MouseScript s;
    ASSERT_TRUE(tamblor::window::parseMouseScript("press 1 1\nmove 3 4 shift\nrelease 3 4", s));
    std::vector<long> seen;
    HostWindow::Handlers h;
    // Runs while the press is being handled. Each doIdleStuff plays the script further, so the
    // loop sees the press, then the move with shift, then the move that comes with the release,
    // and ends once the left button is up.
    h.press = [&](int, int) {
        CDrawContext* ctx = frame.createDrawContext();
        while (ctx->getMouseButtons() & kLButton) {
            seen.push_back(ctx->getMouseButtons());
            v->doIdleStuff();
        }
        // The context from createDrawContext belongs to the caller.
        delete ctx;
    };
    win.play(s, h);
    // Asserted, not just expected, because the lines below index into the vector.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1], long(kLButton | kShift));
    EXPECT_EQ(seen[2], long(kLButton)) << "the release moves there first, with its own modifiers";
}

TEST(VstguiBitmap, ResourceBitmapsComeFromTheModuleResourceFolder) {
    CBitmap missing(4242);
    EXPECT_FALSE(missing.isLoaded());
    EXPECT_EQ(missing.getWidth(), 0);
    CRect r(0, 0, 10, 10);
    missing.draw(nullptr, r);  // harmless

    namespace fs = std::filesystem;
    fs::path dir = vstguiResourceDirectory();
    ASSERT_FALSE(dir.empty());
    // Remembers whether the folder is new, so that the cleanup leaves one that was already there.
    bool made = !fs::exists(dir);
    fs::create_directories(dir);
    fs::path file = vstguiResourcePath(4243);
    {
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 12, 7);
        cairo_t* cr = cairo_create(s);
        cairo_set_source_rgb(cr, 1, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        ASSERT_EQ(cairo_surface_write_to_png(s, file.c_str()), CAIRO_STATUS_SUCCESS);
        cairo_surface_destroy(s);
    }
    auto* bmp = new CBitmap(4243);
    EXPECT_TRUE(bmp->isLoaded());
    EXPECT_EQ(bmp->getWidth(), 12);
    EXPECT_EQ(bmp->getHeight(), 7);
    // The picture is still drawn further down, so the bitmap has to hold its pixels itself once it
    // has been built.
    fs::remove(file);
    if (made) fs::remove(dir);

    // The splash screen shows it over the frame on a click and hides it on the next.
    HostWindow win(50, 40);
    CFrame frame(CRect(0, 0, 50, 40), win.record(), nullptr);
    CRect toDisplay(0, 0, bmp->getWidth(), bmp->getHeight());
    CPoint offset(0, 0);
    // The splash has two areas: clicks in (20, 20)-(40, 30) open it, and the picture appears at
    // the display rectangle, here 12 by 7 pixels in the top left corner.
    auto* splash = new CSplashScreen(CRect(20, 20, 40, 30), nullptr, 748, bmp, toDisplay, offset);
    bmp->forget();  // the splash keeps its own reference
    frame.addView(splash);
    frame.draw();
    // Taken before the first click, to show that the picture is hidden until then.
    EXPECT_EQ(win.pixel(5, 3), rgb(255, 255, 255));
    MouseScript click;
    ASSERT_TRUE(tamblor::window::parseMouseScript("press 25 25\nrelease 25 25", click));
    win.play(click);
    EXPECT_TRUE(splash->isShown());
    EXPECT_EQ(win.pixel(5, 3), rgb(255, 0, 0));
    MouseScript hide;
    // This press is on the picture and outside the area that opened it, so it only closes the
    // splash if clicks are routed there while it is shown.
    ASSERT_TRUE(tamblor::window::parseMouseScript("press 3 3\nrelease 3 3", hide));
    win.play(hide);
    EXPECT_FALSE(splash->isShown());
    EXPECT_EQ(win.pixel(5, 3), rgb(255, 255, 255));
}

TEST(VstguiBitmap, SplashWithNothingToShowDoesNotTakeOverClicks) {
    HostWindow win(50, 40);
    CFrame frame(CRect(0, 0, 50, 40), win.record(), nullptr);
    auto* missing = new CBitmap(4244);
    // The bitmap did not load, so its size is 0 and the display rectangle is empty.
    CRect toDisplay(0, 0, missing->getWidth(), missing->getHeight());
    CPoint offset(0, 0);
    auto* splash = new CSplashScreen(CRect(20, 20, 40, 30), nullptr, 748, missing, toDisplay, offset);
    missing->forget();
    bool deleted = false;
    auto* probe = new ProbeView(CRect(0, 0, 10, 10), &deleted);
    frame.addView(splash);
    frame.addView(probe);
    MouseScript s;
    // The first press hits the splash, the second the probe. Had the splash become the modal view,
    // the second press would not have reached the probe.
    ASSERT_TRUE(tamblor::window::parseMouseScript("press 25 25\nrelease 25 25\npress 5 5\nrelease 5 5", s));
    win.play(s);
    EXPECT_EQ(frame.getModalView(), nullptr);
    EXPECT_EQ(probe->clicks, 1);
}

namespace {

// Draws a caption the way the VG controls do: into an offscreen picture of its own size, centred in a box.
struct CaptionView : CView {
    // Only the pointer is kept, so the text must outlive the view; the test passes a string
    // literal.
    const char* text;
    // In the coordinates of the offscreen picture, whose origin is the view's top left corner, not
    // in those of the window.
    CRect box;
    CaptionView(const CRect& r, const char* t, const CRect& b) : CView(r), text(t), box(b) {}
    void draw(CDrawContext* ctx) override {
        COffscreenContext oc(ctx->getFrame(), size.width(), size.height(), kWhiteCColor);
        oc.setFont(kNormalFont, 12, 0);
        oc.drawString(text, box, 0, kCenterText);
        oc.copyFrom(ctx, size);
        // And a text straight into the window, left-aligned in the view.
        ctx->setFont(kNormalFont, 12, 0);
        // Drawn after the copy, which would otherwise paint over it.
        ctx->drawString("w", size, 0, kLeftText);
        setDirty(false);
    }
};

}  // namespace

// Every text drawn for a frame in a host window is told to the host: where it ran, the room its box, the
// clip and the surface left it, and the view being drawn.
TEST(VstguiFrame, TextsDrawnAreToldToTheHost) {
    HostWindow win(120, 60);
    struct Told {
        // Held as its own string, so that the text can be compared after the callback has
        // returned.
        std::string text;
        double left, right, roomLeft, roomRight;
        int32_t control[4];
    };
    std::vector<Told> told;
    win.watchTexts([&](const TamblorDrawnText& t) {
        told.push_back({t.text,
                        t.left,
                        t.right,
                        t.roomLeft,
                        t.roomRight,
                        {t.controlLeft, t.controlTop, t.controlRight, t.controlBottom}});
    });
    CFrame frame(CRect(0, 0, 120, 60), win.record(), nullptr);
    frame.addView(new CaptionView(CRect(10, 5, 50, 25), "a wide caption", CRect(5, 0, 35, 20)));
    // Measures in a context without a frame. The listener is already set, but the count below
    // shows that nothing was reported for it.
    COffscreenContext measure(nullptr, 8, 8);
    measure.setFont(kNormalFont, 12, 0);
    const long width = measure.getStringWidth("a wide caption");
    // If the caption fitted its box, the test could not tell the extent of the text from the room
    // it had.
    ASSERT_GT(width, 30) << "the caption is meant to be wider than its box";

    frame.draw();
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0].text, "a wide caption");
    // The text keeps its full extent even where it leaves the box: a width of 80 would run from
    // -20 to 60, while the room stays 5 to 35.
    EXPECT_NEAR(told[0].left, 20.0 - width / 2.0, 0.5);  // centred in 5..35
    EXPECT_NEAR(told[0].right, 20.0 + width / 2.0, 0.5);
    EXPECT_EQ(told[0].roomLeft, 5.0);
    EXPECT_EQ(told[0].roomRight, 35.0);
    EXPECT_EQ(told[1].text, "w");
    // Drawn straight into the window, so the figures are window coordinates: the view's left edge
    // is 10 and its right edge 50.
    EXPECT_EQ(told[1].left, 10.0);
    EXPECT_EQ(told[1].roomLeft, 10.0);
    EXPECT_EQ(told[1].roomRight, 50.0);
    // Both texts name the view by its place in the window, even the caption, whose own figures are
    // relative to the offscreen picture.
    for (const Told& t : told) {
        EXPECT_EQ(t.control[0], 10);
        EXPECT_EQ(t.control[1], 5);
        EXPECT_EQ(t.control[2], 50);
        EXPECT_EQ(t.control[3], 25);
    }
    // A text outside any view's draw has no view to name; without a listener nothing is told.
    CDrawContext* ctx = frame.createDrawContext();
    ctx->setFont(kNormalFont, 12, 0);
    ctx->drawString("loose", CRect(100, 0, 110, 20), 0, kLeftText);
    ASSERT_EQ(told.size(), 3u);
    EXPECT_EQ(told[2].roomLeft, 100.0);
    EXPECT_EQ(told[2].roomRight, 110.0);
    // The right edge of a real view would be above 0, so 0 stands for no view.
    EXPECT_EQ(told[2].control[2], 0);
    // Removes the listener, so the same text drawn once more must leave the count at 3.
    win.watchTexts(nullptr);
    ctx->drawString("loose", CRect(100, 0, 110, 20), 0, kLeftText);
    delete ctx;
    EXPECT_EQ(told.size(), 3u);
}
