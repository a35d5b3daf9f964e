/*
 * Takes a delay view from opening to teardown. beginUI checks the unit, sets the colours, runs the
 * base's CreateUI and sizes the pane; controls registered through add live until the destructor.
 * Value changes go either to the colour scheme or to the base editor.
 */
#include "DelayViewBase.h"

#include <TBPaneDraw.h>
#include <TBTargetButton.h>

#include "DelayParamDef.h"

DelayViewBase::DelayViewBase(ComponentInstance inInstance, int width, int height)
    : TBEditor(inInstance), width_(width), height_(height) {}

DelayViewBase::~DelayViewBase() {
    // This also frees the colour button, since colourButton only borrows what add registered.
    for (TBControl*& c : controls_) {
        delete c;
        c = nullptr;
    }
}

OSStatus DelayViewBase::beginUI(Float32 inXOffset, Float32 inYOffset) {
    UInt32 channels = 0, size = sizeof channels;
    if (AudioUnitGetProperty(GetEditAudioUnit(), delaydsp::kChannelCountProperty, kAudioUnitScope_Global, 0, &channels,
                             &size) != noErr)
        channels = 0;
    channelCount = channels;
    // A unit not yet initialized still reports 0, so it is refused before colours or controls are
    // set up.
    if (channelCount == 0) return kAudioUnitErr_FailedInitialization;
    takeColourScheme(kDefaultScheme);
    TBEditor::CreateUI(inXOffset, inYOffset);
    updateDisplays();
    if (ControlRef pane = GetCarbonPane()) {
        Rect area;
        // Edges include the offset: at x offset 10, a width of 425 ends at 435.
        SetRect(&area, SInt16(inXOffset), SInt16(inYOffset), SInt16(inXOffset + width_), SInt16(inYOffset + height_));
        SetControlBounds(pane, &area);
    }
    return noErr;
}

void DelayViewBase::addColourButton(long x, long y) {
    colourButton = add(new TBTargetButton(this, x, y, 18, 18, -1));
    colourButton->setNameStr("");
}

void DelayViewBase::handleControlValueChange(TBControl* control, long value) {
    if (!control) return;
    // Before addColourButton runs colourButton is null, which the check above keeps a null control
    // from matching.
    if (control != static_cast<TBControl*>(colourButton)) {
        TBEditor::handleControlValueChange(control, value);
        return;
    }
    RGBColor scheme[3];
    switchColourScheme(value, scheme, kDefaultScheme);
}

bool DelayViewBase::HandleEvent(EventHandlerCallRef inHandlerRef, EventRef event) {
    // The pane paints nothing of its own: its controls cover it.
    if (tbAnswerPaneDraw(*this, event)) return true;
    // Calls AUCarbonViewBase directly, bypassing any handling in TBEditor.
    return AUCarbonViewBase::HandleEvent(inHandlerRef, event);
}
