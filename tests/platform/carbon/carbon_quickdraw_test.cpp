// QuickDraw and Quartz on pixels: shapes, pen, regions, clipping, CopyBits, text.
#include <Carbon/Carbon.h>
#include <carbon/CarbonHost.h>
#include <gtest/gtest.h>

#include <string>

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kRed = 0xFFFF0000u;
const RGBColor kRGBBlack{0, 0, 0};
const RGBColor kRGBWhite{0xFFFF, 0xFFFF, 0xFFFF};
const RGBColor kRGBRed{0xFFFF, 0, 0};
const RGBColor kRGBBlue{0, 0, 0xFFFF};

uint32_t pixel(GWorldPtr w, int x, int y) {
    PixMapHandle pm = GetGWorldPixMap(w);
    Rect b;
    GetPortBounds(w, &b);
    auto* base = reinterpret_cast<uint32_t*>(GetPixBaseAddr(pm));
    return base[(y - b.top) * (GetPixRowBytes(pm) / 4) + (x - b.left)];
}

// An offscreen world, current while the test runs, cleared to white.
class CarbonQuickDraw : public ::testing::Test {
protected:
    void SetUp() override {
        Rect r{0, 0, 30, 40};
        ASSERT_EQ(NewGWorld(&world, 32, &r, nullptr, nullptr, 0), noErr);
        GetGWorld(&savedPort, &savedDevice);
        SetGWorld(world, nullptr);
        PenNormal();
        RGBForeColor(&kRGBBlack);
        RGBBackColor(&kRGBWhite);
    }
    void TearDown() override {
        SetGWorld(savedPort, savedDevice);
        DisposeGWorld(world);
    }
    int count(uint32_t colour, const Rect& area) const {
        int n = 0;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x) n += pixel(world, x, y) == colour;
        return n;
    }
    int count(uint32_t colour) const { return count(colour, Rect{0, 0, 30, 40}); }
    GWorldPtr world = nullptr;
    CGrafPtr savedPort = nullptr;
    GDHandle savedDevice = nullptr;
};

TEST_F(CarbonQuickDraw, NewWorldIsWhiteAndRefusesEmptyOrOddDepth) {
    EXPECT_EQ(count(kWhite), 30 * 40);
    GWorldPtr w = nullptr;
    Rect empty{5, 5, 5, 20};
    EXPECT_EQ(NewGWorld(&w, 32, &empty, nullptr, nullptr, 0), paramErr);
    EXPECT_EQ(w, nullptr);
    Rect r{0, 0, 4, 4};
    EXPECT_EQ(NewGWorld(&w, 8, &r, nullptr, nullptr, 0), paramErr);
}

TEST_F(CarbonQuickDraw, RectanglesCoverHalfOpenPixelRanges) {
    Rect r{5, 10, 12, 20};
    RGBForeColor(&kRGBRed);
    PaintRect(&r);
    EXPECT_EQ(count(kRed), 7 * 10);
    EXPECT_EQ(count(kRed, r), 7 * 10);
    EXPECT_EQ(pixel(world, 9, 5), kWhite);
    EXPECT_EQ(pixel(world, 20, 5), kWhite);
    EXPECT_EQ(pixel(world, 10, 12), kWhite);

    // frame: pen 2 wide, 3 high, inside the rectangle
    RGBForeColor(&kRGBBlack);
    PenSize(2, 3);
    Rect f{0, 0, 10, 10};
    FrameRect(&f);
    EXPECT_EQ(count(kBlack), 10 * 10 - 6 * 4);
    EXPECT_EQ(pixel(world, 1, 5), kBlack);
    EXPECT_EQ(pixel(world, 2, 5), kWhite);
    EXPECT_EQ(pixel(world, 5, 2), kBlack);
    EXPECT_EQ(pixel(world, 5, 3), kWhite);

    EraseRect(&f);
    EXPECT_EQ(count(kBlack), 0);
    InvertRect(&r);
    EXPECT_EQ(count(0xFF00FFFFu), 70);  // red inverted is cyan
}

