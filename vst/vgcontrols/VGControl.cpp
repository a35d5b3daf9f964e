/*
 * Supplies the shared drawing cycle, font fitting and click handling for the controls. A draw gets
 * an offscreen context from beginDraw, paints in coordinates that start at 0,0, and passes it to
 * endDraw, which copies it into place and frees it. Mouse input changes the value or a flag and
 * then tells the listener. The font size is kept between calls, so shrinkFontToFit starts from
 * whatever fitFontSize last chose.
 */
#include "VGControl.h"

#include <climits>
#include <cmath>
#include <cstring>

int32_t vgTrunc(double v) {
    // NaN is the one value unequal to itself. The limits are tested before the cast because
    // converting an out-of-range double to int is undefined.
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

namespace {

void copyText(char (&dst)[256], const char* src) {
    if (!src) src = "";
    std::strncpy(dst, src, sizeof dst - 1);
    // strncpy leaves no terminator when the source fills the space, so the last byte is set by
    // hand.
    dst[sizeof dst - 1] = 0;
}

}  // namespace

// The palette pointer is kept, not copied, so the colours must outlive the control.
VGControl::VGControl(const CRect& size, CControlListener* listener, long tag, CColor* pal)
    : CControl(size, listener, tag, nullptr),
      width(size.right - size.left),
      height(size.bottom - size.top),
      textRect(0, 0, 0, 0),
      palette(pal),
      sizeRect(size) {
    unitText[0] = 0;
    labelText[0] = 0;
    value = 1.0f;
}

VGControl::~VGControl() = default;

void VGControl::setUnitText(const char* text) {
    copyText(unitText, text);
    setDirty();
}

void VGControl::setLabelText(const char* text) {
    copyText(labelText, text);
    setDirty();
}

CColor VGControl::lightColor(const CColor& c) {
    // The sums are done in int, so they cannot wrap at 255: a component of 100 becomes 355 / 2 =
    // 177.
    return CColor{static_cast<uint8_t>((c.red + 255) / 2), static_cast<uint8_t>((c.green + 255) / 2),
                  static_cast<uint8_t>((c.blue + 255) / 2), 255};
}

CColor VGControl::darkColor(const CColor& c) {
    return CColor{static_cast<uint8_t>(c.red / 2), static_cast<uint8_t>(c.green / 2), static_cast<uint8_t>(c.blue / 2),
                  255};
}

// Measures the sample at size 128 and scales in proportion, then caps the result by height. With a
// box 60 by 20 and a sample 200 wide at 128, width allows 38 and height 18, so 18 is chosen.
void VGControl::fitFontSize(CDrawContext* context, const char* sample, int boxWidth, int boxHeight) {
    if (!context) return;
    context->setFont(fontId, 128, fontStyle);
    long w = context->getStringWidth(sample);
    int32_t bound = vgTrunc(static_cast<float>(boxHeight) / 140.f * 128.f);
    // An empty sample measures nothing: the height bound alone decides.
    fontSize = w > 0 ? vgTrunc(static_cast<float>(boxWidth) / static_cast<float>(w) * 128.f) : bound;
    if (fontSize > bound) fontSize = bound;
    context->setFont(fontId, fontSize, fontStyle);
}

void VGControl::shrinkFontToFit(CDrawContext* context, const char* text, int roomWidth) {
    if (!context) return;
    context->setFont(fontId, fontSize, fontStyle);
    if (context->getStringWidth(text) <= roomWidth) return;
    // A first guess from the width at 128, as fitFontSize measures; then down until it fits.
    context->setFont(fontId, 128, fontStyle);
    const long w = context->getStringWidth(text);
    if (w <= 0) return;
    int32_t size = vgTrunc(static_cast<float>(roomWidth) / static_cast<float>(w) * 128.f);
    // The current size has just proved too wide, so the search starts at least one below it even
    // when the estimate comes out higher.
    if (size >= fontSize) size = fontSize - 1;
    for (; size > 1; --size) {
        context->setFont(fontId, size, fontStyle);
        if (context->getStringWidth(text) <= roomWidth) break;
    }
    // Size 1 is the floor and is taken without measuring, so a very narrow room can still be
    // overrun.
    fontSize = size < 1 ? 1 : size;
    context->setFont(fontId, fontSize, fontStyle);
}

// The caller owns the returned context and must pass it to endDraw, which deletes it.
KTLDrawContext* VGControl::beginDraw(CDrawContext* context, bool antialias) {
    auto* oc = new KTLDrawContext(context ? context->getFrame() : nullptr, width, height, kBlackCColor);
    if (antialias) {
        oc->setDrawMode(kAntialias);
        oc->setLineWidth(1);
    }
    return oc;
}

void VGControl::endDraw(CDrawContext* context, COffscreenContext* offscreen) {
    // The copy has to come before the delete; clearing the dirty mark last records that the
    // picture is up to date.
    offscreen->copyFrom(context, sizeRect, CPoint(0, 0));
    delete offscreen;
    setDirty(false);
}

void VGControl::draw(CDrawContext* context) {
    auto* oc = new COffscreenContext(context ? context->getFrame() : nullptr, width, height, kBlackCColor);
    oc->setDrawMode(kAntialias);
    oc->setLineWidth(1);
    CRect all(0, 0, width, height);
    oc->setFillColor(kWhiteCColor);
    oc->setFrameColor(kWhiteCColor);
    oc->fillRect(all);
    oc->drawRect(all);
    float v = value;
    // At value 1 this gives red 255, green 0, blue 127; at 0 it gives pure green.
    CColor c{static_cast<uint8_t>(vgTrunc(v * 255.f)), static_cast<uint8_t>(vgTrunc((1.f - v) * 255.f)),
             static_cast<uint8_t>(vgTrunc(v * 0.5f * 255.f)), 255};
    oc->setFillColor(c);
    oc->fillEllipse(all);
    // The white ellipse shrinks as the value grows: at 0 it covers the coloured one entirely, at 1
    // it closes to the centre and leaves a full disc.
    int32_t dy = vgTrunc(static_cast<float>(height / 2) * v);
    int32_t dx = vgTrunc(static_cast<float>(width / 2) * v);
    oc->setFillColor(kWhiteCColor);
    oc->fillEllipse(CRect(dx, dy, width - dx, height - dy));
    endDraw(context, oc);
}

void VGControl::mouse(CDrawContext* context, CPoint& where, long buttons) {
    // Up and down across the height; Shift moves a quarter as far.
    const int32_t mid = size.top + height / 2 - 1;
    dragMouse(
        context, where, buttons,
        [this, mid](const CPoint& p) { return static_cast<float>(p.v - mid) / static_cast<float>(height); }, 4.f);
}

void VGControl::toggleMouse(CDrawContext* context, long buttons, bool* flag) {
    if (!bMouseEnabled || !context) return;
    if (buttons == -1) buttons = context->getMouseButtons();
    if (!(buttons & kLButton)) return;
    // The listener gets modified clicks first; if it returns true, nothing is flipped or reported.
    if (listener && (buttons & kVGModifierMask))
        if (listener->controlModifierClicked(context, this, buttons)) return;
    if (flag) {
        *flag = !*flag;
        // The flag path leaves the value alone, so the control has to be marked dirty explicitly.
        setDirty();
    } else {
        // Anything that truncates to zero counts as off, so 0.7 goes to 1 and 1 goes to 0.
        value = std::trunc(value) == 0.f ? 1.0f : 0.0f;
    }
    if (listener) {
        // The change is reported inside a begin and end pair so that it counts as one complete
        // edit.
        beginEdit();
        listener->valueChanged(context, this);
        endEdit();
    }
    doIdleStuff();
}
