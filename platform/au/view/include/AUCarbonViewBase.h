#pragma once
// Base of an AudioUnit's Carbon view: the window and pane it lives in, its place in the window,
// the unit it edits, its own parameter listener, Carbon event forwarding and the gesture
// notifications of the user's hand on a control.
#include <AUComponentABI.h>
#include <AudioToolbox/AudioToolbox.h>
#include <AudioUnit/AudioUnitCarbonView.h>
#include <CAAUParameter.h>
#include <Carbon/Carbon.h>

#include <vector>

typedef struct OpaqueEventLoopTimerRef* EventLoopTimerRef;

class AUCarbonViewBase {
public:
    // inNotificationInterval: how often the base's own parameter listener may report.
    explicit AUCarbonViewBase(ComponentInstance inInstance, Float32 inNotificationInterval = 0.1f);
    virtual ~AUCarbonViewBase();
    AUCarbonViewBase(const AUCarbonViewBase&) = delete;
    AUCarbonViewBase& operator=(const AUCarbonViewBase&) = delete;

    virtual ComponentResult Version() { return 0x00010000; }
    virtual void PostConstructor() {}
    virtual void PreDestructor() {}
    // Makes the pane at inLocation (inSize) in the parent control (the window's root when null),
    // records the offsets and calls CreateUI; the pane comes back in outParentControl.
    virtual OSStatus CreateCarbonView(AudioUnit inAudioUnit, WindowRef inWindow, ControlRef inParentControl,
                                      const Float32Point& inLocation, const Float32Point& inSize,
                                      ControlRef& outParentControl);
    virtual OSStatus CreateUI(Float32 inXOffset, Float32 inYOffset);
    // Events asked for with WantEventTypes arrive here; true when handled. The two-argument form
    // passes the event to the one-argument form unless a view overrides it.
    virtual bool HandleEvent(EventHandlerCallRef inHandlerRef, EventRef event);
    virtual bool HandleEvent(EventRef event);
    virtual void RespondToEventTimer(EventLoopTimerRef) {}

    // Serves the view selectors (create, set event listener, version, can-do).
    static ComponentResult ComponentEntryDispatch(ComponentParameters* params, AUCarbonViewBase* This);

    AudioUnit GetEditAudioUnit() const { return mEditAudioUnit; }
    WindowRef GetCarbonWindow() const { return mCarbonWindow; }
    ControlRef GetCarbonPane() const { return mCarbonPane; }
    Float32 GetXOffset() const { return mXOffset; }
    Float32 GetYOffset() const { return mYOffset; }
    bool IsCompositWindow() const { return mIsCompositWindow; }
    ComponentInstance GetComponentInstance() const { return mComponentInstance; }
    AUEventListenerRef GetParameterListener() const { return mParameterListener; }

    // Installs a handler on the target that hands those events to HandleEvent; removed with the view.
    void WantEventTypes(EventTargetRef target, UInt32 inNumTypes, const EventTypeSpec* inList);
    // Mouse down (begin gesture) or mouse up (end gesture) on a control bound to the parameter:
    // tells the unit's listeners and the host's view listener. Parameters no unit declares are
    // not announced.
    void TellListener(const CAAUParameter& auvp, AudioUnitCarbonViewEventID event, void* evpar);
    // Puts a control into the view's pane.
    void EmbedControl(ControlRef ctl);

protected:
    ComponentInstance mComponentInstance;
    AudioUnit mEditAudioUnit = nullptr;
    AUEventListenerRef mParameterListener = nullptr;
    WindowRef mCarbonWindow = nullptr;
    ControlRef mCarbonPane = nullptr;
    Float32 mXOffset = 0, mYOffset = 0;
    bool mIsCompositWindow = false;
    Float32 mNotificationInterval;
    AudioUnitCarbonViewEventListener mEventListener = nullptr;
    void* mEventListenerUserData = nullptr;

private:
    static OSStatus EventDispatch(EventHandlerCallRef callRef, EventRef event, void* userData);
    static void ParameterListenerCallback(void*, void*, const AudioUnitEvent*, UInt64, AudioUnitParameterValue) {}
    std::vector<EventHandlerRef> mEventHandlers;
    WindowRef mOwnedWindow = nullptr;  // made for a host's window record
};
