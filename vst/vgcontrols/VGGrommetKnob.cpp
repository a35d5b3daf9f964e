/*
 * Builds the knob in layers, each partly covering the one before: a 300 degree pie, round dots at
 * its ends, a white hole that leaves a ring, the pointer dot, the centre disc and the text. One
 * angle derived from the value places both the ring and the pointer, so they turn together. The
 * text comes from the effect when there is one, otherwise from the display range.
 */
#include "VGGrommetKnob.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "audioeffect.h"

namespace {

constexpr double kDegToRad = 3.14159265358979323846 / 180.0;

// Brings an angle into [0, 360) by one turn at most.
float wrapOnce(float a) {
    // One turn is enough for values from 0 to 1, where the angles passed in stay between -210 and
    // 510.
    if (a < 0.f)
        a += 360.f;
    else if (a >= 360.f)
        a -= 360.f;
    return a;
}

}  // namespace

VGGrommetKnob::VGGrommetKnob(const CRect& size, CControlListener* listener, long tag, CColor* palette, AudioEffect* fx)
    : VGKnobBase(size, listener, tag, palette), effect(fx) {}

VGGrommetKnob::~VGGrommetKnob() = default;

void VGGrommetKnob::composeValueText(char* text, size_t size) {
    if (!text || size == 0) return;
    text[0] = 0;
    // With an effect present, ratio mode and integer snapping play no part.
    if (effect) {
        // Effects may write nothing for a parameter: start from an empty text.
        char display[256];
        std::memset(display, 0, sizeof display);
        effect->getParameterDisplay(static_cast<VstInt32>(tag), display);
        display[sizeof display - 1] = 0;
        std::snprintf(text, size, "%s %s", display, unitText);
        return;
    }
    const float span = displayMax - displayMin;
    float x = value * span + displayMin;
    if (ratioMode == 1) {
        // An x of 3 reads 1:4.0, -3 reads 4.0:1 and 0 reads 1.0:1.
        if (x > 0)
            std::snprintf(text, size, "1:%3.1f %s", x + 1, unitText);
        else
            std::snprintf(text, size, "%3.1f:1 %s", 1 - x, unitText);
        return;
    }
    if (integerSnap) {
        // Snapping drops the fraction and writes the value back: over a range of 0 to 10, 0.37
        // gives 3.7, then 3, and the value becomes 0.3.
        x = std::trunc(x);
        // An empty range has no position to snap to.
        if (span != 0.f) value = (x - displayMin) / span;
    }
    std::snprintf(text, size, span > 15 ? "%3.1f %s" : "%3.2f %s", x, unitText);
}

void VGGrommetKnob::draw(CDrawContext* context) {
    KTLDrawContext* oc = beginDraw(context);
    const int32_t W = width, H = height;
    const CColor* p = palette;
    oc->setFillColor(kWhiteCColor);
    oc->setFrameColor(kWhiteCColor);
    oc->fillRect(CRect(0, 0, W, H));
    oc->drawRect(CRect(0, 0, W, H));

    const CRect R(1, 1, W - 1, H - 1);
    // An eighth of the inner width is both the ring's thickness and the dots' diameter.
    const float s = static_cast<float>(W - 2) * 0.125f;
    // Values 0, 0.5 and 1 give -120, 30 and 180 degrees. The pointer sits 330 further on, so it
    // travels from 210 through the top to 150.
    const float t = value * 300.f - 120.f;

    oc->setFillColor(p[1]);
    // Arc angles start at three o'clock while dot angles start at the top, hence the 90 degree
    // difference between the two.
    oc->drawArc(R, wrapOnce(t - 90.f), wrapOnce(t + 210.f), 1);

    const int32_t A = vgTrunc(s * 0.5f);
    CRect R2 = R;
    // Insetting by half a dot keeps the dots inside the disc. At a width of 66, a dot 8 wide moves
    // across 56 pixels and just fills the 64 available.
    R2.inset(A, A);
    const double W2 = R2.width(), H2 = R2.height();
    auto dot = [&](float alpha) {
        const double a = alpha * kDegToRad;
        const int32_t x = R.left + vgTrunc((std::sin(a) + 1) * 0.5 * W2 + 0.5);
        const int32_t y = R.top + vgTrunc((1 - std::cos(a)) * 0.5 * H2 + 0.5);
        return CRect(x, y, vgTrunc(x + s), vgTrunc(y + s));
    };
    oc->fillEllipse(dot(wrapOnce(t)));
    oc->fillEllipse(dot(wrapOnce(t + 300.f)));

    const int32_t P = vgTrunc(s);
    CRect hole = R;
    hole.inset(P, P);
    oc->setFillColor(kWhiteCColor);
    oc->fillEllipse(hole);

    // Halfway between the ring's ends at 300 and 360, so the pointer stays centred in the notch.
    const CRect pointer = dot(wrapOnce(t + 330.f));
    oc->setFillColor(p[2]);
    oc->setFrameColor(darkColor(p[2]));
    oc->fillEllipse(pointer);
    oc->drawEllipse(pointer);

    CRect R4 = R;
    R4.inset(2 * P, 2 * P);
    oc->setFillColor(lightColor(p[0]));
    oc->setFrameColor(p[0]);
    oc->fillEllipse(R4);
    oc->drawEllipse(R4);

    char text[600];
    composeValueText(text, sizeof text);
    // Fitting a fixed sample instead of the real text keeps the font size steady while the value
    // changes.
    fitFontSize(oc, "0123", R4.width(), R4.height());
    oc->setFontColor(p[3]);
    // The text may spread over the full knob width, since it can be longer than the sample that
    // was fitted to the centre disc.
    oc->drawString(text, CRect(R.left, R4.top, R.right, R4.bottom - 2), 0, kCenterText);
    endDraw(context, oc);
}
