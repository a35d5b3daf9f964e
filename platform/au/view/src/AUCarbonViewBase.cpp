// The view base: pane, offsets, event forwarding, gesture notifications and the view selectors.
#include <AUCarbonViewBase.h>
#include <AUViewEntry.h>
#include <carbon/CarbonHost.h>

#include <cmath>
#include <string>

namespace tamblor::auview {

namespace {
// Built on first use, so a registration during static initialization can assign to it. The default
// stays until one does.
std::string& identifier() {
    static std::string id = "com.tamblor.audiounit";
    return id;
}
}  // namespace

// The pointer leads into the shared string, so a later registration can make it stale.
const char* bundleIdentifier() { return identifier().c_str(); }

// A null or empty identifier leaves the current one in place; among several registrations the last
// one wins.
BundleIdentifierRegistration::BundleIdentifierRegistration(const char* id) {
    if (id && *id) identifier() = id;
}

}  // namespace tamblor::auview

AUCarbonViewBase::AUCarbonViewBase(ComponentInstance inInstance, Float32 inNotificationInterval)
    : mComponentInstance(inInstance), mNotificationInterval(inNotificationInterval) {}

// Handlers go first because they carry a pointer to this object, and the pane goes before the
// window that holds it. Only mOwnedWindow is disposed: a window passed straight to
// CreateCarbonView still belongs to its caller.
AUCarbonViewBase::~AUCarbonViewBase() {
    for (EventHandlerRef h : mEventHandlers) RemoveEventHandler(h);
    mEventHandlers.clear();
    if (mParameterListener) AUListenerDispose(mParameterListener);
    mParameterListener = nullptr;
    if (mCarbonPane) DisposeControl(mCarbonPane);
    mCarbonPane = nullptr;
    if (mOwnedWindow) DisposeWindow(mOwnedWindow);
    mOwnedWindow = nullptr;
    mCarbonWindow = nullptr;
}

// The steps build on each other: unit, window and offsets are recorded, then the pane and the
// listener are made, so CreateUI can use all of them. If CreateUI fails, the pane stays until
// destruction and another call answers kAudioUnitErr_Initialized.
OSStatus AUCarbonViewBase::CreateCarbonView(AudioUnit inAudioUnit, WindowRef inWindow, ControlRef inParentControl,
                                            const Float32Point& inLocation, const Float32Point& inSize,
                                            ControlRef& outParentControl) {
    // Cleared first so that each error return leaves the caller with null.
    outParentControl = nullptr;
    if (!inAudioUnit || !inWindow) return paramErr;
    if (mCarbonPane) return kAudioUnitErr_Initialized;  // a view is built once
    mEditAudioUnit = inAudioUnit;
    mCarbonWindow = inWindow;
    WindowAttributes attributes = 0;
    GetWindowAttributes(inWindow, &attributes);
    mIsCompositWindow = (attributes & kWindowCompositingAttribute) != 0;
    // controls live in window-port coordinates unless the window composites
    mXOffset = mIsCompositWindow ? 0 : inLocation.x;
    mYOffset = mIsCompositWindow ? 0 : inLocation.y;

    Rect area;
    // The far edges truncate the sum, not the size. With x 10.6 and width 100.6 the pane runs from
    // 10 to 111, so it is 101 wide, and a neighbour starting at 111.2 meets it without a gap.
    SetRect(&area, SInt16(std::trunc(inLocation.x)), SInt16(std::trunc(inLocation.y)),
            SInt16(std::trunc(inLocation.x + inSize.x)), SInt16(std::trunc(inLocation.y + inSize.y)));
    OSStatus err = CreateUserPaneControl(inWindow, &area, kControlSupportsEmbedding, &mCarbonPane);
    if (err != noErr) return err;
    if (inParentControl) ::EmbedControl(mCarbonPane, inParentControl);

    // The listener is tied to the run loop of the calling thread, so that loop must run for its
    // reports to be delivered.
    if (!mParameterListener)
        AUEventListenerCreate(&ParameterListenerCallback, this, CFRunLoopGetCurrent(), kCFRunLoopCommonModes,
                              mNotificationInterval, mNotificationInterval, &mParameterListener);

    err = CreateUI(mXOffset, mYOffset);
    if (err != noErr) return err;
    outParentControl = mCarbonPane;
    return noErr;
}

OSStatus AUCarbonViewBase::CreateUI(Float32, Float32) { return noErr; }

bool AUCarbonViewBase::HandleEvent(EventHandlerCallRef, EventRef event) { return HandleEvent(event); }
bool AUCarbonViewBase::HandleEvent(EventRef) { return false; }

// userData is the view that WantEventTypes passed at installation. Answering eventNotHandledErr
// lets the event travel on to older handlers and outer targets.
OSStatus AUCarbonViewBase::EventDispatch(EventHandlerCallRef callRef, EventRef event, void* userData) {
    auto* This = static_cast<AUCarbonViewBase*>(userData);
    return This->HandleEvent(callRef, event) ? noErr : eventNotHandledErr;
}

