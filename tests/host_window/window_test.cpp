/*
 * Parses mouse scripts, plays them against a HostWindow, and saves a window's surface as a PNG
 * that cairo reads back. Script text becomes a list of events, and play passes a press to a
 * handler or to the client attached to the window's record. That code may then take the following
 * events itself by calling advanceMouse until the left button bit clears. The tests check both
 * ways of consuming a script, what happens when it runs out, and that failed parses and writes
 * leave nothing behind.
 */
#include <gtest/gtest.h>

#include <cairo.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "mousescript.h"
#include "window.h"

using namespace tamblor::window;

TEST(HostWindowScript, ParsesEveryCommandAndModifier) {
    MouseScript s;
    std::string err;
    ASSERT_TRUE(
        parseMouseScript("# drag a knob\n"
                         "press 10 20 command\n"
                         "  move 10 -5 shift+option   # comment\n"
                         "idle 3\n"
                         "release 11 6 control shift command option\n",
                         s, &err))
        << err;
    ASSERT_EQ(s.events.size(), 4u);
    EXPECT_EQ(s.events[0].kind, MouseEvent::Kind::Press);
    EXPECT_EQ(s.events[0].x, 10);
    EXPECT_EQ(s.events[0].y, 20);
    EXPECT_EQ(s.events[0].modifiers, uint32_t(TAMBLOR_MOD_COMMAND));
    EXPECT_EQ(s.events[1].y, -5);
    EXPECT_EQ(s.events[1].modifiers, uint32_t(TAMBLOR_MOD_SHIFT | TAMBLOR_MOD_OPTION));
    EXPECT_EQ(s.events[2].kind, MouseEvent::Kind::Idle);
    EXPECT_EQ(s.events[2].count, 3);
    // Four distinct modifier bits make 15. The text comes out in a fixed order: control is written
    // first in the script and printed last.
    EXPECT_EQ(s.events[3].modifiers, 15u);
    EXPECT_EQ(s.events[3].line, 5);
    EXPECT_EQ(modifierText(s.events[3].modifiers), "shift+command+option+control");
}

TEST(HostWindowScript, RejectsBadLinesWithTheirNumber) {
    // Each text breaks one rule: unknown command, missing or non-numeric coordinate, unknown
    // modifier, missing, negative or surplus count, and a number too big for 32 bits.
    const char* bad[] = {"jump 1 2", "press 1", "press x 2", "move 1 2 meta",
                         "idle",     "idle -1", "idle 2 3",  "press 1 99999999999"};
    for (const char* text : bad) {
        MouseScript s;
        // One event is there beforehand, so clearing the output would leave 0 and appending the
        // good first line would leave 2.
        s.events.resize(1);
        std::string err;
        std::string src = std::string("move 0 0\n") + text + "\n";
        EXPECT_FALSE(parseMouseScript(src, s, &err)) << text;
        EXPECT_NE(err.find("line 2"), std::string::npos) << err;
        EXPECT_EQ(s.events.size(), 1u) << "output untouched on failure";
    }
    MouseScript s;
    std::string err;
    EXPECT_FALSE(loadMouseScript("/nonexistent/script.txt", s, &err));
    EXPECT_FALSE(err.empty());
    // A directory reads as nothing, which is no script either.
    const std::string dir = std::filesystem::temp_directory_path().string();
    EXPECT_FALSE(loadMouseScript(dir, s, &err));
    EXPECT_EQ(err, "cannot read '" + dir + "': is a directory");
}

// A client whose press handler polls like an editor's drag loop.
TEST(HostWindowScript, DragLoopPlaysTheRestOfTheScript) {
    HostWindow w(50, 40);
    MouseScript s;
    ASSERT_TRUE(parseMouseScript("press 5 5\nmove 6 7\nidle 2\nmove 8 9 shift\nrelease 8 9\nidle 4\n", s));
    std::vector<std::tuple<int, int, uint32_t, uint32_t>> seen;
    int idles = 0;
    HostWindow::Handlers h;
    h.press = [&](int, int) {
        TamblorHostWindow* r = w.record();
        // State is recorded before each advance, so the pass that clears the button adds no entry.
        while (r->buttons & TAMBLOR_MOUSE_LEFT) {
            seen.emplace_back(r->mouseX, r->mouseY, r->buttons, r->modifiers);
            r->advanceMouse(r);
        }
    };
    h.idle = [&] { ++idles; };
    w.play(s, h);
    // One entry for the press, one for the first move, two for idle 2, one for the shifted move
    // and one for the move that the release makes with the button still down.
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen[0], std::make_tuple(5, 5, 1u, 0u));
    EXPECT_EQ(seen[1], std::make_tuple(6, 7, 1u, 0u));
    EXPECT_EQ(seen[2], std::make_tuple(6, 7, 1u, 0u));
    EXPECT_EQ(seen[3], std::make_tuple(6, 7, 1u, 0u));
    EXPECT_EQ(seen[4], std::make_tuple(8, 9, 1u, uint32_t(TAMBLOR_MOD_SHIFT)));
    EXPECT_EQ(seen[5], std::make_tuple(8, 9, 1u, 0u)) << "a release first moves to its point";
    EXPECT_EQ(idles, 4) << "idle after the drag runs the host's idle";
    EXPECT_EQ(w.advanceCalls(), 6);
}

