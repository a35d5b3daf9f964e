#pragma once
// Caption under a knob: the simple label of the views built without log mapping.
#include "TBQDControl.h"

class TBLabel : public TBQDControl {
public:
    TBLabel(TBEditor* editor, long x, long y, long width, long height);

    void setBackColor(RGBColor color);
    void drawQD() override;

    RGBColor labelColor;
};
