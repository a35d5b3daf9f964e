#pragma once
// Two-state picture button drawn with Quartz: both states stacked in one image.
#include "TBControl.h"

class TBButtonZero : public TBControl {
public:
    TBButtonZero(TBEditor* editor, long x, long y, CGImageRef image);

    void mouseDown(long x, long y) override;
    void mouseTrack(long x, long y) override;
    void mouseUp(long x, long y) override;
    void draw(CGContextRef context, unsigned long portBottom) override;

    // Where the image goes for a value: the upper half shows at 0, the lower half at 1.
    static CGRect imageRect(CGRect control, CGFloat imageWidth, SInt32 value);

    CGImageRef image;
};
