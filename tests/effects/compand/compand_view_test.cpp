// The built bundle's view through `tamblor editor`: after audio, the input eye shows the level
// and the gain eye the gain reduction; with no reduction the gain eye stays dark.
#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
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
    uint32_t at(int x, int y) const {
        auto* row = cairo_image_surface_get_data(s) + size_t(y) * size_t(cairo_image_surface_get_stride(s));
        return reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFFu;
    }
};

constexpr uint32_t kBright = 0x50BDD8;  // the default scheme's hilite
constexpr uint32_t kDim = 0x285E6C;     // the same, halved

bool near(uint32_t a, uint32_t b) {
    for (int shift : {0, 8, 16})
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 3) return false;
    return true;
}

std::string render(const std::string& name, const std::vector<std::pair<std::string, std::string>>& sets) {
    tamblor::host::AUEditorOptions o;
    o.output = (std::filesystem::temp_directory_path() /
                ("tamblor-compand-" + std::to_string(::getpid()) + "-" + name + ".png"))
                   .string();
    o.width = 420, o.height = 285;
    o.sets = sets;
    std::string errors;
    EXPECT_EQ(tamblor::host::runAUEditor(tamblor::test::bundlePath("compand-au"), o, errors), 0) << errors;
    return o.output;
}

// A point of an eye between the pupil and the rim, `degrees` clockwise from 3 o'clock.
std::pair<int, int> onEye(int left, int degrees) {
    const double a = degrees * M_PI / 180;
    return {left + 65 + int(48 * std::cos(a)), 35 + 65 + int(48 * std::sin(a))};
}

TEST(CompandView, EyesShowLevelAndGainReductionAfterAudio) {
    const std::string squeezed = render("squeezed", {{"ratio", "-39"}, {"threshold", "-50"}});
    const std::string open = render("open", {});
    Picture s(squeezed), o(open);
    ASSERT_TRUE(s.ok());
    ASSERT_TRUE(o.ok());
    const auto gainTop = onEye(145, -80), inputBottom = onEye(5, 90), outputBottom = onEye(285, 90);
    // Reduction shades the gain eye from the top; none leaves it dark.
    EXPECT_TRUE(near(s.at(gainTop.first, gainTop.second), kBright)) << std::hex << s.at(gainTop.first, gainTop.second);
    EXPECT_TRUE(near(o.at(gainTop.first, gainTop.second), kDim)) << std::hex << o.at(gainTop.first, gainTop.second);
    // The level eyes fill from the bottom with the signal.
    EXPECT_TRUE(near(s.at(inputBottom.first, inputBottom.second), kBright));
    EXPECT_TRUE(near(s.at(outputBottom.first, outputBottom.second), kBright));
    std::filesystem::remove(squeezed);
    std::filesystem::remove(open);
}

}  // namespace
