/*
 * Declares a C drawing interface in which QDBeginCGContext opens a context on a port, the drawing
 * calls take that context, and QDEndCGContext closes it. Path calls gather an outline, which a
 * fill, a stroke or a clip then uses up. Colours, alpha, font and text mode stay set until
 * changed, or until a restore brings back what the matching save held. Images live apart from
 * contexts: a provider names the source, an image is made from it, and the image lasts until its
 * last reference is released.
 */
#pragma once
// The Quartz 2D calls the views make: a context on a QuickDraw port, paths, fills, strokes, text and
// images. User space has its origin at the bottom left of the port and y growing upward.
#include <Carbon/MacBase.h>
#include <Carbon/QuickDraw.h>

typedef float CGFloat;

struct CGPoint {
    CGFloat x;
    CGFloat y;
};
struct CGSize {
    CGFloat width;
    CGFloat height;
};
// Width and height may be negative; the accessors and drawing calls first turn such a rectangle
// into the equal one with positive sizes.
struct CGRect {
    CGPoint origin;
    CGSize size;
};

typedef struct CGContext* CGContextRef;
typedef struct CGImage* CGImageRef;
typedef struct CGDataProvider* CGDataProviderRef;

enum CGTextDrawingMode {
    kCGTextFill = 0,
    kCGTextStroke = 1,
    kCGTextFillStroke = 2,
    kCGTextInvisible = 3,
};
// CGContextSelectFont takes one of these but does not use it; text bytes are read as Mac Roman
// either way.
enum CGTextEncoding {
    kCGEncodingFontSpecific = 0,
    kCGEncodingMacRoman = 1,
};
enum CGColorRenderingIntent {
    kCGRenderingIntentDefault = 0,
};
enum CGLineCap {
    kCGLineCapButt = 0,
    kCGLineCapRound = 1,
    kCGLineCapSquare = 2,
};

extern const CGRect CGRectZero;

CGPoint CGPointMake(CGFloat x, CGFloat y);
CGSize CGSizeMake(CGFloat w, CGFloat h);
CGRect CGRectMake(CGFloat x, CGFloat y, CGFloat w, CGFloat h);
// Insetting by more than half the size gives the null rectangle, which draws nothing.
CGRect CGRectInset(CGRect r, CGFloat dx, CGFloat dy);
// A negative size is kept as it is, since only the origin moves.
CGRect CGRectOffset(CGRect r, CGFloat dx, CGFloat dy);
CGFloat CGRectGetMinX(CGRect r);
CGFloat CGRectGetMinY(CGRect r);
// For x 10 and width -4 the smallest x is 6 and the largest is 10.
CGFloat CGRectGetMaxX(CGRect r);
CGFloat CGRectGetMaxY(CGRect r);
CGFloat CGRectGetMidX(CGRect r);
CGFloat CGRectGetMidY(CGRect r);
CGFloat CGRectGetWidth(CGRect r);
CGFloat CGRectGetHeight(CGRect r);
// Only a zero width or height, or the null rectangle, counts as empty; a negative size does not.
bool CGRectIsEmpty(CGRect r);
bool CGRectIsNull(CGRect r);
bool CGRectEqualToRect(CGRect a, CGRect b);

// A context drawing into a port; end it with QDEndCGContext.
OSStatus QDBeginCGContext(CGrafPtr port, CGContextRef* context);
// The port must be the one the context was begun on, otherwise paramErr comes back and the context
// stays open.
OSStatus QDEndCGContext(CGrafPtr port, CGContextRef* context);
OSStatus SyncCGContextOriginWithPort(CGContextRef context, CGrafPtr port);
OSStatus ClipCGContextToRegion(CGContextRef context, const Rect* portRect, RgnHandle region);

// Saves nest, and each restore undoes the latest save still open; the text position is not part of
// what is saved.
void CGContextSaveGState(CGContextRef c);
void CGContextRestoreGState(CGContextRef c);
void CGContextSynchronize(CGContextRef c);
void CGContextFlush(CGContextRef c);
void CGContextSetShouldAntialias(CGContextRef c, bool on);
void CGContextSetShouldSmoothFonts(CGContextRef c, bool on);
void CGContextTranslateCTM(CGContextRef c, CGFloat tx, CGFloat ty);
void CGContextScaleCTM(CGContextRef c, CGFloat sx, CGFloat sy);
void CGContextRotateCTM(CGContextRef c, CGFloat radians);
// Clipping only narrows the drawing area; a restore to an earlier save widens it again.
void CGContextClipToRect(CGContextRef c, CGRect r);
void CGContextClip(CGContextRef c);

