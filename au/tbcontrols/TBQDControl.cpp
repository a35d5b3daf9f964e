// QuickDraw controls: offscreen drawing at scale, star field, copy onto the window.
#include "TBQDControl.h"

#include <algorithm>
#include <cmath>

#include "TBEditor.h"

#ifdef TAMBLOR_TB_LOG_MAPPING
TBQDControl::TBQDControl(TBEditor* ed, long x, long y, long w, long h, long maximum, long parameterID, float sc,
                         long log)
    : TBControl(ed, x, y, w, h, maximum, parameterID), scale(sc) {
    // Has to be stored before init runs, which reads it to choose the mapping.
    logMapping = SInt32(log);
    init(parameterID);
}
#else
TBQDControl::TBQDControl(TBEditor* ed, long x, long y, long w, long h, long maximum, long parameterID, float sc)
    : TBControl(ed, x, y, w, h, maximum, parameterID), scale(sc) {
    init(parameterID);
}
#endif

// Second half of both constructors: sizes the offscreen world from the control's bounds, so 20 by
// 10 at scale 3 becomes 60 by 30, then moves a bound control to its parameter's present value.
void TBQDControl::init(long parameterID) {
    offscreenRect.top = 0;
    offscreenRect.left = 0;
    offscreenRect.bottom = SInt16(std::trunc(float(bounds.bottom - bounds.top) * scale));
    offscreenRect.right = SInt16(std::trunc(float(bounds.right - bounds.left) * scale));
    savedClip = NewRgn();
    clipRegion = NewRgn();
    RectRgn(clipRegion, &bounds);
    // savedDevice is fetched only here; draw renews savedPort each time but goes back to this
    // device.
    GetGWorld(&savedPort, &savedDevice);
    // A failed allocation leaves null, which draw and the destructor test for.
    if (NewGWorld(&offscreen, 32, &offscreenRect, nullptr, nullptr, 0) != noErr) offscreen = nullptr;

    if (parameterID >= 0) {
        valueMax = parameter.ParamInfo().maxValue;
        valueMin = parameter.ParamInfo().minValue;
        if (bound) {
            double v = parameter.GetValue();
            // NaN stands for "not mapped yet". For a range of 20 to 20000 and the value 200, the
            // log mapping gives 1/3 and the linear one about 0.009; over a control range of 0 to
            // 32767 that is 10922 or 295.
            double fraction = NAN;
#ifdef TAMBLOR_TB_LOG_MAPPING
            if (logMapping == 1 && valueMin > 0 && valueMax > valueMin && v > 0)
                fraction = (std::log(v) - std::log(double(valueMin))) /
                           (std::log(double(valueMax)) - std::log(double(valueMin)));
#endif
            // a range with no width, or a log mapping the range cannot take, maps linearly or not at all
            if (std::isnan(fraction) && valueMax > valueMin) fraction = (v - valueMin) / (double(valueMax) - valueMin);
            if (!std::isfinite(fraction)) fraction = 0;
            fraction = std::clamp(fraction, 0.0, 1.0);
            SInt32 minimum = GetControl32BitMinimum(controlRef);
            // Subtracted as unsigned, so a control range wider than a signed 32-bit number does
            // not overflow.
            double span = double(uint32_t(GetControl32BitMaximum(controlRef)) - uint32_t(minimum));
            SetControl32BitValue(controlRef, SInt32(double(minimum) + std::trunc(span * fraction)));
        }
    }
    quickDraw = true;
    mouseIsDown = 0;
    ready = true;
}

TBQDControl::~TBQDControl() {
    if (offscreen) DisposeGWorld(offscreen);
    offscreen = nullptr;
    DisposeRgn(savedClip);
    DisposeRgn(clipRegion);
}

void TBQDControl::setLabelStr(const char* text) { CopyCStringToPascal(text ? text : "", labelStr); }
void TBQDControl::setNameStr(const char* text) { CopyCStringToPascal(text ? text : "", nameStr); }

CGRect TBQDControl::getCGBoundsRect() {
    HIRect r;
    if (!controlRef || HIViewGetBounds(controlRef, &r) != noErr) return CGRectZero;
    return r;
}

// Text size is taken as proportional to width: a string 512 wide at 128 in a box 100 wide gives
// 25. fontSize is only lowered, so the caller must first set it to the largest size wanted and
// choose the font.
void TBQDControl::adjustFontSize(ConstStr255Param s, long w, long h) {
    TextSize(128);
    long textWidth = StringWidth(s);
    FontInfo info;
    GetFontInfo(&info);
    long line = long(info.ascent) + info.descent + info.leading;
    // an empty string puts no limit on the width; sizes stay within what a 16-bit size can hold
    auto limit = [](double size) { return SInt16(std::clamp(std::trunc(size), 0.0, 32767.0)); };
    if (textWidth > 0) {
        SInt16 s1 = limit(double(w) / double(textWidth) * 128.0);
        if (s1 < fontSize) fontSize = s1;
    }
    if (line > 0) {
        SInt16 s2 = limit(double(h) / double(line) * 128.0);
        if (s2 < fontSize) fontSize = s2;
    }
    TextSize(fontSize);
}

