// The view base: control class, event routing, listener callback, palette and star field.
#include "TBEditor.h"

#include <AUViewEntry.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "TBControl.h"

namespace {

// Setting a Carbon control's value raises the value-field event, which is how changes made by
// mouse methods reach handleControlValueChange.
const EventTypeSpec kControlEvents[] = {
    {kEventClassControl, kEventControlDraw},
    {kEventClassControl, kEventControlClick},
    {kEventClassControl, kEventControlValueFieldChanged},
};
// Drags and releases are caught at the window, so tracking continues when the pointer leaves the
// control.
const EventTypeSpec kWindowEvents[] = {
    {kEventClassMouse, kEventMouseDragged},
    {kEventClassMouse, kEventMouseUp},
};

// The mouse of an event, truncated toward zero.
bool mouseLocation(EventRef event, long& x, long& y) {
    HIPoint pt;
    // On failure x and y stay untouched; the callers start them at 0.
    if (GetEventParameter(event, kEventParamMouseLocation, typeHIPoint, nullptr, sizeof pt, nullptr, &pt) != noErr)
        return false;
    x = long(std::trunc(pt.x));
    y = long(std::trunc(pt.y));
    return true;
}

// Mouse position relative to the control's top-left corner in window-port pixels.
void controlRelative(ControlRef control, WindowRef window, long& x, long& y) {
    Rect c, w;
    GetControlBounds(control, &c);
    if (GetWindowBounds(window, kWindowGlobalPortRgn, &w) != noErr) w = Rect{0, 0, 0, 0};
    // With the port's left edge at 100 and the control's at 20, a mouse x of 150 becomes 30.
    // Points left of or above the control come out negative.
    x -= long(w.left) + long(c.left);
    y -= long(w.top) + long(c.top);
}

}  // namespace

// Expects at least two colours: back first, fore second and hilite last. In a scheme of four, the
// third is not passed on.
void TBEditor::takeColourScheme(std::span<const RGBColor> scheme) {
    setBackColor(scheme.front());
    setForeColor(scheme[1]);
    setHiliteColor(scheme.back());
}

void TBEditor::switchColourScheme(long buttonValue, std::span<RGBColor> scheme, std::span<const RGBColor> defaults) {
    // Values below 1 restore the defaults, which must not outnumber the scheme's entries. Any
    // other value draws new components in 0..65534.
    if (buttonValue < 1) {
        std::copy(defaults.begin(), defaults.end(), scheme.begin());
    } else {
        for (RGBColor& c : scheme) {
            c.red = static_cast<UInt16>(std::rand() % 0xFFFF);
            c.green = static_cast<UInt16>(std::rand() % 0xFFFF);
            c.blue = static_cast<UInt16>(std::rand() % 0xFFFF);
        }
    }
    takeColourScheme(scheme);
    // Every control may use the changed colours, so the whole view is repainted.
    if (IsCompositWindow())
        HIViewSetNeedsDisplay(GetCarbonPane(), true);
    else
        DrawControls(GetCarbonWindow());
}

const char* TBEditor::bundleIdentifier() { return tamblor::auview::bundleIdentifier(); }

TBEditor::TBEditor(ComponentInstance inInstance) : AUCarbonViewBase(inInstance, 0.1f) {
    controlDefSpec.defType = kControlDefObjectClass;
    // Controls need a registered class, so they can only be made after CreateUI has filled this
    // in.
    controlDefSpec.u.classRef = nullptr;
    // The scaled random part runs from 0 to 99, since 65535 * 100 >> 16 is 99, which gives 50 to
    // 149 stars.
    starCount = SInt32((((std::rand() % 65536) * 100) >> 16) + 50);
    starX = new SInt32[size_t(starCount)];
    starY = new SInt32[size_t(starCount)];
    for (SInt32 i = 0; i < starCount; ++i) {
        starY[i] = std::rand() % 500;
        starX[i] = std::rand() % 400;
    }
}

