// Draws binaural-vst's bitmap resources. Not part of the build; run again after changing the artwork:
//   g++ -std=c++20 make_resources.cpp $(pkg-config --cflags --libs cairo) -o /tmp/mkres && /tmp/mkres
//   ../../bundles/binaural-vst/resources
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Colour channels run 0 to 255 and are scaled to cairo's 0 to 1; alpha is already 0 to 1.
void rgb(cairo_t* cr, int r, int g, int b, double a = 1.0) {
    cairo_set_source_rgba(cr, r / 255.0, g / 255.0, b / 255.0, a);
}

// y is the baseline; x is the middle of the text when centred, else its starting point.
void text(cairo_t* cr, const char* s, double x, double y, double size, bool bold, bool centred) {
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, s, &e);
    // The ink starts x_bearing right of the origin, so that is taken off too: for x 320, width 100
    // and bearing 2 the origin is 268 and the ink spans 270 to 370.
    cairo_move_to(cr, centred ? x - e.width / 2 - e.x_bearing : x, y);
    cairo_show_text(cr, s);
}

// Resource 129: the about panel the logo's splash area shows over the editor.
void splash(const std::string& dir) {
    const int W = 435, H = 233;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
    cairo_t* cr = cairo_create(s);
    // Panel with the editor's palette: warm base, orange body, red highlight.
    rgb(cr, 247, 200, 185);
    cairo_paint(cr);
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, H);
    cairo_pattern_add_color_stop_rgb(sky, 0, 1, 1, 1);
    cairo_pattern_add_color_stop_rgb(sky, 1, 248 / 255.0, 215 / 255.0, 204 / 255.0);
    cairo_rectangle(cr, 4, 4, W - 8, H - 8);
    cairo_set_source(cr, sky);
    cairo_fill(cr);
    // The context holds its own reference to its source, so this drops only the one held here.
    cairo_pattern_destroy(sky);
    rgb(cr, 232, 133, 10);
    cairo_set_line_width(cr, 3);
    // A 3 wide line centred on 2.5 covers 1 to 4, meeting the gradient's edge at 4 and leaving one
    // pixel of the base colour outside.
    cairo_rectangle(cr, 2.5, 2.5, W - 5, H - 5);
    cairo_stroke(cr);

    // A head seen from above, with the circle of positions a source can take round it.
    const double cx = 118, cy = 120, r = 34;
    rgb(cr, 232, 133, 10, 0.35);
    cairo_set_line_width(cr, 1.5);
    double dash[] = {4, 4};
    cairo_set_dash(cr, dash, 2, 0);
    cairo_arc(cr, cx, cy, 82, 0, 2 * M_PI);
    cairo_stroke(cr);
    // The dash pattern stays in the context until changed, so without this the later strokes would
    // be dashed too.
    cairo_set_dash(cr, nullptr, 0, 0);
    for (int k = 0; k < 12; ++k) {
        double a = k * M_PI / 6;
        rgb(cr, 232, 133, 10, 0.6);
        // Angles run clockwise from the top, hence sine for x and minus cosine for y, as y grows
        // downwards: k = 3 gives 90 degrees and the point (200, 120), right of the head.
        cairo_arc(cr, cx + 82 * std::sin(a), cy - 82 * std::cos(a), 2.5, 0, 2 * M_PI);
        cairo_fill(cr);
    }
    // Sound waves from a source at 60 degrees right.
    const double sa = M_PI / 3, sx = cx + 82 * std::sin(sa), sy = cy - 82 * std::cos(sa);
    rgb(cr, 203, 0, 40);
    cairo_arc(cr, sx, sy, 7, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_set_line_width(cr, 2);
    for (int w = 1; w <= 3; ++w) {
        // Each wave is fainter than the one before: alpha 0.75, 0.5, then 0.25.
        rgb(cr, 203, 0, 40, 1.0 - w * 0.25);
        // Direction from the source, near (189, 79), to the head's centre: about 150 degrees in
        // cairo's y-down angles. The arcs span 0.45 radians either side of it, at radii 16, 25 and
        // 34, so they bulge towards the head.
        double toward = std::atan2(cy - sy, cx - sx);
        cairo_arc(cr, sx, sy, 7 + w * 9, toward - 0.45, toward + 0.45);
        cairo_stroke(cr);
    }
    // Ears, face, nose.
    rgb(cr, 232, 133, 10);
    for (int side : {-1, 1}) {
        cairo_save(cr);
        cairo_translate(cr, cx + side * r, cy);
        // Squeezes the circle into an ellipse about 5 by 11 in half-axes, centred on the head's
        // edge; the face painted later hides its inner half.
        cairo_scale(cr, 0.45, 1.0);
        cairo_arc(cr, 0, 0, 11, 0, 2 * M_PI);
        cairo_restore(cr);
        cairo_fill(cr);
    }
    // The base corners lie just inside the head's circle, so the face covers them and only the tip
    // shows, 10 above the edge. The nose points up, towards angle 0 of the ring.
    cairo_move_to(cr, cx - 8, cy - r + 3);
    cairo_line_to(cr, cx, cy - r - 10);
    cairo_line_to(cr, cx + 8, cy - r + 3);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_pattern_t* face = cairo_pattern_create_radial(cx - 10, cy - 12, 4, cx, cy, r);
    cairo_pattern_add_color_stop_rgb(face, 0, 1, 0.86, 0.78);
    cairo_pattern_add_color_stop_rgb(face, 1, 240 / 255.0, 145 / 255.0, 116 / 255.0);
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    cairo_set_source(cr, face);
    // Keeps the circle as the current path so the stroke below can outline it.
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(face);
    rgb(cr, 232, 133, 10);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);

    // Words.
    rgb(cr, 203, 0, 40);
    text(cr, "binaural", 320, 52, 34, true, true);
    rgb(cr, 0, 0, 0);
    text(cr, "a mono source placed round the head", 320, 80, 11.5, false, true);
    text(cr, "by head-related impulse responses", 320, 95, 11.5, false, true);
    rgb(cr, 60, 60, 60);
    const char* lines[] = {"angle: where the source stands", "lfo: circles it, free or in sync",
                           "envelope: eight points of the path", "filter one / two: two head sets"};
    for (int i = 0; i < 4; ++i) text(cr, lines[i], 236, 126 + 16 * i, 10.5, false, false);
    rgb(cr, 232, 133, 10);
    text(cr, "tamblor", 320, 210, 13, true, true);
    rgb(cr, 120, 120, 120);
    text(cr, "click the title to close", 320, 224, 9, false, true);

    // The surface outlives the context because this function still holds its own reference, needed
    // for the write below.
    cairo_destroy(cr);
    std::string path = dir + "/129.png";
    if (cairo_surface_write_to_png(s, path.c_str()) != CAIRO_STATUS_SUCCESS)
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
    cairo_surface_destroy(s);
}

}  // namespace

int main(int argc, char** argv) {
    // Without an argument the image goes to the current directory.
    splash(argc > 1 ? argv[1] : ".");
    return 0;
}
