#pragma once
// The base of every AudioUnit view: the palette and star field the controls draw with, the view's
// own control class and its event routing, the window's drag routing and the event listener hook.
#include <AUCarbonViewBase.h>
#include <AudioToolbox/AudioToolbox.h>
#include <Carbon/Carbon.h>

#include <span>
#include <vector>

class TBControl;

// Bindings: a control constructed with a parameter id of 0 or more is bound to that parameter of
// the edited unit. The base listens for the parameter (whenever the listener and the control are
// made), shows the unit's value on the control, and writes to the unit only what the user's hand
// does to the control between its click and its release, inside the begin/end gesture. A value
// that came from the unit is never written back: an open view must not move what a host set.

class TBEditor : public AUCarbonViewBase {
public:
    explicit TBEditor(ComponentInstance inInstance);
    ~TBEditor() override;

    // Registers the control class, installs the window's drag handler and, unless the view made
    // one already, creates the event listener and calls AddListenerEvents. The view's own CreateUI
    // calls it before it builds any control. Not 0 when the class could not be registered.
    OSStatus CreateUI(Float32 inXOffset, Float32 inYOffset) override;
    // Builds the view, then makes sure every bound control is heard, whatever the order the view
    // made its listener and its controls in.
    OSStatus CreateCarbonView(AudioUnit inAudioUnit, WindowRef inWindow, ControlRef inParentControl,
                              const Float32Point& inLocation, const Float32Point& inSize,
                              ControlRef& outParentControl) override;

    virtual void updateDisplays() {}
    virtual void updateWindowSize(float, TBControl*) {}
    // Every change of a control's value. Here: a bound control's user edit is written to the unit;
    // anything else is ignored. A view overrides it for its unbound controls and passes the rest on.
    virtual void handleControlValueChange(TBControl* control, long value);
    // The unit announced a parameter. Here: every control bound to it shows the unit's value.
    virtual void HandleParameterChange(AudioUnitParameter parameter, UInt64 hostTime, float value);
    // A property added by AddListenerEvents changed.
    virtual void HandlePropertyChange(AudioUnitProperty) {}
    // Adds the property events the view watches (object: the view); called once, on the listener's creation.
    virtual void AddListenerEvents() {}

    // The first control bound to a parameter of the unit; null when none is.
    TBControl* controlFor(long id) const;
    // Shows a parameter value on a control without writing it back to the unit.
    void showParameterValue(TBControl* control, float value);
    // True while the control's value is being changed by the user's hand (not by the unit or the view).
    bool isUserEdit(const TBControl* control) const;

    void setTextColor(RGBColor c) { textColor = c; }
    void setBackColor(RGBColor c) { backColor = c; }
    void setForeColor(RGBColor c) { foreColor = c; }
    void setHiliteColor(RGBColor c) { hiliteColor = c; }
    RGBColor getTextColor() const { return textColor; }
    RGBColor getBackColor() const { return backColor; }
    RGBColor getForeColor() const { return foreColor; }
    RGBColor getHiliteColor() const { return hiliteColor; }

    // The colour-scheme button every view has. `scheme` holds the view's colours in the order a random
    // scheme draws them: back first, fore second, hilite last, and between fore and hilite any colour the
    // view keeps that no control draws with. A button value below 1 gives them `defaults` back; any other
    // draws each of them at random, red, green and blue each rand() % 65535. The editor then takes the
    // scheme and the whole pane is redrawn.
    void switchColourScheme(long buttonValue, std::span<RGBColor> scheme, std::span<const RGBColor> defaults);
    // Back, fore and hilite from a scheme held as above.
    void takeColourScheme(std::span<const RGBColor> scheme);

    // The event listener's callback (user data: the editor).
    static void AUEventChange(void* userData, void* object, const AudioUnitEvent* event, UInt64 hostTime,
                              AudioUnitParameterValue value);
    static OSStatus ControlEventHandler(EventHandlerCallRef callRef, EventRef event, void* userData);
    static OSStatus WindowEventHandler(EventHandlerCallRef callRef, EventRef event, void* userData);

    // The bundle's identifier that names the control class.
    static const char* bundleIdentifier();
    // How many names the registration tries before it gives up.
    static constexpr int kMaxClassNameAttempts = 256;

    AUEventListenerRef eventListener = nullptr;
    bool updating = false;
    SInt32* starX = nullptr;
    SInt32* starY = nullptr;
    SInt32 starCount = 0;
    RGBColor starColor{0xEEEE, 0xE888, 0xE555};
    EventHandlerUPP controlEventHandler = nullptr;
    ControlDefSpec controlDefSpec{};
    EventHandlerUPP windowEventHandler = nullptr;
    EventHandlerRef windowHandlerRef = nullptr;
    TBControl* trackingControl = nullptr;
    RGBColor whiteColor{0xFFFF, 0xFFFF, 0xFFFF};
    RGBColor blackColor{0, 0, 0};
    RGBColor foreColor{0x8000, 0x9000, 0x8000};
    RGBColor textColor{0, 0, 0};
    RGBColor backColor{0x8000, 0x8000, 0x9000};
    RGBColor hiliteColor{0xC000, 0x9000, 0x8000};

private:
    friend class TBControl;
    void bindControl(TBControl* control);
    void unbindControl(TBControl* control);
    void listenToBoundParameters();

    std::vector<TBControl*> boundControls_;
    AUEventListenerRef heardBy_ = nullptr;  // the listener heardParameters_ are registered with
    std::vector<AudioUnitParameterID> heardParameters_;
    const TBControl* showing_ = nullptr;  // the control showing a unit value right now
};
