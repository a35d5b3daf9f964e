// The control base: Carbon control, value and binding.
#include "TBControl.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "TBEditor.h"

TBControl::TBControl(TBEditor* ed, long x, long y, long w, long h, long maximum, long parameterID)
    : editor(ed), originX(SInt32(x)), originY(SInt32(y)), width(SInt32(w)), height(SInt32(h)) {
    // The view offset is truncated to whole pixels before the position is added, and the 16-bit
    // results serve as the control's window bounds.
    bounds.left = SInt16(SInt16(std::trunc(editor->GetXOffset())) + x);
    bounds.top = SInt16(SInt16(std::trunc(editor->GetYOffset())) + y);
    bounds.right = SInt16(bounds.left + w);
    bounds.bottom = SInt16(bounds.top + h);

    if (CreateCustomControl(editor->GetCarbonWindow(), &bounds, &editor->controlDefSpec, nullptr, &controlRef) !=
            noErr ||
        !controlRef) {
        // A failed creation leaves an unbound object with a null reference; setValue, getValue and
        // redraw all check for that.
        controlRef = nullptr;
        clipToBounds = false;
        quickDraw = false;
        return;
    }
    // the reference is still empty, so these changes reach no control object
    SetControl32BitMinimum(controlRef, 0);
    SetControl32BitMaximum(controlRef, SInt32(maximum));
    SetControl32BitValue(controlRef, SInt32(maximum));

    if (parameterID >= 0) {
        bound = true;
        // The parameter must be filled in before bindControl, which reads its ID to register with
        // the listener.
        parameter =
            CAAUParameter(editor->GetEditAudioUnit(), AudioUnitParameterID(parameterID), kAudioUnitScope_Global, 0);
        editor->bindControl(this);
    }
    editor->EmbedControl(controlRef);
    // From here on the editor's event handler can find this object through the Carbon control.
    SetControlReference(controlRef, this);
    clipToBounds = false;
    quickDraw = false;
}

TBControl::~TBControl() {
    // The editor drops its pointers to this object before the Carbon control goes, so later mouse
    // events and parameter changes cannot reach it.
    if (editor && editor->trackingControl == this) editor->trackingControl = nullptr;
    if (editor && bound) editor->unbindControl(this);
    if (controlRef) DisposeControl(controlRef);
    controlRef = nullptr;
}

void TBControl::draw(CGContextRef, unsigned long) {}
void TBControl::mouseDown(long, long) {}
void TBControl::mouseTrack(long, long) {}
void TBControl::mouseUp(long, long) {}

void TBControl::setValue(float fraction) {
    if (!controlRef || std::isnan(fraction)) return;
    SInt32 minimum = GetControl32BitMinimum(controlRef);
    SInt32 maximum = GetControl32BitMaximum(controlRef);
    // Unsigned subtraction keeps a range wider than a signed 32-bit number from overflowing. With
    // a range of 0..10, a fraction of 0.26 gives 2.6 and lands on step 3.
    float span = float(uint32_t(maximum) - uint32_t(minimum));
    // nearest step: a value read back through the parameter's mapping lands where it was
    double v = double(minimum) + std::nearbyint(double(span) * double(fraction));
    // Converting a double outside the 32-bit range to an integer is undefined, so it is pinned
    // first.
    v = std::clamp(v, double(INT32_MIN), double(INT32_MAX));
    SetControl32BitValue(controlRef, SInt32(v));
}

float TBControl::getValue() {
    if (!controlRef) return 0;
    SInt32 minimum = GetControl32BitMinimum(controlRef);
    float span = float(uint32_t(GetControl32BitMaximum(controlRef)) - uint32_t(minimum));
    // An empty range would otherwise divide by zero.
    if (span == 0) return 0;
    return float(uint32_t(GetControl32BitValue(controlRef)) - uint32_t(minimum)) / span;
}

void TBControl::redraw() {
    // Constructors can change values freely, since nothing is repainted until ready is set.
    if (!ready || !controlRef) return;
    if (editor->IsCompositWindow())
        HIViewSetNeedsDisplay(controlRef, true);
    else
        InvalWindowRect(editor->GetCarbonWindow(), &bounds);
}
