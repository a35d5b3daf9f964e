// The view base and the control base through a unit and a view opened at their entries, as a
// host opens them, in a window record the test owns.
#include <carbon/CarbonHost.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "tbtestview.h"

using tamblor::au::fourcc;

namespace {

void pump(double seconds = 0.12) { CFRunLoopRunInMode(kCFRunLoopDefaultMode, seconds, false); }

// Runs the run loop until `done` holds (or two seconds pass, on a slow machine), then once more so
// that the echo of what was delivered has its turn too.
template <typename Pred>
bool pumpUntil(Pred done) {
    for (int i = 0; i < 40 && !done(); ++i) pump(0.05);
    pump();
    return done();
}

// A host window record (no scripted mouse).
struct HostRecord {
    std::vector<uint32_t> pixels;
    TamblorHostWindow rec{};
    HostRecord(int w, int h) : pixels(size_t(w) * size_t(h), 0xFF000000u) {
        rec.magic = TAMBLOR_HOSTWINDOW_MAGIC;
        rec.version = TAMBLOR_HOSTWINDOW_VERSION;
        rec.width = w, rec.height = h, rec.stride = w * 4;
        rec.pixels = reinterpret_cast<unsigned char*>(pixels.data());
    }
    uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(rec.width) + size_t(x)]; }
};

// What a host-side listener hears about the unit's parameters.
struct HeardEvent {
    AudioUnitEventType type;
    AudioUnitParameterID id;
    float value;
};
void hear(void* ref, void*, const AudioUnitEvent* e, UInt64, AudioUnitParameterValue v) {
    static_cast<std::vector<HeardEvent>*>(ref)->push_back({e->mEventType, e->mArgument.mParameter.mParameterID, v});
}

// A unit and its view, built in a 300 × 200 window at (10, 20).
class TBBase : public ::testing::Test {
protected:
    void SetUp() override {
        gTestChannels = 2;
        gListenerOrder = ListenerOrder::Base;
        carbon::testing::SetSystemVersion(0x1049);
        classesBefore = carbon::testing::RegisteredClassCount();
        controlsBefore = carbon::testing::LiveControlCount();
        handlersBefore = carbon::testing::LiveHandlerCount();
        unit = std::make_unique<ComponentHandle>(&TBTestUnitEntry, fourcc("aufx"), fourcc("tbtu"));
        ASSERT_EQ(unit->openResult, noErr);
    }
    void TearDown() override {
        closeView();
        stopListening();
        gListenerOrder = ListenerOrder::Base;
        unit.reset();
        carbon::testing::SetSystemVersion(0x1049);
        EXPECT_EQ(carbon::testing::RegisteredClassCount(), classesBefore);
        EXPECT_EQ(carbon::testing::LiveControlCount(), controlsBefore);
        EXPECT_EQ(carbon::testing::LiveHandlerCount(), handlersBefore);
    }
    OSStatus openView() {
        view = std::make_unique<ComponentHandle>(&TBTestViewEntry, kAudioUnitCarbonViewComponentType, fourcc("tbtv"));
        EXPECT_EQ(view->openResult, noErr);
        Float32Point where{10, 20}, size{280, 170};
        void* pane = nullptr;
        OSStatus r = AudioUnitCarbonViewCreate(view->get(), unit->get(), &host.rec, &where, &size, &pane);
        editor = static_cast<TBTestView*>(view->record.storage);
        window = editor ? editor->GetCarbonWindow() : nullptr;
        return r;
    }
    void closeView() {
        view.reset();
        editor = nullptr;
        window = nullptr;
    }
    void listen() {
        ASSERT_EQ(
            AUEventListenerCreate(&hear, &heard, CFRunLoopGetCurrent(), kCFRunLoopDefaultMode, 0.01f, 0.01f, &listener),
            noErr);
        for (AudioUnitEventType t : {kAudioUnitEvent_ParameterValueChange, kAudioUnitEvent_BeginParameterChangeGesture,
                                     kAudioUnitEvent_EndParameterChangeGesture}) {
            AudioUnitEvent e{};
            e.mEventType = t;
            e.mArgument.mParameter = {unit->get(), 0xFFFFFFFFu, kAudioUnitScope_Global, 0};
            AUEventListenerAddEventType(listener, &heard, &e);
        }
    }
    void stopListening() {
        if (listener) AUListenerDispose(listener);
        listener = nullptr;
        heard.clear();
    }
    float parameter(AudioUnitParameterID id) {
        float v = -1;
        AudioUnitGetParameter(unit->get(), id, kAudioUnitScope_Global, 0, &v);
        return v;
    }
    // Window-port point at (dx, dy) from the control's top-left corner.
    void mouse(UInt32 kind, TBControl* c, int dx, int dy) {
        carbon::DeliverMouse(window, kind, c->bounds.left + dx, c->bounds.top + dy);
    }

