// QuickDraw ports, offscreen worlds, pen drawing, shapes, clipping and CopyBits.
#include "internal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace carbon {

// Draws into 32-bit pixel buffers on behalf of a current port, which holds the colours, pen, clip
// region and any outline being recorded. Painting and erasing calls build a Region, pick an Ink,
// and end in paintRegion, which limits writing to the port's bounds and clip. LineTo sweeps the
// pen into a mask and takes the same path, while CopyBits writes pixels itself after scaling into
// a temporary buffer. The current port is shared state, so SetPort must come before the calls
// meant for that port. Rectangles, string conversion and mouse position are small helpers
// alongside.
Point gMouse{0, 0};

namespace {

// Null means no port is chosen, either at the start or after forgetPort; currentPort then falls
// back to the one-pixel screen port.
OpaqueGrafPtr* gCurrent = nullptr;
// Written by CopyBits alone. NewGWorld returns its errors directly and leaves this value as it
// was.
OSErr gLastError = noErr;
// Has no members, so the object serves only as a distinct address for GetGDevice to hand out.
struct OpaqueGDHandleTag {
} gMainDevice;

OpaqueGrafPtr& screenPort() {
    // the port that is current before anyone sets one: a single pixel nobody sees
    static OpaqueGrafPtr* screen = [] {
        // Built once on the first call and kept for the life of the program, so pointers to it
        // stay valid.
        auto* p = new OpaqueGrafPtr();
        p->own.assign(1, 0xFFFFFFFFu);
        initPort(p, p->own.data(), 1, Rect{0, 0, 1, 1});
        return p;
    }();
    return *screen;
}

// Scales 16 bits to 8 with rounding, since 65535 / 257 is 255. For example 32768 gives (32768 +
// 128) / 257 = 128, and 65535 gives 255. The sum is done in unsigned so that it cannot wrap at 16
// bits.
uint8_t channel(UInt16 c) { return uint8_t((unsigned(c) + 128u) / 257u); }

}  // namespace

// Never returns null, which is why the drawing calls below use the result without a check.
OpaqueGrafPtr* currentPort() {
    if (!gCurrent) gCurrent = &screenPort();
    return gCurrent;
}

// Must run before a port is deleted, or gCurrent would keep pointing at freed memory.
void forgetPort(OpaqueGrafPtr* port) {
    if (gCurrent == port) gCurrent = nullptr;
}

// Stores the raw pixel pointer without taking ownership. A caller that passes own.data() must not
// resize that vector afterwards, and the port must stay at its address because bits and pixMap
// point back to it.
void initPort(OpaqueGrafPtr* p, uint32_t* pixels, int stride, const Rect& bounds) {
    p->pixels = pixels;
    p->stride = stride;
    p->bounds = bounds;
    // The stride counts pixels, while a BitMap row is measured in bytes, hence the factor of 4.
    // The back pointer is what CopyBits uses to reach the port from a BitMap.
    p->bits = BitMap{reinterpret_cast<Ptr>(pixels), SInt32(stride * 4), bounds, p};
    p->pixMap.port = p;
    // The clip starts wide open, so the port's bounds are the effective limit until SetClip or
    // ClipRect narrows it.
    p->clip.region.setRect(-32767, -32767, 32767, 32767);
}

// Packs the colour as opaque alpha, red, green, blue from the top byte down, the layout CopyBits
// takes apart again.
uint32_t pixelOf(const RGBColor& c) {
    return 0xFF000000u | (uint32_t(channel(c.red)) << 16) | (uint32_t(channel(c.green)) << 8) | channel(c.blue);
}

Ink inkForMode(SInt16 mode) {
    // The pattern modes are the source modes plus 8, so the low two bits choose the same operation
    // in both families: patXor is 10, and 10 & 3 is 2.
    switch (mode & 0x3) {
    case 2: return Ink::Invert;  // srcXor, patXor
    case 3: return Ink::Back;    // srcBic, patBic
    default: return Ink::Fore;   // copy and or: a solid pattern gives the foreground
    }
}

