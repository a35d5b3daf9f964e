// Quartz contexts on QuickDraw ports, drawn with cairo.
#include "internal.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <vector>

// The graphics state lives in two places: cairo holds the matrix, clip, line width, cap and
// antialiasing, while State holds what cairo has no separate slot for, such as a fill and a stroke
// colour at once. The pixels belong to the port, not to the context.
struct CGContext {
    cairo_t* cr = nullptr;
    cairo_surface_t* surface = nullptr;
    OpaqueGrafPtr* port = nullptr;
    struct State {
        double fill[4] = {0, 0, 0, 1};
        double stroke[4] = {0, 0, 0, 1};
        // Multiplied into the colour's own alpha at drawing time: 0.5 here with a fill alpha of
        // 0.5 paints at 0.25.
        double alpha = 1;
        carbon::FontChoice font{"DejaVu Sans", false, false};
        double fontSize = 12;
        CGTextDrawingMode textMode = kCGTextFill;
    };
    State state;
    // One entry for each cairo_save made by CGContextSaveGState, so both stacks keep the same
    // depth.
    std::vector<State> saved;
    // Kept outside State, so restoring the graphics state does not move it back.
    CGPoint textPosition{0, 0};
};

struct CGImage {
    int refs = 1;
    size_t width = 0, height = 0;
    cairo_surface_t* surface = nullptr;
};

// Only the path is held; the file is read when an image is created from it.
struct CGDataProvider {
    std::string path;
};

const CGRect CGRectZero = {{0, 0}, {0, 0}};

CGPoint CGPointMake(CGFloat x, CGFloat y) { return CGPoint{x, y}; }
CGSize CGSizeMake(CGFloat w, CGFloat h) { return CGSize{w, h}; }
CGRect CGRectMake(CGFloat x, CGFloat y, CGFloat w, CGFloat h) { return CGRect{{x, y}, {w, h}}; }

namespace {

// a rectangle with its size made non-negative
CGRect standard(CGRect r) {
    // The origin must move before the sign flips: x 10 with width -4 becomes x 6 with width 4.
    if (r.size.width < 0) r.origin.x += r.size.width, r.size.width = -r.size.width;
    if (r.size.height < 0) r.origin.y += r.size.height, r.size.height = -r.size.height;
    return r;
}

// The infinite origin is what marks a rectangle as null; a zero size alone only makes it empty.
const CGRect kNullRect = {{INFINITY, INFINITY}, {0, 0}};

// Cairo has a single source for fills and strokes, so the drawing calls set it again right before
// they draw.
void setSource(CGContext* c, const double* rgba) {
    cairo_set_source_rgba(c->cr, rgba[0], rgba[1], rgba[2], rgba[3] * c->state.alpha);
}

}  // namespace

bool CGRectIsNull(CGRect r) { return std::isinf(r.origin.x) || std::isinf(r.origin.y); }
bool CGRectIsEmpty(CGRect r) { return CGRectIsNull(r) || r.size.width == 0 || r.size.height == 0; }

// Negative insets grow the rectangle. A 10 by 10 one inset by 5 shrinks to an empty rectangle at
// its centre, while 6 would leave -2 and gives the null rectangle.
CGRect CGRectInset(CGRect r, CGFloat dx, CGFloat dy) {
    if (CGRectIsNull(r)) return r;
    // With positive sizes, adding to the origin and taking twice as much off the size moves both
    // edges inward.
    r = standard(r);
    r.origin.x += dx, r.origin.y += dy;
    r.size.width -= 2 * dx, r.size.height -= 2 * dy;
    if (r.size.width < 0 || r.size.height < 0) return kNullRect;
    return r;
}

// An infinite origin stays infinite under a finite offset, so the null rectangle remains null.
CGRect CGRectOffset(CGRect r, CGFloat dx, CGFloat dy) {
    r.origin.x += dx, r.origin.y += dy;
    return r;
}