TBEditor::~TBEditor() {
    // The listener goes first, so no notification can call into an editor that is being taken
    // apart.
    if (eventListener) AUListenerDispose(eventListener);
    eventListener = nullptr;
    if (windowHandlerRef) {
        // The handler is removed before its UPP is released, because an installed handler could
        // still be called through it.
        RemoveEventHandler(windowHandlerRef);
        windowHandlerRef = nullptr;
#ifndef TAMBLOR_TB_LOG_MAPPING
        DisposeEventHandlerUPP(windowEventHandler);
#endif
        windowEventHandler = nullptr;
    }
    SInt32 version = 0;
    if (Gestalt(gestaltSystemVersion, &version) == noErr && (version & 0xFFFF) > 0x1022 && controlDefSpec.u.classRef) {
        // The control handler is released only if the class was really unregistered; a class that
        // remains registered still refers to it.
        if (UnregisterToolboxObjectClass(controlDefSpec.u.classRef) == noErr) {
            controlDefSpec.u.classRef = nullptr;
#ifndef TAMBLOR_TB_LOG_MAPPING
            DisposeEventHandlerUPP(controlEventHandler);
#endif
            controlEventHandler = nullptr;
        }
    }
    delete[] starX;
    delete[] starY;
    starX = starY = nullptr;
}

OSStatus TBEditor::CreateUI(Float32, Float32) {
    EventTypeSpec paneDraw = {kEventClassControl, kEventControlDraw};
    WantEventTypes(GetControlEventTarget(mCarbonPane), 1, &paneDraw);

#ifdef TAMBLOR_TB_LOG_MAPPING
    controlEventHandler = &ControlEventHandler;
#else
    controlEventHandler = NewEventHandlerUPP(&ControlEventHandler);
#endif
    // One class per editor, named after the bundle and the editor's address; another view may hold
    // the name, so the next number is tried, but only for a taken name and only so many times.
    unsigned long counter = reinterpret_cast<unsigned long>(this);
    ToolboxObjectClassRef classRef = nullptr;
    // Starting with the name-taken error lets the loop run its first attempt. Success or a
    // different error ends it, and if every name is taken this error is what CreateUI returns.
    OSStatus err = dupFNErr;
    for (int attempt = 0; attempt < kMaxClassNameAttempts && err == dupFNErr; ++attempt, ++counter) {
        CFStringRef name = CFStringCreateWithFormat(kCFAllocatorDefault, nullptr, CFSTR("%s.ControlClass%lu"),
                                                    bundleIdentifier(), counter);
        if (!name) {
            err = memFullErr;
            break;
        }
        err = RegisterToolboxObjectClass(name, nullptr, UInt32(std::size(kControlEvents)), kControlEvents,
                                         controlEventHandler, this, &classRef);
        CFRelease(name);
    }
    // After a failed registration the class stays null, but the setup below still runs and the
    // error is returned at the end.
    controlDefSpec.u.classRef = err == noErr ? classRef : nullptr;

    trackingControl = nullptr;

#ifdef TAMBLOR_TB_LOG_MAPPING
    windowEventHandler = &WindowEventHandler;
#else
    windowEventHandler = NewEventHandlerUPP(&WindowEventHandler);
#endif
    // The check keeps a second call from installing the handler twice, which would deliver each
    // drag twice.
    if (!windowHandlerRef)
        InstallEventHandler(GetWindowEventTarget(mCarbonWindow), windowEventHandler, UInt32(std::size(kWindowEvents)),
                            kWindowEvents, this, &windowHandlerRef);

    if (!eventListener) {
        // Notifications arrive on the run loop of the thread that opens the view, with both the
        // interval and the value granularity set to 0.05 seconds.
        AUEventListenerCreate(&TBEditor::AUEventChange, this, CFRunLoopGetCurrent(), kCFRunLoopCommonModes, 0.05f,
                              0.05f, &eventListener);
        // Subclasses add their own events here, once for the listener just created.
        if (eventListener) AddListenerEvents();
    }
    // Controls bound before the listener existed could not be registered then, so they are picked
    // up now.
    listenToBoundParameters();
    return err;
}

OSStatus TBEditor::CreateCarbonView(AudioUnit inAudioUnit, WindowRef inWindow, ControlRef inParentControl,
                                    const Float32Point& inLocation, const Float32Point& inSize,
                                    ControlRef& outParentControl) {
    OSStatus r = AUCarbonViewBase::CreateCarbonView(inAudioUnit, inWindow, inParentControl, inLocation, inSize,
                                                    outParentControl);
    // Catches controls bound while the base was building the view. Repeating the call is harmless,
    // as parameters already heard are skipped.
    listenToBoundParameters();
    return r;
}

void TBEditor::bindControl(TBControl* control) {
    // The control's constructor makes this call, and the list does not own the pointer; the
    // destructor must take it out again.
    boundControls_.push_back(control);
    listenToBoundParameters();
}

void TBEditor::unbindControl(TBControl* control) {
    boundControls_.erase(std::remove(boundControls_.begin(), boundControls_.end(), control), boundControls_.end());
    // Otherwise showing_ would keep pointing at a destroyed control.
    if (showing_ == control) showing_ = nullptr;
}