// Fills the spans of the region that fall within both bounds and clip. Bounds are applied by
// trimming each span, which keeps the writes inside the buffer; the clip can have any shape, so it
// is tested pixel by pixel.
void paintRegion(OpaqueGrafPtr* port, const Region& region, Ink ink) {
    if (!port || !port->pixels) return;
    uint32_t colour = ink == Ink::Back ? pixelOf(port->bg) : pixelOf(port->fg);
    const Region& clip = port->clip.region;
    region.forEachSpan([&](int y, int x0, int x1) {
        if (y < port->bounds.top || y >= port->bounds.bottom) return;
        x0 = std::max(x0, int(port->bounds.left));
        x1 = std::min(x1, int(port->bounds.right));
        // Moves the row pointer back by the left edge so that x can be used in port coordinates.
        // With left at 100, row[100] is the first pixel of the row.
        uint32_t* row = port->at(0 + port->bounds.left, y) - port->bounds.left;
        for (int x = x0; x < x1; ++x) {
            if (!clip.contains(x, y)) continue;
            // Flips the colour bits and keeps alpha opaque, so inverting the same area twice
            // restores it.
            if (ink == Ink::Invert)
                row[x] = (row[x] ^ 0x00FFFFFFu) | 0xFF000000u;
            else
                row[x] = colour;
        }
    });
}

}  // namespace carbon

using carbon::Ink;
using carbon::Region;

// ---- rectangles

void SetRect(Rect* r, short left, short top, short right, short bottom) {
    // The arguments run left, top, right, bottom, but Rect stores top, left, bottom, right.
    if (r) *r = Rect{top, left, bottom, right};
}

void OffsetRect(Rect* r, short dh, short dv) {
    if (!r) return;
    r->left = SInt16(r->left + dh), r->right = SInt16(r->right + dh);
    r->top = SInt16(r->top + dv), r->bottom = SInt16(r->bottom + dv);
}

void InsetRect(Rect* r, short dh, short dv) {
    if (!r) return;
    r->left = SInt16(r->left + dh), r->right = SInt16(r->right - dh);
    r->top = SInt16(r->top + dv), r->bottom = SInt16(r->bottom - dv);
    // A rectangle that collapses becomes all zeros: one 10 wide inset by 5 has its left edge meet
    // its right edge and is reset.
    if (r->left >= r->right || r->top >= r->bottom) *r = Rect{0, 0, 0, 0};
}

Boolean EmptyRect(const Rect* r) { return !r || r->left >= r->right || r->top >= r->bottom; }

// Both inputs must be non-null. The result is formed in a local first, so out may be the same
// rectangle as a or b. Rectangles that only share an edge do not intersect.
Boolean SectRect(const Rect* a, const Rect* b, Rect* out) {
    Rect r{std::max(a->top, b->top), std::max(a->left, b->left), std::min(a->bottom, b->bottom),
           std::min(a->right, b->right)};
    bool ok = r.left < r.right && r.top < r.bottom;
    if (out) *out = ok ? r : Rect{0, 0, 0, 0};
    return ok;
}

void UnionRect(const Rect* a, const Rect* b, Rect* out) {
    if (!out) return;
    // An empty rectangle adds nothing, so the other one is copied unchanged. Otherwise a zero
    // rectangle would stretch the union to the origin.
    if (EmptyRect(a))
        *out = *b;
    else if (EmptyRect(b))
        *out = *a;
    else
        *out = Rect{std::min(a->top, b->top), std::min(a->left, b->left), std::max(a->bottom, b->bottom),
                    std::max(a->right, b->right)};
}

Boolean PtInRect(Point pt, const Rect* r) {
    // The right and bottom edges are outside, so a point on the border between two adjoining
    // rectangles belongs to just one of them.
    return r && pt.h >= r->left && pt.h < r->right && pt.v >= r->top && pt.v < r->bottom;
}

