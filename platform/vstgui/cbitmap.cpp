/*
 * Finds PNG resources beside the running module, loads them into cairo image surfaces and paints
 * them through a drawing context. A bitmap owns one surface and releases it on destruction. If the
 * surface cannot be made, the pointer stays null and the size 0 × 0, and drawing does nothing.
 */
#include "cbitmap.h"

#include <cairo.h>
#include <dlfcn.h>

#include <string>

std::string vstguiResourceDirectory() {
    // The module (bundle or program) that this code was linked into.
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&vstguiResourceDirectory), &info) || !info.dli_fname) return {};
    std::string path = info.dli_fname;
    auto slash = path.find_last_of('/');
    auto dot = path.find_last_of('.');
    // The dot must follow the last slash, so that a dot in a folder name is not taken for the
    // extension: "/a.b/plug.so" becomes "/a.b/plug.resources".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash) && path.substr(dot) == ".so")
        path.erase(dot);
    return path + ".resources";
}

std::string vstguiResourcePath(long resourceID) {
    std::string dir = vstguiResourceDirectory();
    if (dir.empty()) return {};
    return dir + "/" + std::to_string(resourceID) + ".png";
}

CBitmap::CBitmap(long id) : resourceID(id) {
    std::string path = vstguiResourcePath(id);
    if (path.empty()) return;
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        // On failure cairo hands back an error surface rather than null, and it is released like
        // any other.
        cairo_surface_destroy(s);
        return;
    }
    surface = s;
    width = cairo_image_surface_get_width(s);
    height = cairo_image_surface_get_height(s);
}

CBitmap::CBitmap(CFrame& /*frame*/, long w, long h) {
    if (w <= 0 || h <= 0 || w > 32767 || h > 32767) return;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(w), static_cast<int>(h));
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return;
    }
    surface = s;
    width = w;
    height = h;
}

CBitmap::~CBitmap() {
    if (surface) cairo_surface_destroy(surface);
}

void CBitmap::draw(CDrawContext* context, CRect& rect, const CPoint& offset) {
    drawAlphaBlend(context, rect, offset, 255);
}

void CBitmap::drawAlphaBlend(CDrawContext* context, CRect& rect, const CPoint& offset, unsigned char alpha) {
    if (!context || !context->getCairo() || !surface || rect.isEmpty()) return;
    cairo_t* cr = context->getCairo();
    CRect clip;
    context->getClipRect(clip);
    CRect r = rect;
    r.bound(clip);
    if (r.isEmpty()) return;
    cairo_save(cr);
    cairo_reset_clip(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, r.left, r.top, r.width(), r.height());
    cairo_clip(cr);
    // The source is placed by the unclipped rect, so clipping hides pixels without shifting the
    // picture: with rect.left 10 and offset.h 30 the image starts at -20, and its column 30 shows
    // at 10.
    cairo_set_source_surface(cr, surface, rect.left - offset.h, rect.top - offset.v);
    cairo_paint_with_alpha(cr, alpha / 255.0);
    cairo_restore(cr);
}
