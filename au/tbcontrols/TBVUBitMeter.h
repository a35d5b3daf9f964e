#pragma once
// Column of 24 lamps showing either decibels or the activity of each of 24 sample bits.
#include "TBQDControl.h"

class TBVUBitMeter : public TBQDControl {
public:
    TBVUBitMeter(TBEditor* editor, long x, long y, long width, long height, long parameterID);

    void setBitLevels(float* levels);
    void setDecibelsOn(bool on);

    void mouseDown(long x, long y) override;
    void mouseTrack(long x, long y) override;
    void mouseUp(long x, long y) override;
    void drawQD() override;

    float lampLevels[25];
    float lampMarks[25];
    float bitLevels[24];
    Rect meterRect;
    bool decibelsOn;
    bool showLabels;
    float lampStep;
};
