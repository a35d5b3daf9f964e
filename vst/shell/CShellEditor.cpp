#include "CShellEditor.h"

#include "ControlValue.h"
#include "IShellProcess.h"
#include "ShellEditorParts.h"
#include "audioeffect.h"

CShellEditor::CShellEditor(AudioEffect* fx, IShellProcess* process, const Layout& l)
    : AEffGUIEditor(fx), shellProcess(process), layout(l) {
    setDefaultPalette();
    rect = ERect{0, 0, int16_t(layout.height), int16_t(layout.width)};
}

void CShellEditor::setDefaultPalette() {
    for (int i = 0; i < 4; ++i) palette[i] = layout.defaultPalette[i];
}

void CShellEditor::draw(ERect* r) { AEffGUIEditor::draw(r); }

void CShellEditor::doIdleStuff() {
    if (shellProcess) shellProcess->runHostIdle();
}

void CShellEditor::valueChanged(CDrawContext* /*context*/, CControl* control) {
    if (!control) return;
    const long tag = control->getTag();
    if (isEffectControl(tag)) {
        if (shellProcess) shellProcess->setControlValue(int32_t(tag), controlFloatToLong(control->getValue()));
        return;
    }
    if (tag != layout.colourTag) return;
    switchColourScheme(colourScheme, palette, layout.defaultPalette);
    if (frame) frame->drawRect(nullptr, CRect(0, 0, layout.width, layout.height));
}

void CShellEditor::setParameter(VstInt32 index, float value) {
    if (!frame) return;
    effect->setParameter(index, value);
    if (CControl* control = controlForParameter(index)) control->setValue(value);
}

void CShellEditor::beginControlEdit(VstInt32 index) {
    if (shellProcess && isEffectControl(index)) shellProcess->touchControl(index);
}

void CShellEditor::endControlEdit(VstInt32 index) {
    if (shellProcess && isEffectControl(index)) shellProcess->releaseControl(index);
}

void CShellEditor::releaseSwitch(VstInt32 index) {
    effect->setParameter(index, 0.0f);
    CControl* button = controlForParameter(index);
    if (!button) return;
    button->setValue(0.0f);
    button->setDirty(true);
    if (shellProcess) shellProcess->setControlValue(index, controlFloatToLong(button->getValue()));
}

void CShellEditor::setControlHighlight(int32_t, bool highlighted, int32_t colour) {
    if (!frame) return;
    highlightOn = highlighted;
    highlightColour = int16_t(colour);
}

void CShellEditor::getControlIndexFromPoint(int32_t, int32_t, int32_t* index) {
    if (index) *index = 0;
}
