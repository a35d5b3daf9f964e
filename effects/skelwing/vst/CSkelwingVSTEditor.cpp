/*
 * Builds the editor window and carries values between its controls, the RTAS process and the
 * effect. open creates the frame, the knobs, the switches and the fixed items, and last loads the
 * host's values. A user's edit runs through valueChanged to both the process and the effect, with
 * beginControlEdit and endControlEdit marking its start and finish for the process; a host change
 * arrives in setParameter. A parameter's VST index doubles as its control tag and its number in
 * the process.
 */
#include "CSkelwingVSTEditor.h"

#include "ControlValue.h"
#include "ISkelwingProcess.h"
#include "Skelwing.h"

using namespace skelwing_layout;

// Shift makes this module's knob drags finer.
TAMBLOR_VG_FINE_DRAG_MODIFIER(kShift)

namespace {

constexpr long kLabelTag = -99;
constexpr long kLogoTag = -1;
const CColor kDefaultPalette[4] = {{102, 222, 200, 255}, {154, 233, 126, 255}, {255, 150, 0, 255}, {0, 0, 0, 255}};

// The range a knob's own read-out would span (the effect writes its text): the parameter's range, the
// time's exponent span, or 0..1 for the ratio step.
struct DisplayRange {
    float min, max;
};
DisplayRange displayRange(const skw::ParamDef& p) {
    if (p.scale == skw::Scale::logTime) return {0, float(skw::kTimeScale.span)};
    if (p.scale == skw::Scale::ratioStep) return {0, 1};
    return {p.minValue, p.maxValue};
}

}  // namespace

CSkelwingVSTEditor::CSkelwingVSTEditor(ISkelwingProcess* process, Skelwing* fx)
    : CVGEditor(fx, process, kWidth, kHeight, kDefaultPalette) {
    touchResourceFile();
}

CSkelwingVSTEditor::~CSkelwingVSTEditor() = default;

bool CSkelwingVSTEditor::open(void* window) {
    auto* fx = static_cast<Skelwing*>(effect);
    // Checked ahead of beginOpen, so a refused open has created nothing that needs undoing.
    if (!fx) return false;
    beginOpen(window);
    openFrame(window, CColor{255, 255, 255, 255});
    addLogo(vstRect(kLogo.vst), kLogoTag, kLogoText.vst);

    for (const Control& c : kControls) {
        if (c.shows != Shows::knob) continue;
        // Parameter ids count from 0 and indices from kFirstVSTIndex, which is 2: the pitch has id
        // 1 and so gets index 3, its control number in the process.
        const VstInt32 index = VstInt32(c.param) + skw::kFirstVSTIndex;
        auto* knob = new VGGrommetKnob(vstRect(c.at.vst), this, index, palette, fx);
        const skw::ParamDef& p = skw::kParams[c.param];
        const DisplayRange range = displayRange(p);
        knob->setDisplayMin(range.min);
        knob->setDisplayMax(range.max);
        if (p.scale == skw::Scale::whole) knob->setIntegerSnap(true);
        addKnob(knob, index, vstRect(c.caption.vst), kLabelTag);
    }
    for (const Control& c : kControls) {
        if (c.shows != Shows::onOff) continue;
        const VstInt32 index = VstInt32(c.param) + skw::kFirstVSTIndex;
        auto* button = new VGTextButton(vstRect(c.at.vst), this, index, palette);
        button->setLabelText(skw::kParams[c.param].button.off);
        button->setOnText(skw::kParams[c.param].button.on);
        button->setValue(fx->getParameter(index));
        frame->addView(button);
        showParameterOn(index, button);
    }

    addColourButton(vstRect(kColourButton.vst), kColourTag, 0);
    addBottomLabel(vstRect(kCredits.vst), kLabelTag, kCreditsText.vst);

    // Comes after both loops because controlForParameter needs the knobs and switches to exist
    // already.
    for (const Control& c : kControls) {
        const VstInt32 index = VstInt32(c.param) + skw::kFirstVSTIndex;
        loadHostControl(index, controlForParameter(index));
    }
    opened = true;
    endOpen();
    return true;
}

void CSkelwingVSTEditor::forgetControls() { opened = false; }

void CSkelwingVSTEditor::valueChanged(CDrawContext*, CControl* control) {
    if (!control) return;
    const long tag = control->getTag();
    if (tag == kColourTag) {
        showColourScheme(control->getValue() > 0.5f);
        return;
    }
    // The logo and the labels carry no parameter: a click on them changes nothing.
    if (!showsParameter(tag)) return;
    const float value = control->getValue();
    // The process takes the value as an integer control value, the effect as the float;
    // setParameterAutomated also stores it in the effect, so no separate setParameter call is
    // needed.
    if (ownerProcess) ownerProcess->setControlValue(int32_t(tag), controlFloatToLong(value));
    effect->setParameterAutomated(VstInt32(tag), value);
    control->setDirty(true);
}

// Without a frame the call returns before touching the effect. Otherwise the control shows what
// the effect reads back, so the two agree.
void CSkelwingVSTEditor::setParameter(VstInt32 index, float value) {
    if (!frame) return;
    effect->setParameter(index, value);
    if (CControl* c = controlForParameter(index)) c->setValue(effect->getParameter(index));
}

void CSkelwingVSTEditor::beginControlEdit(VstInt32 index) {
    if (ownerProcess && showsParameter(index)) ownerProcess->touchControl(index);
}

void CSkelwingVSTEditor::endControlEdit(VstInt32 index) {
    if (ownerProcess && showsParameter(index)) ownerProcess->releaseControl(index);
}
