#pragma once
// The waveshaper's view: one knob per polynomial level, each with its caption.
#include <TBSchemeView.h>

class TBKnobOne;
class TBLabel;

class tessalyView : public TBSchemeView {
public:
    explicit tessalyView(ComponentInstance inInstance) : TBSchemeView(inInstance) {}

    OSStatus CreateUI(Float32 inXOffset, Float32 inYOffset) override;

    UInt32 numChannels = 0;
    TBKnobOne* knobs[6] = {};
    TBLabel* captions[6] = {};
};