    HostRecord host{300, 200};
    std::unique_ptr<ComponentHandle> unit, view;
    TBTestView* editor = nullptr;
    WindowRef window = nullptr;
    AUEventListenerRef listener = nullptr;
    std::vector<HeardEvent> heard;
    int classesBefore = 0, controlsBefore = 0, handlersBefore = 0;
};

TEST_F(TBBase, ViewOpensAndClosesTwice) {
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(openView(), noErr);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->baseResult, noErr);
        EXPECT_NE(editor->eventListener, nullptr);
        EXPECT_NE(editor->controlDefSpec.u.classRef, nullptr);
        EXPECT_EQ(host.rec.client, window);
        EXPECT_TRUE(editor->level->ready && editor->level->bound);
        std::string name = std::string(TBEditor::bundleIdentifier()) + ".ControlClass" +
                           std::to_string(reinterpret_cast<unsigned long>(editor));
        EXPECT_TRUE(carbon::testing::IsClassRegistered(name));
        closeView();
        EXPECT_FALSE(carbon::testing::IsClassRegistered(name));
        EXPECT_EQ(host.rec.client, nullptr);
    }
}

TEST_F(TBBase, ViewRefusesWhenTheUnitReportsNoChannels) {
    for (int channels : {0, -1}) {  // none, and a property that cannot be read
        SCOPED_TRACE(channels);
        gTestChannels = channels;
        EXPECT_EQ(openView(), kAudioUnitErr_FailedInitialization);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->eventListener, nullptr);
        EXPECT_EQ(editor->controlDefSpec.u.classRef, nullptr);
        EXPECT_TRUE(editor->controls.empty());
        closeView();
    }
}

TEST_F(TBBase, StarFieldPaletteAndDefaults) {
    std::srand(1234);
    int r0 = std::rand();
    std::vector<int> draws;
    for (int i = 0; i < 400; ++i) draws.push_back(std::rand());
    std::srand(1234);
    ASSERT_EQ(openView(), noErr);
    int count = ((r0 % 65536) * 100 >> 16) + 50;
    ASSERT_EQ(editor->starCount, count);
    for (int i = 0; i < count; ++i) {  // vertical first, then horizontal
        EXPECT_EQ(editor->starY[i], draws[size_t(2 * i)] % 500);
        EXPECT_EQ(editor->starX[i], draws[size_t(2 * i + 1)] % 400);
    }
    RGBColor fore = editor->getForeColor(), hilite = editor->getHiliteColor(), back = editor->getBackColor();
    EXPECT_EQ(fore.green, 0x9000);
    EXPECT_EQ(hilite.red, 0xC000);
    EXPECT_EQ(back.blue, 0x4000);  // the view's own palette
    EXPECT_EQ(editor->starColor.green, 0xE888);
    // setters do not redraw
    UpdateWindow(window);
    editor->setTextColor(RGBColor{1, 2, 3});
    EXPECT_FALSE(UpdateWindow(window));
    EXPECT_EQ(editor->getTextColor().blue, 3);
}

