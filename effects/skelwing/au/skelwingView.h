#pragma once
// The pitch-shifting delay's view: six knobs and the two switches bound to the unit's parameters, the
// logo, a colour-scheme button and the credits.
#include <TBEditor.h>

class TBGrommetKnob;
class TBTextButton;
class TBTargetButton;
class TBLogo;
class TBSimpleLabel;
class TBBottomLabel;

class skelwingView : public TBEditor {
public:
    static constexpr int kWidth = 425;
    static constexpr int kHeight = 155;
    // Back, fore and hilite.
    static constexpr RGBColor kDefaultScheme[3] = {{0x6600, 0xDE00, 0xC800}, {0x9A00, 0xE900, 0x7E00},
                                                   {0xFF00, 0x9600, 0x0000}};

    explicit skelwingView(ComponentInstance inInstance);
    ~skelwingView() override;

    OSStatus CreateUI(Float32 inXOffset, Float32 inYOffset) override;
    bool HandleEvent(EventHandlerCallRef inHandlerRef, EventRef event) override;
    using TBEditor::HandleEvent;
    void handleControlValueChange(TBControl* control, long value) override;

    // The control of a parameter id, null for ids without one (or before CreateUI).
    TBControl* controlFor(long id) const;

    TBLogo* logo = nullptr;
    TBSimpleLabel* labels[6] = {};
    TBBottomLabel* bottomLabel = nullptr;
    TBTargetButton* colourButton = nullptr;
    TBTextButton* timeLockButton = nullptr;
    TBTextButton* midiButton = nullptr;
    TBGrommetKnob* timeKnob = nullptr;
    TBGrommetKnob* feedbackKnob = nullptr;
    TBGrommetKnob* octaveKnob = nullptr;
    TBGrommetKnob* mixKnob = nullptr;
    TBGrommetKnob* pitchKnob = nullptr;
    TBGrommetKnob* depthKnob = nullptr;
};
