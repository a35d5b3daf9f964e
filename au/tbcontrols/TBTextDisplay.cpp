/*
 * Draws a text box with Quartz: filled background, one-unit frame, then one line of text. The
 * setters only write into the 256-byte text buffer, and draw reads it later, so the newest write
 * is what appears. When the control is bound, draw first overwrites that buffer with the parameter
 * value, which replaces whatever a setter stored.
 */
#include "TBTextDisplay.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "TBDrawing.h"

namespace {
// 1/255, which maps a colour component of 255 to 1.0, the full scale of Quartz.
const float kUnit = 0.003921569f;

// Cuts at 255 characters; strncpy leaves no terminator on a cut string, so the last byte is set by
// hand. dst must hold 256 bytes.
void copyText(char* dst, const char* src) {
    std::strncpy(dst, src, 255);
    dst[255] = 0;
}
}  // namespace

TBTextDisplay::TBTextDisplay(TBEditor* editor, long x, long y, long width, long height, TBColor text_, TBColor fill,
                             TBColor frame, const char* font, float size, long align, long parameterID)
    : TBControl(editor, x, y, width, height, 0x7FFF, parameterID) {
    textColor = text_;
    fillColor = fill;
    frameColor = frame;
    fontSize = size;
    alignment = static_cast<SInt32>(align);
    fontName = new char[256];
    copyText(fontName, font ? font : "");
    text = new char[256];
    text[0] = 0;
    ready = true;
}

TBTextDisplay::~TBTextDisplay() {
    delete[] fontName;
    delete[] text;
}

// Null keeps the current text.
void TBTextDisplay::setText(const char* t) {
    if (t) copyText(text, t);
}

// Turns an amplitude into decibels: 2 gives "+6.02 dB", 0.5 gives "-6.02 dB", 0.000001 gives
// "-120.0 dB". Zero, negative and NaN input fail the test and give "-oo dB", so log10 sees
// positive values only.
void TBTextDisplay::formatDb(float x, char* out, size_t outSize) {
    char number[64];
    if (x > 0.0f) {
        const float d = 20.0f * std::log10(x);
        if (d >= 0.01f)
            std::snprintf(number, sizeof number, "+%.2f", d);
        else if (std::fabs(d) >= 100.0f)
            std::snprintf(number, sizeof number, "%.1f", d);
        else
            std::snprintf(number, sizeof number, "%.2f", d);
    } else {
        std::strcpy(number, "-oo");
    }
    std::snprintf(out, outSize, "%s dB", number);
}

void TBTextDisplay::setText_dB(float value) { formatDb(value, text, 256); }

void TBTextDisplay::setText_int(long value) { std::snprintf(text, 256, "%ld", value); }

void TBTextDisplay::draw(CGContextRef c, unsigned long portBottom) {
    // Flips y, because Quartz counts upwards: portBottom 300 and bounds.bottom 120 put the lower
    // edge at 180.
    const CGRect r =
        CGRectMake(bounds.left, static_cast<CGFloat>(static_cast<long>(portBottom) - bounds.bottom), width, height);
    CGContextSetShouldAntialias(c, false);
    CGContextSetRGBFillColor(c, fillColor.red * kUnit, fillColor.green * kUnit, fillColor.blue * kUnit, 1.0f);
    CGContextFillRect(c, r);
    CGContextSetRGBStrokeColor(c, frameColor.red * kUnit, frameColor.green * kUnit, frameColor.blue * kUnit, 1.0f);
    CGContextSetLineWidth(c, 1.0f);
    // The half-unit inset centres the line on whole pixels, keeping it sharp and inside the box.
    CGContextStrokeRect(c, CGRectMake(r.origin.x + 0.5f, r.origin.y + 0.5f, r.size.width - 1, r.size.height - 1));

    if (bound) std::snprintf(text, 256, "%.0f ms", tbParameterValue(*this));

    CGContextSetShouldAntialias(c, true);
    CGContextSetShouldSmoothFonts(c, true);
    CGContextSelectFont(c, fontName, fontSize, kCGEncodingMacRoman);
    CGContextSetRGBFillColor(c, textColor.red * kUnit, textColor.green * kUnit, textColor.blue * kUnit, 1.0f);
    const size_t len = std::strlen(text);
    CGFloat x = r.origin.x;
    if (alignment == 1 || alignment == 2) {
        // Invisible drawing from 0 paints nothing but advances the text position, which then
        // equals the text width. Fill mode must be restored before the real drawing. With width
        // 100 and text 40, centring adds 30 and right alignment 60.
        CGContextSetTextDrawingMode(c, kCGTextInvisible);
        CGContextShowTextAtPoint(c, 0, 0, text, len);
        const CGFloat tw = CGContextGetTextPosition(c).x;
        CGContextSetTextDrawingMode(c, kCGTextFill);
        x += alignment == 1 ? (r.size.width - tw) / 2 : r.size.width - tw;
    }
    const CGFloat y = r.origin.y + 4;
    if (std::strncmp(text, "-oo", 3) == 0) {
        // The two minus signs of the infinity sign overlap a little.
        CGContextShowTextAtPoint(c, x, y, text, 2);
        const CGPoint p = CGContextGetTextPosition(c);
        // Draws the second "o" and the rest 1.5 units further left, so that both circles join into
        // an infinity sign.
        CGContextShowTextAtPoint(c, p.x - 1.5f, y, text + 2, len - 2);
    } else {
        CGContextShowTextAtPoint(c, x, y, text, len);
    }
}
