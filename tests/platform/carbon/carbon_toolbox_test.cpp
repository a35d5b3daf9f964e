// Carbon events, classes, controls, windows and the host's window record.
#include <Carbon/Carbon.h>
#include <carbon/CarbonHost.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One recorded event, holding whatever parameters it carried. A control or window left null, or a
// position left at -1, -1, means the event came without that parameter, so a test can tell a
// missing value from a real one.
struct Seen {
    UInt32 cls, kind;
    ControlRef control;
    float x, y;
    WindowRef window;
};

// Records the events a handler sees and answers with a chosen result.
struct Recorder {
    // Events are appended in the order they arrive, so back() is the latest and the indexes give
    // the sequence.
    std::vector<Seen> seen;
    // The result handed back for each event. noErr ends the event's journey at this handler, while
    // eventNotHandledErr lets it travel on to the next one, which is how the tests steer the
    // chain.
    OSStatus answer = noErr;
    // Static so that it fits the toolbox's callback signature; the Recorder itself arrives through
    // the user data pointer. Whoever installs it must therefore keep the Recorder alive for as
    // long as the handler can still be called.
    static OSStatus handler(EventHandlerCallRef, EventRef e, void* ud) {
        auto* r = static_cast<Recorder*>(ud);
        Seen s{GetEventClass(e), GetEventKind(e), nullptr, -1, -1, nullptr};
        // The results of this read and of the window read below are ignored on purpose of
        // recording: an event lacking the parameter leaves the null set above.
        GetEventParameter(e, kEventParamDirectObject, typeControlRef, nullptr, sizeof s.control, nullptr, &s.control);
        HIPoint p;
        if (GetEventParameter(e, kEventParamMouseLocation, typeHIPoint, nullptr, sizeof p, nullptr, &p) == noErr)
            s.x = p.x, s.y = p.y;
        GetEventParameter(e, kEventParamWindowRef, typeWindowRef, nullptr, sizeof s.window, nullptr, &s.window);
        r->seen.push_back(s);
        return r->answer;
    }
    size_t count(UInt32 cls, UInt32 kind) const {
        size_t n = 0;
        for (auto& s : seen) n += s.cls == cls && s.kind == kind;
        return n;
    }
};

// What the test class listens to. The number of entries is passed by hand as 3 at each
// registration with this table, so adding a row means changing those calls too.
const EventTypeSpec kClassEvents[] = {{kEventClassControl, kEventControlDraw},
                                      {kEventClassControl, kEventControlClick},
                                      {kEventClassControl, kEventControlValueFieldChanged}};

// A window at global (100, 50) with one registered control class.
class CarbonToolbox : public ::testing::Test {
protected:
    // Builds a window and a control class named after the running test, with classEvents as the
    // user data of the class handler. Each control made by makeControl reports its draws, clicks
    // and value changes there.
    void SetUp() override {
        // A Rect lists top, left, bottom, right, so this is 200 wide and 120 high with its left
        // edge at 100 and its top at 50. Mouse positions in the tests are shifted by that corner.
        Rect r{50, 100, 50 + 120, 100 + 200};
        ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &r, &window), noErr);
        CFStringRef name = CFStringCreateWithCString(
            nullptr, ::testing::UnitTest::GetInstance()->current_test_info()->name(), kCFStringEncodingUTF8);
        ASSERT_EQ(RegisterToolboxObjectClass(name, nullptr, 3, kClassEvents, &Recorder::handler, &classEvents, &cls),
                  noErr);
        CFRelease(name);
        def.defType = kControlDefObjectClass;
        def.u.classRef = cls;
    }
    // The window goes first because it takes its controls with it; a class that still has a live
    // control refuses to unregister with fBsyErr, and the check below would fail.
    void TearDown() override {
        DisposeWindow(window);
        EXPECT_EQ(UnregisterToolboxObjectClass(cls), noErr);
    }
    // Bounds are in window coordinates, again as top, left, bottom, right. The caller need not
    // dispose the control, since TearDown's DisposeWindow does.
    ControlRef makeControl(Rect r) {
        ControlRef c = nullptr;
        EXPECT_EQ(CreateCustomControl(window, &r, &def, nullptr, &c), noErr);
        return c;
    }
    WindowRef window = nullptr;
    ToolboxObjectClassRef cls = nullptr;
    ControlDefSpec def{};
    Recorder classEvents;
};

