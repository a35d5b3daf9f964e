#pragma once
// The spectral compander's view: spectra, curves and meter pulled from the unit's display
// properties, curves drawn with the mouse pushed back, the learn and reset cycles completed, and
// every knob and switch bound to its parameter.
#include <SpectGroup.h>
#include <TBDisplayEditor.h>

#include <vector>

#include "HalvikIds.h"
#include "HalvikLayout.h"

class TBSpect;
class TBTargetButton;
class TBLogo;
class TBSimpleLabel;
class TBBottomLabel;
class TBVertMeter;

namespace halvik {

// A colour of the compander's palette in QuickDraw's 16-bit components.
constexpr RGBColor quickDrawColour(Rgb c) {
    return RGBColor{static_cast<UInt16>(c.red << 8), static_cast<UInt16>(c.green << 8),
                    static_cast<UInt16>(c.blue << 8)};
}

}  // namespace halvik

class HalvikEditor : public TBDisplayEditor {
public:
    static constexpr int kWidth = halvik_layout::kWindow.au.width;
    static constexpr int kHeight = halvik_layout::kWindow.au.height;
    static constexpr RGBColor kDefaultBack = halvik::quickDrawColour(halvik::kPalette[0]);
    static constexpr RGBColor kDefaultFore = halvik::quickDrawColour(halvik::kPalette[1]);
    static constexpr RGBColor kDefaultHilite = halvik::quickDrawColour(halvik::kPalette[2]);

    explicit HalvikEditor(ComponentInstance inInstance);
    ~HalvikEditor() override;

    bool HandleEvent(EventHandlerCallRef inHandlerRef, EventRef event) override;
    using TBEditor::HandleEvent;
    void updateDisplays() override;

    SpectGroup group{};

    TBSpect* spectView = nullptr;
    TBTargetButton* colourButton = nullptr;
    TBLogo* logo = nullptr;
    std::vector<TBSimpleLabel*> captions;  // the knobs' names, left to right
    TBBottomLabel* bottomLabel = nullptr;
    TBVertMeter* meter = nullptr;
    bool busy = false;

protected:
    void buildControls() override;
    TBControl* schemeButton() const override;

private:
    void writeEditedCurves();
    bool readDisplay();
    // Ends a finished learning pass: the switch on the screen or the unit's parameter says it runs.
    void completeLearn(AudioUnitParameterID id);
    bool parameterOn(AudioUnitParameterID id) const;
    void switchOff(TBControl* button);
    float* buffer(std::vector<float>& storage, size_t count);

    // What the view last read of each curve: only a curve the mouse changed since then goes back,
    // so a stale copy never overwrites the unit's (with stereo link both properties are one curve).
    std::vector<float> readCurveL_, readCurveR_;
    std::vector<float> inL_, inR_, outL_, outR_, curveL_, curveR_, weights_;
    std::vector<TBControl*> controls_;
};