TEST_F(CarbonQuickDraw, PenModesPickTheInk) {
    struct Case {
        short mode;
        uint32_t expect;
    } cases[] = {{patCopy, kRed}, {srcOr, kRed}, {patOr, kRed}, {patBic, 0xFF0000FFu}, {srcCopy, kRed}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Rect r{0, 0, 2, 2};
        RGBForeColor(&kRGBRed);
        RGBBackColor(&kRGBBlue);
        PenMode(c.mode);
        PaintRect(&r);
        EXPECT_EQ(pixel(world, 1, 1), c.expect);
    }
}

TEST_F(CarbonQuickDraw, OvalsAndArcs) {
    Rect r{0, 0, 20, 40};
    PaintOval(&r);
    EXPECT_EQ(pixel(world, 20, 10), kBlack);  // centre
    EXPECT_EQ(pixel(world, 0, 0), kWhite);    // corners stay
    EXPECT_EQ(pixel(world, 39, 19), kWhite);
    EXPECT_EQ(pixel(world, 1, 10), kBlack);  // ends of the axes
    EXPECT_EQ(pixel(world, 20, 0), kBlack);
    int full = count(kBlack);
    EXPECT_NEAR(full, 3.14159 * 20 * 10, 12);

    // arcs: 0 is twelve o'clock, clockwise, relative to the rectangle
    struct Case {
        short start, span;
        int x, y;        // a pixel that must be painted
        int outX, outY;  // one that must not
    } cases[] = {
        // clang-format off
        {0, 90, 30, 5, 10, 5},     // upper right quadrant only
        {90, 90, 30, 15, 30, 5},   // lower right
        {0, -90, 10, 5, 30, 5},    // negative span runs anticlockwise: upper left
        {270, 180, 10, 5, 30, 15}, // wraps through twelve o'clock
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        EraseRect(&r);
        PaintArc(&r, c.start, c.span);
        EXPECT_EQ(pixel(world, c.x, c.y), kBlack);
        EXPECT_EQ(pixel(world, c.outX, c.outY), kWhite);
    }
    // 45 degrees meets the corner of a wide rectangle: a quarter of the oval either side
    EraseRect(&r);
    PaintArc(&r, 0, 45);
    int eighth = count(kBlack);
    EXPECT_NEAR(eighth, full / 8.0, 6);
    EraseRect(&r);
    PaintArc(&r, 0, 0);
    EXPECT_EQ(count(kBlack), 0);
    PaintArc(&r, 10, 360);
    EXPECT_EQ(count(kBlack), full);

    // the frame of an oval is its outline with the pen's thickness
    EraseRect(&r);
    PenSize(3, 3);
    FrameOval(&r);
    EXPECT_EQ(pixel(world, 20, 10), kWhite);
    EXPECT_EQ(pixel(world, 20, 1), kBlack);
}

TEST_F(CarbonQuickDraw, LinesSweepThePenBelowAndRight) {
    PenSize(3, 2);
    MoveTo(5, 10);
    LineTo(15, 10);
    Point pen;
    GetPen(&pen);
    EXPECT_EQ(pen.h, 15);
    EXPECT_EQ(pen.v, 10);
    EXPECT_EQ(count(kBlack), (15 - 5 + 3) * 2);
    EXPECT_EQ(pixel(world, 17, 11), kBlack);
    EXPECT_EQ(pixel(world, 18, 11), kWhite);
    EXPECT_EQ(pixel(world, 5, 12), kWhite);
    // a pen of no size draws nothing
    PenSize(0, 0);
    MoveTo(0, 20);
    LineTo(30, 20);
    EXPECT_EQ(pixel(world, 10, 20), kWhite);
}

TEST_F(CarbonQuickDraw, LinesReachingFarOutsideThePortDrawOnlyTheirVisiblePart) {
    // Ends near the limits of the 16-bit range must neither wrap nor cost memory for the unseen part.
    PenSize(1, 1);
    MoveTo(-32768, 10);
    LineTo(32767, 10);
    int width = 0;
    for (int x = 0; x < 40; ++x) width += pixel(world, x, 10) == kBlack;
    EXPECT_EQ(width, 40);
    EXPECT_EQ(count(kBlack), width);
    Rect all{0, 0, 30, 40};
    EraseRect(&all);
    MoveTo(32000, 32000);
    LineTo(32767, 32767);
    EXPECT_EQ(count(kBlack), 0);
    // a diagonal from far away still lands on the same pixels as one started inside
    MoveTo(-1000, -1000);
    LineTo(20, 20);
    EXPECT_EQ(pixel(world, 0, 0), kBlack);
    EXPECT_EQ(pixel(world, 20, 20), kBlack);
    EXPECT_EQ(pixel(world, 1, 0), kWhite);
}

