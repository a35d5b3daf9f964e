// The built binaural-vst bundle's plug-in window through the host's RTAS side: the picture with every control,
// the splash bitmap from the bundle's resources, and `tamblor editor --format rtas` with a mouse script and
// saved controls state.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "rtaseditor.h"
#include "rtasplugin.h"
#include "testsupport.h"
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using tamblor::host::RtasEditorWindow;
using tamblor::host::RtasModule;
using tamblor::host::RtasProcess;
using tamblor::window::Rgba;

// The right and bottom edges are exclusive, since inked() stops before them: the logo, 5 to 430 by
// 5 to 31, covers 425 by 26 pixels.
struct Box {
    const char* what;
    int left, top, right, bottom;
};

// Every control of the window and its rectangle.
const Box kControls[] = {
    // clang-format off
    {"logo", 5, 5, 430, 31},           {"spectrum", 5, 33, 205, 233},     {"envelope", 210, 33, 410, 233},
    {"angle knob", 5, 234, 71, 300},   {"angle label", 5, 300, 65, 315}, {"gain knob", 75, 234, 141, 300},
    {"gain label", 75, 300, 135, 315}, {"filter one", 142, 240, 207, 258}, {"filter two", 142, 263, 207, 281},
    {"lfo sync", 142, 286, 207, 304}, {"position knob", 210, 234, 276, 300}, {"position label", 210, 300, 270, 315},
    {"speed knob", 280, 234, 346, 300}, {"speed label", 280, 300, 340, 315}, {"divide knob", 350, 234, 416, 300},
    {"divide label", 350, 300, 410, 315}, {"meter", 415, 35, 432, 253},   {"colour button", 415, 300, 432, 317},
    {"credits", 0, 320, 435, 330},
    // clang-format on
};

// Pixels in the box that differ from the white background.
int inked(tamblor::window::HostWindow& w, const Box& b) {
    int n = 0;
    for (int y = b.top; y < b.bottom; ++y)
        for (int x = b.left; x < b.right; ++x) {
            Rgba p = w.pixel(x, y);
            // A pixel counts once however many of its channels are below 250. The margin under 255
            // keeps near-white shades from counting as ink.
            n += p.r < 250 || p.g < 250 || p.b < 250;
        }
    return n;
}

// Each test gets a freshly loaded module and a process of its own. Members are destroyed in
// reverse order, so the process goes before this fixture's hold on the module; an editor opened
// inside a test is a local and goes before both.
class BinauralEditorBundle : public ::testing::Test {
protected:
    void SetUp() override {
        path = tamblor::test::bundlePath("binaural-vst");
        // A skip here, like a failed assertion below, also keeps the test body from running, so
        // the tests can use the process without checking it.
        if (!fs::exists(path)) GTEST_SKIP() << "binaural-vst is not built";
        std::string error;
        module = RtasModule::load(path, error);
        ASSERT_TRUE(module) << error;
        process = RtasProcess::create(module, 0, 44100, error);
        ASSERT_TRUE(process) << error;
    }
    std::string path;
    std::shared_ptr<RtasModule> module;
    std::unique_ptr<RtasProcess> process;
};

TEST_F(BinauralEditorBundle, DefaultWindowShowsEveryControl) {
    std::string error;
    auto w = RtasEditorWindow::open(*process, error);
    ASSERT_TRUE(w) << error;
    EXPECT_EQ(w->window().width(), 435);
    EXPECT_EQ(w->window().height(), 330);
    for (const Box& b : kControls) {
        // More than a twentieth of the box must be inked. The angle label is 60 by 15, an area of
        // 900, so it needs at least 46 inked pixels.
        const int area = (b.right - b.left) * (b.bottom - b.top);
        const int n = inked(w->window(), b);
        EXPECT_GT(n, area / 20) << b.what << " is missing";
    }
    // The process id keeps test runs going on at the same time from writing the same file.
    const std::string png = ::testing::TempDir() + "binauraleditor-default-" + std::to_string(getpid()) + ".png";
    ASSERT_TRUE(w->window().writePng(png, &error)) << error;
    EXPECT_GT(fs::file_size(png), 2000u);
    fs::remove(png);
}

