/*
 * Runs the opening sequence of a display view and routes what happens afterwards. Announcements of
 * the display property lead to updateDisplays, the scheme button changes the palette, and other
 * control changes go to the base. The palette holds the colours in use, while a separate copy of
 * the defaults allows them to be restored.
 */
#include "TBDisplayEditor.h"

#include <algorithm>

TBDisplayEditor::TBDisplayEditor(ComponentInstance inInstance, const Properties& properties, const Look& look)
    : TBEditor(inInstance), properties_(properties), look_(look) {
    const RGBColor none{0, 0, 0};
    // Hilite comes last in either layout, at index 3 with the spare and 2 without, because
    // takeColourScheme takes the last entry.
    const RGBColor withSpare[4] = {look.back, look.fore, none, look.hilite};
    const RGBColor withoutSpare[4] = {look.back, look.fore, look.hilite, none};
    std::copy_n(look.spare ? withSpare : withoutSpare, 4, defaults_);
    std::copy_n(defaults_, 4, palette);
}

OSStatus TBDisplayEditor::CreateUI(Float32 inXOffset, Float32 inYOffset) {
    UInt32 channels = 0, size = sizeof channels;
    if (AudioUnitGetProperty(GetEditAudioUnit(), properties_.channelCount, kAudioUnitScope_Global, 0, &channels,
                             &size) != noErr)
        channels = 0;
    inputChannels = channels;
    // Leaving here, before the base call, means no listener or control has been made yet.
    if (inputChannels == 0) return kAudioUnitErr_FailedInitialization;

    // Opening starts from the defaults even if a random scheme was left in the palette.
    std::copy_n(defaults_, 4, palette);
    takeColourScheme(scheme());
    TBEditor::CreateUI(inXOffset, inYOffset);  // also the listener, with AddListenerEvents
    updateDisplays();

    if (ControlRef pane = GetCarbonPane()) {
        Rect area;
        SetRect(&area, SInt16(inXOffset), SInt16(inYOffset), SInt16(inXOffset + look_.width),
                SInt16(inYOffset + look_.height));
        SetControlBounds(pane, &area);
    }

    buildControls();
    updateDisplays();
    return noErr;
}

void TBDisplayEditor::handleControlValueChange(TBControl* control, long value) {
    // The null check matters: before the controls exist schemeButton is null too, and a null
    // control would match it.
    if (control && control == schemeButton()) {
        // The defaults are cut to the scheme's length because the switch copies every entry it is
        // given.
        switchColourScheme(value, scheme(), std::span<const RGBColor>(defaults_, scheme().size()));
        return;
    }
    // The bound knobs and switches: the base writes what the user's hand does to them.
    TBEditor::handleControlValueChange(control, value);
}

void TBDisplayEditor::AddListenerEvents() {
    AudioUnitEvent e{};
    e.mEventType = kAudioUnitEvent_PropertyChange;
    e.mArgument.mProperty = {GetEditAudioUnit(), properties_.display, kAudioUnitScope_Global, 0};
    AUEventListenerAddEventType(eventListener, this, &e);
}

void TBDisplayEditor::HandlePropertyChange(AudioUnitProperty property) {
    if (property.mPropertyID == properties_.display) updateDisplays();
}

void TBDisplayEditor::writeOne(AudioUnitPropertyID id) {
    UInt8 one = 1;
    AudioUnitSetProperty(GetEditAudioUnit(), id, kAudioUnitScope_Global, 0, &one, 1);
}

void TBDisplayEditor::resetRMS() { writeOne(properties_.resetRMS); }

void TBDisplayEditor::resetPeak() { writeOne(properties_.resetPeak); }