Boolean EqualRect(const Rect* a, const Rect* b) {
    return a && b && a->top == b->top && a->left == b->left && a->bottom == b->bottom && a->right == b->right;
}

// ---- ports and offscreen worlds

void GetPort(GrafPtr* port) {
    if (port) *port = carbon::currentPort();
}

void SetPort(GrafPtr port) {
    // A null port is ignored and the current one stays in force.
    if (port) carbon::gCurrent = port;
}

Rect* GetPortBounds(CGrafPtr port, Rect* rect) {
    if (rect) *rect = port ? port->bounds : Rect{0, 0, 0, 0};
    return rect;
}

void GetGWorld(CGrafPtr* port, GDHandle* device) {
    if (port) *port = carbon::currentPort();
    if (device) *device = GetGDevice();
}

void SetGWorld(CGrafPtr port, GDHandle) { SetPort(port); }

GDHandle GetGDevice() { return reinterpret_cast<GDHandle>(&carbon::gMainDevice); }

OSErr QDError() { return carbon::gLastError; }

OSErr NewGWorld(GWorldPtr* world, short pixelDepth, const Rect* bounds, CTabHandle, GDHandle, GWorldFlags) {
    if (!world) return paramErr;
    *world = nullptr;
    // Depth 0 is accepted and treated like 32, because every buffer here holds 32-bit pixels.
    if (!bounds || EmptyRect(bounds) || (pixelDepth != 0 && pixelDepth != 32)) return paramErr;
    auto* p = new (std::nothrow) OpaqueGrafPtr();
    if (!p) return memFullErr;
    int w = bounds->right - bounds->left, h = bounds->bottom - bounds->top;
    // The nothrow allocation above covers the port object, but growing the pixel vector can still
    // throw, so that failure is caught and turned into memFullErr with the port freed. The new
    // world starts out white.
    try {
        p->own.assign(size_t(w) * size_t(h), 0xFFFFFFFFu);
    } catch (const std::bad_alloc&) {
        delete p;
        return memFullErr;
    }
    carbon::initPort(p, p->own.data(), w, *bounds);
    // Marks the port as one that DisposeGWorld may delete; ports without the mark are left alone
    // there.
    p->offscreen = true;
    *world = p;
    return noErr;
}

void DisposeGWorld(GWorldPtr world) {
    if (!world || !world->offscreen) return;
    // Drawing after the current world is disposed lands in the one-pixel screen port instead of
    // freed memory.
    carbon::forgetPort(world);
    delete world;
}

PixMapHandle GetGWorldPixMap(GWorldPtr world) { return world ? &world->pixMap : nullptr; }

Boolean LockPixels(PixMapHandle pm) {
    if (!pm) return false;
    // Locks are a plain count. GetPixBaseAddr returns the address whatever the count is.
    ++pm->locks;
    return true;
}

void UnlockPixels(PixMapHandle pm) {
    // Stops at zero, so an extra unlock cannot cancel a later lock.
    if (pm && pm->locks > 0) --pm->locks;
}

Ptr GetPixBaseAddr(PixMapHandle pm) { return pm ? reinterpret_cast<Ptr>(pm->port->pixels) : nullptr; }
long GetPixRowBytes(PixMapHandle pm) { return pm ? long(pm->port->stride) * 4 : 0; }
const BitMap* GetPortBitMapForCopyBits(CGrafPtr port) { return port ? &port->bits : nullptr; }

// ---- CopyBits