// The colour-scheme button's rule: a random scheme draws every colour it holds in turn, red, green and
// blue each rand() % 65535, the editor takes the first as back, the second as fore and the last as
// hilite (a colour in between stays the view's own), the defaults come back below 1, and every time the
// whole window is drawn again at once.
TEST_F(TBBase, ColourSchemeButtonDrawsEveryColourInTurnAndRestoresTheDefaults) {
    ASSERT_EQ(openView(), noErr);
    const RGBColor defaults[4] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
    for (size_t count : {size_t(3), size_t(4)}) {
        SCOPED_TRACE(count);
        std::srand(99);
        std::vector<UInt16> draws;
        for (size_t i = 0; i < 3 * count; ++i) draws.push_back(UInt16(std::rand() % 65535));
        std::srand(99);
        RGBColor scheme[4] = {};
        const std::span<RGBColor> held(scheme, count);
        std::fill(host.pixels.begin(), host.pixels.end(), 0xFF123456u);
        editor->switchColourScheme(1, held, std::span<const RGBColor>(defaults, count));
        for (size_t i = 0; i < count; ++i) {
            EXPECT_EQ(scheme[i].red, draws[3 * i]) << i;
            EXPECT_EQ(scheme[i].green, draws[3 * i + 1]) << i;
            EXPECT_EQ(scheme[i].blue, draws[3 * i + 2]) << i;
        }
        auto same = [](RGBColor a, RGBColor b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; };
        EXPECT_TRUE(same(editor->getBackColor(), scheme[0]));
        EXPECT_TRUE(same(editor->getForeColor(), scheme[1]));
        EXPECT_TRUE(same(editor->getHiliteColor(), scheme[count - 1]));
        const Rect& b = editor->level->bounds;
        EXPECT_NE(host.at(b.left + 1, b.top + 1), 0xFF123456u) << "the controls are drawn again";

        std::fill(host.pixels.begin(), host.pixels.end(), 0xFF123456u);
        editor->switchColourScheme(0, held, std::span<const RGBColor>(defaults, count));
        for (size_t i = 0; i < count; ++i) EXPECT_TRUE(same(scheme[i], defaults[i])) << i;
        EXPECT_TRUE(same(editor->getBackColor(), defaults[0]));
        EXPECT_TRUE(same(editor->getForeColor(), defaults[1]));
        EXPECT_TRUE(same(editor->getHiliteColor(), defaults[count - 1]));
        EXPECT_NE(host.at(b.left + 1, b.top + 1), 0xFF123456u);
    }
}

TEST_F(TBBase, DragSetsTheParameterInsideBeginAndEndGestures) {
    ASSERT_EQ(openView(), noErr);
    listen();
    pump();
    heard.clear();
    TestSlider* s = editor->level;
    mouse(kEventMouseDown, s, 5, 7);
    EXPECT_EQ(s->downX, 5);
    EXPECT_EQ(s->downY, 7);
    EXPECT_EQ(editor->trackingControl, s);
    mouse(kEventMouseDragged, s, 25, 7);
    mouse(kEventMouseDragged, s, 75, 40);  // leaving the control still drags it
    EXPECT_NEAR(parameter(kLevel), 0.75f, 1e-4);
    mouse(kEventMouseUp, s, 75, 40);
    EXPECT_EQ(editor->trackingControl, nullptr);
    EXPECT_EQ(s->ups, 1);
    pumpUntil([&] { return !heard.empty() && heard.back().type == kAudioUnitEvent_EndParameterChangeGesture; });
    ASSERT_GE(heard.size(), 3u);
    EXPECT_EQ(heard.front().type, kAudioUnitEvent_BeginParameterChangeGesture);
    EXPECT_EQ(heard.back().type, kAudioUnitEvent_EndParameterChangeGesture);
    bool valueInside = false;
    for (size_t i = 1; i + 1 < heard.size(); ++i)
        valueInside |= heard[i].type == kAudioUnitEvent_ParameterValueChange && heard[i].id == kLevel;
    EXPECT_TRUE(valueInside);
    for (const HeardEvent& e : heard) EXPECT_EQ(e.id, AudioUnitParameterID(kLevel));
    // the echo of the write leaves control and parameter where the mouse put them
    pump();
    EXPECT_EQ(GetControl32BitValue(s->controlRef), 12288);
    EXPECT_NEAR(parameter(kLevel), 0.75f, 1e-4);
}

