// Text on DejaVu faces through cairo: QuickDraw text and the font choices Quartz shares.
#include "internal.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace carbon {

namespace {

// Mac Roman 0x80..0xFF as Unicode
const uint16_t kMacRoman[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5,
    0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4,
    0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6,
    0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265,
    0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF,
    0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5,
    0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044,
    0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9,
    0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7};

// Encodes in one, two or three bytes; the three-byte form is enough because kMacRoman holds 16-bit
// values. For example 0x00C4 becomes C3 84, and 0x2022 becomes E2 80 A2.
void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80)
        out += char(cp);
    else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

const char* kSans = "DejaVu Sans";
const char* kSerif = "DejaVu Serif";
const char* kMono = "DejaVu Sans Mono";

// QuickDraw's condense and extend change the spacing by one pixel per character.
int faceSpacing(Style face) {
    int s = 0;
    if (face & condense) s -= 1;
    if (face & extend) s += 1;
    return s;
}

// A port whose size is zero or negative is measured and drawn at 12, so the font matrix never
// collapses or flips.
double effectiveSize(SInt16 size) { return size > 0 ? double(size) : 12.0; }

// One scratch context for measuring, independent of any port.
cairo_t* measureContext() {
    // Both statics are made on the first call and kept for good. Each caller shares the same
    // context, so the font left by the last one is still set: select a font before measuring.
    static cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    static cairo_t* cr = cairo_create(s);
    return cr;
}

// Two parallel lists: entry i of each belongs to byte i of the measured text.
struct Measured {
    std::vector<double> advances;
    std::vector<std::string> glyphs;
};

// Measures byte by byte instead of the whole string, so that drawText can place each character
// itself and add the face's spacing. The font must already be selected on the context.
Measured measure(cairo_t* cr, const unsigned char* text, size_t n) {
    Measured m;
    for (size_t i = 0; i < n; ++i) {
        std::string g = macRomanToUtf8(text + i, 1);
        cairo_text_extents_t e;
        cairo_text_extents(cr, g.c_str(), &e);
        m.advances.push_back(e.x_advance);
        m.glyphs.push_back(std::move(g));
    }
    return m;
}

void selectPortFont(cairo_t* cr, const OpaqueGrafPtr* p) {
    selectFont(cr, fontForNumber(p->txFont, p->txFace), effectiveSize(p->txSize), 1.0, false);
}

// Sums the fractional advances and rounds once, then adds the whole-pixel spacing. Three
// characters of 7.3 give 21.9, rounded to 22, and extend makes that 25. The clamp keeps the result
// within 16 bits for callers that return it as a short.
int textWidth(const unsigned char* text, size_t n) {
    if (!n) return 0;
    const OpaqueGrafPtr* p = currentPort();
    cairo_t* cr = measureContext();
    selectPortFont(cr, p);
    Measured m = measure(cr, text, n);
    double w = 0;
    for (double a : m.advances) w += a;
    long total = std::lround(w) + long(faceSpacing(p->txFace)) * long(n);
    return int(std::clamp<long>(total, -32768, 32767));
}