void TBQDControl::shrinkFontToFit(const char* text, short length, long w) {
    TextSize(fontSize);
    if (TextWidth(text, 0, length) <= w) return;
    // A first guess from the width at 128, as adjustFontSize measures; then down until it fits.
    TextSize(128);
    const long textWidth = TextWidth(text, 0, length);
    if (textWidth <= 0) {
        TextSize(fontSize);
        return;
    }
    SInt16 size = SInt16(std::clamp(std::trunc(double(w) / double(textWidth) * 128.0), 0.0, 32767.0));
    // Widths need not scale exactly, so the guess can come out no smaller than the size that just
    // failed.
    if (size >= fontSize) size = SInt16(fontSize - 1);
    // Size 1 is accepted without measuring, so the text may still be too wide there.
    for (; size > 1; --size) {
        TextSize(size);
        if (TextWidth(text, 0, length) <= w) break;
    }
    // Size 0 would be the port's default size, not the smallest.
    fontSize = size < 1 ? 1 : size;
    TextSize(fontSize);
}

// Works in window coordinates and goes through the whole editor's stars; the clip set by draw
// keeps only what falls within this control.
void TBQDControl::drawBG() {
    PenSize(16, 16);
    RGBForeColor(&backColor);
    PaintRect(&bounds);
    for (SInt32 i = 0; i < editor->starCount; ++i) {
        MoveTo(SInt16(editor->starX[i]), SInt16(editor->starY[i]));
        RGBForeColor(&editor->starColor);
        Rect star{SInt16(editor->starY[i]), SInt16(editor->starX[i]), SInt16(editor->starY[i] + 4),
                  SInt16(editor->starX[i] + 4)};
        PaintOval(&star);
    }
}

// Refreshes the bounds, lets drawQD paint into the offscreen world, then returns to the window's
// port, paints the background and scales the picture onto it. drawQD can count on a canvas filled
// with backColor and a pen mode of patCopy.
void TBQDControl::draw(CGContextRef, unsigned long) {
    if (!quickDraw || !ready) return;
    HIRect r;
    if (controlRef && HIViewGetBounds(controlRef, &r) == noErr) {
        bounds.top = SInt16(std::trunc(r.origin.y));
        bounds.left = SInt16(std::trunc(r.origin.x));
        bounds.bottom = SInt16(std::trunc(r.origin.y + r.size.height));
        bounds.right = SInt16(std::trunc(r.origin.x + r.size.width));
    } else {
        bounds = Rect{0, 0, 0, 0};
    }
    RectRgn(clipRegion, &bounds);
    GetPort(&savedPort);
    if (!offscreen) return;

    PixMapHandle pixels = GetGWorldPixMap(offscreen);
    // The pixels must stay locked from the first offscreen drawing until CopyBits has read them.
    LockPixels(pixels);
    SetGWorld(offscreen, nullptr);
    // From here on width and height are offscreen pixels, which the default drawQD relies on.
    width = offscreenRect.right - offscreenRect.left;
    height = offscreenRect.bottom - offscreenRect.top;
    PenMode(patCopy);
    RGBForeColor(&backColor);
    PaintRect(&offscreenRect);
    drawQD();

    SetGWorld(savedPort, savedDevice);
    GetClip(savedClip);
    SetClip(clipRegion);
    RGBBackColor(&backColor);
    RGBForeColor(&foreColor);
    PenMode(patCopy);
    drawBG();

    // drawBG changes the fore colour, and CopyBits tints the picture with the port's fore and back
    // colours.
    RGBBackColor(&backColor);
    RGBForeColor(&foreColor);
    Rect source;
    GetPortBounds(offscreen, &source);
    // srcOr combines the picture with what the window already shows instead of replacing it, so
    // the background has to be painted first.
    CopyBits(GetPortBitMapForCopyBits(offscreen), GetPortBitMapForCopyBits(savedPort), &source, &bounds, srcOr,
             nullptr);
    UnlockPixels(pixels);
    SetClip(savedClip);
}

void TBQDControl::drawQD() {
    long v = controlRef ? long(GetControl32BitValue(controlRef)) : 0;
    auto s16 = [](long x) { return SInt16(std::clamp(x, -32768L, 32767L)); };
    PenSize(s16(long(scale)), s16(long(scale)));
    RGBForeColor(&backColor);
    PaintRect(&offscreenRect);
    RGBColor c{UInt16(v), UInt16(~v & 0xFFFF), UInt16(v >> 1)};
    RGBForeColor(&c);
    PaintOval(&offscreenRect);
    Rect inner = offscreenRect;
    // At value 0 the inner oval covers the disc completely; at 1 it is inset by half the size and
    // the disc stays visible. The clamp keeps larger products within a short.
    InsetRect(&inner, s16(v * (width >> 1)), s16(v * (height >> 1)));
    RGBForeColor(&backColor);
    PaintOval(&inner);
}