TEST_F(TBBase, MouseUpOutsideTheWindowEndsTheDragAndItsGesture) {
    ASSERT_EQ(openView(), noErr);
    listen();
    pump();
    heard.clear();
    mouse(kEventMouseDown, editor->cutoff, 3, 3);
    carbon::DeliverMouse(window, kEventMouseDragged, 500, -300);
    carbon::DeliverMouse(window, kEventMouseUp, 900, -300);
    EXPECT_EQ(editor->trackingControl, nullptr);
    EXPECT_EQ(editor->cutoff->ups, 1);
    pumpUntil([&] { return !heard.empty() && heard.back().type == kAudioUnitEvent_EndParameterChangeGesture; });
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back().type, kAudioUnitEvent_EndParameterChangeGesture);
    EXPECT_EQ(heard.back().id, AudioUnitParameterID(kCutoff));
    // with nothing tracked, a stray release is left alone
    EXPECT_EQ(carbon::DeliverMouse(window, kEventMouseUp, 20, 20), eventNotHandledErr);
}

// A host's value reaches every bound control whoever made the listener and whenever, and the open
// view writes nothing back: the unit keeps exactly what the host set, even between two steps.
TEST_F(TBBase, HostValuesReachTheControlsAndStayExact) {
    for (ListenerOrder order : {ListenerOrder::Base, ListenerOrder::ViewFirst, ListenerOrder::ViewAfterControls}) {
        SCOPED_TRACE(int(order));
        gListenerOrder = order;
        ASSERT_EQ(openView(), noErr);
        EXPECT_EQ(editor->listenerEventsAdded, order == ListenerOrder::ViewAfterControls ? 2 : 1);
        listen();
        pump();
        struct Case {
            AudioUnitParameterID id;
            float value;
        } cases[] = {{kLevel, 0.25f},  {kLevel, 1.0f},      {kLevel, 0.3333f},
                     {kCutoff, 20.0f}, {kCutoff, 12345.6f}, {kCutoff, 4096.729492f}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.value);
            TBControl* control = c.id == kLevel ? editor->level : editor->cutoff;
            AudioUnitParameter p{unit->get(), c.id, kAudioUnitScope_Global, 0};
            heard.clear();
            int seen = editor->parameterChanges;
            ASSERT_EQ(AUParameterSet(nullptr, nullptr, &p, c.value, 0), noErr);
            ASSERT_TRUE(pumpUntil([&] { return editor->parameterChanges > seen; }));
            EXPECT_NEAR(control->getValue(), AUParameterValueToLinear(c.value, &p), 0.5 / 16384 + 1e-6);
            pump();
            EXPECT_EQ(parameter(c.id), c.value);
            // the host hears its own change and nothing from the view
            for (const HeardEvent& e : heard) {
                EXPECT_EQ(e.type, kAudioUnitEvent_ParameterValueChange);
                EXPECT_EQ(e.value, c.value);
            }
        }
        stopListening();
        closeView();
    }
}

// Only the user's hand writes: a value the view sets in its own code, or one the host sets while
// the user holds the control, stays off the unit; the user's next move is written.
TEST_F(TBBase, OnlyTheUsersEditsAreWritten) {
    ASSERT_EQ(openView(), noErr);
    pump();
    editor->level->setValue(0.125f);
    editor->handleControlValueChange(editor->level, 2048);
    EXPECT_EQ(parameter(kLevel), 0.5f);
    EXPECT_FALSE(editor->isUserEdit(editor->level));

    mouse(kEventMouseDown, editor->level, 10, 5);
    EXPECT_TRUE(editor->isUserEdit(editor->level));
    EXPECT_FALSE(editor->isUserEdit(editor->cutoff));
    AudioUnitParameter p{unit->get(), kLevel, kAudioUnitScope_Global, 0};
    ASSERT_EQ(AUParameterSet(nullptr, nullptr, &p, 0.3333f, 0), noErr);
    int seen = editor->parameterChanges;
    pumpUntil([&] { return editor->parameterChanges > seen; });
    EXPECT_EQ(parameter(kLevel), 0.3333f);
    EXPECT_NEAR(editor->level->getValue(), 0.3333f, 1.0 / 16384);
    mouse(kEventMouseDragged, editor->level, 90, 5);
    mouse(kEventMouseUp, editor->level, 90, 5);
    EXPECT_NEAR(parameter(kLevel), 0.9f, 1e-4);
    // a view showing a value on a control it is dragging does not write it either
    mouse(kEventMouseDown, editor->level, 10, 5);
    editor->showParameterValue(editor->level, 0.2f);
    EXPECT_NEAR(editor->level->getValue(), 0.2f, 1.0 / 16384);
    mouse(kEventMouseUp, editor->level, 10, 5);
    EXPECT_NEAR(parameter(kLevel), 0.9f, 1e-4);
}

