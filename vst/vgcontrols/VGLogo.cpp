/*
 * Paints a title bar from overlapping ellipses and rectangles, back to front: emblem, bar and slot
 * first, then the capsule with the maker word, then the title. Square ends are hidden by what is
 * painted next to or over them, so the order of the fills is part of the drawing. The geometry
 * follows from the height, with d as the diameter of the round ends, and the width only stretches
 * the bar.
 */
#include "VGLogo.h"

namespace {
constexpr const char* kMakerWord = "tamblor";
}

VGLogo::VGLogo(const CRect& size, CControlListener* listener, long tag, CColor* palette)
    : VGControl(size, listener, tag, palette) {}

VGLogo::~VGLogo() = default;

void VGLogo::draw(CDrawContext* context) {
    KTLDrawContext* oc = beginDraw(context);
    const int32_t W = width, H = height, d = H - 2;
    const CColor* p = palette;
    const CColor lightP0 = lightColor(p[0]);
    const CColor lightP1 = lightColor(p[1]);

    oc->setFillColor(kWhiteCColor);
    oc->setFrameColor(kWhiteCColor);
    oc->fillRect(CRect(0, 0, W, H));
    oc->drawRect(CRect(0, 0, W, H));
    oc->setLineWidth(1);
    // The title area starts where the capsule ends, at 1 + 6 * H; the bar and its slot are placed
    // from this left edge too.
    textRect = CRect(1 + 6 * H, 1, W - 1, H - 1);

    // Emblem at the right end.
    oc->setFillColor(p[1]);
    oc->fillEllipse(CRect(W - H + 1, 1, W - 1, H - 1));
    oc->setFillColor(lightP0);
    oc->fillEllipse(CRect(W - H + 2, 2, W - 2, H - 2));

    // Title bar.
    const int32_t o = vgTrunc(d * 0.5);
    oc->setFillColor(p[1]);
    // The bar runs from the centre of the capsule's right cap to the centre of the emblem, so the
    // emblem's right half serves as its round end.
    oc->fillRect(CRect(textRect.left - o, 1, W - 1 - o, H - 1));
    oc->setFillColor(lightP0);
    oc->fillRect(CRect(textRect.left - o, 2, W - 1 - o, H - 2));

    // Slot in the title bar.
    {
        const int32_t t = 1 + vgTrunc(d * 0.25);
        const int32_t u = vgTrunc((H - 1) - d * 0.125);
        const int32_t right = vgTrunc((W - 1) - (u - t) * 0.5);
        oc->setFillColor(p[0]);
        // For H = 18 the slot spans rows 5 to 15 and the ellipse is 10 wide; the rectangle below
        // stops at the ellipse's centre, which leaves a half-round end.
        oc->fillEllipse(CRect(right - (u - t), t, right, u));
        oc->fillRect(CRect(vgTrunc(textRect.left - d * 0.5), t, (W - 1) - (u - t), u));
    }

    // Left capsule: each shape in the body colour, then its inside in the light body colour.
    const int32_t capEnd = 1 + 6 * H;
    {
        CRect c1(1, 1, H - 1, H - 1);
        CRect c2(capEnd - d, 1, capEnd, H - 1);
        CRect bar(1 + vgTrunc(d * 0.5), 1, vgTrunc(capEnd - d * 0.5), H - 1);
        oc->setFillColor(p[1]);
        oc->fillEllipse(c1);
        c1.inset(2, 2);
        oc->setFillColor(lightP1);
        oc->fillEllipse(c1);
        oc->setFillColor(p[1]);
        oc->fillEllipse(c2);
        c2.inset(2, 2);
        oc->setFillColor(lightP1);
        oc->fillEllipse(c2);
        oc->setFillColor(p[1]);
        // Painted after both caps, the bar covers their inward halves, rims included; its inset is
        // vertical only, so the light inside joins up without a seam.
        oc->fillRect(bar);
        bar.inset(0, 2);
        oc->setFillColor(lightP1);
        oc->fillRect(bar);
    }

    // White slot in the capsule.
    {
        const int32_t t = vgTrunc(1 + 0.25 * d);
        const int32_t u = vgTrunc((H - 1) - d * 0.125);
        const int32_t e = u - t;
        const int32_t leftEdge = vgTrunc(e * 0.5 + 1);
        const int32_t rightEdge = vgTrunc(capEnd - e * 0.5);
        oc->setFillColor(kWhiteCColor);
        oc->fillEllipse(CRect(leftEdge, t, leftEdge + e, u));
        oc->fillEllipse(CRect(rightEdge - e, t, rightEdge, u));
        oc->fillRect(CRect(1 + e, t, capEnd - e, u));
    }

    // Maker word.
    fitFontSize(oc, kMakerWord, 6 * H, H + 2);
    oc->setFontColor(p[0]);
    oc->setFont(fontId, fontSize, 8);
    oc->drawString(kMakerWord, CRect(1, -3, capEnd, H - 1), 0, kCenterText);

    // Title.
    const double v = 0.15 * d;
    // The box loses 15% of d at top and bottom: H = 18 gives v = 2.4 and rows 3 to 14.
    CRect box(textRect.left, vgTrunc(1 + v), W - 1, vgTrunc((H - 1) - v));
    // The title needs its own fit, because fontSize still holds the size found for the maker word.
    fitFontSize(oc, labelText, box.width(), box.height());
    oc->setFontColor(kWhiteCColor);
    oc->setFont(fontId, fontSize, 16);
    oc->drawString(labelText, box, 0, kCenterText);
    endDraw(context, oc);
}

void VGLogo::mouse(CDrawContext* context, CPoint& /*where*/, long buttons) { toggleMouse(context, buttons); }