TEST_F(CarbonToolbox, ClassNamesAreUniqueAndBusyClassesStay) {
    // The same text as this test's name, which SetUp has already registered, so the second
    // registration collides. Renaming the test means changing this string and the one below.
    CFStringRef name =
        CFStringCreateWithCString(nullptr, "ClassNamesAreUniqueAndBusyClassesStay", kCFStringEncodingUTF8);
    ToolboxObjectClassRef again = nullptr;
    EXPECT_EQ(RegisterToolboxObjectClass(name, nullptr, 3, kClassEvents, &Recorder::handler, nullptr, &again),
              dupFNErr);
    EXPECT_EQ(again, nullptr);
    CFRelease(name);
    EXPECT_TRUE(carbon::testing::IsClassRegistered("ClassNamesAreUniqueAndBusyClassesStay"));

    ControlRef c = makeControl(Rect{0, 0, 10, 10});
    // A single live control is enough to keep the class registered; once it is disposed, TearDown
    // can unregister the class normally.
    EXPECT_EQ(UnregisterToolboxObjectClass(cls), fBsyErr);
    DisposeControl(c);

    // Makes the next registration fail once with the given error. The retry under the same name
    // then succeeds, which shows that the failed attempt left no entry behind to cause dupFNErr.
    carbon::testing::FailRegistrations(1, memFullErr);
    CFStringRef other = CFStringCreateWithCString(nullptr, "another", kCFStringEncodingUTF8);
    EXPECT_EQ(RegisterToolboxObjectClass(other, nullptr, 0, nullptr, &Recorder::handler, nullptr, &again), memFullErr);
    ASSERT_EQ(RegisterToolboxObjectClass(other, nullptr, 0, nullptr, &Recorder::handler, nullptr, &again), noErr);
    EXPECT_EQ(UnregisterToolboxObjectClass(again), noErr);
    CFRelease(other);
    // Creation needs a bounds rectangle and a class-based definition: null bounds and a definition
    // by procedure pointer are both answered with paramErr.
    EXPECT_EQ(CreateCustomControl(window, nullptr, &def, nullptr, &c), paramErr);
    ControlDefSpec proc{kControlDefProcPtr, {nullptr}};
    Rect r{0, 0, 5, 5};
    EXPECT_EQ(CreateCustomControl(window, &r, &proc, nullptr, &c), paramErr);
}

TEST_F(CarbonToolbox, ValueChangesAreSentAtOnceAndOnlyWhenReal) {
    ControlRef c = makeControl(Rect{10, 10, 20, 60});
    auto changes = [&] { return classEvents.count(kEventClassControl, kEventControlValueFieldChanged); };
    SetControl32BitMinimum(c, 0);
    EXPECT_EQ(changes(), 0u);  // value 0 stays 0
    SetControl32BitMaximum(c, 100);
    SetControl32BitValue(c, 100);
    EXPECT_EQ(changes(), 1u);
    EXPECT_EQ(classEvents.seen.back().control, c);
    SetControl32BitValue(c, 100);
    SetControl32BitValue(c, 250);  // clamped to 100: no change
    EXPECT_EQ(changes(), 1u);
    EXPECT_EQ(GetControl32BitValue(c), 100);
    // Clamped to the minimum: the value goes from 100 to 0, which is the second change. Setting 80
    // is the third, and lowering the maximum to 50 pulls the value down for the fourth.
    SetControl32BitValue(c, -5);
    EXPECT_EQ(GetControl32BitValue(c), 0);
    EXPECT_EQ(changes(), 2u);
    SetControl32BitValue(c, 80);
    SetControl32BitMaximum(c, 50);  // the value follows a lower maximum
    EXPECT_EQ(GetControl32BitValue(c), 50);
    EXPECT_EQ(changes(), 4u);
    // a null control is harmless
    SetControl32BitValue(nullptr, 3);
    EXPECT_EQ(GetControl32BitValue(nullptr), 0);
    EXPECT_EQ(GetControlReference(nullptr), nullptr);
    // Not initialised, so the zero width checked below shows that the failing call still writes an
    // empty rectangle.
    HIRect hr;
    EXPECT_NE(HIViewGetBounds(nullptr, &hr), noErr);
    EXPECT_EQ(hr.size.width, 0);
}