// A handler is recorded only when its installation succeeds, because the destructor removes every
// recorded one. A failure is not reported to the caller.
void AUCarbonViewBase::WantEventTypes(EventTargetRef target, UInt32 inNumTypes, const EventTypeSpec* inList) {
    EventHandlerRef ref = nullptr;
    if (InstallEventHandler(target, NewEventHandlerUPP(&EventDispatch), inNumTypes, inList, this, &ref) == noErr)
        mEventHandlers.push_back(ref);
}

void AUCarbonViewBase::TellListener(const CAAUParameter& auvp, AudioUnitCarbonViewEventID event, void* evpar) {
    if (!auvp.IsValid()) return;
    AudioUnitEvent e{};
    // Any event other than mouse down is sent as the end of a gesture.
    e.mEventType = event == kAudioUnitCarbonViewEvent_MouseDownInControl ? kAudioUnitEvent_BeginParameterChangeGesture
                                                                         : kAudioUnitEvent_EndParameterChangeGesture;
    // The assignment keeps only the AudioUnitParameter part of auvp; the cached info is not sent.
    e.mArgument.mParameter = auvp;
    AUEventListenerNotify(mParameterListener, nullptr, &e);
    if (mEventListener) mEventListener(mEventListenerUserData, mComponentInstance, &auvp, event, evpar);
}

void AUCarbonViewBase::EmbedControl(ControlRef ctl) {
    if (ctl && mCarbonPane) ::EmbedControl(ctl, mCarbonPane);
}

// Runs the view selectors on an existing view. Blocks are checked for null and for size before
// their fields are read; a larger block than expected is accepted. Unknown selectors give
// badComponentSelector.
ComponentResult AUCarbonViewBase::ComponentEntryDispatch(ComponentParameters* params, AUCarbonViewBase* This) {
    if (!params || !This) return paramErr;
    switch (params->what) {
    case kComponentVersionSelect: return This->Version();
    case kComponentCanDoSelect: {
        auto* p = static_cast<ComponentCanDoParams*>(params->params);
        if (!p) return paramErr;
        // Both branches of this inner switch return, so control cannot run on into the create
        // case.
        switch (p->selector) {
        case kComponentOpenSelect:
        case kComponentCloseSelect:
        case kComponentCanDoSelect:
        case kComponentVersionSelect:
        case kAudioUnitCarbonViewCreateSelect:
        case kAudioUnitCarbonViewSetEventListenerSelect:
        case kTamblorAUCarbonViewGetSizeSelect: return 1;
        default: return 0;
        }
    }
    case kAudioUnitCarbonViewCreateSelect: {
        auto* p = static_cast<AudioUnitCarbonViewCreateParams*>(params->params);
        if (!p || params->paramSize < sizeof *p || !p->inEditAudioUnit || !p->inWindow || !p->inLocation || !p->inSize)
            return paramErr;
        // mOwnedWindow is tested too, because a build can fail after the window was made. Going on
        // would overwrite the only pointer to that window.
        if (This->mCarbonPane || This->mOwnedWindow) return kAudioUnitErr_Initialized;
        WindowRef window = nullptr;
        OSStatus err = carbon::CreateWindowForHost(static_cast<TamblorHostWindow*>(p->inWindow), &window);
        if (err != noErr) return err;
        // Stored before the build starts, so the destructor disposes the window even when
        // CreateCarbonView fails.
        This->mOwnedWindow = window;
        ControlRef pane = nullptr;
        err = This->CreateCarbonView(p->inEditAudioUnit, window, nullptr, *p->inLocation, *p->inSize, pane);
        if (p->outControl) *p->outControl = err == noErr ? pane : nullptr;
        // Draws once the whole view exists, so the first picture includes the controls CreateUI
        // made.
        if (err == noErr) DrawControls(window);
        return err;
    }
    case kAudioUnitCarbonViewSetEventListenerSelect: {
        auto* p = static_cast<AudioUnitCarbonViewSetEventListenerParams*>(params->params);
        if (!p || params->paramSize < sizeof *p) return paramErr;
        // A null callback switches the notifications off, as TellListener tests it before calling.
        This->mEventListener = p->inCallback;
        This->mEventListenerUserData = p->inUserData;
        return noErr;
    }
    case kTamblorAUCarbonViewGetSizeSelect: {
        auto* p = static_cast<TamblorAUCarbonViewGetSizeParams*>(params->params);
        if (!p || params->paramSize < sizeof *p || !p->outSize) return paramErr;
        if (!This->mCarbonPane) return kAudioUnitErr_Uninitialized;
        Rect r;
        GetControlBounds(This->mCarbonPane, &r);
        // The size is the difference of the pane's whole-number edges: a pane from 10 to 310
        // reports 300. It can therefore differ from the fractional size asked for at creation.
        p->outSize->x = Float32(r.right - r.left);
        p->outSize->y = Float32(r.bottom - r.top);
        return noErr;
    }
    default: return badComponentSelector;
    }
}