void TBEditor::listenToBoundParameters() {
    if (!eventListener) return;
    // A different listener has none of the earlier registrations, so the record of heard
    // parameters starts afresh.
    if (heardBy_ != eventListener) {
        heardBy_ = eventListener;
        heardParameters_.clear();
    }
    for (const TBControl* c : boundControls_) {
        const AudioUnitParameterID id = c->parameter.mParameterID;
        // Two controls on the same parameter share one registration, since HandleParameterChange
        // looks up all matching controls itself.
        if (std::find(heardParameters_.begin(), heardParameters_.end(), id) != heardParameters_.end()) continue;
        AudioUnitEvent e{};
        e.mEventType = kAudioUnitEvent_ParameterValueChange;
        e.mArgument.mParameter = c->parameter;
        // A parameter is recorded only when registration succeeds, so a failed one is tried again
        // on the next call.
        if (AUEventListenerAddEventType(eventListener, nullptr, &e) == noErr) heardParameters_.push_back(id);
    }
}

bool TBEditor::isUserEdit(const TBControl* control) const {
    // A change counts as the user's only while the mouse holds this control and the editor is not
    // itself setting it to the unit's value.
    return control && control == trackingControl && control != showing_;
}

void TBEditor::showParameterValue(TBControl* control, float value) {
    if (!control) return;
    const TBControl* outer = showing_;
    // setValue raises a value event that comes back to handleControlValueChange. Without this
    // mark, a control held by the mouse would write its rounded step to the unit: a two-state
    // switch shown 0.3 of a 0..1 parameter would write back 0.
    showing_ = control;
    control->setValue(AUParameterValueToLinear(value, &control->parameter));
    // The previous mark is restored, not cleared, so nested calls keep the outer one intact.
    showing_ = outer;
    control->redraw();
}

void TBEditor::handleControlValueChange(TBControl* control, long) {
    // Unbound controls and changes that do not come from the user stop here, so merely showing a
    // value never writes the parameter.
    if (!control || !control->bound || !isUserEdit(control)) return;
    control->parameter.SetValue(eventListener, control,
                                AUParameterValueFromLinear(control->getValue(), &control->parameter));
}

TBControl* TBEditor::controlFor(long id) const {
    // Returns the first match in binding order. The sign is tested before the cast, which would
    // turn a negative id into a large unsigned one.
    for (TBControl* c : boundControls_)
        if (id >= 0 && c->parameter.mParameterID == AudioUnitParameterID(id)) return c;
    return nullptr;
}

void TBEditor::HandleParameterChange(AudioUnitParameter parameter, UInt64, float value) {
    // Controls are bound only to global scope, element 0, so the same ID elsewhere means another
    // parameter.
    if (parameter.mScope != kAudioUnitScope_Global || parameter.mElement != 0) return;
    // Several changes may come as one late notification: show what the unit holds now.
    AudioUnitParameterValue now = value;
    // If the unit cannot be read, the value delivered with the notification is shown instead.
    if (AudioUnitGetParameter(GetEditAudioUnit(), parameter.mParameterID, kAudioUnitScope_Global, 0, &now) != noErr)
        now = value;
    const std::vector<TBControl*> controls = boundControls_;  // a view may add controls while one redraws
    for (TBControl* c : controls)
        if (c->parameter.mParameterID == parameter.mParameterID) showParameterValue(c, now);
}

void TBEditor::AUEventChange(void* userData, void*, const AudioUnitEvent* event, UInt64 hostTime,
                             AudioUnitParameterValue value) {
    auto* editor = static_cast<TBEditor*>(userData);
    // The object argument is ignored; controls are found by parameter ID and the editor comes from
    // the user data.
    if (!editor || !event) return;
    switch (event->mEventType) {
    case kAudioUnitEvent_PropertyChange: editor->HandlePropertyChange(event->mArgument.mProperty); break;
    case kAudioUnitEvent_ParameterValueChange:
        editor->HandleParameterChange(event->mArgument.mParameter, hostTime, value);
        break;
    default: break;  // gestures
    }
}

