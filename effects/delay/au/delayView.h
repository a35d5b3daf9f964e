#pragma once
// The modulated delay's view: four large and six small knobs, five switches and the colour
// button, each bound to its parameter.
#include "DelayViewBase.h"

class TBTextButton;
class TBLogo;
class TBSimpleLabel;
class TBBottomLabel;
class TBGrommetKnob;

class delayView : public DelayViewBase {
public:
    static constexpr int kWidth = 425;
    static constexpr int kHeight = 275;

    explicit delayView(ComponentInstance inInstance);

    OSStatus CreateUI(Float32 inXOffset, Float32 inYOffset) override;
    void HandleParameterChange(AudioUnitParameter parameter, UInt64 hostTime, float value) override;

    // The control bound to a parameter id, null for ids without one.
    TBControl* controlFor(long id) const;

    TBLogo* logo = nullptr;
    TBBottomLabel* bottomLabel = nullptr;
    TBSimpleLabel* labels[10] = {};
    TBGrommetKnob* knobs[10] = {};
    TBTextButton* switches[5] = {};  // polarity, freeze, time lock, lfo lock, head
};
