#pragma once
// QuickDraw on 32-bit pixels: ports and offscreen worlds, regions, pen drawing, text and CopyBits.
// Pixels are 0xAARRGGBB words (cairo's ARGB32 layout), always opaque.
#include <Carbon/MacBase.h>

struct Point {
    SInt16 v;
    SInt16 h;
};

struct Rect {
    SInt16 top;
    SInt16 left;
    SInt16 bottom;
    SInt16 right;
};

struct RGBColor {
    UInt16 red;
    UInt16 green;
    UInt16 blue;
};

struct FontInfo {
    SInt16 ascent;
    SInt16 descent;
    SInt16 widMax;
    SInt16 leading;
};

struct BitMap;  // what CopyBits reads: a port's pixels (GetPortBitMapForCopyBits)

typedef struct OpaqueGrafPtr* GrafPtr;
typedef GrafPtr CGrafPtr;
typedef CGrafPtr GWorldPtr;
typedef struct OpaqueGDHandle* GDHandle;
typedef struct OpaqueRgnHandle* RgnHandle;
typedef struct OpaquePixMapHandle* PixMapHandle;
typedef struct OpaqueCTabHandle* CTabHandle;
typedef UInt32 GWorldFlags;
typedef SInt16 Style;

// transfer modes
enum : SInt16 {
    srcCopy = 0,
    srcOr = 1,
    srcXor = 2,
    srcBic = 3,
    patCopy = 8,
    patOr = 9,
    patXor = 10,
    patBic = 11,
};

// text faces
enum : Style {
    normal = 0,
    bold = 1,
    italic = 2,
    underline = 4,
    outline = 8,
    shadow = 16,
    condense = 32,
    extend = 64,
};

// font numbers
enum : SInt16 {
    systemFont = 0,
    applFont = 1,
    kFontIDNewYork = 2,
    kFontIDGeneva = 3,
    kFontIDMonaco = 4,
    kFontIDTimes = 20,
    kFontIDHelvetica = 21,
    kFontIDCourier = 22,
};

// Rectangles
void SetRect(Rect* r, short left, short top, short right, short bottom);
void OffsetRect(Rect* r, short dh, short dv);
void InsetRect(Rect* r, short dh, short dv);
Boolean SectRect(const Rect* a, const Rect* b, Rect* out);
void UnionRect(const Rect* a, const Rect* b, Rect* out);
Boolean PtInRect(Point pt, const Rect* r);
Boolean EqualRect(const Rect* a, const Rect* b);
Boolean EmptyRect(const Rect* r);

// Ports and offscreen worlds
void GetPort(GrafPtr* port);
void SetPort(GrafPtr port);
Rect* GetPortBounds(CGrafPtr port, Rect* rect);
void GetGWorld(CGrafPtr* port, GDHandle* device);
void SetGWorld(CGrafPtr port, GDHandle device);
GDHandle GetGDevice();
OSErr NewGWorld(GWorldPtr* world, short pixelDepth, const Rect* bounds, CTabHandle table, GDHandle device,
                GWorldFlags flags);
void DisposeGWorld(GWorldPtr world);
PixMapHandle GetGWorldPixMap(GWorldPtr world);
Boolean LockPixels(PixMapHandle pm);
void UnlockPixels(PixMapHandle pm);
Ptr GetPixBaseAddr(PixMapHandle pm);
long GetPixRowBytes(PixMapHandle pm);
const BitMap* GetPortBitMapForCopyBits(CGrafPtr port);
OSErr QDError();

// Copies srcRect of one port's pixels onto dstRect of another, scaling; in the current port the copy
// is clipped by its clip region, and always by maskRgn when one is given. srcOr tints by the current
// foreground colour in proportion to how dark each source pixel is (white leaves the destination).
void CopyBits(const BitMap* srcBits, const BitMap* dstBits, const Rect* srcRect, const Rect* dstRect, short mode,
              RgnHandle maskRgn);

// Colours and pen
void RGBForeColor(const RGBColor* c);
void RGBBackColor(const RGBColor* c);
void GetForeColor(RGBColor* c);
void GetBackColor(RGBColor* c);
void PenSize(short width, short height);
void PenMode(short mode);
void PenNormal();
void GetPen(Point* pt);
void MoveTo(short h, short v);
void Move(short dh, short dv);
void LineTo(short h, short v);
void Line(short dh, short dv);

// Shapes: paint fills with the foreground colour, erase with the background, frame draws the outline
// inside the shape with the pen size.
void PaintRect(const Rect* r);
void FrameRect(const Rect* r);
void EraseRect(const Rect* r);
void InvertRect(const Rect* r);
void PaintOval(const Rect* r);
void FrameOval(const Rect* r);
void EraseOval(const Rect* r);
void PaintRoundRect(const Rect* r, short ovalWidth, short ovalHeight);
void FrameRoundRect(const Rect* r, short ovalWidth, short ovalHeight);
// Arcs: angles in degrees, 0 at twelve o'clock, clockwise, relative to the rectangle (45 meets its corner).
void PaintArc(const Rect* r, short startAngle, short arcAngle);
void FrameArc(const Rect* r, short startAngle, short arcAngle);
void EraseArc(const Rect* r, short startAngle, short arcAngle);

// Regions
RgnHandle NewRgn();
void DisposeRgn(RgnHandle rgn);
void CopyRgn(RgnHandle src, RgnHandle dst);
void SetEmptyRgn(RgnHandle rgn);
void SetRectRgn(RgnHandle rgn, short left, short top, short right, short bottom);
void RectRgn(RgnHandle rgn, const Rect* r);
// Between OpenRgn and CloseRgn the port's lines and frames outline a region instead of drawing.
void OpenRgn();
void CloseRgn(RgnHandle dst);
void OffsetRgn(RgnHandle rgn, short dh, short dv);
void SectRgn(RgnHandle a, RgnHandle b, RgnHandle dst);
void UnionRgn(RgnHandle a, RgnHandle b, RgnHandle dst);
void DiffRgn(RgnHandle a, RgnHandle b, RgnHandle dst);
void XorRgn(RgnHandle a, RgnHandle b, RgnHandle dst);
Boolean EmptyRgn(RgnHandle rgn);
Boolean EqualRgn(RgnHandle a, RgnHandle b);
Boolean PtInRgn(Point pt, RgnHandle rgn);
Rect* GetRegionBounds(RgnHandle rgn, Rect* bounds);
Boolean IsRegionRectangular(RgnHandle rgn);
void PaintRgn(RgnHandle rgn);
void FrameRgn(RgnHandle rgn);
void EraseRgn(RgnHandle rgn);
void GetClip(RgnHandle rgn);
void SetClip(RgnHandle rgn);
void ClipRect(const Rect* r);

// Text. Font numbers and the Mac font names map onto the DejaVu faces; a size of 0 means 12.
void TextFont(short font);
void TextSize(short size);
void TextFace(Style face);
void TextMode(short mode);
void GetFontInfo(FontInfo* info);
short StringWidth(ConstStr255Param s);
short TextWidth(const void* text, short first, short count);
short CharWidth(short ch);
void DrawString(ConstStr255Param s);
void DrawText(const void* text, short first, short count);
void DrawChar(short ch);
short GetPortTextFont(CGrafPtr port);
short GetPortTextSize(CGrafPtr port);

// Length-prefixed strings
void CopyCStringToPascal(const char* src, Str255 dst);
void CopyPascalStringToC(ConstStr255Param src, char* dst);
void c2pstrcpy(Str255 dst, const char* src);

// The mouse in the current port's coordinates.
void GetMouse(Point* pt);
void GetGlobalMouse(Point* pt);
