/*
 * Integer points and rectangles, 8-bit colours, and the bits that make up a mouse button mask.
 * Lengths and coordinates arrive as long and are narrowed to 32 bits, so they must fit that range.
 * The methods that shift, shrink or clip change the object itself and return it, so calls can be
 * chained. Edges are stored as given and may cross.
 */
#pragma once
// Points, rectangles and colours of the VSTGUI layer. Rectangles are half-open: left and top
// belong to the rectangle, right and bottom do not.
#include <algorithm>
#include <cstdint>

struct CPoint {
    int32_t h = 0;
    int32_t v = 0;

    CPoint() = default;
    CPoint(long h_, long v_) : h(static_cast<int32_t>(h_)), v(static_cast<int32_t>(v_)) {}
    CPoint& offset(long dh, long dv) {
        h += static_cast<int32_t>(dh);
        v += static_cast<int32_t>(dv);
        return *this;
    }
    bool operator==(const CPoint& o) const { return h == o.h && v == o.v; }
    bool operator!=(const CPoint& o) const { return !(*this == o); }
};

struct CRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    CRect() = default;
    CRect(long l, long t, long r, long b)
        : left(static_cast<int32_t>(l)),
          top(static_cast<int32_t>(t)),
          right(static_cast<int32_t>(r)),
          bottom(static_cast<int32_t>(b)) {}

    long width() const { return right - left; }
    long height() const { return bottom - top; }
    void setWidth(long w) { right = left + static_cast<int32_t>(w); }
    void setHeight(long h) { bottom = top + static_cast<int32_t>(h); }
    // Crossed edges count as empty too, since inset can push left past right.
    bool isEmpty() const { return right <= left || bottom <= top; }

    CRect& offset(long dx, long dy) {
        left += static_cast<int32_t>(dx);
        right += static_cast<int32_t>(dx);
        top += static_cast<int32_t>(dy);
        bottom += static_cast<int32_t>(dy);
        return *this;
    }
    // Both sides move, so the width changes by twice dx: 0..10 inset by 6 becomes 6..4, which
    // isEmpty reports. Negative amounts grow the rectangle.
    CRect& inset(long dx, long dy) {
        left += static_cast<int32_t>(dx);
        right -= static_cast<int32_t>(dx);
        top += static_cast<int32_t>(dy);
        bottom -= static_cast<int32_t>(dy);
        return *this;
    }
    // Offsets by the distance from the present corner, which keeps the size: (10, 20, 40, 60)
    // moved to (0, 0) becomes (0, 0, 30, 40).
    CRect& moveTo(long x, long y) { return offset(x - left, y - top); }
    bool pointInside(const CPoint& p) const { return p.h >= left && p.h < right && p.v >= top && p.v < bottom; }
    bool rectOverlap(const CRect& o) const {
        return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
    }
    // Intersection with `o` (empty when they do not overlap).
    CRect& bound(const CRect& o) {
        left = std::max(left, o.left);
        top = std::max(top, o.top);
        // Uses the left already raised above, so a miss collapses to zero width instead of
        // crossing: 0..10 bound to 20..30 gives 20..20.
        right = std::max(left, std::min(right, o.right));
        bottom = std::max(top, std::min(bottom, o.bottom));
        return *this;
    }
    bool operator==(const CRect& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    bool operator!=(const CRect& o) const { return !(*this == o); }
};

struct CColor {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t alpha = 255;

    bool operator==(const CColor& o) const {
        return red == o.red && green == o.green && blue == o.blue && alpha == o.alpha;
    }
    bool operator!=(const CColor& o) const { return !(*this == o); }
};

inline constexpr CColor kTransparentCColor{255, 255, 255, 0};
inline constexpr CColor kBlackCColor{0, 0, 0, 255};
inline constexpr CColor kWhiteCColor{255, 255, 255, 255};
inline constexpr CColor kGreyCColor{127, 127, 127, 255};
inline constexpr CColor kRedCColor{255, 0, 0, 255};
inline constexpr CColor kGreenCColor{0, 255, 0, 255};
inline constexpr CColor kBlueCColor{0, 0, 255, 255};
inline constexpr CColor kYellowCColor{255, 255, 0, 255};
inline constexpr CColor kCyanCColor{0, 255, 255, 255};
inline constexpr CColor kMagentaCColor{255, 0, 255, 255};

// Mouse button and modifier bits. On the Mac keyboard the editors were designed for, kControl
// is Command, kAlt is Option and kApple is Control; a Control-click reports kRButton.
enum {
    // Each flag has its own bit, so a mask can be compared whole: left button with kControl is 17.
    // The "read them now" value -1 has every bit set and would pass any bit test.
    kLButton = 1,
    kMButton = 2,
    kRButton = 4,
    kShift = 8,
    kControl = 16,
    kAlt = 32,
    kApple = 64,
};
