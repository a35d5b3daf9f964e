#include "VGMagicEye.h"

#include <cmath>
#include <cstdio>

VGMagicEye::VGMagicEye(const CRect& size, CControlListener* listener, long tag, CColor* palette)
    : VGControl(size, listener, tag, palette), dbTable(new float[kTableSize]) {
    for (int i = 0; i < kTableSize; ++i) dbTable[i] = static_cast<float>(20.0 * std::log10((i + 1) * (1.0 / 32768.0)));
    degreesPerDb = 180.0f / dbTable[0];
    value = 0.0f;
}

VGMagicEye::~VGMagicEye() { delete[] dbTable; }

int32_t VGMagicEye::tableIndex(float level) {
    // Compared before converting: a very loud or infinite level would overflow the conversion.
    if (!(level > 0.0f)) return 0;
    const float i = level * 32768.0f;
    return i < static_cast<float>(kTableSize - 1) ? static_cast<int32_t>(i) : kTableSize - 1;
}

void VGMagicEye::arcs(float leftDb, float rightDb, Arc out[3]) const {
    // In single precision the bottom of the table is exactly 180°, so silence gives an empty arc
    // rather than one a hair past a full turn.
    const float aL = leftDb * degreesPerDb;
    const float aR = rightDb * degreesPerDb;
    if (orientation == 0) {
        out[0] = {aR - 90.0f, 90.0f};
        out[1] = {-270.0f, -aL - 90.0f};
        out[2] = {89.0f, 91.0f};
    } else {
        out[0] = {-90.0f, aR - 90.0f};
        out[1] = {270.0f - aL, 270.0f};
        out[2] = {269.0f, -89.0f};
    }
}

void VGMagicEye::composeText(char* out, size_t size) const {
    const float dbL = levelDb(leftLevel);
    const float dbR = channels == 1 ? dbL : levelDb(rightLevel);
    std::snprintf(out, size, "%3.1f %s", double(dbL > dbR ? dbL : dbR), unitText);
}

void VGMagicEye::draw(CDrawContext* context) {
    KTLDrawContext* oc = beginDraw(context);
    const int32_t W = width, H = height;
    eyeRect = CRect(3, 3, W - 3, H - 3);
    pupilRect = CRect(vgTrunc(3 + 0.3 * (W - 6)), vgTrunc(3 + 0.3 * (H - 6)), vgTrunc((W - 3) - 0.3 * (W - 6)),
                      vgTrunc((H - 3) - 0.3 * (H - 6)));
    oc->setFillColor(kWhiteCColor);
    oc->setFrameColor(kWhiteCColor);
    oc->fillRect(CRect(0, 0, W, H));
    oc->drawRect(CRect(0, 0, W, H));

    const float dbL = levelDb(leftLevel);
    const float dbR = channels == 1 ? dbL : levelDb(rightLevel);

    oc->setFrameColor(kBlackCColor);
    oc->drawEllipse(CRect(1, 1, W - 1, H - 1));
    const CColor& hi = palette[2];
    oc->setFillColor(CColor{static_cast<unsigned char>(hi.red >> 1), static_cast<unsigned char>(hi.green >> 1),
                            static_cast<unsigned char>(hi.blue >> 1), 255});
    oc->fillEllipse(eyeRect);

    Arc a[3];
    arcs(dbL, dbR, a);
    oc->setFillColor(hi);
    for (const Arc& arc : a) oc->drawArc(eyeRect, arc.start, arc.end, 1);

    oc->setFillColor(palette[1]);
    oc->fillEllipse(pupilRect);

    char text[300];
    composeText(text, sizeof text);
    fitFontSize(oc, "0.00", pupilRect.width(), pupilRect.height());
    fontSize -= 2;
    // Sized for four digits; a longer read-out (a level of -10 dB or less) takes a smaller size
    // rather than lose its sign to the pupil's edge.
    shrinkFontToFit(oc, text, pupilRect.width());
    oc->setFontColor(palette[0]);
    oc->drawString(text, pupilRect, 0, kCenterText);
    endDraw(context, oc);
}

void VGMagicEye::mouse(CDrawContext* context, CPoint& /*where*/, long buttons) { toggleMouse(context, buttons); }
