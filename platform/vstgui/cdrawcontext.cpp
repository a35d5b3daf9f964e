/*
 * Turns drawing calls into cairo operations on one surface. Colours, font, line width and clip are
 * held as members and handed to cairo when a shape or text is drawn, while the draw mode reaches
 * cairo at once. Shapes and text first replace cairo's clip with one made from clipRect, then
 * build a path and fill or stroke it. The offscreen variant makes its own image, clears it to a
 * background and later copies it into another context. Text positions are also reported to the
 * host window if it has a hook for them.
 */
#include "cdrawcontext.h"

#include <cairo.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "cframe.h"
#include "tamblor/hostwindow.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Every font id maps to DejaVu Sans: the editors only ask for the normal font.
const char* familyFor(long /*fontId*/) { return "DejaVu Sans"; }

}  // namespace

// Leaves surface and cr null for a derived class that makes its surface first; until attach runs,
// the shape and text calls return without drawing.
CDrawContext::CDrawContext(CFrame* frame) : pFrame(frame) {}

CDrawContext::CDrawContext(CFrame* frame, cairo_surface_t* s) : pFrame(frame) { attach(s); }

void CDrawContext::attach(cairo_surface_t* s) {
    surface = s;
    // The cairo context takes its own reference to the surface, so the surface pointer stays good
    // for as long as cr exists, even if the creator drops its reference.
    cr = cairo_create(surface);
    // Only image surfaces can tell their size here. With another kind the clip starts empty, and
    // nothing shows until setClipRect is called.
    int w = 0, h = 0;
    if (cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE) {
        w = cairo_image_surface_get_width(surface);
        h = cairo_image_surface_get_height(surface);
    }
    clipRect = CRect(0, 0, w, h);
    cairo_font_options_t* fo = cairo_font_options_create();
    // Unhinted metrics keep string widths proportional to the font size.
    cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_NONE);
    cairo_set_font_options(cr, fo);
    cairo_font_options_destroy(fo);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    applyAntialias();
}

CDrawContext::~CDrawContext() {
    if (cr) {
        // The flush has to precede the destroy, because cr may hold the last reference to the
        // surface. It completes pending drawing for whoever reads the pixels directly.
        cairo_surface_flush(surface);
        cairo_destroy(cr);
    }
}

// Negative widths become 0, a width at which strokeSetup refuses to stroke.
void CDrawContext::setLineWidth(long width) { lineWidth = width < 0 ? 0 : width; }

void CDrawContext::setDrawMode(CDrawMode mode) {
    drawMode = mode;
    applyAntialias();
}