TEST_F(CarbonToolbox, HandlersRunNewestFirstAndPassOnWhatTheyLeave) {
    ControlRef c = makeControl(Rect{10, 10, 20, 60});
    Recorder older, newer, windowLevel;
    EventTypeSpec draw{kEventClassControl, kEventControlDraw};
    EventHandlerRef h1, h2, h3;
    ASSERT_EQ(InstallEventHandler(GetControlEventTarget(c), &Recorder::handler, 1, &draw, &older, &h1), noErr);
    ASSERT_EQ(InstallEventHandler(GetControlEventTarget(c), &Recorder::handler, 1, &draw, &newer, &h2), noErr);
    ASSERT_EQ(InstallEventHandler(GetWindowEventTarget(window), &Recorder::handler, 1, &draw, &windowLevel, &h3),
              noErr);
    // The newest handler declines, so the event reaches the older one, whose default noErr stops
    // it before the class and the window.
    newer.answer = eventNotHandledErr;
    Draw1Control(c);
    EXPECT_EQ(newer.seen.size(), 1u);
    EXPECT_EQ(older.seen.size(), 1u);
    EXPECT_EQ(classEvents.seen.size(), 0u);  // older answered
    older.answer = eventNotHandledErr;
    classEvents.answer = eventNotHandledErr;
    Draw1Control(c);
    EXPECT_EQ(classEvents.seen.size(), 1u);  // the class after the instance's handlers
    EXPECT_EQ(windowLevel.seen.size(), 1u);  // then the window
    // With both instance handlers gone, the next draw must leave their counts at 2. The recorders
    // are locals, so their handlers have to be removed before the test returns.
    RemoveEventHandler(h2);
    RemoveEventHandler(h1);
    Draw1Control(c);
    EXPECT_EQ(newer.seen.size(), 2u);
    EXPECT_EQ(older.seen.size(), 2u);
    RemoveEventHandler(h3);
}

TEST_F(CarbonToolbox, EventParametersReportTheirErrors) {
    EventRef e;
    ASSERT_EQ(CreateEvent(nullptr, kEventClassMouse, kEventMouseUp, 0, 0, &e), noErr);
    HIPoint p{1.5f, 2.5f}, q;
    SetEventParameter(e, kEventParamMouseLocation, typeHIPoint, sizeof p, &p);
    EXPECT_EQ(GetEventParameter(e, kEventParamMouseLocation, typeHIPoint, nullptr, sizeof q, nullptr, &q), noErr);
    EXPECT_EQ(q.y, 2.5f);
    // Three distinct failures: a parameter that was never set, one that is set but asked for as
    // another type, and a buffer of 4 bytes that is too small for the point.
    EXPECT_EQ(GetEventParameter(e, kEventParamWindowRef, typeWindowRef, nullptr, 8, nullptr, &q),
              eventParameterNotFoundErr);
    EXPECT_EQ(GetEventParameter(e, kEventParamMouseLocation, typeControlRef, nullptr, sizeof q, nullptr, &q),
              errAECoercionFail);
    EXPECT_EQ(GetEventParameter(e, kEventParamMouseLocation, typeHIPoint, nullptr, 4, nullptr, &q), paramErr);
    ReleaseEvent(e);
}

