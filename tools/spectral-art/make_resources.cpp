// Draws the spectral VST bundles' bitmap resources. Not part of the build; run again after changing the artwork:
//   g++ -std=c++20 make_resources.cpp $(pkg-config --cflags --libs cairo) -o /tmp/mkres && /tmp/mkres ../../bundles
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Cairo takes colour channels from 0 to 1; the floating-point divisor keeps 217 from truncating to
// 0.
void rgb(cairo_t* cr, int r, int g, int b) { cairo_set_source_rgb(cr, r / 255.0, g / 255.0, b / 255.0); }

// Centres the text horizontally only: x is its middle, y its baseline.
void centred(cairo_t* cr, const char* s, double x, double y, double size, bool bold) {
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, s, &e);
    // The ink starts x_bearing away from the pen, so that is subtracted too: at x 215, a width of
    // 100 and a bearing of 2 put the pen at 163 and the ink from 165 to 265.
    cairo_move_to(cr, x - e.width / 2 - e.x_bearing, y);
    cairo_show_text(cr, s);
}

// Resource 129: the about panel the logo's splash area shows over the editor: two spectral filters and
// the curve between them.
struct Art {
    const char* bundle;
    const char* title;
    const char* subtitle;
    // Colours are red, green, blue from 0 to 255. The first curve's colour also serves the
    // subtitle, and the third belongs to the averaged curve.
    int back[3], frame[3], curves[3][3];
};

// The resources directory must already exist, because writing the PNG creates no directories.
void splash(const std::string& dir, const Art& art) {
    const int W = 430, H = 240;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
    cairo_t* cr = cairo_create(s);
    rgb(cr, art.back[0], art.back[1], art.back[2]);
    cairo_paint(cr);
    rgb(cr, art.frame[0], art.frame[1], art.frame[2]);
    cairo_set_line_width(cr, 3);
    // A stroke straddles its path, so the 3-wide line at 2.5 covers 1 to 4 and leaves one pixel of
    // background outside it.
    cairo_rectangle(cr, 2.5, 2.5, W - 5, H - 5);
    cairo_stroke(cr);
    const double top = 60, bottom = 180;
    for (int f = 0; f < 3; ++f) {
        rgb(cr, art.curves[f][0], art.curves[f][1], art.curves[f][2]);
        cairo_set_line_width(cr, f == 2 ? 2.5 : 1.5);
        for (int x = 20; x <= W - 20; ++x) {
            const double t = (x - 20.0) / (W - 40.0);
            const double a = std::sin(t * 9.0) * 0.35 + 0.5 - 0.3 * t;
            const double b = std::cos(t * 5.0 + 1.0) * 0.3 + 0.4 + 0.2 * t;
            // The third curve is the mean of the other two: at t = 0 they are 0.5 and about 0.562,
            // giving 0.531.
            const double v = f == 0 ? a : f == 1 ? b : 0.5 * (a + b);
            // Cairo's y grows downwards, so larger values are subtracted from the bottom: 0.5
            // lands at y 120.
            const double y = bottom - v * (bottom - top);
            if (x == 20)
                cairo_move_to(cr, x, y);
            else
                cairo_line_to(cr, x, y);
        }
        // Stroking also clears the path, so the next curve starts afresh with its own colour and
        // width.
        cairo_stroke(cr);
    }
    rgb(cr, 255, 255, 255);
    centred(cr, art.title, W / 2.0, 40, 24, true);
    rgb(cr, art.curves[0][0], art.curves[0][1], art.curves[0][2]);
    centred(cr, art.subtitle, W / 2.0, 208, 13, false);
    centred(cr, "tamblor audio tools", W / 2.0, 226, 11, false);
    const std::string path = dir + "/" + art.bundle + "/resources/129.png";
    if (cairo_surface_write_to_png(s, path.c_str()) != CAIRO_STATUS_SUCCESS)
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
    cairo_destroy(cr);
    cairo_surface_destroy(s);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string dir = argc > 1 ? argv[1] : ".";
    splash(dir, Art{"quenmire-vst",
                    "+ q u e n m i r e",
                    "spectral morphing filter",
                    {20, 8, 10},
                    {217, 0, 13},
                    {{229, 80, 105}, {217, 54, 0}, {255, 200, 190}}});
    splash(dir, Art{"halvorn-vst",
                    "+ h a l v o r n",
                    "spectral compander",
                    {6, 22, 18},
                    {0, 99, 148},
                    {{43, 165, 104}, {84, 145, 18}, {190, 230, 210}}});
    return 0;
}
