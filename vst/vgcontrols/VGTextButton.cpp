/*
 * Draws a capsule with a caption on the left and a round lamp on the right, both following the
 * inherited value. Each draw works out the caption and lamp boxes again from the current size,
 * fits the font, then paints from the outer capsule inwards. Mouse input goes to toggleMouse.
 */
#include "VGTextButton.h"

#include <cstring>

VGTextButton::VGTextButton(const CRect& size, CControlListener* listener, long tag, CColor* palette)
    : VGControl(size, listener, tag, palette) {
    onText[0] = 0;
}

VGTextButton::~VGTextButton() = default;

void VGTextButton::setOnText(const char* text) {
    // A null text gives an empty caption. strncpy adds no terminator when the source fills the
    // count, so the last byte is set separately.
    std::strncpy(onText, text ? text : "", sizeof onText - 1);
    onText[sizeof onText - 1] = 0;
    setDirty();
}

void VGTextButton::draw(CDrawContext* context) {
    KTLDrawContext* oc = beginDraw(context);
    const int32_t W = width, H = height;
    const CColor* p = palette;
    oc->setFillColor(kWhiteCColor);
    oc->setFrameColor(kWhiteCColor);
    oc->fillRect(CRect(0, 0, W, H));
    oc->drawRect(CRect(0, 0, W, H));

    int32_t a = vgTrunc(H * 0.125 + 0.5);
    textRect = CRect(vgTrunc((H * 0.125 + 0.5) * 3), a, W - H, H - a);
    int32_t b = vgTrunc(H * 0.25 + 0.5);
    // Width and height are both H - 2 * b, which makes the lamp a circle: H = 32 gives b = 8 and a
    // diameter of 16.
    ovalRect = CRect(W - b - (H - 2 * b), b, W - b, H - b);
    // The font fits the wider of the two captions: either one fits its box, and the caption keeps its size
    // when the button switches.
    oc->setFont(fontId, 128, fontStyle);
    const char* widest = oc->getStringWidth(onText) > oc->getStringWidth(labelText) ? onText : labelText;
    fitFontSize(oc, widest, textRect.width(), textRect.height());

    oc->setFillColor(p[1]);
    oc->fillEllipse(CRect(0, 0, H, H));
    oc->fillEllipse(CRect(W - H, 0, W, H));
    oc->fillRect(CRect(H / 2, 0, W - H / 2, H));

    const int32_t s = H >> 4;
    oc->setFillColor(kWhiteCColor);
    oc->fillEllipse(CRect(3 * s, 3 * s, 13 * s, H - 3 * s));
    oc->fillEllipse(CRect(W - 13 * s, 3 * s, W - 3 * s, H - 3 * s));
    oc->fillRect(CRect(H / 2 - 1, 3 * s, W - H / 2 + 1, H - 3 * s));

    const bool on = value > 0.5f;
    oc->setLineWidth(1);
    oc->setFillColor(on ? p[2] : lightColor(p[0]));
    oc->setFrameColor(on ? darkColor(p[2]) : p[0]);
    oc->fillEllipse(ovalRect);
    oc->drawEllipse(ovalRect);

    oc->setFontColor(p[3]);
    // Raises the text only after the font was fitted to the full height; at H = 32 the box shrinks
    // from 24 to 18. The next draw rebuilds textRect, so the cut does not add up.
    textRect.bottom -= textRect.height() >> 2;
    oc->drawString(on ? onText : labelText, textRect, 0, kLeftText);
    endDraw(context, oc);
}

void VGTextButton::mouse(CDrawContext* context, CPoint& /*where*/, long buttons) { toggleMouse(context, buttons); }
