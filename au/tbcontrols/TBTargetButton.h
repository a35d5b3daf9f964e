#pragma once
// Small round button with a caption to its right; unbound, it is the views' colour-scheme button.
#include "TBQDControl.h"

class TBTargetButton : public TBQDControl {
public:
    TBTargetButton(TBEditor* editor, long x, long y, long width, long height, long parameterID);

    void mouseDown(long x, long y) override;
    void mouseTrack(long x, long y) override;
    void mouseUp(long x, long y) override;
    void drawQD() override;

    // Shared with TBButtonTwo and TBLogo.
    static SInt32 flipped(SInt32 value) { return value == 0 ? 1 : 0; }
    // Lays out the circle and caption of a target-style button and fits its caption size.
    static void layOut(TBQDControl& control, Rect& textRect, Rect& circleRect);
    static void drawTarget(TBEditor* editor, const Rect& circleRect, const Rect& textRect, float scale,
                           RGBColor controlBack, short fontSize, const unsigned char* nameStr, bool on);

    Rect textRect;
    Rect circleRect;
};
