#pragma once
// The compander's view: six knobs and two switches bound to the unit's parameters, a colour-scheme
// button, and three magic eyes (input level, gain reduction, output level) fed from the unit's
// display record.
#include <TBDisplayEditor.h>

#include <vector>

#include "CompandIds.h"
#include "CompandLayout.h"

class TBButtonTwo;
class TBLogo;
class TBLabel;
class TBBottomLabel;
class TBMagicEye;

class CompandEditor : public TBDisplayEditor {
public:
    static constexpr int kWidth = compand_layout::kWindow.au.width;
    static constexpr int kHeight = compand_layout::kWindow.au.height;
    static constexpr RGBColor kDefaultBack{0x0D00, 0x0000, 0x2700};
    static constexpr RGBColor kDefaultFore{0x9000, 0x0800, 0x0000};
    static constexpr RGBColor kDefaultHilite{0x5000, 0xBD00, 0xD800};

    explicit CompandEditor(ComponentInstance inInstance);
    ~CompandEditor() override;

    bool HandleEvent(EventHandlerCallRef inHandlerRef, EventRef event) override;
    using TBEditor::HandleEvent;
    void updateDisplays() override;

    TBButtonTwo* colourButton = nullptr;
    TBLogo* logo = nullptr;
    std::vector<TBLabel*> labels;  // the knobs' captions, left to right
    TBBottomLabel* bottomLabel = nullptr;
    TBMagicEye* inputEye = nullptr;
    TBMagicEye* gainEye = nullptr;
    TBMagicEye* outputEye = nullptr;

protected:
    void buildControls() override;
    TBControl* schemeButton() const override;

private:
    std::vector<TBControl*> controls_;  // every control made, in creation order
};
