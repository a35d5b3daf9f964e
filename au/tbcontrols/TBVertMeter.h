#pragma once
// Column of twelve lamps on a decibel scale.
#include "TBQDControl.h"

class TBVertMeter : public TBQDControl {
public:
    TBVertMeter(TBEditor* editor, long x, long y, long width, long height);

    void mouseDown(long x, long y) override;
    void mouseTrack(long x, long y) override;
    void mouseUp(long x, long y) override;
    void drawQD() override;

    // Colour of a lamp lit between the amplitude limits lo and hi (shared with TBVUBitMeter).
    static RGBColor lampColor(float level, float lo, float hi, RGBColor lit, RGBColor unlit);
    // Draws one lamp: painted in `color`, framed in the editor's fore colour, optionally labelled.
    static void drawLamp(TBQDControl& control, const Rect& lamp, RGBColor color, const char* label);

    float lampLevels[13];
    float lampMarks[13];
    Rect meterRect;
    bool showLabels;
    float lampStep;
};
