// The AudioUnit editor command on a fixture bundle: a unit with a level and a cutoff parameter and a
// view of four sliders (level at 10..110 × 10..30 in the view, drawn black up to its value).
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "auview.h"

namespace {

using tamblor::host::AUEditorOptions;

std::string tempPath(const std::string& name)
{
    return (std::filesystem::temp_directory_path() / ("tamblor-auview-" + std::to_string(::getpid()) + "-" + name))
        .string();
}

struct Picture {
    cairo_surface_t* s;
    explicit Picture(const std::string& path) : s(cairo_image_surface_create_from_png(path.c_str())) {}
    ~Picture() { cairo_surface_destroy(s); }
    bool ok() const { return cairo_surface_status(s) == CAIRO_STATUS_SUCCESS; }
    int width() const { return cairo_image_surface_get_width(s); }
    int height() const { return cairo_image_surface_get_height(s); }
    uint32_t at(int x, int y) const
    {
        auto* row = cairo_image_surface_get_data(s) + size_t(y) * size_t(cairo_image_surface_get_stride(s));
        return reinterpret_cast<const uint32_t*>(row)[x];
    }
};

int run(const AUEditorOptions& o, std::string& errors)
{
    return tamblor::host::runAUEditor(AUVIEW_FIXTURE, o, errors);
}

TEST(AUViewHost, DrawsTheViewAndPlaysADrag)
{
    AUEditorOptions o;
    o.output = tempPath("view.png");
    o.width = 200, o.height = 150;
    o.sets = {{"level", "0.2"}};
    std::string errors;
    ASSERT_EQ(run(o, errors), 0) << errors;
    {
        Picture p(o.output);
        ASSERT_TRUE(p.ok());
        EXPECT_EQ(p.width(), 200);
        EXPECT_EQ(p.height(), 150);
        EXPECT_EQ(p.at(15, 20) & 0xFFFFFF, 0u);      // level 0.2: black at 5 %
        EXPECT_NE(p.at(80, 20) & 0xFFFFFF, 0u);      // not at 70 %
        EXPECT_EQ(p.at(150, 140) & 0xFFFFFF, 0u);    // outside every control: the window's black
    }
    // press at 20 %, drag to 80 % and let go; the view writes the parameter and redraws
    o.mouseScript = tempPath("drag.txt");
    std::ofstream(o.mouseScript) << "press 30 20\nmove 60 20\nidle 3\nmove 90 22\nrelease 90 22\nidle 2\n";
    ASSERT_EQ(run(o, errors), 0) << errors;
    Picture p(o.output);
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(p.at(80, 20) & 0xFFFFFF, 0u);
    EXPECT_NE(p.at(100, 20) & 0xFFFFFF, 0u);
    std::filesystem::remove(o.output);
    std::filesystem::remove(o.mouseScript);
}

TEST(AUViewHost, RefusesWhatCannotBeShown)
{
    std::string errors;
    AUEditorOptions o;
    o.output = tempPath("refused.png");
    setenv("TAMBLOR_TEST_CHANNELS", "0", 1);
    EXPECT_EQ(run(o, errors), 1);
    unsetenv("TAMBLOR_TEST_CHANNELS");
    EXPECT_NE(errors.find("-10875"), std::string::npos) << errors;
    EXPECT_FALSE(std::filesystem::exists(o.output));

    errors.clear();
    o.sets = {{"no such", "1"}};
    EXPECT_EQ(run(o, errors), 1);
    EXPECT_NE(errors.find("no such"), std::string::npos);
    EXPECT_EQ(tamblor::host::runAUEditor("/nonexistent.so", AUEditorOptions{}, errors), 1);
}

TEST(AUViewHost, CommandLineOptions)
{
    struct Case {
        std::vector<std::string> args;
        bool ok;
    } cases[] = {
        {{"out.png"}, true},
        {{"out.png", "--set", "level=1", "--mouse", "m.txt", "--size", "300x200", "--channels", "1"}, true},
        {{}, false},
        {{"out.png", "--set", "level"}, false},
        {{"out.png", "--size", "0x10"}, false},
        {{"out.png", "--size"}, false},
        {{"out.png", "--bogus"}, false},
        {{"a.png", "b.png"}, false},
    };
    for (const Case& c : cases) {
        AUEditorOptions o;
        std::string error;
        EXPECT_EQ(tamblor::host::parseAUEditorOptions(c.args, o, error), c.ok) << error;
    }
    AUEditorOptions o;
    std::string error;
    ASSERT_TRUE(tamblor::host::parseAUEditorOptions({"o.png", "--size", "320x240", "--set", "cutoff = 440"}, o, error));
    EXPECT_EQ(o.width, 320);
    EXPECT_EQ(o.height, 240);
    ASSERT_EQ(o.sets.size(), 1u);
    EXPECT_EQ(o.sets[0].first, "cutoff");
    EXPECT_EQ(o.sets[0].second, "440");
}

}  // namespace