TEST_F(CarbonToolbox, ClicksGoToTheControlDragsAndReleasesToTheWindow) {
    ControlRef back = makeControl(Rect{0, 0, 100, 100});
    // Created later, so it lies above back where they overlap. It spans x 20 to 60 and y 10 to 30,
    // which contains the click at 25, 15.
    ControlRef front = makeControl(Rect{10, 20, 30, 60});
    Recorder win;
    EventTypeSpec mouse[] = {{kEventClassMouse, kEventMouseDragged}, {kEventClassMouse, kEventMouseUp}};
    EventHandlerRef h;
    InstallEventHandler(GetWindowEventTarget(window), &Recorder::handler, 2, mouse, &win, &h);

    carbon::DeliverMouse(window, kEventMouseDown, 25, 15);
    ASSERT_EQ(classEvents.count(kEventClassControl, kEventControlClick), 1u);
    // A reference into the recorder's vector: read it before the next event is delivered, because
    // appending may move the elements.
    const Seen& click = classEvents.seen.back();
    EXPECT_EQ(click.control, front);  // the topmost control under the mouse
    EXPECT_EQ(click.x, 125.0f);       // global: window at (100, 50)
    EXPECT_EQ(click.y, 65.0f);
    carbon::DeliverMouse(window, kEventMouseDown, 80, 80);
    EXPECT_EQ(classEvents.seen.back().control, back);
    carbon::DeliverMouse(window, kEventMouseDown, 150, 110);  // no control there
    EXPECT_EQ(classEvents.count(kEventClassControl, kEventControlClick), 2u);

    carbon::DeliverMouse(window, kEventMouseDragged, 30, 15);
    // DeliverMouse takes window coordinates and the event reports global ones: -40 + 100 gives 60
    // and 500 + 50 gives 550. Positions outside the window are passed on unclamped.
    carbon::DeliverMouse(window, kEventMouseUp, -40, 500);  // released far outside the window
    ASSERT_EQ(win.seen.size(), 2u);
    EXPECT_EQ(win.seen[1].kind, kEventMouseUp);
    EXPECT_EQ(win.seen[1].window, window);
    EXPECT_EQ(win.seen[1].x, 60.0f);
    EXPECT_EQ(win.seen[1].y, 550.0f);
    RemoveEventHandler(h);
}

TEST_F(CarbonToolbox, InvalidatedAreasRedrawOnUpdate) {
    ControlRef a = makeControl(Rect{0, 0, 10, 10});
    ControlRef b = makeControl(Rect{50, 50, 60, 60});
    auto draws = [&](ControlRef c) {
        size_t n = 0;
        for (auto& s : classEvents.seen) n += s.kind == kEventControlDraw && s.control == c;
        return n;
    };
    // Draws both controls regardless of any invalid area and leaves nothing outstanding, so the
    // UpdateWindow after it returns false.
    DrawControls(window);
    EXPECT_EQ(draws(a), 1u);
    EXPECT_EQ(draws(b), 1u);
    EXPECT_FALSE(UpdateWindow(window));
    Rect r{0, 0, 5, 5};
    // Touches a at 0 to 10 but not b at 50 to 60. The first update redraws and uses up the area,
    // so the second has nothing to do.
    InvalWindowRect(window, &r);
    EXPECT_TRUE(UpdateWindow(window));
    EXPECT_FALSE(UpdateWindow(window));
    HIViewSetNeedsDisplay(b, true);
    Rect inv;
    GetWindowInvalidBounds(window, &inv);
    EXPECT_EQ(inv.left, 50);
    UpdateWindow(window);
    EXPECT_EQ(draws(a), 2u);  // only what reaches into the invalid area
    // the port handed to the draw is the window's, with the invalid area as the clip
    EXPECT_EQ(GetWindowFromPort(GetWindowPort(window)), window);
}

// A host window record with a scripted mouse that the window polls during a drag.
struct ScriptedHost {
    std::vector<uint32_t> pixels;
    TamblorHostWindow rec{};
    struct Step {
        int x, y;
        bool down;
    };
    std::vector<Step> steps;
    size_t next = 0;
    // The record points at this object and at its pixel buffer, so a ScriptedHost must stay where
    // it was built and outlive the window made from it.
    ScriptedHost(int w, int h) : pixels(size_t(w) * size_t(h), 0xFF808080u) {
        rec.magic = TAMBLOR_HOSTWINDOW_MAGIC;
        rec.version = TAMBLOR_HOSTWINDOW_VERSION;
        rec.width = w;
        rec.height = h;
        rec.stride = w * 4;
        rec.pixels = reinterpret_cast<unsigned char*>(pixels.data());
        rec.host = this;
        // Plays one step per call and returns 1. Once the steps run out it reports the button as
        // up and returns 0, leaving the mouse at its last position, so a drag loop polling it can
        // end.
        rec.advanceMouse = [](TamblorHostWindow* w) -> int {
            auto* self = static_cast<ScriptedHost*>(w->host);
            if (self->next >= self->steps.size()) {
                w->buttons = 0;
                return 0;
            }
            const Step& s = self->steps[self->next++];
            w->mouseX = s.x, w->mouseY = s.y;
            w->buttons = s.down ? TAMBLOR_MOUSE_LEFT : 0;
            return 1;
        };
    }
};

