/*
 * Builds the compander window from the layout table and keeps it in step with the effect. open()
 * creates the eyes, knobs and switches, then gives each control its default. User edits leave
 * through valueChanged to the process, while values from the host arrive in setParameter, which
 * writes the effect before updating the control. The meters are polled by idleOpen, which needs
 * the eyes that open() made.
 */
#include "CCompandVSTEditor.h"

#include "CompandParams.h"
#include "ControlValue.h"
#include "ICompandProcess.h"
#include "compand.h"

namespace {

const CColor kDefaultPalette[4] = {{13, 0, 39, 255}, {144, 8, 0, 255}, {80, 189, 216, 255}, {0, 0, 0, 255}};

}  // namespace

CCompandVSTEditor::CCompandVSTEditor(ICompandProcess* process, compand* fx)
    : CVGEditor(fx, process, kWidth, kHeight, kDefaultPalette) {}

CCompandVSTEditor::~CCompandVSTEditor() = default;

bool CCompandVSTEditor::open(void* window) {
    using namespace compand_layout;
    auto* fx = static_cast<compand*>(effect);
    if (!fx) return false;
    beginOpen(window);
    openFrame(window, kWhiteCColor);
    addLogo(vstRect(kLogo.vst), kTagLogo, kLogoText.vst);
    auto eye = [&](const Place& at) {
        auto* e = new VGMagicEye(vstRect(at.vst), this, kTagNone, palette);
        e->setUnitText("");
        frame->addView(e);
        return e;
    };
    inputEye = eye(kInputEye);
    gainEye = eye(kGainEye);
    // Unity gain, the value the effect's gain meters also start from.
    gainEye->setLeft(1.0f);
    gainEye->setRight(1.0f);
    gainEye->setOrientation(true);
    outputEye = eye(kOutputEye);

    for (const Control& c : kControls) {
        if (c.shows != Shows::knob) continue;
        const compandparams::ParamDef& p = compandparams::kParams[c.param];
        const VstInt32 index = p.vstIndex;
        auto* knob = new VGGrommetKnob(vstRect(c.at.vst), this, index, palette, nullptr);
        knob->setDisplayMax(static_cast<float>(p.maxValue));
        knob->setDisplayMin(static_cast<float>(p.minValue));
        if (p.display == compandparams::Display::ratio) knob->setRatioMode(1);
        addKnob(knob, index, vstRect(c.caption.vst), kTagNone);
    }
    for (const Control& c : kControls) {
        if (c.shows != Shows::onOff) continue;
        const compandparams::ParamDef& p = compandparams::kParams[c.param];
        auto* button = new VGTextButton(vstRect(c.at.vst), this, p.vstIndex, palette);
        button->setLabelText(p.offCaption);
        button->setOnText(p.onCaption);
        // The effect reports a switch as exactly 0.0 or 1.0, so the button starts fully off or on.
        button->setValue(fx->getParameter(p.vstIndex));
        frame->addView(button);
        showParameterOn(p.vstIndex, button);
    }
    addColourButton(vstRect(kColourButton.vst), kTagColour, 0);
    addBottomLabel(vstRect(kCredits.vst), kTagNone, kCreditsText.vst);

    // Each control gets its parameter's default, so a Command-click on a knob and an Option-click
    // on a switch land on a value the effect and the drawing agree on.
    for (const Control& c : kControls) {
        const compandparams::ParamDef& p = compandparams::kParams[c.param];
        float d = compandparams::normalisedDefault(p);
        int32_t v = 0;
        // The process's default wins when the call returns 0; otherwise the table's normalised
        // default stands.
        if (ownerProcess && ownerProcess->getControlDefaultValue(p.vstIndex, &v) == 0) d = controlLongToFloat(v);
        // The lookup is used unchecked, so this loop must follow the two that register the knobs
        // and switches.
        controlForParameter(p.vstIndex)->setDefaultValue(d);
    }
    isOpen = true;
    endOpen();
    return true;
}

// Drops the pointers only; nothing is deleted here.
void CCompandVSTEditor::forgetControls() { inputEye = gainEye = outputEye = nullptr; }

void CCompandVSTEditor::idleOpen() {
    auto* fx = static_cast<compand*>(effect);
    if (!fx) return;
    struct {
        VGMagicEye* eye;
        int left;
    } eyes[3] = {{gainEye, compand::kGainL}, {outputEye, compand::kOutPeakL}, {inputEye, compand::kInPeakL}};
    // Each eye reads two neighbouring meters, so left and right must stay adjacent in the effect's
    // enum: the gain eye takes 4 and 5.
    for (auto& e : eyes) {
        e.eye->setLeft(fx->getMeter(e.left));
        e.eye->setRight(fx->getMeter(e.left + 1));
        e.eye->setDirty(true);
    }
}

void CCompandVSTEditor::valueChanged(CDrawContext*, CControl* control) {
    if (!control) return;
    const long tag = control->getTag();
    // A parameter control's tag is its VST index, which also serves as the process's control
    // number.
    if (showsParameter(tag)) {
        if (ownerProcess) ownerProcess->setControlValue(int32_t(tag), controlFloatToLong(control->getValue()));
    } else if (tag == kTagColour) {
        showColourScheme(control->getValue() > 0.5f);
    }
}

void CCompandVSTEditor::setParameter(VstInt32 index, float value) {
    if (!frame) return;
    auto* fx = static_cast<compand*>(effect);
    fx->setParameter(index, value);
    // Reads the value back because the effect may alter it: 1.3 is clamped to 1.0, and 0.7 on a
    // switch becomes 1.0.
    if (CControl* c = controlForParameter(index)) c->setValue(fx->getParameter(index));
}
