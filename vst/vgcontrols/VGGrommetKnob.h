#pragma once
// The rotary control: a disc with a 60° notch, a pointer dot in the notch and the value as text.
#include "VGKnobBase.h"

class AudioEffect;

class VGGrommetKnob : public VGKnobBase {
public:
    // With an effect the text is the effect's display of the parameter whose index is the tag;
    // without one it comes from the display range.
    VGGrommetKnob(const CRect& size, CControlListener* listener, long tag, CColor* palette, AudioEffect* effect);
    ~VGGrommetKnob() override;

    void draw(CDrawContext* context) override;

    void setRatioMode(int mode) {
        ratioMode = mode;
        setDirty();
    }
    int getRatioMode() const { return ratioMode; }
    // The text the knob shows for its current value (may snap the value, as a draw does).
    void composeValueText(char* text, size_t size);

protected:
    AudioEffect* effect;
    int32_t ratioMode = 0;
};