void drawText(const unsigned char* text, size_t n) {
    OpaqueGrafPtr* p = currentPort();
    if (!n) return;
    // With recording on or no pixels to draw into, only the pen moves, by the same width a real
    // draw would use.
    if (p->recording || !p->pixels) {
        p->pnLoc.h = SInt16(p->pnLoc.h + textWidth(text, n));
        return;
    }
    cairo_t* cr = cairoForPort(p, true);
    selectPortFont(cr, p);
    Measured m = measure(cr, text, n);
    {
        // The extent told to the host stays unrounded, unlike the pen movement at the end.
        double advance = 0;
        for (double a : m.advances) advance += a;
        advance += double(faceSpacing(p->txFace)) * double(n);
        // What the port shows: its bounds, within its clip.
        const Rect& b = p->bounds;
        const Rect& c = p->clip.region.bounds;
        // The room is the horizontal overlap of bounds and clip: 0..200 and 150..300 give
        // 150..200. Where they don't overlap, the right edge passed on is raised to the left one,
        // so the room has no width instead of a negative one.
        const double roomLeft = std::max(b.left, c.left), roomRight = std::min(b.right, c.right);
        tellHostOfText(macRomanToUtf8(text, n), p->pnLoc.h, p->pnLoc.h + advance, roomLeft,
                       std::max(roomLeft, roomRight));
    }
    RGBColor c = inkForMode(p->txMode) == Ink::Back ? p->bg : p->fg;
    cairo_set_source_rgb(cr, c.red / 65535.0, c.green / 65535.0, c.blue / 65535.0);
    // The pen marks the left end of the baseline, not the top of the text.
    double x = p->pnLoc.h, y = p->pnLoc.v;
    int spacing = faceSpacing(p->txFace);
    for (size_t i = 0; i < n; ++i) {
        cairo_move_to(cr, x, y);
        cairo_show_text(cr, m.glyphs[i].c_str());
        // The position stays fractional from one character to the next, so rounding errors don't
        // pile up along the string.
        x += m.advances[i] + spacing;
    }
    // cairoForPort leaves the caller an extra reference to the surface. It is fetched while the
    // context still exists, flushed so the pixels are up to date, and then released.
    cairo_surface_t* s = cairo_get_target(cr);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    cairo_surface_destroy(s);
    // The pen moves by the rounded width that TextWidth reports, so a caller who measures first
    // finds the pen where it expected.
    p->pnLoc.h = SInt16(p->pnLoc.h + textWidth(text, n));
}

}  // namespace

// Bytes below 0x80 pass through as ASCII and the others are looked up: 0xA5 takes entry 0x25,
// which is 0x2022. The reserved length is only a starting size, since an upper-half byte becomes
// two or three bytes.
std::string macRomanToUtf8(const unsigned char* text, size_t length) {
    std::string out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) appendUtf8(out, text[i] < 0x80 ? text[i] : kMacRoman[text[i] - 0x80]);
    return out;
}

// The system font is bold whatever the face says; the face can add bold or italic but takes
// nothing away.
FontChoice fontForNumber(int number, Style face) {
    FontChoice f;
    switch (number) {
    case systemFont: f.family = kSans, f.bold = true; break;
    case kFontIDNewYork:
    case kFontIDTimes: f.family = kSerif; break;
    case kFontIDMonaco:
    case kFontIDCourier: f.family = kMono; break;
    default: f.family = kSans; break;  // application font, Geneva, Helvetica and the rest
    }
    if (face & bold) f.bold = true;
    if (face & italic) f.italic = true;
    return f;
}

// Picks by case-sensitive substrings, so a full name such as "Times Bold Italic" gives family and
// style at once. The monospaced names are tested first: "DejaVu Sans Mono" becomes kMono. A null
// or unknown name ends up as plain kSans.
FontChoice fontForName(const char* name) {
    FontChoice f;
    std::string n = name ? name : "";
    auto has = [&](const char* s) { return n.find(s) != std::string::npos; };
    if (has("Courier") || has("Monaco") || has("Mono"))
        f.family = kMono;
    else if (has("Times") || has("Georgia") || has("New York") || has("Serif") || has("Palatino"))
        f.family = kSerif;
    else
        f.family = kSans;
    f.bold = has("Bold") || has("Black") || has("Heavy");
    f.italic = has("Italic") || has("Oblique");
    return f;
}

