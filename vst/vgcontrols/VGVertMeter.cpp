/*
 * Draws twelve lamps from top to bottom, lighting each one whose amplitude threshold the inherited
 * value exceeds. The constructor fills the threshold table from decibel marks, and draw compares
 * against it without blending. Once the value passes 1.0, the lit lamps all switch to the colour
 * from clipColor.
 */
#include "VGVertMeter.h"

#include <cmath>
#include <cstdio>

VGVertMeter::VGVertMeter(const CRect& size, CControlListener* listener, long tag, CColor* palette)
    : VGControl(size, listener, tag, palette) {
    static const float kMarks[13] = {6, 0, -3, -6, -9, -12, -15, -18, -24, -36, -48, -60, -120};
    for (int i = 0; i < 13; ++i) {
        marks[i] = kMarks[i];
        thresholds[i] = powf(10.f, marks[i] * 0.05f);
    }
    showNumbers = false;
}

VGVertMeter::~VGVertMeter() = default;

// Red is tested against blue alone, so red wins even where green is larger: (100, 200, 50) becomes
// (255, 25, 6). A grey falls through to green. Alpha is kept.
CColor VGVertMeter::clipColor(const CColor& p) {
    CColor c = p;
    if (p.red > p.blue) {
        c.red = 255;
        c.green = p.green >> 3;
        c.blue = p.blue >> 3;
    } else if (p.blue > p.green) {
        c.blue = 255;
        c.red = p.red >> 3;
        c.green = p.green >> 3;
    } else {
        c.green = 255;
        c.red = p.red >> 3;
        c.blue = p.blue >> 3;
    }
    return c;
}

void VGVertMeter::draw(CDrawContext* context) {
    KTLDrawContext* oc = beginDraw(context);
    const int32_t W = width, H = height;
    const CColor* p = palette;
    oc->setFillColor(kWhiteCColor);
    oc->setFrameColor(kWhiteCColor);
    oc->fillRect(CRect(0, 0, W, H));
    oc->drawRect(CRect(0, 0, W, H));

    innerLeft = 1;
    innerTop = 1;
    innerRight = W - 1;
    innerBottom = H - 1;
    // A lamp takes three steps, a twelfth of the inner height.
    step = static_cast<float>(H - 2) / 36.f;
    const float v = value;
    for (int i = 0; i < 12; ++i) {
        const int32_t y = vgTrunc(i * 3 * step + 1);
        CRect square(1, y, W - 1, y + W - 2);
        oc->setFillColor(p[1]);
        oc->fillEllipse(square);
        CRect lamp = square;
        lamp.inset(2, 2);
        CColor c = lightColor(p[0]);
        // At v = 0.5, just under the -6 dB threshold of 0.501, lamps 4 to 11 light. A NaN fails
        // the comparison and leaves the lamps unlit.
        if (v > thresholds[i]) c = v > 1.0f ? clipColor(p[2]) : p[2];
        oc->setFillColor(c);
        oc->fillEllipse(lamp);
        if (showNumbers) {
            char text[32];
            std::snprintf(text, sizeof text, "%3.0f", marks[i]);
            // Fitting a fixed sample rather than the label gives the lamps one common text size.
            fitFontSize(oc, "0123", lamp.width(), lamp.height());
            fontSize += 3;
            oc->setFont(fontId, fontSize, fontStyle);
            oc->setFontColor(p[3]);
            oc->drawString(text, lamp, 0, kCenterText);
        }
    }
    endDraw(context, oc);
}

void VGVertMeter::mouse(CDrawContext* context, CPoint& /*where*/, long buttons) {
    toggleMouse(context, buttons, &showNumbers);
}