// Components outside 0 to 1 are clamped.
void CGContextSetRGBFillColor(CGContextRef c, CGFloat r, CGFloat g, CGFloat b, CGFloat a);
void CGContextSetRGBStrokeColor(CGContextRef c, CGFloat r, CGFloat g, CGFloat b, CGFloat a);
void CGContextSetGrayFillColor(CGContextRef c, CGFloat gray, CGFloat a);
void CGContextSetGrayStrokeColor(CGContextRef c, CGFloat gray, CGFloat a);
void CGContextSetAlpha(CGContextRef c, CGFloat a);
void CGContextSetLineWidth(CGContextRef c, CGFloat w);
void CGContextSetLineCap(CGContextRef c, CGLineCap cap);

void CGContextBeginPath(CGContextRef c);
void CGContextMoveToPoint(CGContextRef c, CGFloat x, CGFloat y);
void CGContextAddLineToPoint(CGContextRef c, CGFloat x, CGFloat y);
void CGContextAddRect(CGContextRef c, CGRect r);
void CGContextAddEllipseInRect(CGContextRef c, CGRect r);
void CGContextAddArc(CGContextRef c, CGFloat x, CGFloat y, CGFloat radius, CGFloat startAngle, CGFloat endAngle,
                     int clockwise);
void CGContextClosePath(CGContextRef c);
void CGContextFillPath(CGContextRef c);
// Even-odd filling leaves a hole where one rectangle lies inside another, whichever way they were
// drawn.
void CGContextEOFillPath(CGContextRef c);
void CGContextStrokePath(CGContextRef c);
void CGContextFillRect(CGContextRef c, CGRect r);
void CGContextStrokeRect(CGContextRef c, CGRect r);
void CGContextStrokeRectWithWidth(CGContextRef c, CGRect r, CGFloat width);
void CGContextClearRect(CGContextRef c, CGRect r);
void CGContextFillEllipseInRect(CGContextRef c, CGRect r);
void CGContextStrokeEllipseInRect(CGContextRef c, CGRect r);

// Text: fonts by PostScript or family name ("Helvetica", "Helvetica-Bold", "Times-Roman", "Courier" ...).
void CGContextSelectFont(CGContextRef c, const char* name, CGFloat size, CGTextEncoding encoding);
void CGContextSetFontSize(CGContextRef c, CGFloat size);
void CGContextSetTextDrawingMode(CGContextRef c, CGTextDrawingMode mode);
// The position is in user space and moves on by the advance of each string shown.
void CGContextSetTextPosition(CGContextRef c, CGFloat x, CGFloat y);
CGPoint CGContextGetTextPosition(CGContextRef c);
void CGContextShowText(CGContextRef c, const char* bytes, size_t length);
void CGContextShowTextAtPoint(CGContextRef c, CGFloat x, CGFloat y, const char* bytes, size_t length);

// Images (ARGB32 premultiplied pixels held by the image).
CGDataProviderRef CGDataProviderCreateWithFilename(const char* path);
// Providers are not counted, so one release ends the provider; an image already made from it stays
// valid.
void CGDataProviderRelease(CGDataProviderRef provider);
CGImageRef CGImageCreateWithPNGDataProvider(CGDataProviderRef source, const CGFloat* decode, bool interpolate,
                                            CGColorRenderingIntent intent);
// Each retain needs its own release, besides the one owed for the creation.
CGImageRef CGImageRetain(CGImageRef image);
void CGImageRelease(CGImageRef image);
size_t CGImageGetWidth(CGImageRef image);
size_t CGImageGetHeight(CGImageRef image);
// Draws the image scaled into the rectangle, upright in user space.
void CGContextDrawImage(CGContextRef c, CGRect rect, CGImageRef image);
