// Controls, windows, the host's window record and the mouse.
#include "events.h"

#include <algorithm>
#include <cmath>
#include <new>

// Keeps a tree of controls for each window, turns drawing, value changes and mouse input into
// events, and lends the window's pixels and callbacks to a host when there is one. Events go to a
// control's target, whose parent is the window's target, whose parent is the application's.
// Changes mostly just add to the window's invalid region; UpdateWindow, run from RunIdle, later
// redraws the controls that reach into it. Disposing a window destroys its whole tree, so control
// references don't outlive it.
struct OpaqueControlRef {
    OpaqueWindowPtr* window = nullptr;
    // Mirrors the parent's children list: embedding and detaching must change both sides together.
    OpaqueControlRef* parent = nullptr;
    // In drawing order, so a later child lies over an earlier one. Destroying a control destroys
    // these too.
    std::vector<OpaqueControlRef*> children;
    Rect bounds{0, 0, 0, 0};
    // changeValue holds value within minimum and maximum, and goes to minimum when the two are
    // reversed.
    SInt32 value = 0, minimum = 0, maximum = 0;
    SRefCon reference = nullptr;
    bool visible = true;
    // Stays null for the root and for user panes, which have no class handler.
    ToolboxObjectClassRef cls = nullptr;
    OpaqueEventTargetRef target;
};

struct OpaqueWindowPtr {
    // Held by value, and its address is handed out as the window's port, so the window must stay
    // at one place in memory.
    OpaqueGrafPtr port;
    Rect global{0, 0, 0, 0};  // the port's rectangle on the screen
    OpaqueControlRef* root = nullptr;
    OpaqueEventTargetRef target;
    // In port coordinates and cut to the port's bounds by invalidate.
    carbon::Region invalid;
    // Null for a window made by CreateNewWindow, which draws into pixels of its own.
    TamblorHostWindow* host = nullptr;
    // True while TrackHostPress runs its loop, to turn away a second press.
    bool tracking = false;
};

