#pragma once
// The granular delay's view: twelve knobs, the twelve pitch-class switches laid out as one octave
// of a keyboard, the tuning and tempo-lock switches and the colour button, each bound to its
// parameter; clicking the tuning switch relabels the pitch switches in cents or ratios.
#include <TBEditor.h>

#include <vector>

class TBTextButton;
class TBTargetButton;
class TBLogo;
class TBSimpleLabel;
class TBBottomLabel;
class TBGrommetKnob;

class vosskerView : public TBEditor {
public:
    static constexpr int kWidth = 425;
    static constexpr int kHeight = 290;
    static constexpr RGBColor kDefaultBack{0x6600, 0xDE00, 0xC800};
    static constexpr RGBColor kDefaultFore{0x9A00, 0xE900, 0x7E00};
    static constexpr RGBColor kDefaultHilite{0xFF00, 0x9600, 0x0000};

    explicit vosskerView(ComponentInstance inInstance);
    ~vosskerView() override;

    OSStatus CreateUI(Float32 inXOffset, Float32 inYOffset) override;
    bool HandleEvent(EventHandlerCallRef inHandlerRef, EventRef event) override;
    using TBEditor::HandleEvent;
    void handleControlValueChange(TBControl* control, long value) override;
    void HandleParameterChange(AudioUnitParameter parameter, UInt64 hostTime, float value) override;

    // The control bound to a parameter id, null for ids without one.
    TBControl* controlFor(long id) const;

    UInt32 channelCount = 0;
    TBLogo* logo = nullptr;
    TBBottomLabel* bottomLabel = nullptr;
    TBSimpleLabel* labels[12] = {};
    TBGrommetKnob* knobs[12] = {};
    TBTextButton* pitchButtons[12] = {};  // by pitch class
    TBTextButton* tuningButton = nullptr;
    TBTextButton* lockButton = nullptr;
    TBTargetButton* colourButton = nullptr;

private:
    void setColours(RGBColor back, RGBColor fore, RGBColor hilite);
    void relabelPitches(bool just);

    std::vector<TBControl*> controls_;  // in creation order
};
