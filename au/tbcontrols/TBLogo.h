#pragma once
// Title bar: the maker's badge at the left and the effect's spaced-out title in the rest.
#include "TBQDControl.h"

class TBLogo : public TBQDControl {
public:
    TBLogo(TBEditor* editor, long x, long y, long width, long height);

    void mouseDown(long x, long y) override;
    void mouseTrack(long x, long y) override;
    void mouseUp(long x, long y) override;
    void drawQD() override;

    Rect titleRect;
    Rect badgeRect;
    Str255 makerStr;
};