TEST(CarbonHostWindow, APressEndsWithAMouseUpWhereverTheButtonComesUp) {
    // The release comes either from a final step with the button up or from the script running dry
    // while it is still down. Both must give the same four events.
    for (bool scriptEndsDown : {false, true}) {
        SCOPED_TRACE(scriptEndsDown);
        ScriptedHost host(64, 48);
        WindowRef w = nullptr;
        ASSERT_EQ(carbon::CreateWindowForHost(&host.rec, &w), noErr);
        EXPECT_EQ(host.rec.client, w);
        Recorder win;
        EventTypeSpec mouse[] = {{kEventClassMouse, kEventMouseDown},
                                 {kEventClassMouse, kEventMouseDragged},
                                 {kEventClassMouse, kEventMouseUp}};
        InstallEventHandler(GetWindowEventTarget(w), &Recorder::handler, 3, mouse, &win, nullptr);
        win.answer = eventNotHandledErr;
        // The first and third steps repeat the position before them and send nothing; the moves to
        // 12, 10 and -30, 90 give the two drags.
        host.steps = {{10, 10, true}, {12, 10, true}, {12, 10, true}, {-30, 90, true}};
        if (!scriptEndsDown) host.steps.push_back({-30, 90, false});
        host.rec.mouseX = 10, host.rec.mouseY = 10, host.rec.buttons = TAMBLOR_MOUSE_LEFT;
        // The whole drag runs inside this call: the window polls advanceMouse until the button is
        // up, so all events are recorded when it returns.
        host.rec.clientMouseDown(host.rec.client, 10, 10);
        ASSERT_EQ(win.seen.size(), 4u);
        EXPECT_EQ(win.seen[0].kind, kEventMouseDown);
        EXPECT_EQ(win.seen[1].kind, kEventMouseDragged);
        EXPECT_EQ(win.seen[2].kind, kEventMouseDragged);  // the unchanged step sends nothing
        EXPECT_EQ(win.seen[2].x, -30.0f);
        EXPECT_EQ(win.seen[3].kind, kEventMouseUp);
        EXPECT_EQ(win.seen[3].window, w);
        // Disposing the window also clears the client and its callbacks from the host record, so
        // the host cannot call into a window that is gone.
        DisposeWindow(w);
        EXPECT_EQ(host.rec.client, nullptr);
        EXPECT_EQ(host.rec.clientMouseDown, nullptr);
    }
    TamblorHostWindow bad{};
    WindowRef w = nullptr;
    EXPECT_EQ(carbon::CreateWindowForHost(&bad, &w), paramErr);
}

