/*
 * Builds the compander's view from the shared layout and parameter tables and feeds its three
 * meters. buildControls walks the layout table, places each control and records it in controls_,
 * the list the destructor deletes from. After that, updateDisplays fetches one display record from
 * the audio unit and hands its level and gain pairs to the eyes through show.
 */
#include "CompandEditor.h"

#include <TBBottomLabel.h>
#include <TBButtonOne.h>
#include <TBButtonTwo.h>
#include <TBKnobOne.h>
#include <TBLabel.h>
#include <TBLogo.h>
#include <TBMagicEye.h>
#include <TBPlace.h>

using namespace compand;

namespace {

void show(TBMagicEye* eye, float channels, float left, float right) {
    // The eye pointers stay null until buildControls has run, so an update before then draws
    // nothing.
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
    // controls_ holds the owning pointers; colourButton, labels, the eyes and the other named
    // members point to the same objects and must not be deleted again.
    for (TBControl* c : controls_) delete c;
}

TBControl* CompandEditor::schemeButton() const { return colourButton; }

void CompandEditor::buildControls() {
    using namespace compand_layout;
    // Returns the pointer with its own type, so a control can be registered and configured in one
    // expression. A control made without it would not be deleted by the destructor.
    auto add = [this](auto* control) {
        controls_.push_back(control);
        return control;
    };
    for (const Control& c : kControls) {
        if (c.shows != Shows::onOff) continue;
        const compandparams::ParamDef& p = compandparams::kParams[c.param];
        auto* b = add(tbPlace<TBButtonOne>(this, c.at.au, p.auId));
        b->setNameStr(p.offCaption);
        b->setOnStr(p.onCaption);
    }
    colourButton = add(tbPlace<TBButtonTwo>(this, kColourButton.au, -1));
    colourButton->setNameStr("");
    logo = add(tbPlace<TBLogo>(this, kLogo.au));
    logo->setNameStr(kLogoText.au);
    // Captions get their own pass ahead of the knobs; labels therefore follows the order of the
    // knob rows in kControls.
    for (const Control& c : kControls) {
        if (c.shows != Shows::knob) continue;
        labels.push_back(add(tbPlace<TBLabel>(this, c.caption.au)));
        labels.back()->setNameStr(compandparams::kParams[c.param].name);
    }
    bottomLabel = add(tbPlace<TBBottomLabel>(this, kCredits.au));
    bottomLabel->setNameStr(kCreditsText.au);
    for (const Control& c : kControls) {
        if (c.shows != Shows::knob) continue;
        const compandparams::ParamDef& p = compandparams::kParams[c.param];
        auto* k = add(tbPlace<TBKnobOne>(this, c.at.au, p.auId));
        k->setLabelStr(p.label);
        if (p.display == compandparams::Display::ratio) k->setRatio(1);
    }
    inputEye = add(tbPlace<TBMagicEye>(this, kInputEye.au, 0));
    inputEye->setLabelStr("");
    gainEye = add(tbPlace<TBMagicEye>(this, kGainEye.au, 1));
    gainEye->setLabelStr("");
    // Unity gain, the value the core also starts from, shows until the first record arrives.
    gainEye->setLeft(1.0f);
    gainEye->setRight(1.0f);
    gainEye->redraw();
    outputEye = add(tbPlace<TBMagicEye>(this, kOutputEye.au, 0));
    outputEye->setLabelStr("");
}

bool CompandEditor::HandleEvent(EventHandlerCallRef inHandlerRef, EventRef event) {
    // Draw events for other controls, or with no readable control parameter, go on to the base
    // class.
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
    // On failure the eyes keep their last values instead of dropping to the zeroed record.
    if (AudioUnitGetProperty(GetEditAudioUnit(), kDisplayProperty, kAudioUnitScope_Global, 0, &record, &size) != noErr)
        return;
    const float channels = static_cast<float>(record.channels);
    show(inputEye, channels, record.inPeakL, record.inPeakR);
    show(gainEye, channels, record.gainL, record.gainR);
    show(outputEye, channels, record.outPeakL, record.outPeakR);
}
