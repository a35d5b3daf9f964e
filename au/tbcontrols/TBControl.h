#pragma once
// The root of the TB controls: a Carbon control of the editor's class holding a 32-bit value from
// 0 to a maximum, optionally bound to one global parameter of the edited unit.
#include <CAAUParameter.h>
#include <Carbon/Carbon.h>

class TBEditor;

class TBControl {
public:
    // x, y are relative to the view. A parameterID of 0 or more binds the control to that
    // parameter (the editor shows the unit's value and writes the user's edits); -1 binds nothing.
    TBControl(TBEditor* editor, long x, long y, long width, long height, long maximum, long parameterID);
    virtual ~TBControl();
    TBControl(const TBControl&) = delete;
    TBControl& operator=(const TBControl&) = delete;

    virtual void draw(CGContextRef context, unsigned long portBottom);
    virtual void mouseDown(long x, long y);
    virtual void mouseTrack(long x, long y);
    virtual void mouseUp(long x, long y);

    // Sets the value to the nearest step of the fraction of the range (the control keeps it in
    // range); a fraction that is not a number changes nothing.
    void setValue(float fraction);
    // The value as a fraction of the range; 0 when the range is empty or there is no control.
    float getValue();
    void redraw();
#ifdef TAMBLOR_TB_LOG_MAPPING
    void setLog(long log) { logMapping = SInt32(log); }
#endif

    bool ready = false;
    TBEditor* editor;
    SInt32 originX, originY;
    SInt32 width, height;
#ifdef TAMBLOR_TB_LOG_MAPPING
    SInt32 logMapping = 0;
#endif
    ControlRef controlRef = nullptr;
    Rect bounds{0, 0, 0, 0};
    bool clipToBounds = false;
    bool quickDraw = false;
    CAAUParameter parameter;
    bool bound = false;
};