void CopyBits(const BitMap* srcBits, const BitMap* dstBits, const Rect* srcRect, const Rect* dstRect, short mode,
              RgnHandle maskRgn) {
    carbon::gLastError = noErr;
    if (!srcBits || !dstBits || !srcRect || !dstRect || !srcBits->port || !dstBits->port) {
        carbon::gLastError = paramErr;
        return;
    }
    if (mode < srcCopy || mode > srcBic) {
        carbon::gLastError = paramErr;
        return;
    }
    OpaqueGrafPtr* src = srcBits->port;
    OpaqueGrafPtr* dst = dstBits->port;
    int sw = srcRect->right - srcRect->left, sh = srcRect->bottom - srcRect->top;
    int dw = dstRect->right - dstRect->left, dh = dstRect->bottom - dstRect->top;
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
    OpaqueGrafPtr* cur = carbon::currentPort();
    // The clip belongs to the current port, so it applies only when that port is the destination.
    // The colours come from the current port in either case.
    const Region* clip = dst == cur ? &cur->clip.region : nullptr;
    uint32_t fore = carbon::pixelOf(cur->fg), back = carbon::pixelOf(cur->bg);

    // source pixels are read before anything is written, so a copy within one port is safe
    std::vector<uint32_t> out(size_t(dw) * size_t(dh));
    // Marks the destination pixels that had at least one source pixel inside the source port; the
    // rest keep their old contents.
    std::vector<uint8_t> valid(size_t(dw) * size_t(dh), 0);
    for (int dy = 0; dy < dh; ++dy) {
        // The start rounds down and the end rounds up, so each destination row covers every source
        // row it touches. Scaling 3 rows to 2 gives rows 0 to 1 and then 1 to 2, with the middle
        // row counted in both. The 64-bit product avoids overflow on large rectangles.
        int sy0 = srcRect->top + int((int64_t(dy) * sh) / dh);
        int sy1 = srcRect->top + int((int64_t(dy + 1) * sh + dh - 1) / dh);
        sy1 = std::max(sy1, sy0 + 1);
        for (int dx = 0; dx < dw; ++dx) {
            int sx0 = srcRect->left + int((int64_t(dx) * sw) / dw);
            int sx1 = srcRect->left + int((int64_t(dx + 1) * sw + dw - 1) / dw);
            sx1 = std::max(sx1, sx0 + 1);
            // shrinking averages the covered source pixels; enlarging repeats them
            uint32_t r = 0, g = 0, b = 0, n = 0;
            for (int sy = sy0; sy < sy1; ++sy)
                for (int sx = sx0; sx < sx1; ++sx) {
                    if (!src->inside(sx, sy)) continue;
                    uint32_t p = *src->at(sx, sy);
                    r += (p >> 16) & 0xFF, g += (p >> 8) & 0xFF, b += p & 0xFF, ++n;
                }
            if (!n) continue;
            size_t i = size_t(dy) * size_t(dw) + size_t(dx);
            // Adding n / 2 rounds to nearest: one white and one black pixel give (255 + 1) / 2 =
            // 128.
            out[i] = 0xFF000000u | (((r + n / 2) / n) << 16) | (((g + n / 2) / n) << 8) | ((b + n / 2) / n);
            valid[i] = 1;
        }
    }
    // A black source channel (0) yields the ink, a white one (255) leaves the destination. With
    // source 128, destination 255 and ink 0 the result is (255 * 128 + 127) / 255 = 128.
    auto blend = [](uint32_t d, uint32_t s, uint32_t ink) {
        // per channel: the ink in proportion to how dark the source is, the destination for the rest
        uint32_t res = 0xFF000000u;
        for (int shift = 0; shift <= 16; shift += 8) {
            uint32_t sv = (s >> shift) & 0xFF, dv = (d >> shift) & 0xFF, iv = (ink >> shift) & 0xFF;
            res |= ((dv * sv + iv * (255 - sv) + 127) / 255) << shift;
        }
        return res;
    };
    for (int dy = 0; dy < dh; ++dy)
        for (int dx = 0; dx < dw; ++dx) {
            size_t i = size_t(dy) * size_t(dw) + size_t(dx);
            if (!valid[i]) continue;
            int x = dstRect->left + dx, y = dstRect->top + dy;
            if (!dst->inside(x, y)) continue;
            if (clip && !clip->contains(x, y)) continue;
            // The mask is in destination coordinates, and a null mask means no extra limit.
            if (maskRgn && !maskRgn->region.contains(x, y)) continue;
            uint32_t& d = *dst->at(x, y);
            uint32_t s = out[i];
            switch (mode) {
            case srcCopy: d = s; break;
            case srcOr: d = blend(d, s, fore); break;
            // The source is complemented first, so black source pixels invert the destination and
            // white ones leave it alone.
            case srcXor: d = (d ^ (~s & 0x00FFFFFFu)) | 0xFF000000u; break;
            case srcBic: d = blend(d, s, back); break;
            }
        }
}

