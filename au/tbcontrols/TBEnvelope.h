#pragma once
// Eight-point envelope editor over a wrapping value range (0.95 and 0.05 lie 0.1 apart).
#include "TBQDControl.h"

class TBEnvelope : public TBQDControl {
public:
    TBEnvelope(TBEditor* editor, long x, long y, long width, long height);
    ~TBEnvelope() override;

    void setEnvelope(float* newTimes, float* newValues);
    void setPoint(float value);
    float getPoint();

    void mouseDown(long x, long y) override;
    void drawQD() override;

    // The envelope's value at `position`, along the shorter arc between the segment's ends.
    static float valueAt(const float* times, const float* values, float position);
    // Moves the nearer point of the segment around `position` to `value` (and, inside, to position).
    static void editAt(float* times, float* values, float position, float value);

    float* times;
    float* values;
    float position;
    float output;
};
