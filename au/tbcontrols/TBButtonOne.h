#pragma once
// On/off switch with a caption and a lamp: the text button of the views built without log mapping.
#include "TBQDControl.h"

class TBButtonOne : public TBQDControl {
public:
    TBButtonOne(TBEditor* editor, long x, long y, long width, long height, long parameterID);

    void setOnStr(const char* text);
    void setInverse(bool value);

    void mouseDown(long x, long y) override;
    void mouseTrack(long x, long y) override;
    void mouseUp(long x, long y) override;
    void drawQD() override;

    Str255 onStr;
    bool inverse;
    Rect textRect;
    Rect lampRect;
    SInt32 buttonHeight;
    SInt32 buttonWidth;
};