TEST_F(TBBase, UnboundAndUndeclaredControlsWriteNothing) {
    ASSERT_EQ(openView(), noErr);
    listen();
    pump();
    heard.clear();
    float level = parameter(kLevel);
    for (TestSlider* s : {editor->unbound, editor->undeclared}) {
        mouse(kEventMouseDown, s, 2, 2);
        EXPECT_EQ(editor->trackingControl, s);
        mouse(kEventMouseDragged, s, 30, 2);
        s->setValue(NAN);
        mouse(kEventMouseUp, s, 30, 2);
        EXPECT_EQ(s->tracks, 1);
        EXPECT_EQ(s->getValue(), 0.5f);
    }
    EXPECT_FALSE(editor->unbound->bound);
    EXPECT_TRUE(editor->undeclared->bound);
    EXPECT_FALSE(editor->undeclared->parameter.IsValid());
    pump();
    EXPECT_TRUE(heard.empty());  // no gestures, no writes
    EXPECT_EQ(parameter(kLevel), level);
    EXPECT_EQ(editor->undeclared->parameter.SetValue(editor->eventListener, nullptr, 1),
              kAudioUnitErr_InvalidParameter);
    // an unbound control starts at its maximum; one bound to nothing the unit has at its minimum
    EXPECT_EQ(editor->unbound->valueMax, 0);
    EXPECT_FALSE(std::isnan(editor->undeclared->getValue()));
}

TEST_F(TBBase, StartValueFromTheBoundParameter) {
    ASSERT_EQ(openView(), noErr);
    EXPECT_EQ(GetControl32BitValue(editor->level->controlRef), 8192);
    EXPECT_EQ(editor->level->valueMax, 1);
#ifdef TAMBLOR_TB_LOG_MAPPING
    EXPECT_EQ(GetControl32BitValue(editor->cutoff->controlRef), 10922);  // (ln 2000 − ln 20) / (ln 20000 − ln 20)
#else
    EXPECT_EQ(GetControl32BitValue(editor->cutoff->controlRef), 1623);  // 1980 / 19980
#endif
    EXPECT_EQ(editor->cutoff->valueMin, 20);
    EXPECT_EQ(GetControl32BitValue(editor->unbound->controlRef), 100);
    EXPECT_EQ(GetControl32BitMinimum(editor->unbound->controlRef), 0);
    // the start values reached no parameter
    EXPECT_EQ(parameter(kCutoff), 2000.0f);
    EXPECT_EQ(parameter(kLevel), 0.5f);
}

TEST_F(TBBase, ValueMappingsKeepToTheRange) {
    ASSERT_EQ(openView(), noErr);
    TBControl* c = editor->level;  // maximum 16384
    struct Case {
        float fraction;
        SInt32 value;
    } cases[] = {{0.5f, 8192}, {0.0f, 0}, {1.0f, 16384}, {2.0f, 16384}, {-1.0f, 0}, {1e30f, 16384}, {-INFINITY, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.fraction);
        c->setValue(k.fraction);
        EXPECT_EQ(GetControl32BitValue(c->controlRef), k.value);
    }
    c->setValue(0.5f);
    EXPECT_EQ(c->getValue(), 0.5f);
    c->setValue(NAN);
    EXPECT_EQ(GetControl32BitValue(c->controlRef), 8192);
    SetControl32BitMaximum(c->controlRef, 0);  // an empty range reads 0, not 0/0
    EXPECT_EQ(c->getValue(), 0.0f);
}

TEST_F(TBBase, ClickCoordinatesAreRelativeToTheControlInThePort) {
    ASSERT_EQ(openView(), noErr);
    MoveWindow(window, 100, 50, false);  // the window's place on the screen does not matter
    TestSlider* s = editor->cutoff;
    EXPECT_EQ(s->bounds.left, 20);  // view offset 10 + 10
    EXPECT_EQ(s->bounds.top, 60);   // view offset 20 + 40
    mouse(kEventMouseDown, s, 0, 19);
    EXPECT_EQ(s->downX, 0);
    EXPECT_EQ(s->downY, 19);
    mouse(kEventMouseUp, s, 0, 0);
    // a drag outside the control reports negative or oversized coordinates
    mouse(kEventMouseDown, s, 1, 1);
    mouse(kEventMouseDragged, s, -15, 30);
    EXPECT_EQ(GetControl32BitValue(s->controlRef), 0);
    mouse(kEventMouseUp, s, -15, 30);
}

