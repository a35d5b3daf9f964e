#include "CompandEditor.h"

#include <TBBottomLabel.h>
#include <TBButtonOne.h>
#include <TBButtonTwo.h>
#include <TBKnobOne.h>
#include <TBLabel.h>
#include <TBLogo.h>
#include <TBMagicEye.h>

using namespace compand;

namespace {

const compandparams::ParamDef& param(AudioUnitParameterID id) { return *compandparams::auParam(id); }

void show(TBMagicEye* eye, float channels, float left, float right) {
    if (!eye) return;
    eye->setChannels(channels);
    eye->setLeft(left);
    eye->setRight(right);
    eye->redraw();
}

}  // namespace

CompandEditor::CompandEditor(ComponentInstance inInstance)
    : TBDisplayEditor(inInstance, {kChannelCountProperty, kDisplayProperty, kResetRMSProperty, kResetPeakProperty},
                      {kWidth, kHeight, kDefaultBack, kDefaultFore, kDefaultHilite}) {}

CompandEditor::~CompandEditor() {
    delete linkButton;
    delete detectorButton;
    delete colourButton;
    delete logo;
    delete inputEye;
    delete gainEye;
    delete outputEye;
    for (TBLabel* l : labels) delete l;
    delete ratioKnob;
    delete thresholdKnob;
    delete attackKnob;
    delete releaseKnob;
    delete kneeKnob;
    delete makeupKnob;
    delete bottomLabel;
}

TBControl* CompandEditor::schemeButton() const { return colourButton; }

void CompandEditor::buildControls() {
    linkButton = new TBButtonOne(this, 5, 250, 85, 18, kStereoLinked);
    linkButton->setNameStr(param(kStereoLinked).offCaption);
    detectorButton = new TBButtonOne(this, 105, 250, 85, 18, kRmsOrPeak);
    detectorButton->setNameStr(param(kRmsOrPeak).offCaption);
    detectorButton->setOnStr(param(kRmsOrPeak).onCaption);
    colourButton = new TBButtonTwo(this, 395, 250, 18, 18, -1);
    colourButton->setNameStr("");
    logo = new TBLogo(this, 5, 5, 410, 25);
    logo->setNameStr("+ c o m p a n d ");
    // The knobs' parameters from left to right, each captioned with its name.
    static const AudioUnitParameterID kKnobOrder[6] = {kRatio, kThreshold, kAttack, kRelease, kSoftKnee, kMakeupGain};
    for (int i = 0; i < 6; ++i) {
        labels[i] = new TBLabel(this, 5 + 70 * i, 230, 60, 15);
        labels[i]->setNameStr(param(kKnobOrder[i]).name);
    }
    bottomLabel = new TBBottomLabel(this, 0, 275, 420, 10);
    bottomLabel->setNameStr("compand - tamblor");
    // Knob i of kKnobOrder, above its caption.
    auto knob = [this](int i) {
        const compandparams::ParamDef& p = param(kKnobOrder[i]);
        auto* k = new TBKnobOne(this, 5 + 70 * i, 170, 60, 60, kKnobOrder[i]);
        k->setLabelStr(p.label);
        if (p.display == compandparams::Display::ratio) k->setRatio(1);
        return k;
    };
    ratioKnob = knob(0);
    thresholdKnob = knob(1);
    attackKnob = knob(2);
    releaseKnob = knob(3);
    kneeKnob = knob(4);
    makeupKnob = knob(5);
    inputEye = new TBMagicEye(this, 5, 35, 130, 130, 0);
    inputEye->setLabelStr("");
    gainEye = new TBMagicEye(this, 145, 35, 130, 130, 1);
    gainEye->setLabelStr("");
    gainEye->setLeft(1.0f);
    gainEye->setRight(1.0f);
    gainEye->redraw();
    outputEye = new TBMagicEye(this, 285, 35, 130, 130, 0);
    outputEye->setLabelStr("");
}

bool CompandEditor::HandleEvent(EventHandlerCallRef inHandlerRef, EventRef event) {
    if (GetEventClass(event) == kEventClassControl && GetEventKind(event) == kEventControlDraw) {
        ControlRef control = nullptr;
        if (GetEventParameter(event, kEventParamDirectObject, typeControlRef, nullptr, sizeof control, nullptr,
                              &control) == noErr &&
            control && control == GetCarbonPane())
            return true;  // the pane paints nothing: the controls cover it
    }
    return AUCarbonViewBase::HandleEvent(inHandlerRef, event);
}

void CompandEditor::updateDisplays() {
    DisplayRecord record{};
    UInt32 size = sizeof record;
    if (AudioUnitGetProperty(GetEditAudioUnit(), kDisplayProperty, kAudioUnitScope_Global, 0, &record, &size) != noErr)
        return;
    const float channels = static_cast<float>(record.channels);
    show(inputEye, channels, record.inPeakL, record.inPeakR);
    show(gainEye, channels, record.gainL, record.gainR);
    show(outputEye, channels, record.outPeakL, record.outPeakR);
}
