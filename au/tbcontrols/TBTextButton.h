#pragma once
// On/off switch with a caption and a lamp, bound to a parameter.
#include "TBQDControl.h"

class TBTextButton : public TBQDControl {
public:
    TBTextButton(TBEditor* editor, long x, long y, long width, long height, long parameterID);

    void setOnStr(const char* text);
    void setInverse(bool value);

    void mouseDown(long x, long y) override;
    void mouseTrack(long x, long y) override;
    void mouseUp(long x, long y) override;
    void drawQD() override;

    // Shared with TBButtonOne, which draws and behaves the same on the other base build.
    static Rect textRectFor(const Rect& r);
    static Rect lampRectFor(const Rect& r);
    static bool isLit(SInt32 value, bool inverse) { return (value == 1 && !inverse) || (value == 0 && inverse); }
    static SInt32 valueAfterClick(SInt32 value) { return value == 1 ? 0 : 1; }
    static SInt32 valueAfterTrack(bool inside) { return inside ? 1 : 0; }
    // Draws the capsule, lamp and caption into the current port; returns the caption's text size.
    static short drawButton(TBEditor* editor, const Rect& r, float scale, RGBColor controlBack,
                            const unsigned char* nameStr, const unsigned char* onStr, bool lit, const Rect& textRect,
                            const Rect& lampRect);

    Str255 onStr;
    bool inverse;
    Rect textRect;
    Rect lampRect;
    SInt32 buttonHeight;
    SInt32 buttonWidth;
};