CGFloat CGRectGetMinX(CGRect r) { return standard(r).origin.x; }
CGFloat CGRectGetMinY(CGRect r) { return standard(r).origin.y; }
CGFloat CGRectGetMaxX(CGRect r) {
    r = standard(r);
    return r.origin.x + r.size.width;
}
CGFloat CGRectGetMaxY(CGRect r) {
    r = standard(r);
    return r.origin.y + r.size.height;
}
CGFloat CGRectGetMidX(CGRect r) {
    r = standard(r);
    return r.origin.x + r.size.width / 2;
}
CGFloat CGRectGetMidY(CGRect r) {
    r = standard(r);
    return r.origin.y + r.size.height / 2;
}
CGFloat CGRectGetWidth(CGRect r) { return standard(r).size.width; }
CGFloat CGRectGetHeight(CGRect r) { return standard(r).size.height; }
// Compares exactly, without tolerance, after normalising: x 10 with width -4 equals x 6 with width
// 4. Two null rectangles with the same infinite origin are equal as well.
bool CGRectEqualToRect(CGRect a, CGRect b) {
    a = standard(a), b = standard(b);
    return a.origin.x == b.origin.x && a.origin.y == b.origin.y && a.size.width == b.size.width &&
           a.size.height == b.size.height;
}

// ---- contexts

OSStatus QDBeginCGContext(CGrafPtr port, CGContextRef* context) {
    if (!context) return paramErr;
    *context = nullptr;
    // A port without pixels has nothing to draw on; the caller's context is already null by then.
    if (!port || !port->pixels) return paramErr;
    auto* c = new (std::nothrow) CGContext();
    if (!c) return memFullErr;
    c->port = port;
    // The surface wraps the port's own memory instead of copying it, so drawing lands in the port
    // and its pixels must stay in place until QDEndCGContext. Stride is in pixels and cairo wants
    // bytes, hence the 4.
    c->surface =
        cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(port->pixels), CAIRO_FORMAT_ARGB32,
                                            port->width(), port->height(), port->stride * 4);
    c->cr = cairo_create(c->surface);
    // user space: origin at the port's bottom left, y up
    cairo_translate(c->cr, 0, port->height());
    // The flip has to follow the translation. In a port 200 high, user y 0 lands on device row 200
    // and user y 200 on row 0; the other order would put the picture off the surface.
    cairo_scale(c->cr, 1, -1);
    // Cairo starts with a width of 2, Quartz with 1.
    cairo_set_line_width(c->cr, 1);
    *context = c;
    return noErr;
}

OSStatus QDEndCGContext(CGrafPtr port, CGContextRef* context) {
    if (!context || !*context) return paramErr;
    CGContext* c = *context;
    if (c->port != port) return paramErr;
    // Finishes pending drawing into the port's memory before the surface goes away.
    cairo_surface_flush(c->surface);
    cairo_destroy(c->cr);
    cairo_surface_destroy(c->surface);
    delete c;
    *context = nullptr;
    return noErr;
}

OSStatus SyncCGContextOriginWithPort(CGContextRef context, CGrafPtr port) {
    // the context starts at the port's origin and nothing moves a port's origin
    return context && port == context->port ? noErr : paramErr;
}

// portRect is only checked for null; the region and the port's bounds decide the clip.
OSStatus ClipCGContextToRegion(CGContextRef c, const Rect* portRect, RgnHandle region) {
    if (!c || !portRect || !region) return paramErr;
    // the region is in port pixels: clip in device space, then bring the user space back
    cairo_matrix_t user;
    cairo_get_matrix(c->cr, &user);
    cairo_identity_matrix(c->cr);
    // The bounds' corner is passed because surface pixel (0, 0) holds that corner of the port,
    // which need not be (0, 0) in port coordinates.
    carbon::clipCairo(c->cr, region->region, c->port->bounds.left, c->port->bounds.top);
    cairo_set_matrix(c->cr, &user);
    return noErr;
}

