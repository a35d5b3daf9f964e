#pragma once
// Rotary knob of the views built without log mapping: the grommet knob's ring and dragging, with a
// read-out of the control's own value over the displayed range.
#include <cstddef>

#include "TBGrommetKnob.h"
#include "TBQDControl.h"

class TBKnobOne : public TBQDControl, public tbknob::Motion {
public:
    TBKnobOne(TBEditor* editor, long x, long y, long width, long height, long parameterID);

    void setRatio(long mode);
    void valueToPoint(Point& point);
    float valueFromPoint(Point& point);

    void mouseDown(long x, long y) override;
    void mouseTrack(long x, long y) override;
    void mouseUp(long x, long y) override;
    void drawQD() override;

    static void formatReadout(SInt32 value, float valueMin, float valueMax, int ratio, const char* unit, char* out,
                              size_t outSize);

    SInt32 ratioMode;
};
