#pragma once
// Round phase-scope display: sample pairs plotted as mid against side, with a smoothed pointer.
#include "TBQDControl.h"

class TBOrvane : public TBQDControl {
public:
    TBOrvane(TBEditor* editor, long x, long y, long width, long height, float* left, float* right, long count);

    void setSamples(float count);
    void drawQD() override;

    // Offscreen position of a value in -1..1 along a span starting at `origin`.
    static short toPixel(float v, short origin, short span);
    // A sample as plotted: NaN as 0, anything beyond four times full scale at that limit.
    static float limitSample(float v);
    // One step of the pointer's smoothing toward the direction of the summed side S and mid M.
    static float nextPointerAngle(float angle, float S, float M);

    Rect scopeRect;
    Rect crossRect;
    SInt32 sampleCount;
    float* leftSamples;
    float* rightSamples;
    float pointerAngle;
    SInt32 capacity;
};
