#pragma once
// The base of every AudioUnit view: the palette and star field the controls draw with, the view's
// own control class and its event routing, the window's drag routing and the event listener hook.
#include <AUCarbonViewBase.h>
#include <AudioToolbox/AudioToolbox.h>
#include <Carbon/Carbon.h>

class TBControl;

class TBEditor : public AUCarbonViewBase {
public:
    explicit TBEditor(ComponentInstance inInstance);
    ~TBEditor() override;

    // Registers the control class and installs the window's drag handler; the view's own CreateUI
    // calls it before it builds anything. Not 0 when the class could not be registered.
    OSStatus CreateUI(Float32 inXOffset, Float32 inYOffset) override;

    virtual void updateDisplays() {}
    virtual void updateWindowSize(float, TBControl*) {}
    virtual void handleControlValueChange(TBControl*, long) {}
    virtual void HandleParameterChange(AudioUnitParameter, UInt64, float) {}
    virtual void HandlePropertyChange(AudioUnitProperty) {}
    virtual void AddListenerEvents() {}

    void setTextColor(RGBColor c) { textColor = c; }
    void setBackColor(RGBColor c) { backColor = c; }
    void setForeColor(RGBColor c) { foreColor = c; }
    void setHiliteColor(RGBColor c) { hiliteColor = c; }
    RGBColor getTextColor() const { return textColor; }
    RGBColor getBackColor() const { return backColor; }
    RGBColor getForeColor() const { return foreColor; }
    RGBColor getHiliteColor() const { return hiliteColor; }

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
};