void CDrawContext::applyAntialias() {
    if (!cr) return;
    // Only kAntialias smooths edges; the other modes draw alike, with hard edges.
    cairo_set_antialias(cr, drawMode == kAntialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
}

void CDrawContext::setFont(long id, long size, long style) {
    fontId = id;
    fontSize = size;
    fontStyle = style;
}

void CDrawContext::applyColor(const CColor& c) {
    cairo_set_source_rgba(cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0);
}

void CDrawContext::applyFont() {
    cairo_select_font_face(cr, familyFor(fontId),
                           (fontStyle & kItalicFace) ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                           (fontStyle & kBoldFace) ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, static_cast<double>(fontSize));
}

void CDrawContext::setClipRect(const CRect& clip) { clipRect = clip; }

CRect& CDrawContext::getClipRect(CRect& clip) const {
    clip = clipRect;
    return clip;
}

void CDrawContext::resetClipRect() {
    int w = 0, h = 0;
    if (surface && cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE) {
        w = cairo_image_surface_get_width(surface);
        h = cairo_image_surface_get_height(surface);
    }
    clipRect = CRect(0, 0, w, h);
}

// Prepares a stroke in the frame colour; false when nothing would show.
bool CDrawContext::strokeSetup() {
    if (!cr || lineWidth <= 0) return false;
    // cairo_clip can only narrow the clip in force, so without the reset successive calls would
    // intersect. It also consumes the current path, which is why callers build their shape after
    // this call and not before.
    cairo_reset_clip(cr);
    cairo_rectangle(cr, clipRect.left, clipRect.top, clipRect.width(), clipRect.height());
    cairo_clip(cr);
    cairo_set_line_width(cr, static_cast<double>(lineWidth));
    applyColor(frameColor);
    return true;
}

namespace {

// Pixel-centre offset so that odd line widths cover whole pixels.
double lineOffset(long w) { return (w % 2) ? 0.5 : 0.0; }

// Does for fills what strokeSetup does for strokes, and likewise has to run before the path is
// built.
void clipTo(cairo_t* cr, const CRect& clip) {
    cairo_reset_clip(cr);
    cairo_rectangle(cr, clip.left, clip.top, clip.width(), clip.height());
    cairo_clip(cr);
}

}  // namespace

void CDrawContext::moveTo(const CPoint& point) { penLoc = point; }

void CDrawContext::lineTo(const CPoint& point) {
    drawLine(penLoc, point);
    // The pen moves even if no line could be drawn, for example at width 0; polyLine, by contrast,
    // leaves it in place when it draws nothing.
    penLoc = point;
}

void CDrawContext::drawLine(const CPoint& from, const CPoint& to) {
    if (!strokeSetup()) return;
    // Cairo centres a stroke on its path. A width of 1 along y = 10 is moved to 10.5 and covers
    // exactly row 10, while a width of 2 stays at 10 and covers rows 9 and 10.
    double o = lineOffset(lineWidth);
    cairo_new_path(cr);
    cairo_move_to(cr, from.h + o, from.v + o);
    cairo_line_to(cr, to.h + o, to.v + o);
    cairo_stroke(cr);
}

void CDrawContext::polyLine(const CPoint* points, long count) {
    if (!points || count < 2 || !strokeSetup()) return;
    double o = lineOffset(lineWidth);
    cairo_new_path(cr);
    cairo_move_to(cr, points[0].h + o, points[0].v + o);
    for (long i = 1; i < count; ++i) cairo_line_to(cr, points[i].h + o, points[i].v + o);
    cairo_stroke(cr);
    penLoc = points[count - 1];
}

void CDrawContext::drawPolygon(const CPoint* points, long count, CDrawStyle style) {
    if (!cr || !points || count < 2) return;
    // The fill comes first and follows the points without the pixel-centre offset; the outline is
    // then stroked on top, so the fill cannot cover it.
    if (style != kDrawStroked) {
        clipTo(cr, clipRect);
        cairo_new_path(cr);
        cairo_move_to(cr, points[0].h, points[0].v);
        for (long i = 1; i < count; ++i) cairo_line_to(cr, points[i].h, points[i].v);
        cairo_close_path(cr);
        applyColor(fillColor);
        // With the winding rule a self-crossing outline such as a five-pointed star is filled in
        // its middle too.
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        cairo_fill(cr);
    }
    if (style != kDrawFilled && strokeSetup()) {
        double o = lineOffset(lineWidth);
        cairo_new_path(cr);
        cairo_move_to(cr, points[0].h + o, points[0].v + o);
        for (long i = 1; i < count; ++i) cairo_line_to(cr, points[i].h + o, points[i].v + o);
        cairo_close_path(cr);
        cairo_stroke(cr);
    }
}

void CDrawContext::fillRect(const CRect& rect) {
    if (!cr || rect.isEmpty()) return;
    clipTo(cr, clipRect);
    applyColor(fillColor);
    cairo_new_path(cr);
    cairo_rectangle(cr, rect.left, rect.top, rect.width(), rect.height());
    cairo_fill(cr);
}

void CDrawContext::drawRect(const CRect& rect, CDrawStyle style) {
    if (style != kDrawStroked) fillRect(rect);
    if (style == kDrawFilled || rect.isEmpty() || !strokeSetup()) return;
    // The stroke lies inside the rectangle.
    double h = lineWidth * 0.5;
    // The path is inset by half the line width on each side. A 10 × 6 rectangle with width 2 gives
    // an 8 × 4 path, whose stroke reaches exactly to the 10 × 6 edge.
    double w = rect.width() - static_cast<double>(lineWidth);
    double ht = rect.height() - static_cast<double>(lineWidth);
    cairo_new_path(cr);
    // A line at least as thick as the rectangle leaves no inside to go round, so the whole
    // rectangle takes the frame colour.
    if (w <= 0 || ht <= 0) {
        applyColor(frameColor);
        cairo_rectangle(cr, rect.left, rect.top, rect.width(), rect.height());
        cairo_fill(cr);
        return;
    }
    cairo_rectangle(cr, rect.left + h, rect.top + h, w, ht);
    cairo_stroke(cr);
}

namespace {

// An ellipse path inscribed in (x, y, w, h), optionally only an arc of it (radians, clockwise
// on screen since y grows downward), optionally closed through the centre.
void ellipsePath(cairo_t* cr, double x, double y, double w, double h, double a0, double a1, bool full, bool pie) {
    cairo_new_path(cr);
    // Leaves an empty path, so the caller's fill or stroke draws nothing; scaling by zero would
    // put the cairo context into an error state.
    if (w <= 0 || h <= 0) return;
    // The scale turns a unit circle into the ellipse and is undone before the caller strokes. The
    // path keeps its shape, and the pen keeps an even width instead of being stretched with it.
    cairo_save(cr);
    cairo_translate(cr, x + w / 2, y + h / 2);
    cairo_scale(cr, w / 2, h / 2);
    if (full) {
        cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
        cairo_close_path(cr);
    } else {
        if (pie) cairo_move_to(cr, 0, 0);
        cairo_arc(cr, 0, 0, 1, a0, a1);
        if (pie) cairo_close_path(cr);
    }
    cairo_restore(cr);
}

// fmod keeps the sign of its argument, so negative results are moved up by a full turn: -90
// becomes 270 and 450 becomes 90. Infinite and NaN angles count as 0.
double normaliseDegrees(double a) {
    if (!std::isfinite(a)) return 0;
    a = std::fmod(a, 360.0);
    if (a < 0) a += 360.0;
    return a;
}

}  // namespace

void CDrawContext::fillEllipse(const CRect& rect) {
    if (!cr || rect.isEmpty()) return;
    clipTo(cr, clipRect);
    applyColor(fillColor);
    ellipsePath(cr, rect.left, rect.top, rect.width(), rect.height(), 0, 0, true, false);
    cairo_fill(cr);
}

void CDrawContext::drawEllipse(const CRect& rect, CDrawStyle style) {
    if (style != kDrawStroked) fillEllipse(rect);
    if (style == kDrawFilled || rect.isEmpty() || !strokeSetup()) return;
    // Keeps the outline inside rect. When the line is as wide as the rectangle, ellipsePath gets
    // no size and no outline appears, whereas drawRect fills the area in that case.
    double h = lineWidth * 0.5;
    ellipsePath(cr, rect.left + h, rect.top + h, rect.width() - 2 * h, rect.height() - 2 * h, 0, 0, true, false);
    cairo_stroke(cr);
}

void CDrawContext::drawArc(const CRect& rect, float startAngle, float endAngle, CDrawStyle style) {
    if (!cr || rect.isEmpty()) return;
    double s = normaliseDegrees(startAngle);
    double e = normaliseDegrees(endAngle);
    // 0 and 360 both normalise to 0, so a full turn counts as equal angles and draws nothing;
    // drawEllipse is the call for that.
    if (s == e) return;
    // An arc may pass 3 o'clock: from 300 to 60 the difference is -240, the sweep becomes 120, and
    // the arc runs from 300 to 420 degrees. The end angle thus stays above the start.
    double sweep = e - s;
    if (sweep < 0) sweep += 360.0;
    double a0 = s * kPi / 180.0;
    double a1 = (s + sweep) * kPi / 180.0;
    if (style != kDrawStroked) {
        clipTo(cr, clipRect);
        applyColor(fillColor);
        ellipsePath(cr, rect.left, rect.top, rect.width(), rect.height(), a0, a1, false, true);
        cairo_fill(cr);
    }
    // Only the curve is stroked: pie is false here, so the two radii of a filled slice get no
    // outline.
    if (style != kDrawFilled && strokeSetup()) {
        double h = lineWidth * 0.5;
        ellipsePath(cr, rect.left + h, rect.top + h, rect.width() - 2 * h, rect.height() - 2 * h, a0, a1, false, false);
        cairo_stroke(cr);
    }
}

void CDrawContext::drawPoint(const CPoint& point, CColor color) {
    // The fill colour is borrowed for a 1 × 1 rectangle and put back, so a point leaves the
    // caller's setting unchanged.
    CColor keep = fillColor;
    fillColor = color;
    fillRect(CRect(point.h, point.v, point.h + 1, point.v + 1));
    fillColor = keep;
}

long CDrawContext::getStringWidth(const char* string) {
    if (!cr || !string || !*string || fontSize <= 0) return 0;
    applyFont();
    cairo_text_extents_t ext;
    cairo_text_extents(cr, string, &ext);
    // The advance is where a following text would start, so it counts trailing spaces, which the
    // inked extents would not.
    double w = ext.x_advance;
    // Written as a negation so that NaN also ends up as 0. The cap below keeps the conversion to
    // long in range.
    if (!(w > 0)) return 0;
    if (w > LONG_MAX / 2) return LONG_MAX / 2;
    return static_cast<long>(w + 0.5);
}

void CDrawContext::drawString(const char* string, const CRect& rect, short opaque, CHoriTxtAlign hAlign) {
    if (!cr) return;
    // The background is filled before the text is tested, so an empty string still clears its
    // field.
    if (opaque) fillRect(rect);
    if (!string || !*string || fontSize <= 0 || rect.isEmpty()) return;
    CRect clip = rect;
    clip.bound(clipRect);
    // The font must be set before measuring, as the extents come from the font currently selected
    // in cairo.
    applyFont();
    cairo_text_extents_t te;
    cairo_text_extents(cr, string, &te);
    double x = rect.left;
    if (hAlign == kCenterText)
        x = rect.left + (rect.width() - te.x_advance) / 2;
    else if (hAlign == kRightText)
        x = rect.right - te.x_advance;
    // Reported before the clip test, so the host also hears of text that is clipped away entirely.
    tellHost(string, x, x + te.x_advance, clip);
    if (clip.isEmpty()) return;
    clipTo(cr, clip);
    cairo_font_extents_t fe;
    cairo_font_extents(cr, &fe);
    // Centres the font's line box, not the inked glyphs, so the baseline does not jump with the
    // letters: height 20, ascent 11 and descent 3 put it at (20 - 14) / 2 + 11 = 14 below the top.
    double y = rect.top + (rect.height() - (fe.ascent + fe.descent)) / 2 + fe.ascent;
    // Text keeps its own smoothing whatever the shape mode.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    applyColor(fontColor);
    cairo_new_path(cr);
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, string);
    if (fontStyle & kUnderlineFace) {
        // The underline is a fourteenth of the font size thick, but at least 1, and lies its own
        // thickness below the baseline: size 28 gives 2.
        double t = std::max(1.0, fontSize / 14.0);
        cairo_rectangle(cr, x, y + t, te.x_advance, t);
        cairo_fill(cr);
    }
    applyAntialias();
}

