#pragma once
// Small round button with a caption: the target button of the views built without log mapping.
#include "TBQDControl.h"

class TBButtonTwo : public TBQDControl {
public:
    TBButtonTwo(TBEditor* editor, long x, long y, long width, long height, long parameterID);

    void mouseDown(long x, long y) override;
    void mouseTrack(long x, long y) override;
    void mouseUp(long x, long y) override;
    void drawQD() override;

    Rect textRect;
    Rect circleRect;
};
