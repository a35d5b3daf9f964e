// The built bundle's view through `tamblor editor` after the test signal has run: a live trace in
// the scope, and the controls below it inside the picture.
#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "auview.h"
#include "testsupport.h"

namespace {

struct Picture {
    cairo_surface_t* s;
    explicit Picture(const std::string& path) : s(cairo_image_surface_create_from_png(path.c_str())) {}
    ~Picture() { cairo_surface_destroy(s); }
    bool ok() const { return cairo_surface_status(s) == CAIRO_STATUS_SUCCESS; }
    int width() const { return cairo_image_surface_get_width(s); }
    int height() const { return cairo_image_surface_get_height(s); }
    uint32_t at(int x, int y) const {
        auto* row = cairo_image_surface_get_data(s) + size_t(y) * size_t(cairo_image_surface_get_stride(s));
        return reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFFu;
    }
};

bool near(uint32_t a, uint32_t b, int tolerance = 24) {
    for (int shift : {0, 8, 16})
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
    return true;
}

constexpr uint32_t kTrace = 0x0D0027;   // the default back colour
constexpr uint32_t kHilite = 0x50BDD8;  // the default highlight: the slider's knob

TEST(OrvaneViewHost, LiveTraceAndEveryControlInThePicture) {
    tamblor::host::AUEditorOptions o;
    o.output =
        (std::filesystem::temp_directory_path() / ("tamblor-orvane-" + std::to_string(::getpid()) + ".png")).string();
    o.width = 465, o.height = 430;
    std::string errors;
    ASSERT_EQ(tamblor::host::runAUEditor(tamblor::test::bundlePath("orvane-au"), o, errors), 0) << errors;
    Picture p(o.output);
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(p.width(), 465);
    EXPECT_EQ(p.height(), 430);

    // The trace: dark pixels inside the scope's disc, away from its rim.
    int trace = 0;
    for (int y = 80; y < 330; ++y)
        for (int x = 70; x < 320; ++x) trace += near(p.at(x, y), kTrace);
    EXPECT_GT(trace, 20);

    // The slider's knob on its row, below the scope.
    int knob = 0;
    for (int x = 25; x < 365; ++x) knob += near(p.at(x, 387), kHilite, 8);
    EXPECT_GT(knob, 3);
    std::filesystem::remove(o.output);
}

}  // namespace