namespace carbon {

namespace {

// Includes root controls, since newControl counts each control it makes.
int liveControls = 0;
int failControlCount = 0;
SInt32 systemVersion = 0x1049;
bool systemVersionAvailable = true;

// An event target finds its next target through these functions: control to window, window to
// application.
OpaqueEventTargetRef* windowParent(void*) { return GetApplicationEventTarget(); }
OpaqueEventTargetRef* controlParent(void* owner) {
    auto* c = static_cast<OpaqueControlRef*>(owner);
    return c->window ? &c->window->target : nullptr;
}

// The new control is not in any tree yet; the caller must make it the root or embed it.
OpaqueControlRef* newControl(OpaqueWindowPtr* w, const Rect& bounds) {
    auto* c = new OpaqueControlRef();
    c->window = w;
    c->bounds = bounds;
    c->target.owner = c;
    c->target.parent = controlParent;
    ++liveControls;
    return c;
}

// Does nothing for a control without a parent, such as a root.
void detach(OpaqueControlRef* c) {
    if (!c->parent) return;
    auto& v = c->parent->children;
    v.erase(std::remove(v.begin(), v.end(), c), v.end());
    c->parent = nullptr;
}

// Children go first. Each recursive call detaches its control from this list, so the loop shrinks
// it from the back until it is empty.
void destroyControl(OpaqueControlRef* c) {
    while (!c->children.empty()) destroyControl(c->children.back());
    detach(c);
    // Without this the window would keep a dangling root, and DisposeWindow would destroy it a
    // second time.
    if (c->window && c->window->root == c) c->window->root = nullptr;
    if (c->cls) --c->cls->instances;
    // The handler record is shared, so another holder may keep it after the control is gone; the
    // flag marks it as dead.
    if (c->target.classHandler) c->target.classHandler->removed = true;
    dropTargetHandlers(&c->target);
    --liveControls;
    delete c;
}

// Builds the event, sends it and releases it, returning what the target answered. The port
// parameter is added only when one is given, as drawTree does.
OSStatus sendControlEvent(OpaqueControlRef* c, UInt32 kind, CGrafPtr port = nullptr) {
    EventRef e;
    CreateEvent(nullptr, kEventClassControl, kind, 0, 0, &e);
    ControlRef ref = c;
    SetEventParameter(e, kEventParamDirectObject, typeControlRef, sizeof ref, &ref);
    if (port) SetEventParameter(e, kEventParamGrafPort, typeGrafPtr, sizeof port, &port);
    OSStatus r = SendEventToEventTarget(e, &c->target);
    ReleaseEvent(e);
    return r;
}

// The control whose draw event is being handled: the texts drawn meanwhile are its own.
OpaqueControlRef* drawing = nullptr;

// Draws a control and what it embeds; with an area, only the controls that reach into it.
void drawTree(OpaqueControlRef* c, const Region* area = nullptr) {
    // A hidden control hides everything embedded in it, whatever the children's own flags say.
    if (!c || !c->visible) return;
    Rect hitBox;
    // The test uses the area's bounding box and skips only this control's own draw event; the
    // children are still visited, each tested by its own bounds.
    if (!area || SectRect(&c->bounds, &area->bounds, &hitBox)) {
        // Saved and put back because a handler may draw another control, and later text must again
        // count as the outer one's.
        OpaqueControlRef* outer = drawing;
        drawing = c;
        sendControlEvent(c, kEventControlDraw, &c->window->port);
        drawing = outer;
    }
    // a handler may dispose controls while drawing: walk a copy and skip what went away
    std::vector<OpaqueControlRef*> kids = c->children;
    // Each child is looked up in the live list just before it is drawn, so one removed by an
    // earlier sibling's handler is never touched.
    for (OpaqueControlRef* k : kids)
        if (std::find(c->children.begin(), c->children.end(), k) != c->children.end()) drawTree(k, area);
}

// Walks the children from last to first, the reverse of drawing order, so the topmost control
// wins. Children are tried before the parent's own bounds, so one that sticks out of its parent
// can still be hit.
OpaqueControlRef* hit(OpaqueControlRef* c, int x, int y) {
    if (!c || !c->visible) return nullptr;
    for (auto it = c->children.rbegin(); it != c->children.rend(); ++it)
        if (OpaqueControlRef* h = hit(*it, x, y)) return h;
    // A Point holds the vertical coordinate first.
    Point p{SInt16(y), SInt16(x)};
    return PtInRect(p, &c->bounds) ? c : nullptr;
}

// Cuts the rectangle to the port's bounds before joining it to what is already invalid, so nothing
// outside the window ever causes an update.
void invalidate(OpaqueWindowPtr* w, const Rect& r) {
    Region add;
    add.setRect(r.left, r.top, r.right, r.bottom);
    add = combine(
        add,
        [&] {
            Region port;
            port.setRect(w->port.bounds.left, w->port.bounds.top, w->port.bounds.right, w->port.bounds.bottom);
            return port;
        }(),
        RegionOp::Sect);
    w->invalid = combine(w->invalid, add, RegionOp::Union);
}

// ---- the host's window record

void hostMouseDown(void* client, int32_t x, int32_t y) { TrackHostPress(static_cast<WindowRef>(client), x, y); }

void hostDraw(void* client) { DrawControls(static_cast<WindowRef>(client)); }
void hostIdle(void* client) { RunIdle(static_cast<WindowRef>(client)); }

// Translates bit by bit, because the host's modifier masks are a separate set from the toolbox's.
UInt32 carbonModifiers(uint32_t mods) {
    UInt32 m = 0;
    if (mods & TAMBLOR_MOD_SHIFT) m |= shiftKey;
    if (mods & TAMBLOR_MOD_COMMAND) m |= cmdKey;
    if (mods & TAMBLOR_MOD_OPTION) m |= optionKey;
    if (mods & TAMBLOR_MOD_CONTROL) m |= controlKey;
    return m;
}

}  // namespace

// The host's window record: the texts drawn for it.
void tellHostOfText(const std::string& utf8, double left, double right, double roomLeft, double roomRight) {
    // Text drawn outside a control's draw event, or in a window without a host, is reported to
    // nobody.
    TamblorHostWindow* host = drawing && drawing->window ? drawing->window->host : nullptr;
    if (!host || !host->textDrawn) return;
    TamblorDrawnText t{};
    // Points into the caller's string, so the host must copy the text if it needs it after the
    // callback returns.
    t.text = utf8.c_str();
    t.left = left;
    t.right = right;
    t.roomLeft = roomLeft;
    t.roomRight = roomRight;
    // The window's port has its origin at the window's top-left corner.
    t.controlLeft = drawing->bounds.left;
    t.controlTop = drawing->bounds.top;
    t.controlRight = drawing->bounds.right;
    t.controlBottom = drawing->bounds.bottom;
    host->textDrawn(host, &t);
}

}  // namespace carbon

