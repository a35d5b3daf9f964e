/*
 * Runs a knob's whole mouse gesture, from press to release, inside one call. A press first goes
 * through the click handling, where a module-wide switch picks between a reset to the default
 * value and an offer of modifier clicks to the listener; what neither consumes becomes a drag. The
 * drag loop polls the context for buttons and position and works out the value from the total
 * distance since the press, so rounding does not build up from step to step.
 */
#include "VGKnobBase.h"

VGKnobBase::VGKnobBase(const CRect& size, CControlListener* listener, long tag, CColor* palette)
    : VGControl(size, listener, tag, palette) {
    displayMax = 1.0f;
    displayMin = 0.0f;
}

VGKnobBase::~VGKnobBase() = default;

void VGKnobBase::mouse(CDrawContext* context, CPoint& where, long buttons) {
    if (!bMouseEnabled || !context || !(buttons & kLButton)) return;
    if (vgKnobCommandClickDefault()) {
        if (buttons == (kLButton | kControl)) {
            const float before = value;
            value = getDefaultValue();
            bounceValue();
            if (value != before) {
                setDirty();
                if (listener) listener->valueChanged(context, this);
            }
            return;
        }
    } else if (listener && (buttons & kVGModifierMask)) {
        if (listener->controlModifierClicked(context, this, buttons)) return;
    }

    const long fine = vgFineDragModifier();
    auto coefFor = [&](long b) {
        float range = static_cast<float>(size.bottom - size.top);
        if (b & fine) range *= zoomFactor;
        return (vmax - vmin) / range;
    };
    float entry = value;
    float coef = coefFor(buttons);
    long remembered = buttons;
    const CPoint first = where;
    CPoint last(-1, -1);
    CPoint pos = where;

    beginEdit();
    for (;;) {
        long b = context->getMouseButtons();
        if (!(b & kLButton)) break;
        // A still mouse only idles, so a modifier pressed at rest takes effect with the next
        // movement.
        if (pos == last) {
            context->getMouseLocation(pos);
            doIdleStuff();
            continue;
        }
        last = pos;
        const float diff = static_cast<float>((first.v - pos.v) + (pos.h - first.h));
        if (b != remembered) {
            // Rescale only the motion still to come, so the value does not jump.
            const float coef2 = coefFor(b);
            // With entry 0.2, diff 50 and coef 0.01 the value is 0.7; when coef becomes 0.002,
            // entry moves to 0.6 and 0.6 + 50 * 0.002 is 0.7 again.
            entry += diff * (coef - coef2);
            coef = coef2;
            remembered = b;
        }
        value = entry + diff * coef;
        bounceValue();
        if (isDirty() && listener) listener->valueChanged(context, this);
        context->getMouseLocation(pos);
        doIdleStuff();
    }
    endEdit();
}
