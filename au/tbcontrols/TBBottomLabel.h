#pragma once
// The line of small text along the bottom of a view.
#include "TBQDControl.h"

class TBBottomLabel : public TBQDControl {
public:
    TBBottomLabel(TBEditor* editor, long x, long y, long width, long height);

    void drawQD() override;

    RGBColor labelColor;
};