using carbon::Region;
using carbon::RegionOp;

// ---- controls

static OpaqueWindowPtr* validWindow(WindowRef w) { return w; }

// Safe to repeat: an existing root is returned instead of a second one being made. embedNew relies
// on this to find or create the parent.
OSStatus CreateRootControl(WindowRef window, ControlRef* outControl) {
    if (!window) return errInvalidWindowRef;
    if (window->root) {
        if (outControl) *outControl = window->root;
        return noErr;
    }
    window->root = carbon::newControl(window, window->port.bounds);
    if (outControl) *outControl = window->root;
    return noErr;
}

// A window without a root gives both a null control and an error.
OSStatus GetRootControl(WindowRef window, ControlRef* outControl) {
    if (!window || !outControl) return paramErr;
    *outControl = window->root;
    return window->root ? noErr : errUnknownControl;
}

// Puts the new control last among the root's children, and so on top of its siblings.
static OSStatus embedNew(WindowRef owner, OpaqueControlRef* c) {
    ControlRef root;
    CreateRootControl(owner, &root);
    c->parent = root;
    root->children.push_back(c);
    return noErr;
}

OSStatus CreateCustomControl(WindowRef owner, const Rect* bounds, const ControlDefSpec* def, Collection,
                             ControlRef* outControl) {
    if (!outControl) return paramErr;
    *outControl = nullptr;
    if (!validWindow(owner)) return errInvalidWindowRef;
    if (!bounds || !def || def->defType != kControlDefObjectClass || !def->u.classRef) return paramErr;
    // Reached only after the arguments pass, so a bad call doesn't use up a failure. With the
    // count at 2, the next two good calls return memFullErr and the third succeeds.
    if (carbon::failControlCount > 0) {
        --carbon::failControlCount;
        return memFullErr;
    }
    OpaqueControlRef* c = carbon::newControl(owner, *bounds);
    ToolboxObjectClassRef cls = def->u.classRef;
    c->cls = cls;
    // destroyControl takes this back, so instances follows the number of living controls of the
    // class.
    ++cls->instances;
    // Each control gets a record of its own, aimed at its own target, though the proc and user
    // data come from the class.
    auto h = std::make_shared<carbon::HandlerRecord>();
    h->target = &c->target;
    h->proc = cls->handler;
    h->types = cls->events;
    h->userData = cls->userData;
    c->target.classHandler = h;
    embedNew(owner, c);
    *outControl = c;
    return noErr;
}

// A plain control with no class handler; its behaviour comes from handlers installed on its
// target.
OSStatus CreateUserPaneControl(WindowRef owner, const Rect* bounds, UInt32, ControlRef* outControl) {
    if (!outControl) return paramErr;
    *outControl = nullptr;
    if (!owner) return errInvalidWindowRef;
    if (!bounds) return paramErr;
    OpaqueControlRef* c = carbon::newControl(owner, *bounds);
    embedNew(owner, c);
    *outControl = c;
    return noErr;
}

OSStatus EmbedControl(ControlRef control, ControlRef container) {
    if (!control || !container || control == container) return paramErr;
    // Controls can't move between windows, because their window pointers are set once at creation.
    if (control->window != container->window) return paramErr;
    // Climbs from the container to its root. If A holds B, embedding A in B meets A on the way up
    // and is refused; a cycle would make drawTree and destroyControl recurse without end.
    for (ControlRef p = container; p; p = p->parent)
        if (p == control) return paramErr;  // no control contains its own container
    // Leaves the old parent's list first, so that the control is in only one list and is destroyed
    // only once.
    carbon::detach(control);
    control->parent = container;
    container->children.push_back(control);
    return noErr;
}

