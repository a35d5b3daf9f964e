#pragma once
// The granular delay's view: twelve knobs, the twelve pitch-class switches laid out as one octave
// of a keyboard, the tuning and tempo-lock switches and the colour button, each bound to its
// parameter; clicking the tuning switch relabels the pitch switches in cents or ratios.
#include "DelayViewBase.h"

class TBTextButton;
class TBLogo;
class TBSimpleLabel;
class TBBottomLabel;
class TBGrommetKnob;

class vosskerView : public DelayViewBase {
public:
    static constexpr int kWidth = 425;
    static constexpr int kHeight = 290;

    explicit vosskerView(ComponentInstance inInstance);

    OSStatus CreateUI(Float32 inXOffset, Float32 inYOffset) override;
    void handleControlValueChange(TBControl* control, long value) override;
    void HandleParameterChange(AudioUnitParameter parameter, UInt64 hostTime, float value) override;

    // The control bound to a parameter id, null for ids without one.
    TBControl* controlFor(long id) const;

    TBLogo* logo = nullptr;
    TBBottomLabel* bottomLabel = nullptr;
    TBSimpleLabel* labels[12] = {};
    TBGrommetKnob* knobs[12] = {};
    TBTextButton* pitchButtons[12] = {};  // by pitch class
    TBTextButton* tuningButton = nullptr;
    TBTextButton* lockButton = nullptr;

private:
    void relabelPitches(bool just);
};