TEST_F(CarbonQuickDraw, ClipRegionLimitsDrawingAndComesBack) {
    RgnHandle saved = NewRgn(), clip = NewRgn();
    GetClip(saved);
    SetRectRgn(clip, 10, 10, 20, 20);
    SetClip(clip);
    Rect all{0, 0, 30, 40};
    PaintRect(&all);
    EXPECT_EQ(count(kBlack), 100);
    SetClip(saved);
    EraseRect(&all);
    PaintRect(&all);
    EXPECT_EQ(count(kBlack), 30 * 40);
    DisposeRgn(saved);
    DisposeRgn(clip);
}

TEST(CarbonRegion, OutlinesArithmeticAndBounds) {
    Rect r{0, 0, 30, 40};
    GWorldPtr w;
    ASSERT_EQ(NewGWorld(&w, 32, &r, nullptr, nullptr, 0), noErr);
    CGrafPtr port;
    GDHandle dev;
    GetGWorld(&port, &dev);
    SetGWorld(w, nullptr);
    int before = carbon::testing::LiveRegionCount();

    // a triangle outlined between OpenRgn and CloseRgn draws nothing and becomes a region
    RgnHandle tri = NewRgn();
    OpenRgn();
    MoveTo(0, 0);
    LineTo(20, 0);
    LineTo(0, 20);
    LineTo(0, 0);
    CloseRgn(tri);
    EXPECT_EQ(pixel(w, 5, 0), kWhite);
    EXPECT_TRUE(PtInRgn(Point{2, 2}, tri));
    EXPECT_FALSE(PtInRgn(Point{15, 15}, tri));
    EXPECT_FALSE(IsRegionRectangular(tri));

    RgnHandle box = NewRgn(), out = NewRgn();
    OpenRgn();
    Rect b{5, 5, 10, 10};
    FrameRect(&b);
    CloseRgn(box);
    EXPECT_TRUE(IsRegionRectangular(box));
    Rect bb;
    GetRegionBounds(box, &bb);
    EXPECT_TRUE(EqualRect(&bb, &b));

    SectRgn(tri, box, out);
    EXPECT_TRUE(PtInRgn(Point{6, 6}, out));
    EXPECT_FALSE(PtInRgn(Point{1, 1}, out));
    DiffRgn(tri, box, out);
    EXPECT_FALSE(PtInRgn(Point{6, 6}, out));
    EXPECT_TRUE(PtInRgn(Point{1, 1}, out));
    UnionRgn(tri, box, out);
    EXPECT_TRUE(PtInRgn(Point{9, 9}, out) && PtInRgn(Point{1, 1}, out));
    XorRgn(box, box, out);
    EXPECT_TRUE(EmptyRgn(out));
    CopyRgn(box, out);
    EXPECT_TRUE(EqualRgn(box, out));
    OffsetRgn(out, 3, -2);
    GetRegionBounds(out, &bb);
    EXPECT_EQ(bb.left, 8);
    EXPECT_EQ(bb.top, 3);

    // painting and framing a region
    RGBForeColor(&kRGBBlack);
    PenNormal();
    PaintRgn(tri);
    EXPECT_EQ(pixel(w, 2, 2), kBlack);
    EXPECT_EQ(pixel(w, 15, 15), kWhite);

    DisposeRgn(tri);
    DisposeRgn(box);
    DisposeRgn(out);
    EXPECT_EQ(carbon::testing::LiveRegionCount(), before);
    SetGWorld(port, dev);
    DisposeGWorld(w);
}