TEST_F(BinauralEditorBundle, LogoShowsTheBundlesSplashBitmapUntilClickedAgain) {
    // The resources folder sits beside the bundle and shares its name, with the extension swapped
    // for .resources.
    const std::string bitmapPath = fs::path(path).replace_extension(".resources").string() + "/129.png";
    // On failure cairo returns a surface in an error state, not null, so the status is what has to
    // be checked.
    cairo_surface_t* bitmap = cairo_image_surface_create_from_png(bitmapPath.c_str());
    ASSERT_EQ(cairo_surface_status(bitmap), CAIRO_STATUS_SUCCESS) << bitmapPath;
    const int bw = cairo_image_surface_get_width(bitmap), bh = cairo_image_surface_get_height(bitmap);
    cairo_surface_flush(bitmap);
    auto bitmapPixel = [&](int x, int y) {
        const unsigned char* row = cairo_image_surface_get_data(bitmap) + y * cairo_image_surface_get_stride(bitmap);
        // Cairo keeps the pixel as one 32-bit word in native byte order with red above green above
        // blue, so shifts work on any machine: 0xFF102030 gives red 0x10, green 0x20, blue 0x30.
        uint32_t p = reinterpret_cast<const uint32_t*>(row)[x];
        return Rgba{uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), uint8_t(p >> 24)};
    };
    std::string error;
    auto w = RtasEditorWindow::open(*process, error);
    ASSERT_TRUE(w) << error;
    // The same coordinates are read in the window and in the bitmap, so a match needs the bitmap
    // drawn unscaled from the window's top left corner.
    const std::vector<std::pair<int, int>> probes = {{bw / 2, bh / 2}, {bw / 4, bh - 10}, {bw - 20, 40}, {60, 150}};
    auto matches = [&] {
        int same = 0;
        for (auto [x, y] : probes) {
            Rgba a = w->window().pixel(x, y), b = bitmapPixel(x, y);
            same += std::abs(a.r - b.r) <= 2 && std::abs(a.g - b.g) <= 2 && std::abs(a.b - b.b) <= 2;
        }
        return same == int(probes.size());
    };
    // No match before the click, or the match after it would prove nothing.
    EXPECT_FALSE(matches());
    tamblor::window::MouseScript click;
    // The point (100, 15) lies inside the logo's box. The same script is played twice: once to
    // show the bitmap, once to dismiss it.
    ASSERT_TRUE(tamblor::window::parseMouseScript("press 100 15\nrelease 100 15\nidle 2", click, &error)) << error;
    w->play(click);
    EXPECT_TRUE(matches()) << "the splash bitmap is not shown";
    w->play(click);
    w->redraw();
    EXPECT_FALSE(matches()) << "the splash bitmap stays";
    cairo_surface_destroy(bitmap);
}

TEST_F(BinauralEditorBundle, EditorCommandPlaysTheMouseAndSavesTheEdits) {
    const std::string dir = ::testing::TempDir() + "binauraleditor-command-" + std::to_string(getpid()) + "/";
    fs::create_directories(dir);
    {
        // The inner block closes the stream, so the script is fully on disk before the command
        // reads it.
        std::ofstream script(dir + "drag.txt");
        // The drag starts at the angle knob's centre, (38, 267), and goes up 20 pixels; the later
        // press lands inside the envelope's box.
        script << "# angle knob up, then an envelope point\npress 38 267\nmove 38 257\nmove 38 247\nrelease 38 247\n"
                  "idle 3\npress 301 100\nrelease 301 100\n";
    }
    tamblor::CommandLine cl;
    cl.command = "editor";
    cl.bundle = path;
    cl.args = {dir + "after.png", "--mouse", dir + "drag.txt", "--save-state", dir + "state.ctl",
               "--seconds",       "0.2",     "--set",          "Gain=0.8"};
    // The command gets only the bundle path and arguments, not the fixture's process, so the edits
    // can reach that process only through the saved state.
    ASSERT_EQ(tamblor::host::rtasEditor(cl), 0);
    EXPECT_TRUE(fs::exists(dir + "after.png"));

    // The saved state carries the knob and the envelope edit into a new instance.
    std::ifstream in(dir + "state.ctl", std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<uint8_t> state((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(process->loadState(state), kRTASNoErr);
    auto value = [&](const char* name) {
        int32_t v = 0;
        EXPECT_EQ(process->control(process->findControl(name), &v), kRTASNoErr);
        return v;
    };
    std::string text;
    double gain = 0;
    process->valueToText(process->findControl("Gain"), value("Gain"), text, &gain);
    EXPECT_NEAR(gain, 0.8, 1e-6) << text;
    EXPECT_GT(value("Azimuth"), 0) << "the angle knob edit is not in the state";
    EXPECT_GT(value("ET4"), value("ET3"));
    double t4 = 0;
    process->valueToText(process->findControl("ET4"), value("ET4"), text, &t4);
    // The press at x 301 is mapped onto a span from 216 to 404, six pixels inside the envelope box
    // on either side: 85 / 188 is about 0.452. One pixel is about 0.005, so the tolerance would
    // catch a one-pixel shift.
    EXPECT_NEAR(t4, (301.0 - 216.0) / 188.0, 1e-4);

    // Bad input is refused with a message, and no picture is written.
    const std::vector<std::vector<std::string>> refused = {
        {dir + "x.jpg"},
        {dir + "x.png", "--mouse", dir + "missing.txt"},
        {dir + "x.png", "--set", "No Such Control=1"},
        {dir + "x.png", "--type", "7"},
    };
    // Only the arguments change between cases; the last one is the value to be refused, so it
    // names the case in a failure.
    for (const auto& args : refused) {
        cl.args = args;
        EXPECT_NE(tamblor::host::rtasEditor(cl), 0) << args.back();
    }
    // Three of the cases name this same picture, so one look after the loop covers them all.
    EXPECT_FALSE(fs::exists(dir + "x.png"));
    fs::remove_all(dir);
}

}  // namespace