// Pushes both halves of the state together; CGContextRestoreGState pops them the same way.
void CGContextSaveGState(CGContextRef c) {
    if (!c) return;
    cairo_save(c->cr);
    c->saved.push_back(c->state);
}

void CGContextRestoreGState(CGContextRef c) {
    // An unmatched cairo_restore would put the cairo context into an error state that stops all
    // further drawing, so a surplus restore is ignored.
    if (!c || c->saved.empty()) return;
    cairo_restore(c->cr);
    c->state = c->saved.back();
    c->saved.pop_back();
}

void CGContextSynchronize(CGContextRef c) {
    // Code that reads the port's pixels directly needs this first, as cairo may still hold back
    // drawing.
    if (c) cairo_surface_flush(c->surface);
}
void CGContextFlush(CGContextRef c) { CGContextSynchronize(c); }

void CGContextSetShouldAntialias(CGContextRef c, bool on) {
    if (c) cairo_set_antialias(c->cr, on ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
}

// Accepted without effect.
void CGContextSetShouldSmoothFonts(CGContextRef, bool) {}

void CGContextTranslateCTM(CGContextRef c, CGFloat tx, CGFloat ty) {
    if (c) cairo_translate(c->cr, tx, ty);
}
void CGContextScaleCTM(CGContextRef c, CGFloat sx, CGFloat sy) {
    // A zero factor would make the matrix impossible to invert, which cairo treats as a lasting
    // error.
    if (c && sx != 0 && sy != 0) cairo_scale(c->cr, sx, sy);
}
// With y pointing up, positive angles turn counter-clockwise.
void CGContextRotateCTM(CGContextRef c, CGFloat radians) {
    if (c) cairo_rotate(c->cr, radians);
}

void CGContextClipToRect(CGContextRef c, CGRect r) {
    if (!c) return;
    r = standard(r);
    // Drops any path in progress, which would otherwise become part of the clip.
    cairo_new_path(c->cr);
    cairo_rectangle(c->cr, r.origin.x, r.origin.y, r.size.width, r.size.height);
    cairo_clip(c->cr);
}

void CGContextClip(CGContextRef c) {
    // Uses up the current path; with no path at all, nothing drawn afterwards shows.
    if (c) cairo_clip(c->cr);
}

// ---- colours and lines

static void setRGBA(double* dst, CGFloat r, CGFloat g, CGFloat b, CGFloat a) {
    // Clamping here, and in CGContextSetAlpha, keeps the product formed in setSource within 0 to
    // 1.
    dst[0] = std::clamp<double>(r, 0, 1), dst[1] = std::clamp<double>(g, 0, 1);
    dst[2] = std::clamp<double>(b, 0, 1), dst[3] = std::clamp<double>(a, 0, 1);
}

void CGContextSetRGBFillColor(CGContextRef c, CGFloat r, CGFloat g, CGFloat b, CGFloat a) {
    if (c) setRGBA(c->state.fill, r, g, b, a);
}
void CGContextSetRGBStrokeColor(CGContextRef c, CGFloat r, CGFloat g, CGFloat b, CGFloat a) {
    if (c) setRGBA(c->state.stroke, r, g, b, a);
}
void CGContextSetGrayFillColor(CGContextRef c, CGFloat gray, CGFloat a) {
    CGContextSetRGBFillColor(c, gray, gray, gray, a);
}
void CGContextSetGrayStrokeColor(CGContextRef c, CGFloat gray, CGFloat a) {
    CGContextSetRGBStrokeColor(c, gray, gray, gray, a);
}
// Replaces the earlier value, so setting 0.5 twice still gives 0.5.
void CGContextSetAlpha(CGContextRef c, CGFloat a) {
    if (c) c->state.alpha = std::clamp<double>(a, 0, 1);
}
void CGContextSetLineWidth(CGContextRef c, CGFloat w) {
    // Negative widths leave the current one unchanged. The width is kept in cairo's state and so
    // follows save and restore.
    if (c && w >= 0) cairo_set_line_width(c->cr, w);
}
void CGContextSetLineCap(CGContextRef c, CGLineCap cap) {
    if (!c) return;
    // Any value other than round or square falls back to the butt cap.
    cairo_set_line_cap(c->cr, cap == kCGLineCapRound    ? CAIRO_LINE_CAP_ROUND
                              : cap == kCGLineCapSquare ? CAIRO_LINE_CAP_SQUARE
                                                        : CAIRO_LINE_CAP_BUTT);
}

// ---- paths

void CGContextBeginPath(CGContextRef c) {
    if (c) cairo_new_path(c->cr);
}
void CGContextMoveToPoint(CGContextRef c, CGFloat x, CGFloat y) {
    if (c) cairo_move_to(c->cr, x, y);
}
void CGContextAddLineToPoint(CGContextRef c, CGFloat x, CGFloat y) {
    if (!c) return;
    // Without a current point there is nothing to draw a line from, so the point starts the path.
    if (cairo_has_current_point(c->cr))
        cairo_line_to(c->cr, x, y);
    else
        cairo_move_to(c->cr, x, y);
}
void CGContextAddRect(CGContextRef c, CGRect r) {
    // Keeps the null rectangle's infinite coordinates out of cairo.
    if (!c || CGRectIsNull(r)) return;
    r = standard(r);
    cairo_rectangle(c->cr, r.origin.x, r.origin.y, r.size.width, r.size.height);
}
// Appends a unit circle stretched to fit: for x 10, y 20, width 40 and height 20 the centre is
// (30, 30) and the scale 20 by 10. Empty rectangles are skipped because they would scale by 0.
void CGContextAddEllipseInRect(CGContextRef c, CGRect r) {
    if (!c || CGRectIsEmpty(r)) return;
    r = standard(r);
    cairo_save(c->cr);
    cairo_translate(c->cr, r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2);
    cairo_scale(c->cr, r.size.width / 2, r.size.height / 2);
    // Without a new sub-path, cairo would draw a line from the current point to the start of the
    // arc.
    cairo_new_sub_path(c->cr);
    cairo_arc(c->cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_close_path(c->cr);
    // The path survives the restore while the scale does not, so a later stroke keeps an even
    // width all round.
    cairo_restore(c->cr);
}
// Angles are in radians. If the path already has a current point, a straight line joins it to the
// start of the arc.
void CGContextAddArc(CGContextRef c, CGFloat x, CGFloat y, CGFloat radius, CGFloat startAngle, CGFloat endAngle,
                     int clockwise) {
    if (!c || radius < 0) return;
    // angles run counter-clockwise in user space, which cairo (y up here) also does for arc()
    if (clockwise)
        cairo_arc_negative(c->cr, x, y, radius, startAngle, endAngle);
    else
        cairo_arc(c->cr, x, y, radius, startAngle, endAngle);
}
void CGContextClosePath(CGContextRef c) {
    if (c) cairo_close_path(c->cr);
}
void CGContextFillPath(CGContextRef c) {
    if (!c) return;
    setSource(c, c->state.fill);
    // Set on each fill, because CGContextEOFillPath leaves its own rule behind in cairo.
    cairo_set_fill_rule(c->cr, CAIRO_FILL_RULE_WINDING);
    cairo_fill(c->cr);
}
void CGContextEOFillPath(CGContextRef c) {
    if (!c) return;
    setSource(c, c->state.fill);
    cairo_set_fill_rule(c->cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_fill(c->cr);
}
// The line is centred on the path, half its width to each side, and the path is used up.
void CGContextStrokePath(CGContextRef c) {
    if (!c) return;
    setSource(c, c->state.stroke);
    cairo_stroke(c->cr);
}
void CGContextFillRect(CGContextRef c, CGRect r) {
    if (!c) return;
    // Starting afresh keeps an unfinished path from being filled as well. For the null rectangle
    // nothing is added, and the fill then has nothing to paint.
    cairo_new_path(c->cr);
    CGContextAddRect(c, r);
    CGContextFillPath(c);
}
void CGContextStrokeRect(CGContextRef c, CGRect r) {
    if (!c) return;
    cairo_new_path(c->cr);
    CGContextAddRect(c, r);
    CGContextStrokePath(c);
}
void CGContextStrokeRectWithWidth(CGContextRef c, CGRect r, CGFloat width) {
    if (!c) return;
    // Saves cairo's side only, which is enough because the line width is the one setting changed
    // for good here.
    cairo_save(c->cr);
    CGContextSetLineWidth(c, width);
    CGContextStrokeRect(c, r);
    cairo_restore(c->cr);
}
// Replaces pixels instead of blending, without regard to the fill colour or the context's alpha;
// the clip still applies.
void CGContextClearRect(CGContextRef c, CGRect r) {
    if (!c || CGRectIsNull(r)) return;
    r = standard(r);
    cairo_save(c->cr);
    cairo_new_path(c->cr);
    cairo_rectangle(c->cr, r.origin.x, r.origin.y, r.size.width, r.size.height);
    // the ports hold opaque pixels: clearing gives transparent black, which shows as black
    cairo_set_operator(c->cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(c->cr, 0, 0, 0, 1);
    cairo_fill(c->cr);
    cairo_restore(c->cr);
}
void CGContextFillEllipseInRect(CGContextRef c, CGRect r) {
    if (!c) return;
    cairo_new_path(c->cr);
    CGContextAddEllipseInRect(c, r);
    CGContextFillPath(c);
}
void CGContextStrokeEllipseInRect(CGContextRef c, CGRect r) {
    if (!c) return;
    cairo_new_path(c->cr);
    CGContextAddEllipseInRect(c, r);
    CGContextStrokePath(c);
}

// ---- text

static void applyFont(CGContext* c) { carbon::selectFont(c->cr, c->state.font, c->state.fontSize, 1.0, true); }

// Only records the choice; CGContextShowText hands it to cairo when text is drawn.
void CGContextSelectFont(CGContextRef c, const char* name, CGFloat size, CGTextEncoding) {
    if (!c) return;
    c->state.font = carbon::fontForName(name);
    c->state.fontSize = size;
}

void CGContextSetFontSize(CGContextRef c, CGFloat size) {
    if (c) c->state.fontSize = size;
}

void CGContextSetTextDrawingMode(CGContextRef c, CGTextDrawingMode mode) {
    if (c) c->state.textMode = mode;
}

void CGContextSetTextPosition(CGContextRef c, CGFloat x, CGFloat y) {
    if (c) c->textPosition = CGPoint{x, y};
}

CGPoint CGContextGetTextPosition(CGContextRef c) { return c ? c->textPosition : CGPoint{0, 0}; }

// Draws at the text position and then moves it past the string, so consecutive calls run on in one
// line. An empty string leaves the position alone.
void CGContextShowText(CGContextRef c, const char* bytes, size_t length) {
    if (!c || !bytes || !length) return;
    std::string text = carbon::macRomanToUtf8(reinterpret_cast<const unsigned char*>(bytes), length);
    cairo_save(c->cr);
    // Selected inside the save so that the font and its flipped matrix do not outlast this call.
    applyFont(c);
    cairo_text_extents_t e;
    // Measured in invisible mode too, since such text must still move the position: from x 10, an
    // advance of 30 leaves x at 40.
    cairo_text_extents(c->cr, text.c_str(), &e);
    if (c->state.textMode != kCGTextInvisible) {
        cairo_new_path(c->cr);
        cairo_move_to(c->cr, c->textPosition.x, c->textPosition.y);
        if (c->state.textMode == kCGTextFill) {
            setSource(c, c->state.fill);
            cairo_show_text(c->cr, text.c_str());
        } else {
            // Stroking needs the glyph outlines as a path, which cairo_show_text does not provide.
            cairo_text_path(c->cr, text.c_str());
            if (c->state.textMode == kCGTextFillStroke) {
                setSource(c, c->state.fill);
                // Keeps the outlines for the stroke, which goes on top of the fill.
                cairo_fill_preserve(c->cr);
            }
            setSource(c, c->state.stroke);
            cairo_stroke(c->cr);
        }
    }
    cairo_restore(c->cr);
    // the font matrix flips y, so the advance comes back in user space as it is
    c->textPosition.x += CGFloat(e.x_advance);
    c->textPosition.y += CGFloat(-e.y_advance);
}

void CGContextShowTextAtPoint(CGContextRef c, CGFloat x, CGFloat y, const char* bytes, size_t length) {
    if (!c) return;
    // The position stays changed afterwards, so a following CGContextShowText continues from the
    // end of this string.
    c->textPosition = CGPoint{x, y};
    CGContextShowText(c, bytes, length);
}

// ---- images

CGDataProviderRef CGDataProviderCreateWithFilename(const char* path) {
    if (!path) return nullptr;
    // A missing or unreadable file goes unnoticed here and shows up as a null image later.
    return new CGDataProvider{path};
}

void CGDataProviderRelease(CGDataProviderRef provider) { delete provider; }

// The decode array, interpolation flag and intent are accepted but have no effect.
CGImageRef CGImageCreateWithPNGDataProvider(CGDataProviderRef source, const CGFloat*, bool, CGColorRenderingIntent) {
    if (!source) return nullptr;
    cairo_surface_t* s = cairo_image_surface_create_from_png(source->path.c_str());
    // Cairo reports failure through the status of a surface it returns, not through a null
    // pointer, and that surface is still given back.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    auto* img = new CGImage();
    img->surface = s;
    img->width = size_t(cairo_image_surface_get_width(s));
    img->height = size_t(cairo_image_surface_get_height(s));
    return img;
}

CGImageRef CGImageRetain(CGImageRef image) {
    if (image) ++image->refs;
    return image;
}

// The surface goes with the last reference, so no caller may use the image after giving up its
// own.
void CGImageRelease(CGImageRef image) {
    if (!image || --image->refs > 0) return;
    cairo_surface_destroy(image->surface);
    delete image;
}

size_t CGImageGetWidth(CGImageRef image) { return image ? image->width : 0; }
size_t CGImageGetHeight(CGImageRef image) { return image ? image->height : 0; }

void CGContextDrawImage(CGContextRef c, CGRect rect, CGImageRef image) {
    // A zero image size would divide by zero in the scale below, and an empty rectangle would give
    // a scale of 0.
    if (!c || !image || CGRectIsEmpty(rect) || !image->width || !image->height) return;
    rect = standard(rect);
    cairo_save(c->cr);
    // images are stored top row first; user space is y up, so flip within the rectangle
    cairo_translate(c->cr, rect.origin.x, rect.origin.y + rect.size.height);
    // A 100 by 50 image drawn at (10, 20) in 200 by 100 has its origin moved to (10, 120) and a
    // scale of 2 and -2, so its top row sits at y 120 and its bottom edge at y 20.
    cairo_scale(c->cr, rect.size.width / double(image->width), -rect.size.height / double(image->height));
    cairo_set_source_surface(c->cr, image->surface, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(c->cr), CAIRO_FILTER_BILINEAR);
    cairo_new_path(c->cr);
    cairo_rectangle(c->cr, 0, 0, double(image->width), double(image->height));
    // cairo_paint covers the whole clip, so the clip is first narrowed to the image. The restore
    // below lifts it again, but a path the caller had begun is lost.
    cairo_clip(c->cr);
    // The source is a surface here, so the context's alpha is applied directly instead of through
    // setSource.
    cairo_paint_with_alpha(c->cr, c->state.alpha);
    cairo_restore(c->cr);
}
