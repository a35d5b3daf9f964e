// The built bundle's view through `tamblor editor`: live spectra after audio has run, and a
// scripted stroke drawn as the new curve.
#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "auhost.h"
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

std::string tempPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("tamblor-halvik-" + std::to_string(::getpid()) + "-" + name))
        .string();
}

constexpr uint32_t kHilite = 0x006394;  // the default palette's curve colour
constexpr uint32_t kGrey = 0xF0F0F0;    // the display's background

// Within a step of rounding per channel.
bool near(uint32_t a, uint32_t b) {
    for (int shift : {0, 8, 16})
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 2) return false;
    return true;
}

TEST(HalvikEditorHost, LiveSpectraAndADrawnCurve) {
    tamblor::host::AUEditorOptions o;
    o.output = tempPath("view.png");  // at the view's own size
    o.mouseScript = tempPath("stroke.txt");
    // Across the upper panel, 45 rows into the display.
    std::ofstream(o.mouseScript) << "press 100 80\nmove 200 80\nidle 2\nmove 300 80\nrelease 300 80\nidle 3\n";
    std::string errors;
    ASSERT_EQ(tamblor::host::runAUEditor(tamblor::test::bundlePath("halvorn-au"), o, errors), 0) << errors;
    Picture p(o.output);
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(cairo_image_surface_get_width(p.s), 440);
    EXPECT_EQ(cairo_image_surface_get_height(p.s), 370);

    // Spectra fill most of the lower part of each panel.
    int filled = 0, total = 0;
    for (int y = 100; y < 140; ++y)
        for (int x = 10; x < 410; x += 2, ++total) filled += !near(p.at(x, y), kGrey) && !near(p.at(x, y), 0xFFFFFF);
    EXPECT_GT(filled, total / 2);

    // The stroke is the curve now; the rest of the upper curve stays at its default row.
    auto hiliteNear = [&](int x, int y) {
        for (int dy = -2; dy <= 2; ++dy)
            if (near(p.at(x, y + dy), kHilite)) return true;
        return false;
    };
    EXPECT_TRUE(hiliteNear(250, 80));
    EXPECT_FALSE(hiliteNear(30, 80));
    std::filesystem::remove(o.output);
    std::filesystem::remove(o.mouseScript);
}

// Values a host sets between two knob steps are saved exactly as set with the view open, and the
// switches take "on" as `tamblor process` does.
TEST(HalvikEditorHost, SettingsSavedExactly) {
    tamblor::host::AUEditorOptions o;
    o.output = tempPath("exact.png");
    o.saveState = tempPath("exact.plist");
    const struct {
        const char* name;
        const char* text;
        AudioUnitParameterID id;
        float value;
    } cases[] = {{"threshold", "-82.356", 0, -82.356f}, {"attack", "0.0123457", 1, 0.0123457f},
                 {"ratio", "3.14159", 3, 3.14159f},     {"gain", "-13.3333", 8, -13.3333f},
                 {"tilt", "1.23457", 10, 1.23457f},     {"log scale", "on", 9, 1.0f}};
    for (const auto& c : cases) o.sets.emplace_back(c.name, c.text);
    std::string errors;
    ASSERT_EQ(tamblor::host::runAUEditor(tamblor::test::bundlePath("halvorn-au"), o, errors), 0) << errors;
    std::string error, xml;
    auto bundle = tamblor::host::AUBundle::load(tamblor::test::bundlePath("halvorn-au"), error);
    ASSERT_TRUE(bundle) << error;
    auto unit = tamblor::host::AUUnit::open(bundle, error);
    ASSERT_TRUE(unit) << error;
    std::ifstream in(o.saveState);
    xml.assign(std::istreambuf_iterator<char>(in), {});
    ASSERT_TRUE(unit->loadState(xml, error)) << error;
    for (const auto& c : cases) EXPECT_EQ(unit->getParameter(c.id), c.value) << c.name;
    std::filesystem::remove(o.output);
    std::filesystem::remove(o.saveState);
}

}  // namespace