ControlRef HIViewGetSuperview(HIViewRef view) { return view ? view->parent : nullptr; }

void DisposeControl(ControlRef control) {
    if (!control) return;
    // Must come before the destruction, which frees the bounds that need repainting.
    if (control->window && control->visible) carbon::invalidate(control->window, control->bounds);
    carbon::destroyControl(control);
}

SInt32 GetControl32BitValue(ControlRef c) { return c ? c->value : 0; }
SInt32 GetControl32BitMinimum(ControlRef c) { return c ? c->minimum : 0; }
SInt32 GetControl32BitMaximum(ControlRef c) { return c ? c->maximum : 0; }

// The one place where a value changes. A value that is the same after clamping causes neither a
// repaint nor an event.
static void changeValue(ControlRef c, SInt32 v) {
    // std::clamp needs its low bound no higher than its high one. With minimum 10 and maximum 5,
    // hi becomes 10 and the value is 10.
    SInt32 hi = std::max(c->minimum, c->maximum);
    v = std::clamp(v, c->minimum, hi);
    if (v == c->value) return;
    // Stored before the event goes out, so that a handler asking for the value gets the new one.
    c->value = v;
    if (c->window && c->visible) carbon::invalidate(c->window, c->bounds);
    carbon::sendControlEvent(c, kEventControlValueFieldChanged);
}

void SetControl32BitValue(ControlRef c, SInt32 value) {
    if (c) changeValue(c, value);
}

void SetControl32BitMinimum(ControlRef c, SInt32 value) {
    if (!c) return;
    c->minimum = value;
    // Runs the current value through the new range: a value of 3 becomes 5 when the minimum rises
    // to 5, and the change event follows. A value that still fits sends nothing.
    changeValue(c, c->value);
}

void SetControl32BitMaximum(ControlRef c, SInt32 value) {
    if (!c) return;
    c->maximum = value;
    changeValue(c, c->value);
}

void SetControlReference(ControlRef c, SRefCon data) {
    if (c) c->reference = data;
}

SRefCon GetControlReference(ControlRef c) { return c ? c->reference : nullptr; }

Rect* GetControlBounds(ControlRef c, Rect* bounds) {
    if (bounds) *bounds = c ? c->bounds : Rect{0, 0, 0, 0};
    return bounds;
}

void SetControlBounds(ControlRef c, const Rect* bounds) {
    if (!c || !bounds) return;
    // The old place is marked as well as the new one, since a move uncovers what lay behind the
    // control.
    if (c->window) carbon::invalidate(c->window, c->bounds);
    c->bounds = *bounds;
    if (c->window) carbon::invalidate(c->window, c->bounds);
}

WindowRef GetControlOwner(ControlRef c) { return c ? c->window : nullptr; }
Boolean IsControlVisible(ControlRef c) { return c && c->visible; }

// Draws nothing at once: with draw set, the area is marked and the next update repaints it.
OSStatus SetControlVisibility(ControlRef c, Boolean visible, Boolean draw) {
    if (!c) return errUnknownControl;
    c->visible = visible;
    if (draw && c->window) carbon::invalidate(c->window, c->bounds);
    return noErr;
}

// Draws at once, without switching the current port, changing the clip or clearing the invalid
// region as the window's own drawing does.
void Draw1Control(ControlRef c) {
    if (c && c->window) carbon::drawTree(c);
}

static OSStatus viewRect(HIViewRef view, HIRect* out) {
    if (!out) return paramErr;
    if (!view) {
        *out = CGRectZero;
        return errUnknownControl;
    }
    const Rect& b = view->bounds;
    *out = CGRectMake(b.left, b.top, b.right - b.left, b.bottom - b.top);
    return noErr;
}

OSStatus HIViewGetBounds(HIViewRef view, HIRect* outRect) { return viewRect(view, outRect); }
OSStatus HIViewGetFrame(HIViewRef view, HIRect* outRect) { return viewRect(view, outRect); }

OSStatus HIViewSetNeedsDisplay(HIViewRef view, Boolean needsDisplay) {
    if (!view) return errUnknownControl;
    if (needsDisplay && view->window) carbon::invalidate(view->window, view->bounds);
    return noErr;
}

