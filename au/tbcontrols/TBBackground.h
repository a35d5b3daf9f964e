#pragma once
// Plain panel: the control's back colour over the star field.
#include "TBQDControl.h"

class TBBackground : public TBQDControl {
public:
    TBBackground(TBEditor* editor, long x, long y, long width, long height);

    void subRgn(RgnHandle region);
    void drawQD() override;
};
