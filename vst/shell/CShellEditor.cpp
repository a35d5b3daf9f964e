/*
 * Builds the plug-in window and carries values between its controls, the effect and the host's
 * process. beginOpen must come first, because it makes the frame the other steps add views to;
 * addControls must precede endOpen, which loads values through the controls array. A user's change
 * leaves through valueChanged, and a host's change arrives through setParameter. close clears the
 * view pointers, so later lookups give null until the window is opened again.
 */
#include "CShellEditor.h"

#include "ControlValue.h"
#include "IShellProcess.h"
#include "ShellEditorParts.h"
#include "audioeffect.h"

// The base is built from l because the layout member is not yet constructed at that point.
CShellEditor::CShellEditor(AudioEffect* fx, IShellProcess* process, const Layout& l)
    : CShellEditorBase(fx, process, l.width, l.height, l.defaultPalette), layout(l) {}

void CShellEditor::beginOpen(void* window, CColor background, const CRect& logoRect, const CRect& splashRect,
                             const char* logoText) {
    CShellEditorBase::beginOpen(window);
    // Starts the refresh interval that idleOpen checks.
    lastRefresh = shellEditorMicroseconds();
    frame = new CFrame(CRect(0, 0, layout.width, layout.height), window, this);
    frame->setBackgroundColor(background);
    logo = new VGLogo(logoRect, this, kTagLogo, palette);
    logo->setLabelText(logoText);
    frame->addView(logo);
    CBitmap* bitmap = new CBitmap(129);
    // A size that is not positive becomes 0, so the rectangle is never inverted.
    CRect shown(0, 0, bitmap->getWidth() > 0 ? bitmap->getWidth() : 0, bitmap->getHeight() > 0 ? bitmap->getHeight() : 0);
    CPoint offset(0, 0);
    splash = new CSplashScreen(splashRect, this, kTagSplash, bitmap, shown, offset);
    frame->addView(splash);
    // Bitmaps are reference-counted: this gives up the reference from new and leaves the splash
    // screen its own.
    bitmap->forget();
}

void CShellEditor::addSpect(const CRect& area, bool reciprocal) {
    // The view gets the address of the editor's own spectData, which must therefore outlive it.
    spect = new VGSpect(area, this, kTagSpect, palette, &spectData);
    if (reciprocal) spect->setReciprocal(true);
    frame->addView(spect);
}

void CShellEditor::addControls(const ShellButton* buttons, int buttonCount, const ShellKnob* knobs, int knobCount) {
    // The tag is the array index, which lets controlForParameter find a control by parameter
    // number, so each tag has to fit the array.
    for (int i = 0; i < buttonCount; ++i) controls[buttons[i].tag] = addShellButton(frame, this, palette, effect, buttons[i]);
    for (int i = 0; i < knobCount; ++i) controls[knobs[i].tag] = addShellKnob(frame, this, palette, effect, knobs[i]);
    for (int i = 0; i < knobCount && i < kMaxKnobs; ++i)
        knobLabels[i] = addShellKnobLabel(frame, this, palette, effect, knobs[i]);
}

void CShellEditor::endOpen(const CRect& meterRect, const CRect& colourRect, const CRect& creditsRect,
                           const char* credits, const long* order, int count) {
    meter = new VGVertMeter(meterRect, this, kTagMeter, palette);
    meter->setValue(0);
    frame->addView(meter);
    colourButton = new VGTargetButton(colourRect, this, layout.colourTag, palette);
    colourButton->setLabelText("");
    colourButton->setValue(colourScheme ? 1.0f : 0.0f);
    frame->addView(colourButton);
    bottomLabel = new VGBottomLabel(creditsRect, this, kTagBottomLabel, palette);
    bottomLabel->setLabelText(credits);
    frame->addView(bottomLabel);
    if (!ownerProcess) return;
    // The lookup skips nothing itself: it returns null for an index without a control.
    loadShellControls(ownerProcess, order, count, [this](long i) { return controlForParameter(VstInt32(i)); });
    CShellEditorBase::endOpen();
}

void CShellEditor::close() {
    // The frame owns its views, so the pointers below dangle from here until they are cleared.
    delete frame;  // deletes its controls
    frame = nullptr;
    logo = nullptr;
    splash = nullptr;
    bottomLabel = nullptr;
    meter = nullptr;
    colourButton = nullptr;
    spect = nullptr;
    for (CControl*& c : controls) c = nullptr;
    for (VGSimpleLabel*& l : knobLabels) l = nullptr;
    AEffGUIEditor::close();
}

void CShellEditor::idleOpen() {
    if (shellRefreshDue(lastRefresh)) refresh();
}

CControl* CShellEditor::controlForParameter(VstInt32 index) const {
    return frame && isEffectControl(index) && index < kMaxControls ? controls[index] : nullptr;
}

void CShellEditor::valueChanged(CDrawContext* /*context*/, CControl* control) {
    if (!control) return;
    const long tag = control->getTag();
    if (isEffectControl(tag)) {
        // The process receives the value in the host's integer form; the effect is not set
        // directly here.
        if (ownerProcess) ownerProcess->setControlValue(int32_t(tag), controlFloatToLong(control->getValue()));
        return;
    }
    if (tag != layout.colourTag) return;
    switchColourScheme(colourScheme, palette, layout.defaultPalette);
    // The palette is shared by the views, so the whole window is redrawn.
    if (frame) frame->drawRect(nullptr, CRect(0, 0, layout.width, layout.height));
}

void CShellEditor::setParameter(VstInt32 index, float value) {
    if (!frame) return;
    effect->setParameter(index, value);
    // Setting the control's value does not call valueChanged, so a host's change is not sent back
    // to the host.
    if (CControl* control = controlForParameter(index)) control->setValue(value);
}

void CShellEditor::beginControlEdit(VstInt32 index) {
    if (ownerProcess && isEffectControl(index)) ownerProcess->touchControl(index);
}

void CShellEditor::endControlEdit(VstInt32 index) {
    if (ownerProcess && isEffectControl(index)) ownerProcess->releaseControl(index);
}

// Returns a switch to 0 in the effect, on screen and in the host, in that order. Without a control
// for the index, as when the window is closed, only the effect is reset.
void CShellEditor::releaseSwitch(VstInt32 index) {
    effect->setParameter(index, 0.0f);
    CControl* button = controlForParameter(index);
    if (!button) return;
    button->setValue(0.0f);
    button->setDirty(true);
    if (ownerProcess) ownerProcess->setControlValue(index, controlFloatToLong(button->getValue()));
}

void CShellEditor::setControlHighlight(int32_t, bool highlighted, int32_t colour) {
    if (!frame) return;
    // One highlight state serves the whole window, so the latest call replaces the one before.
    highlightOn = highlighted;
    highlightColour = int16_t(colour);
}
