#include "CCompandVSTEditor.h"

#include "CompandParams.h"
#include "ControlValue.h"
#include "ICompandProcess.h"
#include "compand.h"

namespace {

const CColor kDefaultPalette[4] = {{13, 0, 39, 255}, {144, 8, 0, 255}, {80, 189, 216, 255}, {0, 0, 0, 255}};

struct KnobSpec {
    VstInt32 index;
    long left, labelLeft, labelRight;
};
// In the order they are made; the makeup label is wider than its knob. Ranges, ratio mode and
// defaults come from the parameter table.
const KnobSpec kKnobs[6] = {
    {compand::kRatio, 5, 5, 71},        {compand::kThreshold, 75, 75, 141},  {compand::kAttack, 145, 145, 211},
    {compand::kRelease, 215, 215, 281}, {compand::kSoftKnee, 285, 285, 351}, {compand::kMakeupGain, 355, 350, 429},
};

const compandparams::ParamDef& param(VstInt32 index) { return *compandparams::vstParam(index); }

}  // namespace

CCompandVSTEditor::CCompandVSTEditor(ICompandProcess* process, compand* fx)
    : CVGEditor(fx, process, kWidth, kHeight, kDefaultPalette) {}

CCompandVSTEditor::~CCompandVSTEditor() = default;

CControl* CCompandVSTEditor::controlFor(VstInt32 index) const {
    if (index == compand::kRmsOrPeak) return detectorButton;
    if (index == compand::kStereoLinked) return linkButton;
    for (int k = 0; k < 6; ++k)
        if (kKnobs[k].index == index) return knobs[k];
    return nullptr;
}

bool CCompandVSTEditor::open(void* window) {
    auto* fx = static_cast<compand*>(effect);
    if (!fx) return false;
    beginOpen(window);
    openFrame(window, kWhiteCColor);
    addLogo(CRect(5, 5, 419, 31), kTagLogo, "+ c o m p a n d");
    auto eye = [&](long left) {
        auto* e = new VGMagicEye(CRect(left, 35, left + 134, 169), this, kTagNone, palette);
        e->setUnitText("");
        frame->addView(e);
        return e;
    };
    inputEye = eye(5);
    gainEye = eye(145);
    gainEye->setLeft(1.0f);
    gainEye->setRight(1.0f);
    gainEye->setOrientation(true);
    outputEye = eye(285);

    char text[64];
    for (int k = 0; k < 6; ++k) {
        const KnobSpec& s = kKnobs[k];
        VGGrommetKnob* knob = new VGGrommetKnob(CRect(s.left, 170, s.left + 66, 236), this, s.index, palette, nullptr);
        const compandparams::ParamDef& p = param(s.index);
        knob->setDisplayMax(static_cast<float>(p.maxValue));
        knob->setDisplayMin(static_cast<float>(p.minValue));
        if (p.display == compandparams::Display::ratio) knob->setRatioMode(1);
        knob->setValue(fx->getParameter(s.index));
        text[0] = 0;
        fx->getParameterLabel(s.index, text);
        knob->setUnitText(text);
        frame->addView(knob);
        knobs[k] = knob;
        labels[k] = new VGSimpleLabel(CRect(s.labelLeft, 236, s.labelRight, 251), this, kTagNone, palette);
        text[0] = 0;
        fx->getParameterName(s.index, text);
        labels[k]->setLabelText(text);
        frame->addView(labels[k]);
    }
    linkButton = new VGTextButton(CRect(5, 250, 90, 268), this, compand::kStereoLinked, palette);
    linkButton->setLabelText(param(compand::kStereoLinked).offCaption);
    linkButton->setOnText(param(compand::kStereoLinked).onCaption);
    linkButton->setValue(fx->getParameter(compand::kStereoLinked));
    frame->addView(linkButton);
    detectorButton = new VGTextButton(CRect(105, 250, 190, 268), this, compand::kRmsOrPeak, palette);
    detectorButton->setLabelText(param(compand::kRmsOrPeak).offCaption);
    detectorButton->setOnText(param(compand::kRmsOrPeak).onCaption);
    detectorButton->setValue(fx->getParameter(compand::kRmsOrPeak));
    frame->addView(detectorButton);
    addColourButton(CRect(395, 250, 412, 267), kTagColour, 0);
    addBottomLabel(CRect(0, 275, 424, 285), kTagNone, "compand  -  compressor and expander  -  tamblor audio tools");

    // Each control gets its parameter's default, so a Command-click on a knob and an Option-click
    // on a switch land on a value the effect and the drawing agree on.
    for (VstInt32 index = compand::kRatio; index <= compand::kStereoLinked; ++index) {
        float d = compandparams::normalisedDefault(param(index));
        int32_t v = 0;
        if (ownerProcess && ownerProcess->getControlDefaultValue(index, &v) == 0) d = controlLongToFloat(v);
        controlFor(index)->setDefaultValue(d);
    }
    isOpen = true;
    endOpen();
    return true;
}

void CCompandVSTEditor::forgetControls() {
    inputEye = gainEye = outputEye = nullptr;
    for (int k = 0; k < 6; ++k) knobs[k] = nullptr, labels[k] = nullptr;
    linkButton = detectorButton = nullptr;
}

void CCompandVSTEditor::idleOpen() {
    auto* fx = static_cast<compand*>(effect);
    if (!fx) return;
    struct {
        VGMagicEye* eye;
        int left;
    } eyes[3] = {{gainEye, compand::kGainL}, {outputEye, compand::kOutPeakL}, {inputEye, compand::kInPeakL}};
    for (auto& e : eyes) {
        e.eye->setLeft(fx->getMeter(e.left));
        e.eye->setRight(fx->getMeter(e.left + 1));
        e.eye->setDirty(true);
    }
}

void CCompandVSTEditor::valueChanged(CDrawContext*, CControl* control) {
    if (!control) return;
    const long tag = control->getTag();
    if (tag >= compand::kRatio && tag <= compand::kStereoLinked) {
        if (ownerProcess) ownerProcess->setControlValue(int32_t(tag), controlFloatToLong(control->getValue()));
    } else if (tag == kTagColour) {
        showColourScheme(control->getValue() > 0.5f);
    }
}

void CCompandVSTEditor::setParameter(VstInt32 index, float value) {
    if (!frame) return;
    auto* fx = static_cast<compand*>(effect);
    fx->setParameter(index, value);
    if (CControl* c = controlFor(index)) c->setValue(fx->getParameter(index));
}
