#pragma once
// The frame of a view fed by its unit's display property (the compander views): it opens only on
// a unit that reports its input channels, refreshes its displays whenever the unit announces the
// display property, switches its colours between a default and a random scheme with one button,
// and ends the unit's reset cycles with one-byte writes.
#include "TBEditor.h"

class TBDisplayEditor : public TBEditor {
public:
    // The unit's properties the view uses.
    struct Properties {
        AudioUnitPropertyID channelCount;  // UInt32; 0 or unreadable: the view does not open
        AudioUnitPropertyID display;       // announced whenever the displays have something new
        AudioUnitPropertyID resetRMS;      // one byte each, written to end a cycle
        AudioUnitPropertyID resetPeak;
    };
    // The pane's size and the default scheme; with `spare`, the scheme keeps a fourth colour, which no
    // control draws with, between fore and hilite.
    struct Look {
        int width, height;
        RGBColor back, fore, hilite;
        bool spare = false;
    };

    TBDisplayEditor(ComponentInstance inInstance, const Properties& properties, const Look& look);

    // Reads the channel count (none: kAudioUnitErr_FailedInitialization, nothing built), puts the
    // default scheme on, makes the base view and its listener, shows the displays, sizes the pane,
    // then builds the controls (buildControls) and shows the displays again.
    OSStatus CreateUI(Float32 inXOffset, Float32 inYOffset) override;
    // The scheme button switches the scheme; the rest goes to the base.
    void handleControlValueChange(TBControl* control, long value) override;
    void HandlePropertyChange(AudioUnitProperty property) override;
    void AddListenerEvents() override;

    void resetRMS();
    void resetPeak();

    UInt32 inputChannels = 0;
    RGBColor palette[4];  // back, fore, then hilite, or the spare colour and then hilite

protected:
    virtual void buildControls() = 0;
    // The button that switches the scheme; null before the controls exist.
    virtual TBControl* schemeButton() const = 0;

private:
    // The colours of the scheme, in the order the scheme button draws them.
    std::span<RGBColor> scheme() { return {palette, look_.spare ? 4u : 3u}; }
    void writeOne(AudioUnitPropertyID id);

    Properties properties_;
    Look look_;
    RGBColor defaults_[4];
};
