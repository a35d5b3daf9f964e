#pragma once
// Caption above a knob: its name centred on a filled panel.
#include "TBQDControl.h"

class TBSimpleLabel : public TBQDControl {
public:
    TBSimpleLabel(TBEditor* editor, long x, long y, long width, long height);

    void setBackColor(RGBColor color);
    void drawQD() override;

    // Shared with TBLabel; returns the text size it chose.
    static short drawLabel(TBQDControl& control, RGBColor labelColor);

    RGBColor labelColor;
};
