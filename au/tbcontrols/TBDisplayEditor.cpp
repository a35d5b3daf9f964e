#include "TBDisplayEditor.h"

#include <cstdlib>

TBDisplayEditor::TBDisplayEditor(ComponentInstance inInstance, const Properties& properties, const Look& look)
    : TBEditor(inInstance),
      palette{look.back, look.fore, {0, 0, 0}, look.hilite},
      properties_(properties),
      look_(look) {}

void TBDisplayEditor::applyPalette() {
    setBackColor(palette[0]);
    setForeColor(palette[1]);
    setHiliteColor(palette[3]);
}

void TBDisplayEditor::defaultPalette() {
    palette[0] = look_.back;
    palette[1] = look_.fore;
    palette[3] = look_.hilite;
}

RGBColor TBDisplayEditor::randomColor() {
    RGBColor c;
    c.red = static_cast<UInt16>(std::rand() % 65535);
    c.green = static_cast<UInt16>(std::rand() % 65535);
    c.blue = static_cast<UInt16>(std::rand() % 65535);
    return c;
}

void TBDisplayEditor::randomizePalette() {
    for (RGBColor& c : palette) c = randomColor();
}

OSStatus TBDisplayEditor::CreateUI(Float32 inXOffset, Float32 inYOffset) {
    UInt32 channels = 0, size = sizeof channels;
    if (AudioUnitGetProperty(GetEditAudioUnit(), properties_.channelCount, kAudioUnitScope_Global, 0, &channels,
                             &size) != noErr)
        channels = 0;
    inputChannels = channels;
    if (inputChannels == 0) return kAudioUnitErr_FailedInitialization;

    defaultPalette();
    applyPalette();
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
    if (control && control == schemeButton()) {
        if (value < 1)
            defaultPalette();
        else
            randomizePalette();
        applyPalette();
        if (IsCompositWindow())
            HIViewSetNeedsDisplay(GetCarbonPane(), true);
        else
            DrawControls(GetCarbonWindow());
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