TEST(HostWindowScript, ScriptEndingMidDragReleasesTheButton) {
    HostWindow w(10, 10);
    MouseScript s;
    ASSERT_TRUE(parseMouseScript("press 1 1\nmove 2 2\n", s));
    int polls = 0;
    HostWindow::Handlers h;
    h.press = [&](int, int) {
        TamblorHostWindow* r = w.record();
        // The cap turns a button that never clears into a failed count instead of a hang.
        while ((r->buttons & TAMBLOR_MOUSE_LEFT) && polls < 1000) {
            ++polls;
            r->advanceMouse(r);
        }
    };
    w.play(s, h);
    // The first poll plays the move; the second finds the script used up and clears the button.
    EXPECT_EQ(polls, 2);
    EXPECT_EQ(w.record()->buttons, 0u);
    // Polling with no script at all ends a drag too.
    w.setMouse(3, 3, true);
    EXPECT_EQ(w.record()->advanceMouse(w.record()), 0);
    EXPECT_EQ(w.record()->buttons, 0u);
}

TEST(HostWindowScript, PressGoesToTheAttachedClient) {
    HostWindow w(10, 10);
    struct Client {
        int x = -1, y = -1, idles = 0;
    } c;
    TamblorHostWindow* r = w.record();
    r->client = &c;
    // A lambda without captures converts to a plain function pointer, so the state has to travel
    // through the client pointer.
    r->clientMouseDown = [](void* p, int32_t x, int32_t y) {
        static_cast<Client*>(p)->x = x;
        static_cast<Client*>(p)->y = y;
    };
    r->clientIdle = [](void* p) { ++static_cast<Client*>(p)->idles; };
    MouseScript s;
    ASSERT_TRUE(parseMouseScript("press 4 6 option\nrelease 4 6\nidle 2", s));
    w.play(s);
    EXPECT_EQ(c.x, 4);
    EXPECT_EQ(c.y, 6);
    EXPECT_EQ(c.idles, 2);
    EXPECT_TRUE(tamblorIsHostWindow(r));
}

TEST(HostWindowPng, WritesWhatTheSurfaceHolds) {
    // The colour is packed as alpha, red, green, blue, eight bits each from the top.
    HostWindow w(7, 5, 0xff102030u);
    EXPECT_EQ(w.pixel(3, 2), (Rgba{0x10, 0x20, 0x30, 0xff}));
    // Columns run from 0 to 6, so 7 is the first one outside and reads as a default Rgba.
    EXPECT_EQ(w.pixel(7, 0), Rgba{}) << "outside";
    const auto dir = std::filesystem::temp_directory_path() / ("tamblor_window_test_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    auto path = dir / "picture.png";
    std::string err;
    ASSERT_TRUE(w.writePng(path.string(), &err)) << err;
    // Written through a temporary file that is gone once the picture is in place.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(s), 7);
    EXPECT_EQ(cairo_image_surface_get_height(s), 5);
    // Cairo keeps such a pixel as one native-endian 32-bit word, so it compares directly with the
    // fill colour.
    uint32_t p = *reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s));
    EXPECT_EQ(p, 0xff102030u);
    cairo_surface_destroy(s);
    // The good picture has to go first, or the check for an empty directory could not show what
    // the failed writes left.
    std::filesystem::remove(path);
    EXPECT_FALSE(w.writePng("/nonexistent-dir/x.png", &err));
    HostWindow empty(0, 0);
    EXPECT_FALSE(empty.writePng(path.string(), &err));
    EXPECT_TRUE(std::filesystem::is_empty(dir)) << "a failed write leaves nothing";
    std::filesystem::remove_all(dir);
}