// CopyBits onto a window-like destination: averaging when it shrinks, srcOr tinting by the
// foreground, the destination's clip and the mask.
class CarbonCopyBits : public CarbonQuickDraw {
protected:
    void SetUp() override {
        CarbonQuickDraw::SetUp();
        Rect s{0, 0, 6, 6};
        ASSERT_EQ(NewGWorld(&source, 32, &s, nullptr, nullptr, 0), noErr);
    }
    void TearDown() override {
        DisposeGWorld(source);
        CarbonQuickDraw::TearDown();
    }
    void paintSource(const Rect& r, RGBColor c) {
        SetGWorld(source, nullptr);
        RGBForeColor(&c);
        PaintRect(&r);
        SetGWorld(world, nullptr);
    }
    void copy(const Rect& dst, short mode, RgnHandle mask = nullptr) {
        Rect s{0, 0, 6, 6};
        CopyBits(GetPortBitMapForCopyBits(source), GetPortBitMapForCopyBits(world), &s, &dst, mode, mask);
    }
    GWorldPtr source = nullptr;
};

TEST_F(CarbonCopyBits, ShrinkAveragesTheSourcePixels) {
    // 6×6 onto 2×2: each destination pixel is the mean of a 3×3 block
    paintSource(Rect{0, 0, 3, 3}, kRGBBlack);
    paintSource(Rect{0, 3, 1, 6}, kRGBBlack);  // 3 of 9 black in the upper right block
    copy(Rect{0, 0, 2, 2}, srcCopy);
    EXPECT_EQ(pixel(world, 0, 0), kBlack);
    EXPECT_EQ(pixel(world, 1, 0), 0xFFAAAAAAu);
    EXPECT_EQ(pixel(world, 0, 1), kWhite);
    EXPECT_EQ(QDError(), noErr);
}

TEST_F(CarbonCopyBits, SrcOrLeavesWhiteAndTintsByTheForeground) {
    Rect dst{0, 0, 6, 6};
    RGBForeColor(&kRGBRed);
    PaintRect(&dst);  // a red destination
    paintSource(Rect{0, 0, 6, 3}, kRGBBlack);
    paintSource(Rect{0, 3, 6, 6}, RGBColor{0x8080, 0x8080, 0x8080});
    struct Case {
        RGBColor fore;
        uint32_t black;  // where the source is black
        uint32_t grey;   // where it is 50 % grey
    } cases[] = {
        {kRGBBlack, kBlack, 0xFF800000u},
        {kRGBBlue, 0xFF0000FFu, 0xFF80007Fu},
    };
    for (const Case& c : cases) {
        PaintRect(&dst);
        RGBForeColor(&kRGBRed);
        PaintRect(&dst);
        RGBForeColor(&c.fore);
        // the lower half of the source is white: the red destination shows through
        paintSource(Rect{3, 0, 6, 6}, kRGBWhite);
        copy(dst, srcOr);
        EXPECT_EQ(pixel(world, 1, 1), c.black);
        EXPECT_EQ(pixel(world, 4, 1), c.grey);
        EXPECT_EQ(pixel(world, 1, 4), kRed);
    }
}

TEST_F(CarbonCopyBits, ClipAndMaskLimitTheCopy) {
    paintSource(Rect{0, 0, 6, 6}, kRGBBlack);
    RgnHandle clip = NewRgn(), saved = NewRgn(), mask = NewRgn();
    GetClip(saved);
    SetRectRgn(clip, 0, 0, 3, 6);
    SetClip(clip);
    copy(Rect{0, 0, 6, 6}, srcCopy);
    EXPECT_EQ(count(kBlack), 18);
    SetClip(saved);
    SetRectRgn(mask, 10, 10, 11, 12);
    copy(Rect{10, 10, 16, 16}, srcCopy, mask);
    EXPECT_EQ(count(kBlack), 20);
    // enlarging repeats pixels; an unknown mode copies nothing
    copy(Rect{20, 20, 32, 32}, 99);
    EXPECT_EQ(QDError(), paramErr);
    EXPECT_EQ(count(kBlack), 20);
    DisposeRgn(clip);
    DisposeRgn(saved);
    DisposeRgn(mask);
}