void CDrawContext::tellHost(const char* string, double left, double right, const CRect& clip) {
    TamblorHostWindow* host = pFrame ? pFrame->getHostWindow() : nullptr;
    if (!host || !host->textDrawn) return;
    // The room is what the clip leaves of the surface, in this context's coordinates.
    double ox = 0, oy = 0;
    // Maps the context's origin to surface pixels, so the surface's left edge is at -ox in context
    // coordinates. With an origin at 20 on a surface 400 wide, the room is limited to -20 to 380.
    cairo_user_to_device(cr, &ox, &oy);
    CRect room = clip;
    if (cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE)
        room.bound(CRect(static_cast<long>(-ox), static_cast<long>(-oy),
                         static_cast<long>(cairo_image_surface_get_width(surface) - ox),
                         static_cast<long>(cairo_image_surface_get_height(surface) - oy)));
    TamblorDrawnText t{};
    t.text = string;
    t.left = left;
    t.right = right;
    t.roomLeft = room.left;
    // An empty intersection is reported as zero room, not as a negative width.
    t.roomRight = std::max(room.left, room.right);
    if (const CView* v = pFrame->getViewBeingDrawn()) {
        const CRect &f = pFrame->size, &c = v->size;
        t.controlLeft = static_cast<int32_t>(f.left + c.left);
        t.controlTop = static_cast<int32_t>(f.top + c.top);
        t.controlRight = static_cast<int32_t>(f.left + c.right);
        t.controlBottom = static_cast<int32_t>(f.top + c.bottom);
    }
    host->textDrawn(host, &t);
}

