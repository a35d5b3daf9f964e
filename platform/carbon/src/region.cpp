// Region arithmetic on pixel masks.
#include "internal.h"

#include <algorithm>
#include <cmath>

namespace carbon {

namespace {

// Represents a region either as a bare rectangle or as a byte mask, one byte per pixel in row
// order over its bounds. Shape builders allocate a zeroed mask, test each pixel centre, and
// normalize the result, so full masks become rectangles and others get tight bounds. Set
// operations return new regions by value, which lets a destination double as a source. The handle
// functions at the end apply these operations to regions held by callers and count the handles
// still alive.
int liveRegions = 0;

// Gives a cleared mask over b. Empty bounds get no mask at all, so callers must test empty()
// before indexing.
Region maskOver(const Rect& b) {
    Region r;
    r.bounds = b;
    r.rect = false;
    if (!r.empty()) r.mask.assign(size_t(r.width()) * size_t(r.height()), 0);
    return r;
}

Rect unionBounds(const Rect& a, const Rect& b, bool aEmpty, bool bEmpty) {
    // Empty regions are left out, because their zero bounds would drag the box to the origin.
    // Joining one with a 10 by 10 square at (100,100) would otherwise need a 110 by 110 mask.
    if (aEmpty) return b;
    if (bEmpty) return a;
    return Rect{std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom),
                std::max(a.right, b.right)};
}

}  // namespace

// Drops any mask and stores edges with right and bottom exclusive. Empty input is stored as all
// zeros so that empty regions share one form. The edges are narrowed to 16 bits, so they must lie
// in that range.
void Region::setRect(int l, int t, int r, int b) {
    mask.clear();
    rect = true;
    if (r <= l || b <= t) {
        bounds = Rect{0, 0, 0, 0};
        return;
    }
    bounds = Rect{SInt16(t), SInt16(l), SInt16(b), SInt16(r)};
}

void Region::normalize() {
    if (rect || empty()) {
        if (empty()) setRect(0, 0, 0, 0);
        return;
    }
    int w = width(), h = height();
    // The minimums start past the end and the maximums at -1, so the first set pixel replaces all
    // four.
    int minX = w, minY = h, maxX = -1, maxY = -1;
    size_t count = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (mask[size_t(y) * size_t(w) + size_t(x)]) {
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
                ++count;
            }
    if (!count) {
        setRect(0, 0, 0, 0);
        return;
    }
    int nw = maxX - minX + 1, nh = maxY - minY + 1;
    // A count equal to the area of the tight box means there are no holes: 12 set pixels spanning
    // 4 by 3 become a plain rectangle, and the mask is dropped.
    if (count == size_t(nw) * size_t(nh)) {
        setRect(bounds.left + minX, bounds.top + minY, bounds.left + maxX + 1, bounds.top + maxY + 1);
        return;
    }
    if (nw == w && nh == h) return;
    std::vector<uint8_t> m(size_t(nw) * size_t(nh));
    // Rows are copied using the old width as stride, so this must finish before the masks are
    // swapped and the bounds change.
    for (int y = 0; y < nh; ++y)
        std::copy_n(&mask[size_t(y + minY) * size_t(w) + size_t(minX)], nw, &m[size_t(y) * size_t(nw)]);
    mask.swap(m);
    bounds = Rect{SInt16(bounds.top + minY), SInt16(bounds.left + minX), SInt16(bounds.top + maxY + 1),
                  SInt16(bounds.left + maxX + 1)};
}