TEST_F(TBBase, EventHandlerResults) {
    ASSERT_EQ(openView(), noErr);
    auto send = [&](UInt32 cls, UInt32 kind, ControlRef control, bool window = false) {
        EventRef e;
        CreateEvent(nullptr, cls, kind, 0, 0, &e);
        if (control) SetEventParameter(e, kEventParamDirectObject, typeControlRef, sizeof control, &control);
        HIPoint p{30, 40};
        SetEventParameter(e, kEventParamMouseLocation, typeHIPoint, sizeof p, &p);
        OSStatus r = window ? TBEditor::WindowEventHandler(nullptr, e, editor)
                            : TBEditor::ControlEventHandler(nullptr, e, editor);
        ReleaseEvent(e);
        return r;
    };
    ControlRef level = editor->level->controlRef;
    EXPECT_EQ(send(kEventClassMouse, kEventControlDraw, level), eventClassIncorrectErr);
    EXPECT_EQ(send(kEventClassControl, kEventControlDraw, nullptr), eventNotHandledErr);
    EXPECT_EQ(send(kEventClassControl, 99, level), eventKindIncorrectErr);
    EXPECT_EQ(send(kEventClassControl, kEventControlValueFieldChanged, level), noErr);
    EXPECT_EQ(send(kEventClassControl, kEventControlDraw, level), noErr);
    editor->level->ready = false;
    EXPECT_EQ(send(kEventClassControl, kEventControlClick, level), eventNotHandledErr);
    editor->level->ready = true;
    EXPECT_EQ(send(kEventClassMouse, kEventMouseUp, nullptr, true), eventNotHandledErr);  // nothing tracked
    EXPECT_EQ(send(kEventClassControl, kEventMouseUp, nullptr, true), eventClassIncorrectErr);
    EXPECT_EQ(send(kEventClassControl, kEventControlClick, level), noErr);
    EXPECT_EQ(send(kEventClassMouse, kEventMouseMoved, nullptr, true), eventKindIncorrectErr);
    EXPECT_EQ(send(kEventClassMouse, kEventMouseUp, nullptr, true), noErr);

    // the listener callback: values and properties reach the view, gestures do not
    int params = editor->parameterChanges, props = editor->propertyChanges;
    AudioUnitEvent e{};
    e.mArgument.mParameter = {unit->get(), kLevel, 0, 0};
    for (AudioUnitEventType t : {kAudioUnitEvent_BeginParameterChangeGesture, kAudioUnitEvent_EndParameterChangeGesture,
                                 kAudioUnitEvent_ParameterValueChange, kAudioUnitEvent_PropertyChange}) {
        e.mEventType = t;
        TBEditor::AUEventChange(editor, nullptr, &e, 0, 0.5f);
    }
    EXPECT_EQ(editor->parameterChanges, params + 1);
    EXPECT_EQ(editor->propertyChanges, props + 1);
}

TEST_F(TBBase, QuickDrawControlDrawsAtScaleOverTheStarsAndRestoresTheClip) {
    ASSERT_EQ(openView(), noErr);
    TestSlider* s = editor->unbound;  // 60 × 18 at scale 3
    EXPECT_EQ(s->offscreenRect.right, 180);
    EXPECT_EQ(s->offscreenRect.bottom, 54);
    s->setValue(0.5f);
    DrawControls(window);
    EXPECT_EQ(s->width, 180);
    EXPECT_EQ(s->height, 54);
    // left half black through srcOr, right half the control's white background (and stars)
    const Rect& b = s->bounds;
    EXPECT_EQ(host.at(b.left + 5, b.top + 5), 0xFF000000u);
    int light = 0;
    for (int x = b.left + 31; x < b.right; ++x)
        for (int y = b.top; y < b.bottom; ++y) light += (host.at(x, y) & 0xFF) >= 0xE5;
    EXPECT_EQ(light, 29 * 18);
    EXPECT_EQ(host.at(b.right + 1, b.top + 5), 0xFF000000u);  // outside: the host's black

    // a draw event leaves the port's clip as it found it
    editor->level->clipToBounds = true;
    CGrafPtr port = GetWindowPort(window), saved;
    GetPort(&saved);
    SetPort(port);
    RgnHandle before = NewRgn(), after = NewRgn();
    ClipRect(&b);
    GetClip(before);
    Draw1Control(editor->level->controlRef);
    Draw1Control(editor->unbound->controlRef);
    GetClip(after);
    EXPECT_TRUE(EqualRgn(before, after));
    SetPort(saved);
    DisposeRgn(before);
    DisposeRgn(after);
}