void CDrawContext::getMouseLocation(CPoint& point) {
    if (pFrame)
        pFrame->getCurrentMouseLocation(point);
    else
        point = CPoint(0, 0);
}

long CDrawContext::getMouseButtons() { return pFrame ? pFrame->getCurrentMouseButtons() : 0; }

COffscreenContext::COffscreenContext(CFrame* frame, long w, long h, const CColor background)
    : CDrawContext(frame), width(w < 0 ? 0 : w), height(h < 0 ? 0 : h), backgroundColor(background) {
    // Keep absurd sizes from asking cairo for gigabytes; such a context simply draws nothing.
    if (width > 32767) width = 0;
    if (height > 32767) height = 0;
    cairo_surface_t* s =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height));
    attach(s);
    cairo_surface_destroy(s);  // the cairo context keeps it alive
    // SOURCE replaces pixels together with their alpha, so a transparent background gives a
    // transparent image. OVER is restored for the blending that later drawing expects.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    applyColor(backgroundColor);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
}

COffscreenContext::~COffscreenContext() = default;

void COffscreenContext::copyFrom(CDrawContext* dest, CRect destRect, CPoint srcOffset) {
    if (!dest || !dest->getCairo() || destRect.isEmpty()) return;
    cairo_surface_flush(surface);
    cairo_t* d = dest->getCairo();
    CRect clip;
    dest->getClipRect(clip);
    CRect r = destRect;
    r.bound(clip);
    if (r.isEmpty()) return;
    cairo_save(d);
    cairo_reset_clip(d);
    cairo_new_path(d);
    cairo_rectangle(d, r.left, r.top, r.width(), r.height());
    cairo_clip(d);
    cairo_set_operator(d, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(d, surface, destRect.left - srcOffset.h, destRect.top - srcOffset.v);
    // Outside the image nothing is copied: the destination keeps its pixels there.
    cairo_new_path(d);
    // Limited to what the image still has past the offset: with width 100 and srcOffset.h 30, a
    // target 90 wide gets 70 columns. Under SOURCE the rest would otherwise be overwritten with
    // transparent pixels.
    cairo_rectangle(d, destRect.left, destRect.top, std::min<long>(destRect.width(), width - srcOffset.h),
                    std::min<long>(destRect.height(), height - srcOffset.v));
    cairo_fill(d);
    cairo_restore(d);
}
