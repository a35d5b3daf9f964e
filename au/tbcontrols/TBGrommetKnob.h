#pragma once
// Rotary knob: a ring with a notch and a lamp at the value, the parameter's value printed in the hub.
#include <cstddef>

#include "TBQDControl.h"

// The angle operations TBKnobOne shares with TBGrommetKnob.
namespace tbknob {
struct Angles {
    float startAngle, rangeAngle, halfGap, invRange, startFraction;
};
void compute(Angles& a);
Point valueToPoint(const Angles& a, float radius, SInt32 value);
float valueFromPoint(const Angles& a, float radius, Point point);

// The ring geometry and drag state both knobs carry, and what they do with it.
struct Motion {
    float pointerScale;
    float startAngle;
    float rangeAngle;
    float halfGap;
    float invRange;
    float startFraction;
    float radius;
    float pi;
    float twoPi;
    SInt32 dragStartX;
    SInt32 dragStartY;
    float dragStartValue;
    float dragFactor;
    float dragHeight;

    // The starting geometry of a knob whose control is `width` pixels wide.
    void initMotion(float width);
    void setStartAngle(float angle);
    void setRangeAngle(float angle);
    void compute();
    Point pointFor(SInt32 value) const;
    float valueFor(Point point) const;
    // Remembers where a drag starts, on a control of the given bounds holding `value` (0..16384).
    void startDrag(long x, long y, SInt32 value, const Rect& bounds);
};
}  // namespace tbknob

class TBGrommetKnob : public TBQDControl, public tbknob::Motion {
public:
    TBGrommetKnob(TBEditor* editor, long x, long y, long width, long height, long parameterID, long log);

    void setRatio(long mode);
    void setIntegerIncrement(long mode);
    void setIndexText(long mode);
    void setIndexString(const char* text, long index);

    void valueToPoint(Point& point);
    float valueFromPoint(Point& point);

    void mouseDown(long x, long y) override;
    void mouseTrack(long x, long y) override;
    void mouseUp(long x, long y) override;
    void drawQD() override;

    // Shared with TBKnobOne. Everything but the read-out; returns the hub rectangle.
    static Rect drawRing(TBEditor* editor, const Rect& r, float scale, SInt32 value, RGBColor controlBack);
    // Pen angle in QuickDraw degrees (0 at the top, clockwise) of ring, notch edge and lamp for a value.
    struct RingAngles {
        float start, notchEdge, lamp;
    };
    static RingAngles ringAngles(SInt32 value);
    // The dot rectangle of the ring at QuickDraw angle t (degrees).
    static Rect dotRect(const Rect& r, float g, float t);
    // The read-out in the hub, centred, at the base line the knobs share.
    static void drawReadout(TBQDControl& control, const Rect& hub, const char* text);
    // Drag arithmetic shared with TBKnobOne.
    static SInt32 dragValue(long startX, long startY, float startValue, float factor, long x, long y);

    // Builds the group-A read-out of parameter value p. `unit` (a C string of up to 255 characters)
    // may be rewritten to " Hz"/" kHz" or " ms"/" s" to match the scaled number.
    static void formatReadout(float p, char* unit, int ratio, int indexMode, int integer,
                              const char (*indexStrings)[32], char* out, size_t outSize);

    SInt32 ratioMode;
    SInt32 integerIncrement;
    SInt32 indexText;
    char indexStrings[50][32];
};