TEST_F(CarbonQuickDraw, TextMeasuresDrawsAndAdvances) {
    Str255 s;
    CopyCStringToPascal("0123", s);
    TextFont(kFontIDHelvetica);
    TextSize(128);
    short w128 = StringWidth(s);
    TextSize(64);
    short w64 = StringWidth(s);
    EXPECT_GT(w128, 100);
    EXPECT_NEAR(w128, 2 * w64, 2);
    TextFace(extend);
    EXPECT_EQ(StringWidth(s), w64 + 4);  // one pixel more per character
    TextFace(condense);
    EXPECT_EQ(StringWidth(s), w64 - 4);
    TextFace(normal);
    Str255 empty;
    CopyCStringToPascal("", empty);
    EXPECT_EQ(StringWidth(empty), 0);

    FontInfo fi;
    TextSize(20);
    GetFontInfo(&fi);
    EXPECT_GT(fi.ascent, 10);
    EXPECT_GT(fi.descent, 0);
    EXPECT_GE(fi.leading, 0);
    TextSize(0);  // the default size
    FontInfo fd;
    GetFontInfo(&fd);
    EXPECT_LT(fd.ascent, fi.ascent);

    // drawing: ink in the foreground colour near the baseline, the pen moves by the width
    TextSize(20);
    RGBForeColor(&kRGBRed);
    TextMode(srcOr);
    MoveTo(2, 22);
    CopyCStringToPascal("HH", s);
    short width = StringWidth(s);
    DrawString(s);
    Point pen;
    GetPen(&pen);
    EXPECT_EQ(pen.h, 2 + width);
    EXPECT_GT(count(kRed, Rect{SInt16(22 - fi.ascent), 2, 22, SInt16(2 + width)}), 20);
    EXPECT_EQ(count(kRed, Rect{23 + 5, 0, 30, 40}), 0);
}

TEST(CarbonStrings, PascalCopiesTruncateAt255) {
    std::string longText(300, 'x');
    Str255 p;
    CopyCStringToPascal(longText.c_str(), p);
    EXPECT_EQ(p[0], 255);
    char back[256];
    CopyPascalStringToC(p, back);
    EXPECT_EQ(std::string(back), std::string(255, 'x'));
    CopyCStringToPascal(nullptr, p);
    EXPECT_EQ(p[0], 0);
}

TEST_F(CarbonQuickDraw, QuartzUserSpaceIsBottomUpAndClipsToARegion) {
    CGContextRef c = nullptr;
    ASSERT_EQ(QDBeginCGContext(world, &c), noErr);
    CGContextSetShouldAntialias(c, false);
    CGContextSetRGBFillColor(c, 1, 0, 0, 1);
    CGContextFillRect(c, CGRectMake(0, 0, 10, 5));  // the bottom five rows
    CGContextSynchronize(c);
    EXPECT_EQ(pixel(world, 0, 29), kRed);
    EXPECT_EQ(pixel(world, 9, 25), kRed);
    EXPECT_EQ(pixel(world, 0, 24), kWhite);
    EXPECT_EQ(pixel(world, 10, 29), kWhite);

    // clip to a region in port coordinates, restored with the graphics state
    RgnHandle rgn = NewRgn();
    SetRectRgn(rgn, 20, 0, 25, 5);  // top rows of the port
    Rect pb;
    GetPortBounds(world, &pb);
    CGContextSaveGState(c);
    ClipCGContextToRegion(c, &pb, rgn);
    CGContextSetRGBFillColor(c, 0, 0, 0, 1);
    CGContextFillRect(c, CGRectMake(0, 0, 40, 30));
    CGContextRestoreGState(c);
    CGContextSynchronize(c);
    EXPECT_EQ(count(kBlack), 25);
    EXPECT_EQ(pixel(world, 20, 0), kBlack);

    // text: invisible text only moves the text position
    CGContextSelectFont(c, "Helvetica", 12, kCGEncodingMacRoman);
    CGContextSetTextDrawingMode(c, kCGTextInvisible);
    CGContextShowTextAtPoint(c, 0, 10, "-oo", 3);
    CGPoint after = CGContextGetTextPosition(c);
    EXPECT_GT(after.x, 10);
    EXPECT_FLOAT_EQ(after.y, 10);
    CGContextSynchronize(c);
    EXPECT_EQ(count(kBlack), 25);
    EXPECT_EQ(QDEndCGContext(world, &c), noErr);
    EXPECT_EQ(c, nullptr);
    DisposeRgn(rgn);

    EXPECT_TRUE(CGRectIsNull(CGRectInset(CGRectMake(0, 0, 4, 4), 3, 0)));
}

}  // namespace