Region combine(const Region& a, const Region& b, RegionOp op) {
    // Two rectangles intersect by their edges alone. A mask for the wide-open clip set by initPort
    // would take over four billion bytes, so this shortcut matters.
    if (op == RegionOp::Sect && a.rect && b.rect) {
        Region r;
        r.setRect(std::max(a.bounds.left, b.bounds.left), std::max(a.bounds.top, b.bounds.top),
                  std::min(a.bounds.right, b.bounds.right), std::min(a.bounds.bottom, b.bounds.bottom));
        return r;
    }
    // The box spans both inputs for each operation that gets here, and normalize trims what the
    // result does not use.
    Rect box = unionBounds(a.bounds, b.bounds, a.empty(), b.empty());
    Region r = maskOver(box);
    if (r.empty()) return Region{};
    int w = r.width();
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x) {
            bool ia = a.contains(x, y), ib = b.contains(x, y);
            bool v = op == RegionOp::Sect    ? (ia && ib)
                     : op == RegionOp::Union ? (ia || ib)
                     : op == RegionOp::Diff  ? (ia && !ib)
                                             : (ia != ib);
            r.mask[size_t(y - box.top) * size_t(w) + size_t(x - box.left)] = v;
        }
    r.normalize();
    return r;
}

// A pixel belongs when its centre lies in the ellipse. In a 4 by 4 box the corner centre gives
// 0.75² + 0.75² = 1.125 and is left out, while its neighbour gives 0.625 and stays. At 3 by 3 even
// the corners pass, so the result is a rectangle.
Region ovalRegion(const Rect& rc) {
    Region r = maskOver(rc);
    if (r.empty()) return Region{};
    double cx = (rc.left + rc.right) * 0.5, cy = (rc.top + rc.bottom) * 0.5;
    double a = (rc.right - rc.left) * 0.5, b = (rc.bottom - rc.top) * 0.5;
    int w = r.width();
    for (int y = rc.top; y < rc.bottom; ++y)
        for (int x = rc.left; x < rc.right; ++x) {
            double nx = (x + 0.5 - cx) / a, ny = (y + 0.5 - cy) / b;
            r.mask[size_t(y - rc.top) * size_t(w) + size_t(x - rc.left)] = nx * nx + ny * ny <= 1.0;
        }
    r.normalize();
    return r;
}

Region arcRegion(const Rect& rc, int startAngle, int arcAngle) {
    if (arcAngle == 0) return Region{};
    if (arcAngle >= 360 || arcAngle <= -360) return ovalRegion(rc);
    double start = startAngle, span = arcAngle;
    // A negative sweep is turned into a positive one with the same extent: start 90 with arc -30
    // becomes start 60 with arc 30.
    if (span < 0) {
        start += span;
        span = -span;
    }
    // Brings the start into 0 to 360. fmod keeps the sign, so -90 stays -90 and needs the extra
    // turn to reach 270.
    start = std::fmod(start, 360.0);
    if (start < 0) start += 360.0;
    Region r = ovalRegion(rc);
    if (r.empty()) return r;
    if (r.rect) {  // degenerate sizes come back as rectangles; make them a mask for the angle test
        Region m = maskOver(r.bounds);
        std::fill(m.mask.begin(), m.mask.end(), 1);
        r = m;
    }
    // The centre comes from rc and not from r.bounds, since normalizing may have trimmed the oval.
    // A 2 by 20 oval loses its top row, where even the nearest centres give 0.25 + 0.9025.
    double cx = (rc.left + rc.right) * 0.5, cy = (rc.top + rc.bottom) * 0.5;
    double a = (rc.right - rc.left) * 0.5, b = (rc.bottom - rc.top) * 0.5;
    int w = r.width();
    for (int y = r.bounds.top; y < r.bounds.bottom; ++y)
        for (int x = r.bounds.left; x < r.bounds.right; ++x) {
            uint8_t& m = r.mask[size_t(y - r.bounds.top) * size_t(w) + size_t(x - r.bounds.left)];
            if (!m) continue;
            // angle relative to the rectangle: 0 up, clockwise, 45 through the corner
            double nx = (x + 0.5 - cx) / a, ny = (y + 0.5 - cy) / b;
            // Passing nx first and -ny second puts zero at the top and makes angles grow
            // clockwise, as y runs downward.
            double deg = std::atan2(nx, -ny) * (180.0 / M_PI);
            if (deg < 0) deg += 360.0;
            // Clockwise distance from the start, with 720 added to keep it positive across the
            // zero line. For start 350 and span 20, a pixel at 5 degrees gives 15 and stays, and
            // one at 345 gives 355 and goes.
            double d = std::fmod(deg - start + 720.0, 360.0);
            m = d < span;
        }
    r.normalize();
    return r;
}

