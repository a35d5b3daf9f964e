/*
 * Builds the plug-in window from the shared layout table and carries values both ways. A user's
 * edit goes through valueChanged to the process as an integer control value, not straight to the
 * effect. A host's change arrives in setParameter, which writes the effect and then updates the
 * control.
 */
#include "CMatrixVSTEditor.h"

#include "ControlValue.h"
#include "IMatrixProcess.h"
#include "matrix.h"

using namespace matrix_layout;

namespace {
const CColor kDefaultPalette[4] = {{13, 0, 39, 255}, {144, 8, 0, 255}, {80, 189, 216, 255}, {0, 0, 0, 255}};
}  // namespace

CMatrixVSTEditor::CMatrixVSTEditor(IMatrixProcess* process, matrix* fx)
    : CVGEditor(fx, process, kWidth, kHeight, kDefaultPalette) {
    touchResourceFile();
}

CMatrixVSTEditor::~CMatrixVSTEditor() = default;

bool CMatrixVSTEditor::open(void* window) {
    auto* fx = static_cast<matrix*>(effect);
    if (!fx) return false;
    beginOpen(window);
    openFrame(window, CColor{255, 255, 255, 255});
    addLogo(vstRect(kLogo.vst), kTagLogo, kLogoText.vst);

    for (const Control& c : kControls) {
        const matrix_params::ParamDef& p = matrix_params::kParams[c.param];
        // A control's tag is its VST slot, two past its table row: encode, row 2, gets tag 4.
        const VstInt32 index = c.param + matrix_params::kVstFirstSlot;
        CControl* control;
        if (c.shows == Shows::slider) {
            auto* s = new VGSlider(vstRect(c.at.vst), this, index, palette);
            s->setLabelText(p.name);
            s->setUnitText(p.window.unit);
            s->setValue(fx->getParameter(index));
            s->setValueMax(p.maxValue);
            s->setValueMin(p.minValue);
            control = s;
        } else {
            auto* b = new VGTextButton(vstRect(c.at.vst), this, index, palette);
            b->setLabelText(p.window.offText);
            b->setOnText(p.window.onText);
            b->setValue(fx->getParameter(index));
            control = b;
        }
        frame->addView(control);
        showParameterOn(index, control);
    }

    addColourButton(vstRect(kColourButton.vst), kTagColour, 0);
    addBottomLabel(vstRect(kCredits.vst), kTagBottomLabel, kCreditsText.vst);

    endOpen();
    return true;
}

void CMatrixVSTEditor::valueChanged(CDrawContext*, CControl* control) {
    if (!control) return;
    const long tag = control->getTag();
    // The colour button's tag is negative, so it can't collide with a parameter's slot; its value
    // stays in the window.
    if (tag == kTagColour)
        showColourScheme(control->getValue() > 0.5f);
    else if (showsParameter(tag) && ownerProcess)
        ownerProcess->setControlValue(int32_t(tag), controlFloatToLong(control->getValue()));
}

void CMatrixVSTEditor::setParameter(VstInt32 index, float value) {
    if (!frame) return;
    auto* fx = static_cast<matrix*>(effect);
    fx->setParameter(index, value);
    // Shows what the effect kept rather than what was passed: 0.7 on the switch reads back as 1.
    if (CControl* shown = controlForParameter(index)) shown->setValue(fx->getParameter(index));
}
