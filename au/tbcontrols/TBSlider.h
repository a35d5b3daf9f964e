/*
 * Declares a bar slider that takes mouse events and draws into the Quartz context handed to draw;
 * valueForX is static, so mapping a mouse x to a value needs no slider object.
 */
#pragma once
// Bar slider drawn with Quartz.
#include "TBColor.h"
#include "TBControl.h"

class TBSlider : public TBControl {
public:
    TBSlider(TBEditor* editor, long parameterID, long x, long y, long width, long height, TBColor fillColor,
             TBColor barColor);

    void mouseDown(long x, long y) override;
    void mouseTrack(long x, long y) override;
    void mouseUp(long x, long y) override;
    void draw(CGContextRef context, unsigned long portBottom) override;

    static SInt32 valueForX(long x, long width, long inset, SInt32 maximum);

    TBColor fillColor;
    TBColor barColor;
    SInt32 inset;
};
