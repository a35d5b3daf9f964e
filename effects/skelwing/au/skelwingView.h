#pragma once
// The pitch-shifting delay's view: six knobs and the two switches bound to the unit's parameters, the
// logo, a colour-scheme button and the credits, as the pitch-shifting delay's layout places them.
#include <TBEditor.h>

#include <vector>

#include "SkelwingLayout.h"

class TBTargetButton;
class TBLogo;
class TBSimpleLabel;
class TBBottomLabel;

class skelwingView : public TBEditor {
public:
    static constexpr int kWidth = skelwing_layout::kWindow.au.width;
    static constexpr int kHeight = skelwing_layout::kWindow.au.height;
    // Back, fore and hilite.
    static constexpr RGBColor kDefaultScheme[3] = {
        {0x6600, 0xDE00, 0xC800}, {0x9A00, 0xE900, 0x7E00}, {0xFF00, 0x9600, 0x0000}};

    explicit skelwingView(ComponentInstance inInstance);
    ~skelwingView() override;

    OSStatus CreateUI(Float32 inXOffset, Float32 inYOffset) override;
    bool HandleEvent(EventHandlerCallRef inHandlerRef, EventRef event) override;
    using TBEditor::HandleEvent;
    void handleControlValueChange(TBControl* control, long value) override;

    TBLogo* logo = nullptr;
    std::vector<TBSimpleLabel*> labels;  // the knobs' captions, left to right
    TBBottomLabel* bottomLabel = nullptr;
    TBTargetButton* colourButton = nullptr;

private:
    std::vector<TBControl*> controls_;  // every control made, in creation order
};