// A control drawn with Quartz: fills everything it is given, in user space (origin at the port's
// bottom left), and remembers the port bottom.
struct QuartzFill : TBControl {
    QuartzFill(TBEditor* e) : TBControl(e, 150, 10, 40, 30, 1, -1) { ready = true; }
    void draw(CGContextRef c, unsigned long portBottom) override {
        bottom = portBottom;
        contexts += c != nullptr;
        CGContextSetShouldAntialias(c, false);
        CGContextSetRGBFillColor(c, 1, 0, 0, 1);
        CGContextFillRect(c, CGRectMake(0, 0, 1000, 1000));
        // what the control changes in the context stays with this draw
        CGContextSetRGBFillColor(c, 0, 1, 0, 1);
    }
    unsigned long bottom = 0;
    int contexts = 0;
};

TEST_F(TBBase, QuartzControlDrawsInAContextClippedToItsBounds) {
    ASSERT_EQ(openView(), noErr);
    QuartzFill q(editor);
    q.clipToBounds = true;
    EXPECT_FALSE(q.quickDraw);
    Draw1Control(q.controlRef);
    EXPECT_EQ(q.contexts, 1);
    EXPECT_EQ(q.bottom, 200u);
    const Rect& b = q.bounds;  // view offset (10, 20): 160..200 × 30..60
    EXPECT_EQ(b.left, 160);
    EXPECT_EQ(host.at(b.left, b.top), 0xFFFF0000u);
    EXPECT_EQ(host.at(b.right - 1, b.bottom - 1), 0xFFFF0000u);
    EXPECT_EQ(host.at(b.left - 1, b.top), 0xFF000000u);
    EXPECT_EQ(host.at(b.left, b.bottom), 0xFF000000u);
    int red = 0;
    for (uint32_t p : host.pixels) red += p == 0xFFFF0000u;
    EXPECT_EQ(red, 40 * 30);
}

TEST_F(TBBase, FontSizeFitsTheBoxAndTakesEmptyText) {
    ASSERT_EQ(openView(), noErr);
    TBQDControl* q = editor->level;
    CGrafPtr saved;
    GetPort(&saved);
    SetPort(q->offscreen);
    TextFont(kFontIDHelvetica);
    Str255 s, empty;
    CopyCStringToPascal("0123", s);
    CopyCStringToPascal("", empty);
    TextSize(128);
    short w = StringWidth(s);
    FontInfo fi;
    GetFontInfo(&fi);
    int line = fi.ascent + fi.descent + fi.leading;

    q->fontSize = 1280;
    q->adjustFontSize(s, 180, 1000);  // the width decides
    EXPECT_EQ(q->fontSize, SInt16(180.0 / w * 128));
    q->fontSize = 1280;
    q->adjustFontSize(s, 10000, 54);  // the height decides
    EXPECT_EQ(q->fontSize, SInt16(54.0 / line * 128));
    EXPECT_EQ(GetPortTextSize(q->offscreen), q->fontSize);
    q->fontSize = 1280;
    q->adjustFontSize(empty, 180, 54);  // no width limit, no division by zero
    EXPECT_EQ(q->fontSize, SInt16(54.0 / line * 128));
    q->fontSize = 1280;
    q->adjustFontSize(s, 100000, 100000);  // never above the starting size or 16 bits
    EXPECT_EQ(q->fontSize, 1280);
    SetPort(saved);

    std::string longText(300, 'k');
    q->setLabelStr(longText.c_str());
    q->setNameStr(nullptr);
    EXPECT_EQ(q->labelStr[0], 255);
    EXPECT_EQ(q->nameStr[0], 0);
}

