#include "CNoUIControlListener.h"

long CNoUIControlListener::controlModifierClicked(CDrawContext* context, CControl* control, long buttons) {
    if (!control || !(buttons & kAlt) || (buttons & kControl)) return 0;
    // A reset is an edit like a drag: the host sees it between a touch and a release.
    control->beginEdit();
    control->setValue(control->getDefaultValue());
    valueChanged(context, control);
    control->endEdit();
    return 1;
}