// The size lives entirely in the font matrix. Size 12 with an xScale of 0.5 gives glyphs 6 units
// wide per em and 12 high; flipY negates the vertical scale, for contexts whose y axis points up.
void selectFont(cairo_t* cr, const FontChoice& f, double size, double xScale, bool flipY) {
    cairo_select_font_face(cr, f.family.c_str(), f.italic ? CAIRO_FONT_SLANT_OBLIQUE : CAIRO_FONT_SLANT_NORMAL,
                           f.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_matrix_t m;
    cairo_matrix_init_scale(&m, size * xScale, flipY ? -size : size);
    cairo_set_font_matrix(cr, &m);
    // metrics must not depend on the device: no hinting
    cairo_font_options_t* o = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
    cairo_set_font_options(cr, o);
    cairo_font_options_destroy(o);
}

// Subtracts the origin itself, so it expects a context that has not yet been translated to port
// coordinates. An empty region adds no rectangles, and clipping to the empty path then shuts out
// all drawing.
void clipCairo(cairo_t* cr, const Region& region, int originX, int originY) {
    cairo_new_path(cr);
    // A rectangle in one piece: a port's clip is often the whole coordinate plane, and a path of a
    // rectangle a row would make every text and shape drawn in it pay for 65534 rows.
    if (region.rect && !region.empty())
        cairo_rectangle(cr, region.bounds.left - originX, region.bounds.top - originY, region.width(), region.height());
    else
        region.forEachSpan([&](int y, int x0, int x1) { cairo_rectangle(cr, x0 - originX, y - originY, x1 - x0, 1); });
    cairo_clip(cr);
}

// The surface wraps the port's pixels without copying them, so they must outlive it. The port's
// stride counts pixels while cairo wants bytes, hence the factor of four.
cairo_t* cairoForPort(OpaqueGrafPtr* p, bool clipToPort) {
    cairo_surface_t* s = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(p->pixels), CAIRO_FORMAT_ARGB32, p->width(), p->height(), p->stride * 4);
    cairo_t* cr = cairo_create(s);
    cairo_surface_destroy(s);
    cairo_surface_reference(s);  // the caller releases the target after cairo_destroy
    if (clipToPort) clipCairo(cr, p->clip.region, p->bounds.left, p->bounds.top);
    // Must follow the clip, which has already subtracted the origin. From here on callers use port
    // coordinates: with bounds.left at 10, x 15 lands on pixel column 5.
    cairo_translate(cr, -p->bounds.left, -p->bounds.top);
    return cr;
}

}  // namespace carbon

using carbon::currentPort;

// These setters store the value unchecked; odd sizes and unknown font numbers are only resolved
// when text is measured or drawn.
void TextFont(short font) { currentPort()->txFont = font; }
void TextSize(short size) { currentPort()->txSize = size; }
void TextFace(Style face) { currentPort()->txFace = face; }
void TextMode(short mode) { currentPort()->txMode = mode; }
short GetPortTextFont(CGrafPtr port) { return port ? port->txFont : 0; }
short GetPortTextSize(CGrafPtr port) { return port ? port->txSize : 0; }

void GetFontInfo(FontInfo* info) {
    if (!info) return;
    const OpaqueGrafPtr* p = currentPort();
    cairo_t* cr = carbon::measureContext();
    carbon::selectPortFont(cr, p);
    cairo_font_extents_t e;
    cairo_font_extents(cr, &e);
    auto clamp16 = [](double v) { return SInt16(std::clamp<long>(std::lround(v), 0, 32767)); };
    info->ascent = clamp16(e.ascent);
    info->descent = clamp16(e.descent);
    info->widMax = clamp16(e.max_x_advance);
    // Computed from the already rounded ascent and descent, so that the three add up to the line
    // height: 11.1, 2.8 and a height of 14.6 give 11, 3 and 1.
    info->leading = clamp16(std::max(0.0, e.height - info->ascent - info->descent));
}

// A Pascal string: the first byte is the length and the characters follow it.
short StringWidth(ConstStr255Param s) { return s ? short(carbon::textWidth(s + 1, s[0])) : 0; }

// first is a byte offset into the text; a negative offset or an empty count measures as 0.
short TextWidth(const void* text, short first, short count) {
    if (!text || count <= 0 || first < 0) return 0;
    return short(carbon::textWidth(static_cast<const unsigned char*>(text) + first, size_t(count)));
}

// Only the low byte of the argument counts as the character.
short CharWidth(short ch) {
    unsigned char c = UInt8(ch);
    return short(carbon::textWidth(&c, 1));
}

void DrawString(ConstStr255Param s) {
    if (s) carbon::drawText(s + 1, s[0]);
}

void DrawText(const void* text, short first, short count) {
    if (text && count > 0 && first >= 0)
        carbon::drawText(static_cast<const unsigned char*>(text) + first, size_t(count));
}

void DrawChar(short ch) {
    unsigned char c = UInt8(ch);
    carbon::drawText(&c, 1);
}