ControlRef FindControlUnderMouse(Point where, WindowRef window, ControlPartCode* part) {
    if (part) *part = 0;
    if (!window) return nullptr;
    ControlRef c = carbon::hit(window->root, where.h, where.v);
    // The root covers the whole port, so a hit on it means that no real control is there.
    if (c == window->root) c = nullptr;
    if (c && part) *part = 1;
    return c;
}

// ---- windows

static OpaqueWindowPtr* newWindow(const Rect& global, int width, int height, uint32_t* pixels, int stride) {
    auto* w = new OpaqueWindowPtr();
    w->global = global;
    if (!pixels) {
        w->port.own.assign(size_t(width) * size_t(height), 0xFFFFFFFFu);
        pixels = w->port.own.data();
        stride = width;
    }
    // The port's origin is the window's top-left corner; the place on the screen is kept only in
    // global. Rect takes top, left, bottom, right, so height comes before width.
    carbon::initPort(&w->port, pixels, stride, Rect{0, 0, SInt16(height), SInt16(width)});
    w->port.window = w;
    w->target.owner = w;
    w->target.parent = carbon::windowParent;
    CreateRootControl(w, nullptr);
    return w;
}

OSStatus CreateNewWindow(WindowClass, WindowAttributes attributes, const Rect* contentBounds, WindowRef* outWindow) {
    if (!outWindow) return paramErr;
    *outWindow = nullptr;
    // An empty rectangle is refused before any size is computed from it. Top 100, left 50, bottom
    // 300, right 450 gives a window 400 wide and 200 high.
    if (!contentBounds || EmptyRect(contentBounds)) return paramErr;
    if (attributes & kWindowCompositingAttribute) return paramErr;
    int w = contentBounds->right - contentBounds->left, h = contentBounds->bottom - contentBounds->top;
    *outWindow = newWindow(*contentBounds, w, h, nullptr, 0);
    return noErr;
}

OSStatus carbon::CreateWindowForHost(TamblorHostWindow* host, WindowRef* outWindow) {
    if (!outWindow) return paramErr;
    *outWindow = nullptr;
    // The size limit comes from Rect's 16-bit coordinates. The host's stride is in bytes and must
    // divide evenly into four-byte pixels: a width of 100 needs at least 400, passed on as 100.
    if (!tamblorIsHostWindow(host) || !host->pixels || host->width <= 0 || host->height <= 0 || host->width > 32767 ||
        host->height > 32767 || host->stride < host->width * 4 || host->stride % 4)
        return paramErr;
    Rect global{0, 0, SInt16(host->height), SInt16(host->width)};
    OpaqueWindowPtr* w =
        newWindow(global, host->width, host->height, reinterpret_cast<uint32_t*>(host->pixels), host->stride / 4);
    w->host = host;
    // The host calls back with this pointer, so DisposeWindow must clear it together with the
    // callbacks.
    host->client = w;
    host->clientMouseDown = carbon::hostMouseDown;
    host->clientDraw = carbon::hostDraw;
    host->clientIdle = carbon::hostIdle;
    *outWindow = w;
    return noErr;
}

TamblorHostWindow* carbon::GetWindowHost(WindowRef window) { return window ? window->host : nullptr; }

void DisposeWindow(WindowRef window) {
    if (!window) return;
    // Clears the links only if they still lead to this window; another window may have been
    // attached to the same host since.
    if (window->host && window->host->client == window) {
        window->host->client = nullptr;
        window->host->clientMouseDown = nullptr;
        window->host->clientDraw = nullptr;
        window->host->clientIdle = nullptr;
    }
    // The controls go while the window still exists, because destroying them reads and clears
    // window->root.
    if (window->root) carbon::destroyControl(window->root);
    carbon::dropTargetHandlers(&window->target);
    carbon::forgetPort(&window->port);
    delete window;
}

CGrafPtr GetWindowPort(WindowRef window) { return window ? &window->port : nullptr; }
WindowRef GetWindowFromPort(CGrafPtr port) { return port ? port->window : nullptr; }

