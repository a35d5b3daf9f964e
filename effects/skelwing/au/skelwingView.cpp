/*
 * Builds the Carbon editor from two tables: kControls says what to show and where, and kParams
 * gives each control its name, unit and behaviour. CreateUI needs an initialised unit, then lets
 * the base set up its listener before making any control. Edits of bound controls go through the
 * base to the unit, while the colour button changes only the view. All controls belong to
 * controls_, and the destructor deletes them.
 */
#include "skelwingView.h"

#include <TBBottomLabel.h>
#include <TBGrommetKnob.h>
#include <TBLogo.h>
#include <TBPaneDraw.h>
#include <TBPlace.h>
#include <TBSimpleLabel.h>
#include <TBTargetButton.h>
#include <TBTextButton.h>

#include <cstdio>

#include "SkelwingIDs.h"

using namespace skw;
using namespace skelwing_layout;

namespace {

constexpr long kNoLog = 0, kLog = 1;

}  // namespace

skelwingView::skelwingView(ComponentInstance inInstance) : TBEditor(inInstance) {}

skelwingView::~skelwingView() {
    // logo, labels, bottomLabel and colourButton point to objects also held here, so they must not
    // be deleted separately.
    for (TBControl*& c : controls_) {
        delete c;
        c = nullptr;
    }
}

OSStatus skelwingView::CreateUI(Float32 inXOffset, Float32 inYOffset) {
    UInt32 channels = 0, size = sizeof channels;
    // A failed read counts as 0 channels, so it ends in the same early exit as an uninitialised
    // unit, before any control exists.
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

    // Returns the control in its own type, so callers can use its setters while the list keeps a
    // base pointer.
    auto add = [this](auto* control) {
        controls_.push_back(control);
        return control;
    };
    logo = add(tbPlace<TBLogo>(this, kLogo.au));
    logo->setNameStr(kLogoText.au);

    // Each knob as its parameter's row has it: log taper, the unit after the number, ratio names, whole steps.
    for (const Control& c : kControls) {
        if (c.shows != Shows::knob) continue;
        const ParamDef& p = kParams[c.param];
        auto* k = add(tbPlace<TBGrommetKnob>(this, c.at.au, c.param, p.scale == Scale::logTime ? kLog : kNoLog));
        char unit[8] = "";
        // The buffer holds the space, up to six bytes of symbol and the terminator; snprintf cuts
        // anything longer. A parameter without a symbol keeps an empty label rather than a lone
        // space.
        if (*unitSymbol(p.unit)) std::snprintf(unit, sizeof unit, " %s", unitSymbol(p.unit));
        k->setLabelStr(unit);
        if (p.scale == Scale::ratioStep) {
            // The index is also the engine's step number, so position 10 reads 5:4 and plays that
            // ratio.
            for (int i = 0; i < kNumRatios; ++i) k->setIndexString(kRatioNames[i], i);
            k->setIndexText(1);
        }
        if (p.scale == Scale::whole) k->setIntegerIncrement(1);
    }
    // A second pass in the same order, so labels[i] is the caption of the i-th knob in kControls.
    for (const Control& c : kControls) {
        if (c.shows != Shows::knob) continue;
        labels.push_back(add(tbPlace<TBSimpleLabel>(this, c.caption.au)));
        labels.back()->setNameStr(kParams[c.param].au.name);
    }
    for (const Control& c : kControls) {
        if (c.shows != Shows::onOff) continue;
        auto* b = add(tbPlace<TBTextButton>(this, c.at.au, c.param));
        b->setNameStr(kParams[c.param].button.off);
        b->setOnStr(kParams[c.param].button.on);
    }
    // The -1 takes the place of a parameter id: this button is not bound, and
    // handleControlValueChange deals with it itself.
    colourButton = add(tbPlace<TBTargetButton>(this, kColourButton.au, -1));
    colourButton->setNameStr("");
    bottomLabel = add(tbPlace<TBBottomLabel>(this, kCredits.au));
    bottomLabel->setNameStr(kCreditsText.au);

    updateDisplays();
    return noErr;
}

bool skelwingView::HandleEvent(EventHandlerCallRef inHandlerRef, EventRef event) {
    // A draw answered here counts as handled and does not reach the base view.
    if (tbAnswerPaneDraw(*this, event)) return true;
    return AUCarbonViewBase::HandleEvent(inHandlerRef, event);
}

void skelwingView::handleControlValueChange(TBControl* control, long value) {
    if (!control) return;
    // Must be caught before the base call below, since there is no parameter to write for this
    // button.
    if (control == static_cast<TBControl*>(colourButton)) {
        RGBColor scheme[3];
        switchColourScheme(value, scheme, kDefaultScheme);
        return;
    }
    // Every other control is bound: the base writes the user's edit to the unit.
    TBEditor::handleControlValueChange(control, value);
}
