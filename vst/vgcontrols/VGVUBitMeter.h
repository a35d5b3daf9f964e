#pragma once
// Column of 24 lamps: a peak meter on a 25-mark dB scale, or the activity of the upper 24 bits of
// the sample value, one lamp per bit (bit 31 at the top).
#include "VGControl.h"

class VGVUBitMeter : public VGControl {
public:
    VGVUBitMeter(const CRect& size, CControlListener* listener, long tag, CColor* palette);
    ~VGVUBitMeter() override;

    void draw(CDrawContext* context) override;
    // Toggles the lamp labels; the level stays as it is.
    void mouse(CDrawContext* context, CPoint& where, long buttons = -1) override;

    void setBitLevels(const float* levels);
    void setDecibelsOn(bool on) {
        decibelsOn = on;
        setDirty();
    }
    bool getDecibelsOn() const { return decibelsOn; }
    bool getShowNumbers() const { return showNumbers; }
    float getThreshold(int i) const { return thresholds[i]; }
    // The colour of lamp i (0 at the top) for the present value and mode.
    CColor lampColor(int i) const;
    // The label lamp i shows in the present mode.
    void lampLabel(int i, char* text, size_t size) const;

protected:
    int32_t innerLeft = 0, innerTop = 0, innerRight = 0, innerBottom = 0;
    float thresholds[25];
    float marks[25];
    float bitLevels[24] = {};
    float step = 0.f;
    bool showNumbers = false;
    bool decibelsOn = true;
};