OSStatus GetWindowBounds(WindowRef window, WindowRegionCode region, Rect* globalBounds) {
    if (!window) return errInvalidWindowRef;
    if (!globalBounds) return paramErr;
    switch (region) {
    // There is no frame around the content, so the three regions share one rectangle.
    case kWindowStructureRgn:
    case kWindowContentRgn:
    case kWindowGlobalPortRgn: *globalBounds = window->global; return noErr;
    default: return paramErr;
    }
}

// Moves only the rectangle on the screen and keeps its size. Port coordinates, controls and the
// invalid region start at the window's corner and don't change.
void MoveWindow(WindowRef window, short hGlobal, short vGlobal, Boolean) {
    if (!window) return;
    int w = window->global.right - window->global.left, h = window->global.bottom - window->global.top;
    window->global = Rect{vGlobal, hGlobal, SInt16(vGlobal + h), SInt16(hGlobal + w)};
}

OSStatus GetWindowAttributes(WindowRef window, WindowAttributes* outAttributes) {
    if (!window) return errInvalidWindowRef;
    if (outAttributes) *outAttributes = kWindowNoAttributes;
    return noErr;
}

OSStatus InvalWindowRect(WindowRef window, const Rect* bounds) {
    if (!window) return errInvalidWindowRef;
    if (!bounds) return paramErr;
    carbon::invalidate(window, *bounds);
    return noErr;
}

OSStatus ValidWindowRect(WindowRef window, const Rect* bounds) {
    if (!window) return errInvalidWindowRef;
    if (!bounds) return paramErr;
    Region r;
    r.setRect(bounds->left, bounds->top, bounds->right, bounds->bottom);
    // No cut to the port is needed as in invalidate, since subtracting an area that was never
    // invalid changes nothing.
    window->invalid = carbon::combine(window->invalid, r, RegionOp::Diff);
    return noErr;
}

OSStatus GetWindowInvalidBounds(WindowRef window, Rect* bounds) {
    if (!window) return errInvalidWindowRef;
    // Only the bounding box: two small areas far apart come back as one large rectangle.
    if (bounds) *bounds = window->invalid.bounds;
    return noErr;
}

// Makes the window's port current for the handlers and puts the old port and clip back afterwards.
// An area replaces the clip, so drawing stays inside what is being updated; without one the port's
// own clip applies.
static void drawWindow(WindowRef window, const Region* area) {
    GrafPtr saved;
    GetPort(&saved);
    SetPort(&window->port);
    Region savedClip = window->port.clip.region;
    if (area) window->port.clip.region = *area;
    carbon::drawTree(window->root, area);
    window->port.clip.region = savedClip;
    SetPort(saved);
}

void DrawControls(WindowRef window) {
    if (!window) return;
    // Cleared before drawing, so that anything a draw handler invalidates is kept for the next
    // update.
    window->invalid = Region{};
    drawWindow(window, nullptr);
}

Boolean UpdateWindow(WindowRef window) {
    if (!window || window->invalid.empty()) return false;
    // The region is copied and cleared before drawing: drawTree needs it throughout, while
    // handlers may already be adding to the window's next one.
    Region area = window->invalid;
    window->invalid = Region{};
    drawWindow(window, &area);
    return true;
}

// ---- the mouse

