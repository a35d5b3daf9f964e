#pragma once
// Drag behaviour of the rotary controls: up or right raises the value, the control's height covers
// the whole range, and the fine-drag modifier makes the drag zoomFactor times finer.
#include "VGControl.h"

class VGKnobBase : public VGControl {
public:
    VGKnobBase(const CRect& size, CControlListener* listener, long tag, CColor* palette);
    ~VGKnobBase() override;

    void mouse(CDrawContext* context, CPoint& where, long buttons = -1) override;

    void setDisplayMax(float v) {
        displayMax = v;
        setDirty();
    }
    void setDisplayMin(float v) {
        displayMin = v;
        setDirty();
    }
    float getDisplayMax() const { return displayMax; }
    float getDisplayMin() const { return displayMin; }
    void setIntegerSnap(bool snap) {
        integerSnap = snap;
        setDirty();
    }
    bool getIntegerSnap() const { return integerSnap; }

protected:
    float zoomFactor = 5.0f;
    bool integerSnap = false;
};

// The button bit that makes a knob drag finer in this module: kControl (Command) unless the module
// defines its own with TAMBLOR_VG_FINE_DRAG_MODIFIER in one of its sources.
long vgFineDragModifier();

#define TAMBLOR_VG_FINE_DRAG_MODIFIER(bits) \
    long vgFineDragModifier() { return (bits); }

// Whether a knob's Command-click (exactly the left button with kControl) returns it to its default
// value without a drag, in place of offering modifier clicks to the listener: no, unless the
// module says so with TAMBLOR_VG_KNOB_COMMAND_CLICK_DEFAULT() in one of its sources.
bool vgKnobCommandClickDefault();

#define TAMBLOR_VG_KNOB_COMMAND_CLICK_DEFAULT() \
    bool vgKnobCommandClickDefault() { return true; }
