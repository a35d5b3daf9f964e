// The built orvane-vst bundle's RTAS window through `tamblor editor --format rtas`, after the test
// signal has run: a live trace in the scope.
#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "registry.h"
#include "rtaseditor.h"
#include "testsupport.h"

namespace {

bool near(uint32_t a, uint32_t b, int tolerance) {
    for (int shift : {0, 8, 16})
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
    return true;
}

TEST(OrvaneRtasWindow, LiveTraceAfterTheTestSignal) {
    const std::string path = tamblor::test::bundlePath("orvane-vst");
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "orvane-vst is not built";
    const std::string out =
        (std::filesystem::temp_directory_path() / ("tamblor-orvane-rtas-" + std::to_string(::getpid()) + ".png"))
            .string();
    tamblor::CommandLine cl;
    cl.command = "editor";
    cl.bundle = path;
    cl.args = {out, "--seconds", "0.5"};
    ASSERT_EQ(tamblor::host::rtasEditor(cl), 0);
    cairo_surface_t* s = cairo_image_surface_create_from_png(out.c_str());
    ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(s), 390);
    EXPECT_EQ(cairo_image_surface_get_height(s), 430);
    auto at = [s](int x, int y) {
        auto* row = cairo_image_surface_get_data(s) + size_t(y) * size_t(cairo_image_surface_get_stride(s));
        return reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFFu;
    };
    // The disc is the dark form of the highlight (40, 94, 108); the trace is the base colour at half
    // alpha over it, so darker than the disc in every component.
    int trace = 0;
    for (int y = 100; y < 310; ++y)
        for (int x = 90; x < 300; ++x) {
            const uint32_t c = at(x, y);
            trace += ((c >> 8) & 0xFF) < 70 && (c & 0xFF) < 90 && !near(c, 0x900800, 40);  // not a red guide
        }
    EXPECT_GT(trace, 20);
    cairo_surface_destroy(s);
    std::filesystem::remove(out);
}

}  // namespace
