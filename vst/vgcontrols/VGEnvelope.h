#pragma once
// Shows and edits an eight-point envelope kept in the effect's own parameters: point k's time is
// parameter firstTime + k and its value parameter firstValue + k.
#include "VGControl.h"

class AudioEffect;

class VGEnvelope : public VGControl {
public:
    VGEnvelope(const CRect& size, AudioEffect* effect, CControlListener* listener, long tag, CColor* palette,
               long firstTime, long firstValue);
    ~VGEnvelope() override;

    void draw(CDrawContext* context) override;
    // A click moves the point nearest the click time to the click.
    void mouse(CDrawContext* context, CPoint& where, long buttons = -1) override;
    // Moves the point nearest the cursor to value v; v is not kept as the control value.
    void setValue(float v) override;

    void setCursor(float c);
    float getCursor() const { return cursor; }

protected:
    AudioEffect* effect;
    float cursor = 0.f;
    int32_t firstTime;
    int32_t firstValue;
};