TEST_F(TBBase, ClassNameClashesAreRetriedOtherFailuresAreNot) {
    ASSERT_EQ(openView(), noErr);
    // a second editor's registration: the names after taken ones, and bounded retries
    carbon::testing::FailRegistrations(3, dupFNErr);
    auto second =
        std::make_unique<ComponentHandle>(&TBTestViewEntry, kAudioUnitCarbonViewComponentType, fourcc("tbtv"));
    HostRecord other(300, 200);
    Float32Point where{0, 0}, size{100, 100};
    ASSERT_EQ(AudioUnitCarbonViewCreate(second->get(), unit->get(), &other.rec, &where, &size, nullptr), noErr);
    auto* ed2 = static_cast<TBTestView*>(second->record.storage);
    EXPECT_EQ(ed2->baseResult, noErr);
    std::string name = std::string(TBEditor::bundleIdentifier()) + ".ControlClass" +
                       std::to_string(reinterpret_cast<unsigned long>(ed2) + 3);
    EXPECT_TRUE(carbon::testing::IsClassRegistered(name));
    second.reset();

    carbon::testing::FailRegistrations(100000, dupFNErr);
    second = std::make_unique<ComponentHandle>(&TBTestViewEntry, kAudioUnitCarbonViewComponentType, fourcc("tbtv"));
    ASSERT_EQ(AudioUnitCarbonViewCreate(second->get(), unit->get(), &other.rec, &where, &size, nullptr), noErr);
    ed2 = static_cast<TBTestView*>(second->record.storage);
    EXPECT_EQ(ed2->baseResult, dupFNErr);
    EXPECT_EQ(ed2->controlDefSpec.u.classRef, nullptr);
    EXPECT_EQ(ed2->level->controlRef, nullptr);  // without a class no control can be made
    second.reset();

    carbon::testing::FailRegistrations(1, memFullErr);
    second = std::make_unique<ComponentHandle>(&TBTestViewEntry, kAudioUnitCarbonViewComponentType, fourcc("tbtv"));
    ASSERT_EQ(AudioUnitCarbonViewCreate(second->get(), unit->get(), &other.rec, &where, &size, nullptr), noErr);
    EXPECT_EQ(static_cast<TBTestView*>(second->record.storage)->baseResult, memFullErr);
    second.reset();
    carbon::testing::FailRegistrations(0, noErr);
}

TEST_F(TBBase, OldSystemsKeepTheClassAfterClosing) {
    ASSERT_EQ(openView(), noErr);
    std::string name = std::string(TBEditor::bundleIdentifier()) + ".ControlClass" +
                       std::to_string(reinterpret_cast<unsigned long>(editor));
    carbon::testing::SetSystemVersion(0x1022);
    closeView();
    EXPECT_TRUE(carbon::testing::IsClassRegistered(name));
    carbon::testing::SetSystemVersion(0x1049);
    ASSERT_EQ(openView(), noErr);  // a reopened view finds its own name
    EXPECT_NE(editor->controlDefSpec.u.classRef, nullptr);
    closeView();
    // the kept class goes away with its name's next user; here the test removes it
    ++classesBefore;
}

TEST_F(TBBase, ControlsWithoutACarbonControl) {
    ASSERT_EQ(openView(), noErr);
    carbon::testing::FailControlCreation(2);
    TBControl plain(editor, 0, 0, 10, 10, 5, kLevel);
    TestSlider qd(editor, 0, 0, 10, 10, 5, kLevel, 2);
    EXPECT_FALSE(plain.ready);
    EXPECT_FALSE(plain.bound);
    EXPECT_EQ(plain.controlRef, nullptr);
    EXPECT_TRUE(qd.ready);
    EXPECT_NE(qd.offscreen, nullptr);
    plain.setValue(0.5f);
    plain.redraw();
    EXPECT_EQ(plain.getValue(), 0.0f);
    qd.draw(nullptr, 0);  // bounds cannot be read: nothing on screen
    EXPECT_EQ(qd.bounds.right, 0);
    EXPECT_TRUE(CGRectIsEmpty(qd.getCGBoundsRect()));
}

}  // namespace
