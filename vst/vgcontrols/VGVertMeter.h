#pragma once
// Column of twelve circular level lamps on a decibel scale.
#include "VGControl.h"

class VGVertMeter : public VGControl {
public:
    VGVertMeter(const CRect& size, CControlListener* listener, long tag, CColor* palette);
    ~VGVertMeter() override;

    void draw(CDrawContext* context) override;
    // Toggles the dB numbers; the level stays as it is.
    void mouse(CDrawContext* context, CPoint& where, long buttons = -1) override;

    bool getShowNumbers() const { return showNumbers; }
    float getThreshold(int i) const { return thresholds[i]; }
    // The lamp colour over full scale: the highlight with its strongest-looking component raised.
    static CColor clipColor(const CColor& highlight);

protected:
    int32_t innerLeft = 0, innerTop = 0, innerRight = 0, innerBottom = 0;
    float thresholds[13];
    float marks[13];
    float step = 0.f;
    bool showNumbers = false;
};