Region roundRectRegion(const Rect& rc, int ow, int oh) {
    Region r = maskOver(rc);
    if (r.empty()) return Region{};
    int w = r.width(), h = r.height();
    // ow and oh are full corner diameters, limited to the rectangle and halved into radii. If
    // either is zero the corners stay square.
    double rx = std::clamp(ow, 0, w) * 0.5, ry = std::clamp(oh, 0, h) * 0.5;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double px = x + 0.5, py = y + 0.5;
            bool in = true;
            if (rx > 0 && ry > 0) {
                // Finds the nearest corner centre, or the pixel itself along the straight parts,
                // where the distance is then zero. With w 20 and rx 4, px 2.5 measures from 4,
                // while px 10.5 measures from itself.
                double cx = px < rx ? rx : (px > w - rx ? w - rx : px);
                double cy = py < ry ? ry : (py > h - ry ? h - ry : py);
                double nx = (px - cx) / rx, ny = (py - cy) / ry;
                in = nx * nx + ny * ny <= 1.0;
            }
            r.mask[size_t(y) * size_t(w) + size_t(x)] = in;
        }
    r.normalize();
    return r;
}

// Only the bounds move, because the mask is stored relative to them. An empty region is returned
// unchanged to keep its zero bounds.
Region offsetRegion(const Region& r, int dh, int dv) {
    Region o = r;
    if (o.empty()) return o;
    o.bounds.left = SInt16(o.bounds.left + dh);
    o.bounds.right = SInt16(o.bounds.right + dh);
    o.bounds.top = SInt16(o.bounds.top + dv);
    o.bounds.bottom = SInt16(o.bounds.bottom + dv);
    return o;
}

// Shrinks a region by dh and dv on each side, which frameOf uses with the pen size. Rectangles
// move their edges directly, and setRect makes them empty if the edges cross.
Region insetRegion(const Region& r, int dh, int dv) {
    if (r.empty()) return r;
    if (r.rect) {
        Region o;
        o.setRect(r.bounds.left + dh, r.bounds.top + dv, r.bounds.right - dh, r.bounds.bottom - dv);
        return o;
    }
    // a pixel stays when the pen placed around it lies inside the region
    Region o = maskOver(r.bounds);
    int w = o.width();
    for (int y = r.bounds.top; y < r.bounds.bottom; ++y)
        for (int x = r.bounds.left; x < r.bounds.right; ++x) {
            bool keep = r.contains(x, y);
            // Tests run along the pixel's own row and column, a cross and not a full block. With
            // dh 2, a run of 10 pixels keeps positions 2 to 7, matching the rectangle case.
            for (int k = 1; keep && k <= dh; ++k) keep = r.contains(x - k, y) && r.contains(x + k, y);
            for (int k = 1; keep && k <= dv; ++k) keep = r.contains(x, y - k) && r.contains(x, y + k);
            o.mask[size_t(y - r.bounds.top) * size_t(w) + size_t(x - r.bounds.left)] = keep;
        }
    o.normalize();
    return o;
}