OSStatus TBEditor::ControlEventHandler(EventHandlerCallRef, EventRef event, void* userData) {
    auto* editor = static_cast<TBEditor*>(userData);
    if (GetEventClass(event) != kEventClassControl) return eventClassIncorrectErr;
    ControlRef control = nullptr;
    if (GetEventParameter(event, kEventParamDirectObject, typeControlRef, nullptr, sizeof control, nullptr, &control) !=
            noErr ||
        !control)
        return eventNotHandledErr;
    auto* tb = static_cast<TBControl*>(GetControlReference(control));
    // The reference is empty and ready is false while a control is being constructed, so its early
    // value changes are not handled.
    if (!tb || !tb->ready) return eventNotHandledErr;

    switch (GetEventKind(event)) {
    case kEventControlClick: {
        long x = 0, y = 0;
        mouseLocation(event, x, y);
        controlRelative(control, GetControlOwner(control), x, y);
        // The gesture opens before the control takes the click: a switch changes its value on the
        // click itself, and a host recording automation must see that change inside the gesture.
        if (tb->bound) editor->TellListener(tb->parameter, kAudioUnitCarbonViewEvent_MouseDownInControl, nullptr);
        // Tracked from the click on, so that what mouseDown changes counts as the user's edit.
        editor->trackingControl = tb;
        tb->mouseDown(x, y);
        return noErr;
    }
    case kEventControlValueFieldChanged:
        // Both user changes and values set by the editor arrive here; isUserEdit tells them apart
        // later.
        editor->handleControlValueChange(tb, long(GetControl32BitValue(control)));
        return noErr;
    case kEventControlDraw: {
        CGrafPtr port = nullptr, saved = nullptr;
        bool havePort =
            GetEventParameter(event, kEventParamGrafPort, typeGrafPtr, nullptr, sizeof port, nullptr, &port) == noErr &&
            port;
        if (havePort) {
            // The current port is saved only when the event supplies another one, and is put back
            // after drawing.
            GetPort(&saved);
            SetPort(port);
        } else {
            GetPort(&port);
        }
        Rect portBounds;
        GetPortBounds(port, &portBounds);
        RgnHandle clip = nullptr, previousClip = nullptr;
        if (tb->clipToBounds) {
            // the port's own clip comes back after the control has drawn
            previousClip = NewRgn();
            GetClip(previousClip);
            clip = NewRgn();
            // Between OpenRgn and CloseRgn the framed rectangle is recorded as a region instead of
            // being painted.
            OpenRgn();
            FrameRect(&tb->bounds);
            CloseRgn(clip);
            SetClip(clip);
        }
        if (tb->quickDraw) {
            // QuickDraw controls draw into the current port and get no Quartz context.
            tb->draw(nullptr, portBounds.bottom);
        } else {
            CGContextRef context = nullptr;
            if (QDBeginCGContext(port, &context) == noErr) {
                // The region is applied to the Quartz context as well, so that drawing there is
                // confined to the control too.
                if (clip) ClipCGContextToRegion(context, &portBounds, clip);
                SyncCGContextOriginWithPort(context, port);
                CGContextSaveGState(context);
                tb->draw(context, portBounds.bottom);
                // Restoring the state undoes whatever the control changed in the context before it
                // is handed back to the port.
                CGContextRestoreGState(context);
                CGContextSynchronize(context);
                QDEndCGContext(port, &context);
            }
        }
        if (clip) {
            SetClip(previousClip);
            DisposeRgn(previousClip);
            DisposeRgn(clip);
        }
        if (havePort) SetPort(saved);
        return noErr;
    }
    default: return eventKindIncorrectErr;
    }
}

OSStatus TBEditor::WindowEventHandler(EventHandlerCallRef, EventRef event, void* userData) {
    auto* editor = static_cast<TBEditor*>(userData);
    if (GetEventClass(event) != kEventClassMouse) return eventClassIncorrectErr;
    long x = 0, y = 0;
    mouseLocation(event, x, y);
    TBControl* tb = editor->trackingControl;
    // With no control held by the mouse, the event is left for other handlers.
    if (!tb) return eventNotHandledErr;
    WindowRef window = nullptr;
    if (GetEventParameter(event, kEventParamWindowRef, typeWindowRef, nullptr, sizeof window, nullptr, &window) !=
            noErr ||
        !window)
        window = editor->GetCarbonWindow();
    // The position may lie outside the control during a drag, so mouseTrack methods have to test
    // it themselves.
    controlRelative(tb->controlRef, window, x, y);
    switch (GetEventKind(event)) {
    case kEventMouseDragged: tb->mouseTrack(x, y); return noErr;
    case kEventMouseUp:
        // The release is passed on while the control is still tracked, so a value changed in
        // mouseUp counts as the user's edit and falls inside the gesture, which is closed last.
        tb->mouseUp(x, y);
        editor->trackingControl = nullptr;
        if (tb->bound) editor->TellListener(tb->parameter, kAudioUnitCarbonViewEvent_MouseUpInControl, nullptr);
        return noErr;
    default: return eventKindIncorrectErr;
    }
}
