#pragma once
// Horizontal slider bound to a parameter: caption at the left, value with its unit at the right.
#include <cstddef>

#include "TBQDControl.h"

class TBSliderTwo : public TBQDControl {
public:
    TBSliderTwo(TBEditor* editor, long x, long y, long width, long height, long parameterID, bool powerOfTwo,
                bool integerValue);

    void mouseDown(long x, long y) override;
    void mouseTrack(long x, long y) override;
    void mouseUp(long x, long y) override;
    void drawQD() override;

    // Control value for a mouse x over a control `boundsWidth` × `boundsHeight` window pixels.
    static SInt32 valueForX(long x, long boundsWidth, long boundsHeight, SInt32 minimum, SInt32 maximum);
    // The displayed value of a control value (0..16384) over valueMin..valueMax.
    static float displayValue(SInt32 value, float valueMin, float valueMax, bool powerOfTwo, bool integerValue);
    static void formatValue(float v, const char* unit, char* out, size_t outSize);

    bool powerOfTwo;
    bool integerValue;
    Rect textRect;
    Rect knobRect;
    SInt32 sliderHeight;
    SInt32 sliderWidth;
};