// Fills contours by the even-odd rule, one row at a time: find where edges cross the row's centre,
// sort the crossings, and fill between pairs. A contour inside another therefore cuts a hole:
// crossings 0, 3, 6, 10 fill 0 to 2 and 6 to 9.
Region polygonRegion(const std::vector<std::vector<std::pair<int, int>>>& polygons) {
    int l = 32767, t = 32767, rr = -32768, b = -32768;
    for (auto& p : polygons)
        for (auto& [x, y] : p) l = std::min(l, x), t = std::min(t, y), rr = std::max(rr, x), b = std::max(b, y);
    // With no points the starting extremes remain, which also ends here as an empty region.
    if (rr <= l || b <= t) return Region{};
    Region r = maskOver(Rect{SInt16(t), SInt16(l), SInt16(b), SInt16(rr)});
    int w = r.width();
    std::vector<double> xs;
    for (int y = t; y < b; ++y) {
        double cy = y + 0.5;
        xs.clear();
        for (auto& p : polygons) {
            size_t n = p.size();
            if (n < 2) continue;
            for (size_t i = 0; i < n; ++i) {
                auto [x0, y0] = p[i];
                // The modulo joins the last point to the first, so contours close without
                // repeating their starting point.
                auto [x1, y1] = p[(i + 1) % n];
                // Skips edges that do not cross the row, including horizontal ones, so the
                // division below never has a zero divisor. Vertices are whole numbers and the row
                // centre is at a half, so no vertex lies on the scan line.
                if ((y0 <= cy) == (y1 <= cy)) continue;
                xs.push_back(x0 + (cy - y0) * double(x1 - x0) / double(y1 - y0));
            }
        }
        std::sort(xs.begin(), xs.end());
        for (size_t i = 0; i + 1 < xs.size(); i += 2)
            for (int x = l; x < rr; ++x) {
                double cx = x + 0.5;
                if (cx >= xs[i] && cx < xs[i + 1]) r.mask[size_t(y - t) * size_t(w) + size_t(x - l)] = 1;
            }
    }
    r.normalize();
    return r;
}

}  // namespace carbon

using carbon::Region;
using carbon::RegionOp;

// The caller owns the handle and must pass it to DisposeRgn, which also lowers the live count.
RgnHandle NewRgn() {
    ++carbon::liveRegions;
    return new OpaqueRgnHandle();
}

void DisposeRgn(RgnHandle rgn) {
    if (!rgn) return;
    --carbon::liveRegions;
    delete rgn;
}

int carbon::testing::LiveRegionCount() { return carbon::liveRegions; }

void CopyRgn(RgnHandle src, RgnHandle dst) {
    if (src && dst && src != dst) dst->region = src->region;
}

void SetEmptyRgn(RgnHandle rgn) {
    if (rgn) rgn->region = Region{};
}

void SetRectRgn(RgnHandle rgn, short left, short top, short right, short bottom) {
    if (rgn) rgn->region.setRect(left, top, right, bottom);
}

void RectRgn(RgnHandle rgn, const Rect* r) {
    if (rgn && r) rgn->region.setRect(r->left, r->top, r->right, r->bottom);
}

void OffsetRgn(RgnHandle rgn, short dh, short dv) {
    if (rgn) rgn->region = carbon::offsetRegion(rgn->region, dh, dv);
}

// If one of the three handles is null, dst is left untouched. dst may be a or b, since the result
// is complete before it is assigned.
static void combineInto(RgnHandle a, RgnHandle b, RgnHandle dst, RegionOp op) {
    if (a && b && dst) dst->region = carbon::combine(a->region, b->region, op);
}

void SectRgn(RgnHandle a, RgnHandle b, RgnHandle dst) { combineInto(a, b, dst, RegionOp::Sect); }
void UnionRgn(RgnHandle a, RgnHandle b, RgnHandle dst) { combineInto(a, b, dst, RegionOp::Union); }
void DiffRgn(RgnHandle a, RgnHandle b, RgnHandle dst) { combineInto(a, b, dst, RegionOp::Diff); }
void XorRgn(RgnHandle a, RgnHandle b, RgnHandle dst) { combineInto(a, b, dst, RegionOp::Xor); }

Boolean EmptyRgn(RgnHandle rgn) { return !rgn || rgn->region.empty(); }

// Compares covered pixels: regions are equal when their exclusive-or is empty. A null handle
// equals nothing, not even another null.
Boolean EqualRgn(RgnHandle a, RgnHandle b) {
    if (!a || !b) return false;
    return carbon::combine(a->region, b->region, RegionOp::Xor).empty();
}

Boolean PtInRgn(Point pt, RgnHandle rgn) { return rgn && rgn->region.contains(pt.h, pt.v); }

Rect* GetRegionBounds(RgnHandle rgn, Rect* bounds) {
    if (bounds) *bounds = rgn ? rgn->region.bounds : Rect{0, 0, 0, 0};
    return bounds;
}

// Relies on normalize having turned completely filled masks into rectangles, since only the flag
// is read.
Boolean IsRegionRectangular(RgnHandle rgn) { return rgn && rgn->region.rect; }