// ---- colours and pen

void RGBForeColor(const RGBColor* c) {
    if (c) carbon::currentPort()->fg = *c;
}

void RGBBackColor(const RGBColor* c) {
    if (c) carbon::currentPort()->bg = *c;
}

void GetForeColor(RGBColor* c) {
    if (c) *c = carbon::currentPort()->fg;
}

void GetBackColor(RGBColor* c) {
    if (c) *c = carbon::currentPort()->bg;
}

void PenSize(short width, short height) {
    // Point stores the vertical value first, so height precedes width. Negative sizes become 0,
    // and a pen with a zero side draws no line.
    carbon::currentPort()->pnSize = Point{std::max<SInt16>(height, 0), std::max<SInt16>(width, 0)};
}

void PenMode(short mode) { carbon::currentPort()->pnMode = mode; }

void PenNormal() {
    auto* p = carbon::currentPort();
    p->pnSize = Point{1, 1};
    p->pnMode = patCopy;
}

void GetPen(Point* pt) {
    if (pt) *pt = carbon::currentPort()->pnLoc;
}

void MoveTo(short h, short v) {
    auto* p = carbon::currentPort();
    p->pnLoc = Point{v, h};
    // While a region is being recorded, each move starts a new contour.
    if (p->recording) p->outline.push_back({{h, v}});
}

void Move(short dh, short dv) {
    auto* p = carbon::currentPort();
    MoveTo(SInt16(p->pnLoc.h + dh), SInt16(p->pnLoc.v + dv));
}

void LineTo(short h, short v) {
    auto* p = carbon::currentPort();
    int x0 = p->pnLoc.h, y0 = p->pnLoc.v;
    // The pen moves before any early return, so its location is right even when nothing is drawn.
    p->pnLoc = Point{v, h};
    if (p->recording) {
        // A line recorded without a prior MoveTo starts its contour at the old pen location.
        if (p->outline.empty()) p->outline.push_back({{x0, y0}});
        p->outline.back().push_back({h, v});
        return;
    }
    int pw = p->pnSize.h, ph = p->pnSize.v;
    if (pw <= 0 || ph <= 0 || !p->pixels) return;
    // The pen's rectangle hangs below and to the right of each point of the line. Only the part inside
    // the port can show, so the mask covers just that: a long line far outside costs no memory, and
    // coordinates near the ends of the 16-bit range cannot wrap.
    int left = std::max(std::min(x0, int(h)), int(p->bounds.left));
    int top = std::max(std::min(y0, int(v)), int(p->bounds.top));
    int right = std::min(std::max(x0, int(h)) + pw, int(p->bounds.right));
    int bottom = std::min(std::max(y0, int(v)) + ph, int(p->bounds.bottom));
    if (right <= left || bottom <= top) return;
    Region swept;
    swept.rect = false;
    swept.bounds = Rect{SInt16(top), SInt16(left), SInt16(bottom), SInt16(right)};
    int bw = right - left;
    swept.mask.assign(size_t(bw) * size_t(bottom - top), 0);
    // Integer line stepping: err tracks the distance from the ideal line, and one pass may step in
    // x, y or both. From (0,0) to (3,1) it starts with err 2 and visits (0,0), (1,0), (2,1),
    // (3,1).
    int dx = std::abs(h - x0), dy = -std::abs(v - y0), sx = x0 < h ? 1 : -1, sy = y0 < v ? 1 : -1;
    int err = dx + dy, x = x0, y = y0;
    for (;;) {
        // The pen rectangle is trimmed to the mask at each point; without this, points outside the
        // port would index outside the mask.
        int ya = std::max(y, top), yb = std::min(y + ph, bottom);
        int xa = std::max(x, left), xb = std::min(x + pw, right);
        for (int yy = ya; yy < yb; ++yy)
            for (int xx = xa; xx < xb; ++xx) swept.mask[size_t(yy - top) * size_t(bw) + size_t(xx - left)] = 1;
        if (x == h && y == v) break;
        int e2 = 2 * err;
        if (e2 >= dy) err += dy, x += sx;
        if (e2 <= dx) err += dx, y += sy;
    }
    // Painting the whole sweep at once matters for the invert modes, since pen positions overlap
    // and pixels inverted twice would change back.
    carbon::paintRegion(p, swept, carbon::inkForMode(p->pnMode));
}

