#pragma once
// The control listener of every VST/RTAS editor: Option without Command resets a control to its
// default, as an edit of its own.
#include "vstgui.h"

class CNoUIControlListener : public CControlListener {
public:
    long controlModifierClicked(CDrawContext* context, CControl* control, long buttons) override;
};
