#include "skelwingView.h"

#include <TBBottomLabel.h>
#include <TBGrommetKnob.h>
#include <TBLogo.h>
#include <TBPaneDraw.h>
#include <TBSimpleLabel.h>
#include <TBTargetButton.h>
#include <TBTextButton.h>

#include <cstdio>

#include "SkelwingIDs.h"

using namespace skw;

namespace {

constexpr long kNoLog = 0, kLog = 1;

}  // namespace

skelwingView::skelwingView(ComponentInstance inInstance) : TBEditor(inInstance) {}

skelwingView::~skelwingView() {
    TBControl* owned[] = {static_cast<TBControl*>(logo),         static_cast<TBControl*>(bottomLabel),
                          static_cast<TBControl*>(colourButton), static_cast<TBControl*>(timeLockButton),
                          static_cast<TBControl*>(midiButton),   static_cast<TBControl*>(timeKnob),
                          static_cast<TBControl*>(feedbackKnob), static_cast<TBControl*>(octaveKnob),
                          static_cast<TBControl*>(mixKnob),      static_cast<TBControl*>(pitchKnob),
                          static_cast<TBControl*>(depthKnob)};
    for (TBControl* c : owned) delete c;
    for (TBSimpleLabel*& l : labels) {
        delete static_cast<TBControl*>(l);
        l = nullptr;
    }
    logo = nullptr;
    bottomLabel = nullptr;
    colourButton = nullptr;
    timeLockButton = midiButton = nullptr;
    timeKnob = feedbackKnob = octaveKnob = mixKnob = pitchKnob = depthKnob = nullptr;
}

OSStatus skelwingView::CreateUI(Float32 inXOffset, Float32 inYOffset) {
    UInt32 channels = 0, size = sizeof channels;
    if (AudioUnitGetProperty(GetEditAudioUnit(), kChannelCountProperty, kAudioUnitScope_Global, 0, &channels, &size) !=
        noErr)
        channels = 0;
    if (channels == 0) return kAudioUnitErr_FailedInitialization;  // no view without an initialised unit

    takeColourScheme(kDefaultScheme);
    // The base makes the event listener; every control made with a parameter id is bound through it.
    TBEditor::CreateUI(inXOffset, inYOffset);
    if (ControlRef pane = GetCarbonPane()) {
        Rect area;
        SetRect(&area, SInt16(inXOffset), SInt16(inYOffset), SInt16(inXOffset + kWidth), SInt16(inYOffset + kHeight));
        SetControlBounds(pane, &area);
    }

    logo = new TBLogo(this, 5, 5, 415, 26);
    logo->setNameStr("+ s k e l w i n g");

    // Each knob as its parameter's row has it: log taper, the unit after the number, ratio names, whole steps.
    auto knob = [this](long x, ParameterID id) {
        const ParamDef& p = kParams[id];
        auto* k = new TBGrommetKnob(this, x, 36, 64, 64, id, p.scale == Scale::logTime ? kLog : kNoLog);
        char unit[8] = "";
        if (*unitSymbol(p.unit)) std::snprintf(unit, sizeof unit, " %s", unitSymbol(p.unit));
        k->setLabelStr(unit);
        if (p.scale == Scale::ratioStep) {
            for (int i = 0; i < kNumRatios; ++i) k->setIndexString(kRatioNames[i], i);
            k->setIndexText(1);
        }
        if (p.scale == Scale::whole) k->setIntegerIncrement(1);
        return k;
    };
    timeKnob = knob(6, kTime);
    pitchKnob = knob(76, kPitchShift);
    feedbackKnob = knob(146, kFeedback);
    octaveKnob = knob(216, kOctave);
    depthKnob = knob(286, kLoopDepth);
    mixKnob = knob(356, kMix);

    for (int i = 0; i < 6; ++i) {
        labels[i] = new TBSimpleLabel(this, 6 + 70 * i, 102, 64, 14);
        labels[i]->setNameStr(kParams[i].au.name);
    }

    auto button = [this](long x, long width, ParameterID id) {
        auto* b = new TBTextButton(this, x, 122, width, 18, id);
        b->setNameStr(kParams[id].button.off);
        b->setOnStr(kParams[id].button.on);
        return b;
    };
    timeLockButton = button(5, 75, kTimeLock);
    midiButton = button(85, 80, kMidiTuning);
    colourButton = new TBTargetButton(this, 400, 122, 18, 18, -1);
    colourButton->setNameStr("");
    bottomLabel = new TBBottomLabel(this, 0, 145, 425, 10);
    bottomLabel->setNameStr("skelwing pitch-shifting delay - tamblor");

    updateDisplays();
    return noErr;
}

bool skelwingView::HandleEvent(EventHandlerCallRef inHandlerRef, EventRef event) {
    if (tbAnswerPaneDraw(*this, event)) return true;
    return AUCarbonViewBase::HandleEvent(inHandlerRef, event);
}

TBControl* skelwingView::controlFor(long id) const {
    switch (id) {
    case kTime: return static_cast<TBControl*>(timeKnob);
    case kPitchShift: return static_cast<TBControl*>(pitchKnob);
    case kFeedback: return static_cast<TBControl*>(feedbackKnob);
    case kOctave: return static_cast<TBControl*>(octaveKnob);
    case kLoopDepth: return static_cast<TBControl*>(depthKnob);
    case kMix: return static_cast<TBControl*>(mixKnob);
    case kTimeLock: return static_cast<TBControl*>(timeLockButton);
    case kMidiTuning: return static_cast<TBControl*>(midiButton);
    default: return nullptr;
    }
}

void skelwingView::handleControlValueChange(TBControl* control, long value) {
    if (!control) return;
    if (control == static_cast<TBControl*>(colourButton)) {
        RGBColor scheme[3];
        switchColourScheme(value, scheme, kDefaultScheme);
        return;
    }
    // Every other control is bound: the base writes the user's edit to the unit.
    TBEditor::handleControlValueChange(control, value);
}