void Line(short dh, short dv) {
    auto* p = carbon::currentPort();
    LineTo(SInt16(p->pnLoc.h + dh), SInt16(p->pnLoc.v + dv));
}

// ---- shapes

namespace {

Region rectRegion(const Rect* r) {
    Region g;
    if (r) g.setRect(r->left, r->top, r->right, r->bottom);
    return g;
}

// The frame is the shape minus a copy shrunk by the pen size, so it lies wholly within the shape.
// A zero pen leaves nothing to draw.
Region frameOf(const Region& shape) {
    auto* p = carbon::currentPort();
    return carbon::combine(shape, carbon::insetRegion(shape, p->pnSize.h, p->pnSize.v), carbon::RegionOp::Diff);
}

void paint(const Region& g) {
    carbon::paintRegion(carbon::currentPort(), g, carbon::inkForMode(carbon::currentPort()->pnMode));
}
// Uses the background colour whatever the pen mode is.
void erase(const Region& g) { carbon::paintRegion(carbon::currentPort(), g, Ink::Back); }

void frameRectOutline(const Rect* r) {
    auto* p = carbon::currentPort();
    if (p->recording) {
        // During recording the rectangle joins the outline as a closed contour of four corners and
        // nothing is painted.
        p->outline.push_back({{r->left, r->top}, {r->right, r->top}, {r->right, r->bottom}, {r->left, r->bottom}});
        return;
    }
    Rect in = *r;
    in.left = SInt16(in.left + p->pnSize.h), in.right = SInt16(in.right - p->pnSize.h);
    in.top = SInt16(in.top + p->pnSize.v), in.bottom = SInt16(in.bottom - p->pnSize.v);
    // If the pen is too thick for a hole, the inner edges meet or cross, the inner region is
    // empty, and the whole rectangle is painted. A 10 by 10 rectangle with a 5 by 5 pen is such a
    // case.
    Region inner = rectRegion(&in);
    paint(carbon::combine(rectRegion(r), inner, carbon::RegionOp::Diff));
}

}  // namespace

