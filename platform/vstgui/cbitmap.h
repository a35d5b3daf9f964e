#pragma once
// Bitmaps. A resource bitmap is read from the PNG file "<id>.png" in the resource folder that sits
// beside the module holding this code: <bundle>.resources/ next to <bundle>.so.
#include <string>

#include "cview.h"

class CBitmap : public CReferenceCounter {
public:
    explicit CBitmap(long resourceID);
    // A blank (transparent) bitmap.
    CBitmap(CFrame& frame, long width, long height);
    ~CBitmap() override;

    // Draws the part of the bitmap from `offset` on into `rect`.
    virtual void draw(CDrawContext* context, CRect& rect, const CPoint& offset = CPoint(0, 0));
    virtual void drawAlphaBlend(CDrawContext* context, CRect& rect, const CPoint& offset, unsigned char alpha);

    // 0 × 0 when the resource could not be read.
    long getWidth() const { return width; }
    long getHeight() const { return height; }
    bool isLoaded() const { return surface != nullptr; }
    long getResourceID() const { return resourceID; }
    cairo_surface_t* getSurface() const { return surface; }

private:
    long resourceID = 0;
    long width = 0;
    long height = 0;
    cairo_surface_t* surface = nullptr;
};

// The resource folder of the module that contains the VSTGUI layer ("<module>.resources"), and the
// path of one resource bitmap in it.
std::string vstguiResourceDirectory();
std::string vstguiResourcePath(long resourceID);
