#pragma once
// What the delay views share: the green default colours and the colour button that changes them,
// the refusal of a unit without channels, a pane that paints nothing of its own, and ownership
// of the controls they make.
#include <TBEditor.h>

#include <vector>

class TBTargetButton;

class DelayViewBase : public TBEditor {
public:
    // Back, fore and hilite.
    static constexpr RGBColor kDefaultScheme[3] = {
        {0x6600, 0xDE00, 0xC800}, {0x9A00, 0xE900, 0x7E00}, {0xFF00, 0x9600, 0x0000}};

    DelayViewBase(ComponentInstance inInstance, int width, int height);
    ~DelayViewBase() override;

    bool HandleEvent(EventHandlerCallRef inHandlerRef, EventRef event) override;
    using TBEditor::HandleEvent;
    // The colour button's clicks; every other control goes to the base.
    void handleControlValueChange(TBControl* control, long value) override;

    UInt32 channelCount = 0;
    TBTargetButton* colourButton = nullptr;

protected:
    // Reads the unit's channel count (kAudioUnitErr_FailedInitialization when it is 0 or cannot be
    // read), sets the default colours, runs the base's CreateUI and sizes the pane.
    OSStatus beginUI(Float32 inXOffset, Float32 inYOffset);
    // Makes the colour button at (x, y), 18 square.
    void addColourButton(long x, long y);
    template <class Control>
    Control* add(Control* control) {
        controls_.push_back(control);
        return control;
    }

private:
    int width_, height_;
    std::vector<TBControl*> controls_;  // in creation order
};
