#pragma once
// Drawing contexts: CDrawContext draws with cairo into a window's surface (or any ARGB32 image),
// COffscreenContext into an image of its own that copyFrom puts into another context.
#include "cgeometry.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

class CFrame;

enum CFont {
    kSystemFont = 0,
    kNormalFontVeryBig,
    kNormalFontBig,
    kNormalFont,
    kNormalFontSmall,
    kNormalFontSmaller,
    kNormalFontVerySmall,
    kSymbolFont,
    kNumStandardFonts
};

// Text face bits; other bits draw plain.
enum {
    kBoldFace = 1,
    kItalicFace = 2,
    kUnderlineFace = 4,
};

enum CHoriTxtAlign { kLeftText = 0, kCenterText = 1, kRightText = 2 };

enum CDrawMode { kCopyMode = 0, kOrMode, kXorMode, kAntialias };

enum CDrawStyle { kDrawStroked = 0, kDrawFilled = 1, kDrawFilledAndStroked = 2 };

class CDrawContext {
public:
    // A context that draws into `surface` (not owned), whose pixel (0, 0) is the frame's origin.
    CDrawContext(CFrame* frame, cairo_surface_t* surface);
    virtual ~CDrawContext();
    CDrawContext(const CDrawContext&) = delete;
    CDrawContext& operator=(const CDrawContext&) = delete;

    CFrame* getFrame() const { return pFrame; }

    void setLineWidth(long width);
    long getLineWidth() const { return lineWidth; }
    void setDrawMode(CDrawMode mode);
    CDrawMode getDrawMode() const { return drawMode; }
    void setFillColor(const CColor color) { fillColor = color; }
    CColor getFillColor() const { return fillColor; }
    void setFrameColor(const CColor color) { frameColor = color; }
    CColor getFrameColor() const { return frameColor; }
    void setFontColor(const CColor color) { fontColor = color; }
    CColor getFontColor() const { return fontColor; }
    // A size of 0 or less selects a font that draws nothing and measures 0.
    void setFont(long fontID, long size, long style = 0);
    long getFont() const { return fontId; }
    long getFontSize() const { return fontSize; }
    long getFontStyle() const { return fontStyle; }

    // Clipping, in this context's coordinates.
    void setClipRect(const CRect& clip);
    CRect& getClipRect(CRect& clip) const;
    void resetClipRect();

    // Lines in the frame colour; the pen starts at (0, 0).
    void moveTo(const CPoint& point);
    void lineTo(const CPoint& point);
    void drawLine(const CPoint& from, const CPoint& to);
    void getLoc(CPoint& where) const { where = penLoc; }
    // Open polyline through the points.
    void polyLine(const CPoint* points, long count);
    // Closed polygon: stroked in the frame colour and/or filled in the fill colour.
    void drawPolygon(const CPoint* points, long count, CDrawStyle style = kDrawStroked);
    void fillPolygon(const CPoint* points, long count) { drawPolygon(points, count, kDrawFilled); }

    void drawRect(const CRect& rect, CDrawStyle style = kDrawStroked);
    void fillRect(const CRect& rect);
    // The ellipse inscribed in the rectangle.
    void drawEllipse(const CRect& rect, CDrawStyle style = kDrawStroked);
    void fillEllipse(const CRect& rect);
    // Arc of the ellipse inscribed in `rect` from `startAngle` clockwise to `endAngle`, in degrees
    // counted clockwise from 3 o'clock (any value; taken modulo 360). Filled it is a pie slice.
    // Equal angles draw nothing.
    void drawArc(const CRect& rect, float startAngle, float endAngle, CDrawStyle style = kDrawStroked);
    void drawPoint(const CPoint& point, CColor color);

    long getStringWidth(const char* string);
    // Text in the font colour, clipped to `rect`, centred vertically; opaque fills the rectangle in
    // the fill colour first.
    void drawString(const char* string, const CRect& rect, short opaque = 0, CHoriTxtAlign hAlign = kCenterText);

    // The mouse, in frame coordinates, and its button and modifier bits, read from the frame's window.
    void getMouseLocation(CPoint& point);
    long getMouseButtons();

    cairo_t* getCairo() const { return cr; }
    cairo_surface_t* getSurface() const { return surface; }

protected:
    CDrawContext(CFrame* frame);
    void attach(cairo_surface_t* surface);
    void applyColor(const CColor& c);
    void applyFont();
    void applyAntialias();
    bool strokeSetup();
    // Tells the host of the frame's window, when it asks, where a text went and what room it had.
    void tellHost(const char* string, double left, double right, const CRect& clip);

    CFrame* pFrame = nullptr;
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    CPoint penLoc;
    long lineWidth = 1;
    CDrawMode drawMode = kCopyMode;
    CColor fillColor = kWhiteCColor;
    CColor frameColor = kBlackCColor;
    CColor fontColor = kBlackCColor;
    long fontId = kNormalFont;
    long fontSize = 12;
    long fontStyle = 0;
    CRect clipRect;
};

class COffscreenContext : public CDrawContext {
public:
    // An image of width × height pixels cleared to `background`.
    COffscreenContext(CFrame* frame, long width, long height, const CColor background = kBlackCColor);
    ~COffscreenContext() override;

    long getWidth() const { return width; }
    long getHeight() const { return height; }
    // Copies the image, from `srcOffset` on, into `dest` at `destRect` (no blending).
    void copyFrom(CDrawContext* dest, CRect destRect, CPoint srcOffset = CPoint(0, 0));

protected:
    long width;
    long height;
    CColor backgroundColor;
};