// While a control draws, each text it draws (into its own offscreen world or the window) is told to the
// host with where it ran and what the port and its clip showed; a text drawn outside a control's draw is not.
TEST(CarbonHostWindow, TextsAControlDrawsAreToldToTheHost) {
    ScriptedHost host(100, 60);
    struct Told {
        std::string text;
        double left, right, roomLeft, roomRight;
        int32_t control[4];
    };
    // Static because the callback is a plain function pointer and its lambda can capture nothing.
    // It is cleared next, since it would otherwise keep entries when the test is repeated in one
    // process.
    static std::vector<Told> told;
    told.clear();
    host.rec.textDrawn = [](TamblorHostWindow*, const TamblorDrawnText* t) {
        told.push_back({t->text,
                        t->left,
                        t->right,
                        t->roomLeft,
                        t->roomRight,
                        {t->controlLeft, t->controlTop, t->controlRight, t->controlBottom}});
    };
    WindowRef w = nullptr;
    ASSERT_EQ(carbon::CreateWindowForHost(&host.rec, &w), noErr);
    static short width = 0;  // of "a wide caption" at size 12
    auto draw = [](EventHandlerCallRef, EventRef e, void*) -> OSStatus {
        ControlRef c = nullptr;
        GetEventParameter(e, kEventParamDirectObject, typeControlRef, nullptr, sizeof c, nullptr, &c);
        CGrafPtr port;
        GDHandle device;
        GetGWorld(&port, &device);
        // Into a 40 x 20 world of its own, from x 30: cut at 40.
        GWorldPtr world = nullptr;
        Rect r{0, 0, 20, 40};
        NewGWorld(&world, 32, &r, nullptr, nullptr, 0);
        SetGWorld(world, nullptr);
        TextFont(21);
        TextSize(12);
        width = TextWidth("a wide caption", 0, 14);
        MoveTo(30, 15);
        DrawText("a wide caption", 0, 14);
        // Into the window, clipped to the control.
        SetGWorld(port, device);
        // The window port has its own font and size, so both are set again after the switch back
        // from the offscreen world.
        Rect bounds;
        GetControlBounds(c, &bounds);
        ClipRect(&bounds);
        TextFont(21);
        TextSize(12);
        MoveTo(bounds.left + 2, bounds.bottom - 4);
        DrawText("ok", 0, 2);
        // Disposed after the window's port has been made current again, so the world being freed
        // is not the one in use.
        DisposeGWorld(world);
        return noErr;
    };
    const EventTypeSpec drawEvent[] = {{kEventClassControl, kEventControlDraw}};
    ToolboxObjectClassRef cls = nullptr;
    CFStringRef name = CFStringCreateWithCString(nullptr, "TextsAControlDraws", kCFStringEncodingUTF8);
    ASSERT_EQ(RegisterToolboxObjectClass(name, nullptr, 1, drawEvent, NewEventHandlerUPP(draw), nullptr, &cls), noErr);
    CFRelease(name);
    ControlDefSpec def{};
    def.defType = kControlDefObjectClass;
    def.u.classRef = cls;
    Rect bounds{10, 20, 40, 80};
    ControlRef c = nullptr;
    ASSERT_EQ(CreateCustomControl(w, &bounds, &def, nullptr, &c), noErr);

    host.rec.clientDraw(host.rec.client);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0].text, "a wide caption");
    EXPECT_EQ(told[0].left, 30.0);
    // The full run is reported, past the world's right edge at 40; the cut shows in roomRight, not
    // in right.
    EXPECT_NEAR(told[0].right, 30.0 + width, 0.5);
    EXPECT_EQ(told[0].roomLeft, 0.0);
    EXPECT_EQ(told[0].roomRight, 40.0);
    EXPECT_EQ(told[1].text, "ok");
    // The control's left edge 20 plus the 2 of the MoveTo. The room is now 20 to 80, the control's
    // width, because the handler clipped the port to its bounds.
    EXPECT_EQ(told[1].left, 22.0);
    EXPECT_EQ(told[1].roomLeft, 20.0);
    EXPECT_EQ(told[1].roomRight, 80.0);
    for (const Told& t : told) {
        // The control's rectangle arrives as left, top, right, bottom in window coordinates, also
        // for the text drawn into the offscreen world.
        EXPECT_EQ(t.control[0], 20);
        EXPECT_EQ(t.control[1], 10);
        EXPECT_EQ(t.control[2], 80);
        EXPECT_EQ(t.control[3], 40);
    }
    // Outside a control's draw nobody is told.
    SetPort(GetWindowPort(w));
    MoveTo(0, 50);
    DrawText("loose", 0, 5);
    EXPECT_EQ(told.size(), 2u);
    // The callback is optional: with it unset, the control still draws and nothing more is
    // recorded.
    host.rec.textDrawn = nullptr;
    host.rec.clientDraw(host.rec.client);
    EXPECT_EQ(told.size(), 2u);
    DisposeControl(c);
    DisposeWindow(w);
    EXPECT_EQ(UnregisterToolboxObjectClass(cls), noErr);
}

TEST(CarbonSystem, GestaltAnswersTheSystemVersion) {
    SInt32 v = 0;
    carbon::testing::SetSystemVersion(0x1022);
    EXPECT_EQ(Gestalt(gestaltSystemVersion, &v), noErr);
    EXPECT_EQ(v, 0x1022);
    // The false argument makes the version query itself fail. The next call restores a working
    // answer, so the last check fails because of the unknown selector alone.
    carbon::testing::SetSystemVersion(0x1049, false);
    EXPECT_NE(Gestalt(gestaltSystemVersion, &v), noErr);
    carbon::testing::SetSystemVersion(0x1049);
    EXPECT_NE(Gestalt(CarbonCode("what"), &v), noErr);
}

}  // namespace
