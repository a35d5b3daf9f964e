#pragma once
// Objects behind the Carbon, QuickDraw and Quartz references.
#include <Carbon/Carbon.h>
#include <carbon/CarbonHost.h>

#include <memory>
#include <string>
#include <vector>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace carbon {

// A set of pixels: a rectangle, or a mask over its bounds.
struct Region {
    Rect bounds{0, 0, 0, 0};
    bool rect = true;
    std::vector<uint8_t> mask;  // (bottom - top) rows of (right - left) bytes when !rect

    bool empty() const { return bounds.right <= bounds.left || bounds.bottom <= bounds.top; }
    int width() const { return bounds.right - bounds.left; }
    int height() const { return bounds.bottom - bounds.top; }
    bool contains(int x, int y) const {
        if (x < bounds.left || x >= bounds.right || y < bounds.top || y >= bounds.bottom) return false;
        return rect || mask[size_t(y - bounds.top) * size_t(width()) + size_t(x - bounds.left)];
    }
    void setRect(int l, int t, int r, int b);
    void normalize();  // shrinks the bounds to the set pixels; back to a rectangle when full
    // Calls fn(y, x0, x1) for every run of set pixels, row by row.
    template <typename Fn>
    void forEachSpan(Fn&& fn) const {
        if (empty()) return;
        for (int y = bounds.top; y < bounds.bottom; ++y) {
            if (rect) {
                fn(y, int(bounds.left), int(bounds.right));
                continue;
            }
            const uint8_t* row = &mask[size_t(y - bounds.top) * size_t(width())];
            int x = 0, w = width();
            while (x < w) {
                while (x < w && !row[x]) ++x;
                int s = x;
                while (x < w && row[x]) ++x;
                if (x > s) fn(y, bounds.left + s, bounds.left + x);
            }
        }
    }
};

enum class RegionOp { Sect, Union, Diff, Xor };
Region combine(const Region& a, const Region& b, RegionOp op);
Region ovalRegion(const Rect& r);
Region arcRegion(const Rect& r, int startAngle, int arcAngle);
Region roundRectRegion(const Rect& r, int ovalWidth, int ovalHeight);
Region insetRegion(const Region& r, int dh, int dv);  // erosion by a pen of dh × dv
Region offsetRegion(const Region& r, int dh, int dv);
// Even-odd interior of closed polygons (pixel centres).
Region polygonRegion(const std::vector<std::vector<std::pair<int, int>>>& polygons);

}  // namespace carbon

struct OpaqueRgnHandle {
    carbon::Region region;
};

struct BitMap {
    Ptr baseAddr;
    SInt32 rowBytes;
    Rect bounds;
    OpaqueGrafPtr* port;
};

struct OpaquePixMapHandle {
    OpaqueGrafPtr* port;
    int locks = 0;
};

struct OpaqueWindowPtr;

struct OpaqueGrafPtr {
    std::vector<uint32_t> own;  // pixels of an offscreen world or a window without a host
    uint32_t* pixels = nullptr;
    int stride = 0;  // in pixels
    Rect bounds{0, 0, 0, 0};
    BitMap bits{};
    OpaquePixMapHandle pixMap{};
    OpaqueWindowPtr* window = nullptr;
    bool offscreen = false;

    OpaqueRgnHandle clip;  // the port's clip region
    Point pnLoc{0, 0};
    Point pnSize{1, 1};
    SInt16 pnMode = patCopy;
    RGBColor fg{0, 0, 0};
    RGBColor bg{0xFFFF, 0xFFFF, 0xFFFF};
    SInt16 txFont = 0;
    SInt16 txSize = 0;
    Style txFace = 0;
    SInt16 txMode = srcOr;

    // OpenRgn: outlines collected instead of drawn
    bool recording = false;
    std::vector<std::vector<std::pair<int, int>>> outline;

    int width() const { return bounds.right - bounds.left; }
    int height() const { return bounds.bottom - bounds.top; }
    uint32_t* at(int x, int y) { return pixels + size_t(y - bounds.top) * size_t(stride) + size_t(x - bounds.left); }
    bool inside(int x, int y) const {
        return x >= bounds.left && x < bounds.right && y >= bounds.top && y < bounds.bottom;
    }
};

namespace carbon {

OpaqueGrafPtr* currentPort();
// A port that goes away stops being current.
void forgetPort(OpaqueGrafPtr* port);
void initPort(OpaqueGrafPtr* port, uint32_t* pixels, int stride, const Rect& bounds);
uint32_t pixelOf(const RGBColor& c);
// Applies pen-mode colour to every pixel of the region that the port's clip allows.
enum class Ink { Fore, Back, Invert };
void paintRegion(OpaqueGrafPtr* port, const Region& region, Ink ink);
Ink inkForMode(SInt16 mode);

// cairo over a port's pixels, translated to the port's coordinates, clipped to clip ∩ bounds.
cairo_t* cairoForPort(OpaqueGrafPtr* port, bool clipToPort);
void clipCairo(cairo_t* cr, const Region& region, int originX, int originY);

// Fonts: family and style for a font number or a Mac font name.
struct FontChoice {
    std::string family;
    bool bold = false;
    bool italic = false;
};
FontChoice fontForNumber(int number, Style face);
FontChoice fontForName(const char* name);
void selectFont(cairo_t* cr, const FontChoice& f, double size, double xScale, bool flipY);
std::string macRomanToUtf8(const unsigned char* text, size_t length);

// Tells the host of the window whose control is drawing, when it asks, of a text that went across
// left..right of a surface that showed roomLeft..roomRight of it.
void tellHostOfText(const std::string& utf8, double left, double right, double roomLeft, double roomRight);

// The mouse as the last event left it, in global coordinates.
extern Point gMouse;

}  // namespace carbon
