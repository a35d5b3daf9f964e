// The AudioUnit editor command on a fixture bundle: a unit with a level and a cutoff parameter and a
// view of four sliders (level at 10..110 × 10..30 in the view, drawn black up to its value).
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "auhost.h"
#include "auview.h"

namespace {

using tamblor::host::AUEditorOptions;

// The fixture unit's parameters.
constexpr AudioUnitParameterID kLevelId = 0, kCutoffId = 1;

std::string tempPath(const std::string& name) {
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
    uint32_t at(int x, int y) const {
        auto* row = cairo_image_surface_get_data(s) + size_t(y) * size_t(cairo_image_surface_get_stride(s));
        return reinterpret_cast<const uint32_t*>(row)[x];
    }
};

int run(const AUEditorOptions& o, std::string& errors) { return tamblor::host::runAUEditor(AUVIEW_FIXTURE, o, errors); }

TEST(AUViewHost, DrawsTheViewAndPlaysADrag) {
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
        EXPECT_EQ(p.at(15, 20) & 0xFFFFFF, 0u);    // level 0.2: black at 5 %
        EXPECT_NE(p.at(80, 20) & 0xFFFFFF, 0u);    // not at 70 %
        EXPECT_EQ(p.at(150, 140) & 0xFFFFFF, 0u);  // outside every control: the window's black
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

TEST(AUViewHost, RefusesWhatCannotBeShown) {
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

TEST(AUViewHost, CommandLineOptions) {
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
        {{"a.png", "b.png"}, false},  // no input: the editor plays its own signal
        {{"out.png", "--load-state", "a.plist", "--save-state", "b.plist", "--preset", "0", "--tempo", "90",
          "--seconds", "1"},
         true},
        {{"out.txt"}, false},
        {{"out.png", "--midi", "0:on,1,60,100"}, false},
        {{"out.png", "--rate=48000"}, false},
        {{"out.png", "--block", "64"}, false},
        {{"out.png", "--channels", "9"}, false},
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

// Without --size the picture is the view's own rectangle; --size overrides it.
TEST(AUViewHost, PictureTakesTheViewsOwnSize) {
    struct Case {
        int width, height, wantWidth, wantHeight;
    } cases[] = {{0, 0, 240, 130}, {200, 150, 200, 150}, {500, 90, 500, 90}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        AUEditorOptions o;
        o.output = tempPath("sized.png");
        o.width = c.width, o.height = c.height;
        std::string errors;
        tamblor::host::AUEditorReport report;
        ASSERT_EQ(tamblor::host::runAUEditor(AUVIEW_FIXTURE, o, errors, &report), 0) << errors;
        Picture p(o.output);
        ASSERT_TRUE(p.ok());
        EXPECT_EQ(p.width(), c.wantWidth);
        EXPECT_EQ(p.height(), c.wantHeight);
        EXPECT_EQ(report.width, c.wantWidth);
        EXPECT_EQ(report.height, c.wantHeight);
        EXPECT_EQ(p.at(15, 20) & 0xFFFFFF, 0u);  // the level slider is drawn in either
        std::filesystem::remove(o.output);
    }
}

// The edits and gestures the host heard, after a long idle: the run loops' timers (the view's
// listener, the host's) keep firing while their clock runs ahead instead of waiting 20 ms an idle.
TEST(AUViewHost, ReportsEditsAndGesturesThroughLongIdles) {
    AUEditorOptions o;
    o.output = tempPath("heard.png");
    o.mouseScript = tempPath("heard.txt");
    // 20000 idles stand for 400 s of a session.
    std::ofstream(o.mouseScript) << "press 30 20\nmove 60 20\nmove 90 22\nrelease 90 22\nidle 20000\n"
                                    "press 50 50\nrelease 50 50\nidle 1\n";
    std::string errors;
    tamblor::host::AUEditorReport report;
    ASSERT_EQ(tamblor::host::runAUEditor(AUVIEW_FIXTURE, o, errors, &report), 0) << errors;
    ASSERT_EQ(report.heard.size(), 2u);
    EXPECT_EQ(report.heard[0].rfind("  edit   0 \"level\" = 0.79", 0), 0u) << report.heard[0];
    EXPECT_NE(report.heard[0].find("touched 1, released 1 in all"), std::string::npos) << report.heard[0];
    // the cutoff slider pressed where it already stands: a gesture, no change
    EXPECT_EQ(report.heard[1], "  touch   1 \"cutoff\" (no change; touched 1, released 1)");
    std::filesystem::remove(o.output);
    std::filesystem::remove(o.mouseScript);
}

// A value between two of the view's steps is saved exactly as set, and a saved state comes back
// exactly, through the view's opening and the settle after it.
TEST(AUViewHost, StateSavedAndLoadedExactly) {
    AUEditorOptions o;
    o.output = tempPath("state.png");
    o.sets = {{"level", "0.3333"}, {"cutoff", "4096.7"}};
    o.saveState = tempPath("first.plist");
    std::string errors;
    ASSERT_EQ(tamblor::host::runAUEditor(AUVIEW_FIXTURE, o, errors), 0) << errors;
    AUEditorOptions again;
    again.output = o.output;
    again.loadState = o.saveState;
    again.saveState = tempPath("second.plist");
    ASSERT_EQ(tamblor::host::runAUEditor(AUVIEW_FIXTURE, again, errors), 0) << errors;
    for (const std::string& path : {o.saveState, again.saveState}) {
        SCOPED_TRACE(path);
        std::string error, xml;
        auto bundle = tamblor::host::AUBundle::load(AUVIEW_FIXTURE, error);
        ASSERT_TRUE(bundle) << error;
        auto unit = tamblor::host::AUUnit::open(bundle, error);
        ASSERT_TRUE(unit) << error;
        std::ifstream in(path);
        xml.assign(std::istreambuf_iterator<char>(in), {});
        ASSERT_TRUE(unit->loadState(xml, error)) << error;
        EXPECT_EQ(unit->getParameter(kLevelId), 0.3333f);
        EXPECT_EQ(unit->getParameter(kCutoffId), 4096.7f);
        std::filesystem::remove(path);
    }
    std::filesystem::remove(o.output);
}

// --set, --preset and --load-state read as `tamblor process` reads them.
TEST(AUViewHost, SettingsReadAsProcessReadsThem) {
    struct Case {
        std::vector<std::string> args;
        const char* error;  // null: accepted
    } cases[] = {
        {{"--set", "level=0.25", "--set", "cutoff=440"}, nullptr},
        {{"--set", "level=1.5"}, "value 1.5 for 'level' is out of range 0..1"},
        {{"--set", "cutoff=10"}, "out of range 20..20000"},
        {{"--set", "level=loud"}, "bad value 'loud' for 'level'"},
        {{"--set", "volume=1"}, "unknown parameter 'volume'"},
        {{"--preset", "3"}, "unknown preset 3"},
        {{"--load-state", "/nonexistent.plist"}, "/nonexistent.plist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1]);
        std::vector<std::string> args = c.args;
        args.push_back(tempPath("settings.png"));
        AUEditorOptions o;
        std::string errors;
        ASSERT_TRUE(tamblor::host::parseAUEditorOptions(args, o, errors)) << errors;
        EXPECT_EQ(tamblor::host::runAUEditor(AUVIEW_FIXTURE, o, errors), c.error ? 1 : 0) << errors;
        if (c.error) {
            EXPECT_NE(errors.find(c.error), std::string::npos) << errors;
        }
        std::filesystem::remove(o.output);
    }
}

// The command prints what it heard and the summary line the RTAS editor prints.
TEST(AUViewHost, CommandPrintsWhatItHeardAndASummary) {
    const std::string script = tempPath("command.txt"), out = tempPath("command.png"), log = tempPath("command.log");
    std::ofstream(script) << "press 30 20\nmove 90 22\nrelease 90 22\n";
    const std::string cmd = std::string(TAMBLOR_EXE) + " editor " + AUVIEW_FIXTURE + " " + out +
                            " --format au --mouse " + script + " > " + log + " 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(log);
    std::string first, second, rest;
    std::getline(in, first);
    std::getline(in, second);
    std::getline(in, rest, '\0');
    EXPECT_EQ(first.rfind("  edit   0 \"level\" = ", 0), 0u) << first;
    EXPECT_EQ(second,
              std::string("tamblor editor: ") + AUVIEW_FIXTURE + " (au) 240 x 130, 0 frames played, wrote " + out);
    EXPECT_EQ(rest, "");
    for (const std::string& f : {script, out, log}) std::filesystem::remove(f);
}

}  // namespace