OSStatus carbon::DeliverMouse(WindowRef window, UInt32 kind, int x, int y, UInt32 modifiers) {
    if (!window) return errInvalidWindowRef;
    // x and y are relative to the window; handlers receive the location in screen coordinates.
    HIPoint global = CGPointMake(CGFloat(window->global.left + x), CGFloat(window->global.top + y));
    carbon::gMouse = Point{SInt16(std::clamp<long>(std::lround(global.y), -32768, 32767)),
                           SInt16(std::clamp<long>(std::lround(global.x), -32768, 32767))};
    EventRef e;
    CreateEvent(nullptr, kEventClassMouse, kind, 0, 0, &e);
    SetEventParameter(e, kEventParamMouseLocation, typeHIPoint, sizeof global, &global);
    WindowRef wref = window;
    SetEventParameter(e, kEventParamWindowRef, typeWindowRef, sizeof wref, &wref);
    SetEventParameter(e, kEventParamKeyModifiers, typeUInt32, sizeof modifiers, &modifiers);
    UInt16 button = 1;
    SetEventParameter(e, kEventParamMouseButton, typeMouseButton, sizeof button, &button);
    OSStatus r = SendEventToEventTarget(e, &window->target);
    ReleaseEvent(e);
    // Only a press that no handler took goes on to a control; drags, releases and errors end here.
    if (kind != kEventMouseDown || r != eventNotHandledErr) return r;

    // nobody took the press: it becomes a click on the control under the mouse
    ControlPartCode part;
    // Hit testing uses the window's coordinates, not the global ones sent in the event.
    ControlRef c = FindControlUnderMouse(Point{SInt16(y), SInt16(x)}, window, &part);
    if (!c) return r;
    CreateEvent(nullptr, kEventClassControl, kEventControlClick, 0, 0, &e);
    SetEventParameter(e, kEventParamDirectObject, typeControlRef, sizeof c, &c);
    SetEventParameter(e, kEventParamMouseLocation, typeHIPoint, sizeof global, &global);
    SetEventParameter(e, kEventParamKeyModifiers, typeUInt32, sizeof modifiers, &modifiers);
    r = SendEventToEventTarget(e, &c->target);
    ReleaseEvent(e);
    return r;
}

void carbon::TrackHostPress(WindowRef window, int x, int y) {
    // Handlers and the idle work run inside the loop below, so a press arriving through them must
    // not start a second one.
    if (!window || window->tracking) return;
    TamblorHostWindow* host = window->host;
    UInt32 mods = host ? carbonModifiers(host->modifiers) : 0;
    window->tracking = true;
    DeliverMouse(window, kEventMouseDown, x, y, mods);
    int lastX = x, lastY = y;
    // the drag belongs to this window until the button comes up, wherever that happens
    for (;;) {
        // Runs on each pass, so timers fire and changed controls are repainted during the drag.
        RunIdle(window);
        // Without a host, or once advanceMouse returns 0, the drag counts as released. A window
        // with no host therefore gets its mouse-up straight away, where it was pressed.
        bool more = host && host->advanceMouse && host->advanceMouse(host) != 0;
        int mx = host ? host->mouseX : lastX, my = host ? host->mouseY : lastY;
        bool down = more && host && (host->buttons & TAMBLOR_MOUSE_LEFT);
        // Read again on each pass, so that a key pressed or let go during the drag shows in the
        // next event.
        if (host) mods = carbonModifiers(host->modifiers);
        if (!down) {
            DeliverMouse(window, kEventMouseUp, mx, my, mods);
            break;
        }
        // Passes without movement send nothing: 10,10 then 10,10 then 14,10 gives a single drag
        // event.
        if (mx != lastX || my != lastY) {
            DeliverMouse(window, kEventMouseDragged, mx, my, mods);
            lastX = mx, lastY = my;
        }
    }
    // Cleared before the last idle run, so that a press arriving during it is accepted.
    window->tracking = false;
    RunIdle(window);
}

// The zero timeout makes the run loop handle what is ready without waiting; whatever that
// invalidated is then drawn in the same call.
void carbon::RunIdle(WindowRef window) {
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false);
    if (window) UpdateWindow(window);
}

// ---- system information

OSErr Gestalt(OSType selector, SInt32* response) {
    if (!response) return paramErr;
    // When the version is set as unavailable, its selector fails like an unknown one and the
    // response is left untouched.
    if (selector == gestaltSystemVersion && carbon::systemVersionAvailable) {
        *response = carbon::systemVersion;
        return noErr;
    }
    return -5551;  // the selector is not known
}

void carbon::testing::SetSystemVersion(SInt32 version, bool available) {
    carbon::systemVersion = version;
    carbon::systemVersionAvailable = available;
}

// Affects CreateCustomControl only; user panes and root controls are still created.
void carbon::testing::FailControlCreation(int count) { carbon::failControlCount = count; }
int carbon::testing::LiveControlCount() { return carbon::liveControls; }

// The target is part of the window itself, so the reference is good only until the window is
// disposed. The same holds for controls.
EventTargetRef GetWindowEventTarget(WindowRef window) { return window ? &window->target : nullptr; }
EventTargetRef GetControlEventTarget(ControlRef control) { return control ? &control->target : nullptr; }
