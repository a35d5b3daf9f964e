/*
 * Builds a spectral editor's window from tables and keeps its controls, the effect and the host in
 * step. beginOpen has to come first, since addSpect and addControls add to the frame it creates,
 * and endOpen last, since it loads host values into the controls addControls registered. User
 * edits leave through valueChanged to the process, while host changes come in through
 * setParameter.
 */
#include "CSpectralEditor.h"

#include "ControlValue.h"
#include "IShellProcess.h"
#include "ShellEditorParts.h"
#include "audioeffect.h"

CSpectralEditor::CSpectralEditor(AudioEffect* fx, IShellProcess* process, const Layout& l)
    : CVGEditor(fx, process, l.width, l.height, l.defaultPalette), layout(l) {}

void CSpectralEditor::beginOpen(void* window, CColor background, const CRect& logoRect, const CRect& splashRect,
                                const char* logoText) {
    CVGEditor::beginOpen(window);
    // Counts the refresh interval from this opening, not from the last refresh of an earlier
    // window.
    lastRefresh = shellEditorMicroseconds();
    openFrame(window, background);
    addLogo(logoRect, kTagLogo, logoText);
    addSplash(splashRect);
}

void CSpectralEditor::addSpect(const CRect& area, bool reciprocal) {
    spect = new VGSpect(area, this, kTagSpect, palette, &spectData);
    if (reciprocal) spect->setReciprocal(true);
    frame->addView(spect);
}

void CSpectralEditor::addControls(const ShellButton* buttons, int buttonCount, const ShellKnob* knobs, int knobCount) {
    for (int i = 0; i < buttonCount; ++i)
        showParameterOn(VstInt32(buttons[i].tag), addShellButton(frame, this, palette, effect, buttons[i]));
    for (int i = 0; i < knobCount; ++i)
        showParameterOn(VstInt32(knobs[i].tag), addShellKnob(frame, this, palette, effect, knobs[i]));
    // Captions stop at kMaxKnobs: of 10 knobs, all 10 are shown and registered but only the first
    // 8 get a caption.
    for (int i = 0; i < knobCount && i < kMaxKnobs; ++i)
        knobLabels[i] = addShellKnobLabel(frame, this, palette, effect, knobs[i]);
}

void CSpectralEditor::endOpen(const CRect& meterRect, const CRect& colourRect, const CRect& creditsRect,
                              const char* credits, const long* order, int count) {
    meter = new VGVertMeter(meterRect, this, kTagMeter, palette);
    meter->setValue(0);
    frame->addView(meter);
    addColourButton(colourRect, layout.colourTag, colourScheme ? 1.0f : 0.0f);
    addBottomLabel(creditsRect, kTagBottomLabel, credits);
    // Runs once the controls are registered; a tag without a control gives null, which
    // loadHostControl skips.
    for (int i = 0; i < count; ++i) loadHostControl(int32_t(order[i]), controlForParameter(VstInt32(order[i])));
    CVGEditor::endOpen();
}

// Runs from close after the frame has deleted these views, so no pointer to them outlives the
// window.
void CSpectralEditor::forgetControls() {
    meter = nullptr;
    spect = nullptr;
    for (VGSimpleLabel*& l : knobLabels) l = nullptr;
}

void CSpectralEditor::idleOpen() {
    if (shellRefreshDue(lastRefresh)) refresh();
}

void CSpectralEditor::valueChanged(CDrawContext* /*context*/, CControl* control) {
    if (!control) return;
    const long tag = control->getTag();
    if (isEffectControl(tag)) {
        // Only the process is told of the edit; the effect is not written here.
        if (ownerProcess) ownerProcess->setControlValue(int32_t(tag), controlFloatToLong(control->getValue()));
        return;
    }
    if (tag != layout.colourTag) return;
    // The flag, not the button's value, decides the direction.
    colourScheme = !colourScheme;
    showColourScheme(colourScheme);
}

// Sets the effect and moves the control without calling setControlValue, so a host change is not
// sent back as a user edit. With no window open it does nothing.
void CSpectralEditor::setParameter(VstInt32 index, float value) {
    if (!frame) return;
    effect->setParameter(index, value);
    if (CControl* control = controlForParameter(index)) control->setValue(value);
}

void CSpectralEditor::beginControlEdit(VstInt32 index) {
    if (ownerProcess && isEffectControl(index)) ownerProcess->touchControl(index);
}

void CSpectralEditor::endControlEdit(VstInt32 index) {
    if (ownerProcess && isEffectControl(index)) ownerProcess->releaseControl(index);
}

void CSpectralEditor::releaseSwitch(VstInt32 index) {
    effect->setParameter(index, 0.0f);
    CControl* button = controlForParameter(index);
    // Without a button on screen the release ends at the effect.
    if (!button) return;
    button->setValue(0.0f);
    button->setDirty(true);
    if (ownerProcess) ownerProcess->setControlValue(index, controlFloatToLong(button->getValue()));
}

void CSpectralEditor::setControlHighlight(int32_t, bool highlighted, int32_t colour) {
    if (!frame) return;
    highlightOn = highlighted;
    highlightColour = int16_t(colour);
}
