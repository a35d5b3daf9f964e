/*
 * Draws 24 lamps from top to bottom, in one of two modes chosen by decibelsOn. In decibel mode the
 * inherited value is compared with a table of amplitude thresholds; otherwise each lamp shows its
 * own entry of bitLevels. lampColor and lampLabel both follow the mode, so draw only handles the
 * layout.
 */
#include "VGVUBitMeter.h"

#include <cmath>
#include <cstdio>

#include "VGVertMeter.h"

namespace {

CColor blend(const CColor& on, const CColor& off, float e) {
    // Needs e within 0 to 1, or the sum could leave the byte range. Each product is truncated by
    // itself, so blending 255 with 255 at 0.5 gives 254.
    auto mix = [e](uint8_t a, uint8_t b) { return uint8_t(vgTrunc(float(a) * e) + vgTrunc(float(b) * (1.f - e))); };
    return CColor{mix(on.red, off.red), mix(on.green, off.green), mix(on.blue, off.blue), 255};
}

}  // namespace

VGVUBitMeter::VGVUBitMeter(const CRect& size, CControlListener* listener, long tag, CColor* palette)
    : VGControl(size, listener, tag, palette) {
    static const float kMarks[25] = {1,   0,   -1,  -2,  -3,  -4,  -6,  -8,  -10, -12,  -14,  -16, -20,
                                     -24, -28, -32, -40, -48, -56, -64, -80, -96, -116, -128, -144};
    // The 25 marks are the edges of 24 lamps: lamp i covers marks[i + 1] up to marks[i].
    // Thresholds are linear amplitudes, so -6 dB becomes about 0.501.
    for (int i = 0; i < 25; ++i) {
        marks[i] = kMarks[i];
        thresholds[i] = powf(10.f, marks[i] * 0.05f);
    }
}

VGVUBitMeter::~VGVUBitMeter() = default;

void VGVUBitMeter::setBitLevels(const float* levels) {
    if (!levels) return;
    // The caller must supply 24 floats. Entry 0 belongs to the bottom lamp, since lampColor reads
    // 23 - i.
    for (int k = 0; k < 24; ++k) bitLevels[k] = levels[k];
    setDirty();
}

CColor VGVUBitMeter::lampColor(int i) const {
    const CColor off = lightColor(palette[0]), on = palette[2];
    if (!decibelsOn) {
        // A level that is not a number shows as no activity.
        float e = bitLevels[23 - i];
        if (!(e > 0.f)) e = 0.f;
        if (e > 1.f) e = 1.f;
        return blend(on, off, e);
    }
    const float v = value;
    if (!(v >= thresholds[i + 1])) return off;  // NaN included
    if (v > thresholds[i]) return v <= 1.f ? on : VGVertMeter::clipColor(on);
    // Only the lamp whose range holds v is blended. For v = 0.75, lamp 3 (-3 to -2 dB, 0.708 to
    // 0.794) gets e of about 0.49, the lamps below are fully on and those above are off.
    const float e = (v - thresholds[i + 1]) / (thresholds[i] - thresholds[i + 1]);
    const CColor c = blend(on, off, e);
    // Between 0 and +1 dB the top lamp shows a pure primary instead of a faint blend, so a slight
    // overload stands out.
    if (i == 0 && v > 1.f) {
        if (c.blue < c.red) return CColor{255, 0, 0, 255};
        if (c.green >= c.blue) return CColor{0, 255, 0, 255};
        return CColor{0, 0, 255, 255};
    }
    return c;
}

void VGVUBitMeter::lampLabel(int i, char* text, size_t size) const {
    if (decibelsOn)
        std::snprintf(text, size, "%3.0f", double(marks[i]));
    else
        std::snprintf(text, size, "%2d", 24 - i);
}

void VGVUBitMeter::draw(CDrawContext* context) {
    KTLDrawContext* oc = beginDraw(context);
    const int32_t W = width, H = height;
    oc->setFillColor(kWhiteCColor);
    oc->setFrameColor(kWhiteCColor);
    oc->fillRect(CRect(0, 0, W, H));
    oc->drawRect(CRect(0, 0, W, H));
    innerLeft = 1;
    innerTop = 1;
    innerRight = W - 1;
    innerBottom = H - 1;
    step = float(innerBottom - innerTop) / 72.f;
    for (int i = 0; i < 24; ++i) {
        // Each position is computed from i rather than by adding up rounded steps, so rounding
        // errors do not build up down the column.
        const int32_t y = vgTrunc(i * 3 * step + innerTop);
        const CRect square(innerLeft, y, innerRight, y + innerRight - innerLeft);
        oc->setFillColor(palette[1]);
        oc->fillEllipse(square);
        CRect lamp = square;
        lamp.inset(2, 2);
        oc->setFillColor(lampColor(i));
        oc->fillEllipse(lamp);
        if (showNumbers) {
            char text[32];
            lampLabel(i, text, sizeof text);
            fitFontSize(oc, "0123", lamp.width(), lamp.height());
            fontSize += 3;
            oc->setFont(fontId, fontSize, fontStyle);
            oc->setFontColor(palette[3]);
            oc->drawString(text, lamp, 0, kCenterText);
        }
    }
    endDraw(context, oc);
}

void VGVUBitMeter::mouse(CDrawContext* context, CPoint& /*where*/, long buttons) {
    toggleMouse(context, buttons, &showNumbers);
}