void PaintRect(const Rect* r) { paint(rectRegion(r)); }
void FrameRect(const Rect* r) {
    if (r) frameRectOutline(r);
}
void EraseRect(const Rect* r) { erase(rectRegion(r)); }
void InvertRect(const Rect* r) { carbon::paintRegion(carbon::currentPort(), rectRegion(r), Ink::Invert); }
void PaintOval(const Rect* r) {
    if (r) paint(carbon::ovalRegion(*r));
}
void FrameOval(const Rect* r) {
    if (r) paint(frameOf(carbon::ovalRegion(*r)));
}
void EraseOval(const Rect* r) {
    if (r) erase(carbon::ovalRegion(*r));
}
void PaintRoundRect(const Rect* r, short ow, short oh) {
    if (r) paint(carbon::roundRectRegion(*r, ow, oh));
}
void FrameRoundRect(const Rect* r, short ow, short oh) {
    if (r) paint(frameOf(carbon::roundRectRegion(*r, ow, oh)));
}
void PaintArc(const Rect* r, short startAngle, short arcAngle) {
    if (r) paint(carbon::arcRegion(*r, startAngle, arcAngle));
}
// Cuts the frame of the full oval with the wedge, so only the curved edge is drawn and not the two
// straight sides.
void FrameArc(const Rect* r, short startAngle, short arcAngle) {
    if (r)
        paint(carbon::combine(frameOf(carbon::ovalRegion(*r)), carbon::arcRegion(*r, startAngle, arcAngle),
                              carbon::RegionOp::Sect));
}
void EraseArc(const Rect* r, short startAngle, short arcAngle) {
    if (r) erase(carbon::arcRegion(*r, startAngle, arcAngle));
}

// ---- regions in the port

void OpenRgn() {
    auto* p = carbon::currentPort();
    p->recording = true;
    p->outline.clear();
}

// Fills the recorded contours into dst. A null dst discards the outline but still ends recording.
void CloseRgn(RgnHandle dst) {
    auto* p = carbon::currentPort();
    if (dst) dst->region = carbon::polygonRegion(p->outline);
    p->recording = false;
    p->outline.clear();
}

void PaintRgn(RgnHandle rgn) {
    if (rgn) paint(rgn->region);
}
void FrameRgn(RgnHandle rgn) {
    if (rgn) paint(frameOf(rgn->region));
}
void EraseRgn(RgnHandle rgn) {
    if (rgn) erase(rgn->region);
}

void GetClip(RgnHandle rgn) {
    if (rgn) rgn->region = carbon::currentPort()->clip.region;
}

void SetClip(RgnHandle rgn) {
    if (rgn) carbon::currentPort()->clip.region = rgn->region;
}

void ClipRect(const Rect* r) {
    // An empty rectangle gives an empty clip, after which nothing can be painted in the port.
    if (r) carbon::currentPort()->clip.region.setRect(r->left, r->top, r->right, r->bottom);
}

// ---- strings

void CopyCStringToPascal(const char* src, Str255 dst) {
    if (!dst) return;
    size_t n = src ? std::min<size_t>(std::strlen(src), 255) : 0;
    // The text moves before the length byte is written, and memmove allows overlap, so src and dst
    // may be the same buffer. Text beyond 255 bytes is cut, the most a length byte can hold.
    if (n) std::memmove(dst + 1, src, n);
    dst[0] = UInt8(n);
}

void c2pstrcpy(Str255 dst, const char* src) { CopyCStringToPascal(src, dst); }

// The buffer at dst needs room for the text and its terminator, up to 256 bytes. Converting in
// place works because the length is read first.
void CopyPascalStringToC(ConstStr255Param src, char* dst) {
    if (!dst) return;
    size_t n = src ? src[0] : 0;
    if (n) std::memmove(dst, src + 1, n);
    dst[n] = 0;
}

// ---- mouse

void GetGlobalMouse(Point* pt) {
    if (pt) *pt = carbon::gMouse;
}

void GetMouse(Point* pt) {
    if (!pt) return;
    *pt = carbon::gMouse;
    OpaqueGrafPtr* port = carbon::currentPort();
    // Converts from global to port coordinates when the port has a window: a mouse at 150 with the
    // window content at 100 and port left 0 gives 50. Ports with no window get the global
    // position.
    if (port->window) {
        Rect g;
        GetWindowBounds(port->window, kWindowGlobalPortRgn, &g);
        pt->h = SInt16(pt->h - g.left + port->bounds.left);
        pt->v = SInt16(pt->v - g.top + port->bounds.top);
    }
}
