#include "orvaneView.h"

#include <TBBottomLabel.h>
#include <TBButtonOne.h>
#include <TBButtonTwo.h>
#include <TBLogo.h>
#include <TBOrvane.h>
#include <TBPaneDraw.h>
#include <TBPlace.h>
#include <TBSliderTwo.h>
#include <TBVUBitMeter.h>

#include <cmath>

using namespace orvaneids;
using namespace orvane_layout;

namespace {

// A peak as the meter's fraction of full scale: a signal far over full scale, infinite or not a
// number still gives the meter a value it can hold.
float meterLevel(float peak) {
    if (!(peak > 0.f)) return 0.f;
    return peak < 1.f ? peak : 1.f;
}

}  // namespace

orvaneView::orvaneView(ComponentInstance inInstance) : TBEditor(inInstance) {}

orvaneView::~orvaneView() {
    for (TBControl* c : controls_) delete c;
}

OSStatus orvaneView::CreateUI(Float32 inXOffset, Float32 inYOffset) {
    UInt32 channels = 0, size = sizeof channels;
    if (AudioUnitGetProperty(GetEditAudioUnit(), kChannelCountProperty, kAudioUnitScope_Global, 0, &channels, &size) !=
        noErr)
        channels = 0;
    inputChannels = channels;
    if (inputChannels == 0) return kAudioUnitErr_FailedInitialization;

    takeColourScheme(kDefaultScheme);
    // Also makes the event listener and adds the property events.
    TBEditor::CreateUI(inXOffset, inYOffset);
    updateDisplays();

    // Tall enough for the controls under the scope, down to the bottom label.
    if (ControlRef pane = GetCarbonPane()) {
        Rect area;
        SetRect(&area, SInt16(inXOffset), SInt16(inYOffset), SInt16(inXOffset + kWidth), SInt16(inYOffset + kHeight));
        SetControlBounds(pane, &area);
    }

    auto add = [this](auto* control) {
        controls_.push_back(control);
        return control;
    };
    logo = add(tbPlace<TBLogo>(this, kLogo.au));
    logo->setNameStr(kLogoText.au);
    leftMeter = add(tbPlace<TBVUBitMeter>(this, kLeftMeter.au, kLeftMeterId));
    scope = add(tbPlace<TBOrvane>(this, kScope.au, historyL, historyR, OrvaneAnalysis::kHistory));
    showSampleCount();
    rightMeter = add(tbPlace<TBVUBitMeter>(this, kRightMeter.au, kRightMeterId));
    for (const Control& s : kControls) {
        TBSliderTwo* slider = add(tbPlace<TBSliderTwo>(this, s.at.au, s.param->au.id, false, s.param->au.viewWhole));
        slider->setNameStr(s.param->caption);
        slider->setLabelStr(s.param->unitText);
    }
    modeSwitch = add(tbPlace<TBButtonOne>(this, kModeSwitch.au, kModeSwitchId));
    modeSwitch->setNameStr(kModeOff.au);
    modeSwitch->setOnStr(kModeOn.au);
    static_cast<TBControl*>(modeSwitch)->setValue(0.f);
    colourButton = add(tbPlace<TBButtonTwo>(this, kColourButton.au, -1));
    colourButton->setNameStr("");
    bottomLabel = add(tbPlace<TBBottomLabel>(this, kCredits.au));
    bottomLabel->setNameStr(kCreditsText.au);

    updateDisplays();
    return noErr;
}

bool orvaneView::HandleEvent(EventHandlerCallRef inHandlerRef, EventRef event) {
    // The pane itself paints nothing: the controls cover it.
    if (tbTakePaneDraw(GetCarbonPane(), event, TBPaneFinish::synchronize)) return true;
    return TBEditor::HandleEvent(inHandlerRef, event);
}

void orvaneView::AddListenerEvents() {
    for (AudioUnitPropertyID id : {kHistoryLProperty, kHistoryRProperty}) {
        AudioUnitEvent e{};
        e.mEventType = kAudioUnitEvent_PropertyChange;
        e.mArgument.mProperty = {GetEditAudioUnit(), id, kAudioUnitScope_Global, 0};
        AUEventListenerAddEventType(eventListener, this, &e);
    }
}

void orvaneView::HandlePropertyChange(AudioUnitProperty property) {
    if (property.mPropertyID == kHistoryLProperty || property.mPropertyID == kHistoryRProperty) updateDisplays();
}

void orvaneView::HandleParameterChange(AudioUnitParameter parameter, UInt64 hostTime, float value) {
    // The slider shows the unit's value; the scope follows it.
    TBEditor::HandleParameterChange(parameter, hostTime, value);
    updateControl(value, long(parameter.mParameterID));
}

void orvaneView::showSampleCount() {
    if (!scope) return;
    AudioUnitParameterValue samples = 0;
    if (AudioUnitGetParameter(GetEditAudioUnit(), kSamplesParam, kAudioUnitScope_Global, 0, &samples) != noErr) return;
    // The scope never draws more pairs than its 512-sample copies hold, whatever a host has set.
    scope->setSamples(samples);
}

void orvaneView::updateControl(float /*value*/, long id) {
    if (id == kSamplesParam) showSampleCount();
}

void orvaneView::updateDisplays() {
    if (inUpdate) return;
    inUpdate = true;
    AudioUnit unit = GetEditAudioUnit();
    auto read = [unit](AudioUnitPropertyID id, void* out, UInt32 bytes) {
        UInt32 size = bytes;
        AudioUnitGetProperty(unit, id, kAudioUnitScope_Global, 0, out, &size);
    };
    read(kBitLevelsLProperty, bitLevelsL, kBitLevelBytes);
    read(kBitLevelsRProperty, bitLevelsR, kBitLevelBytes);
    read(kHistoryLProperty, historyL, kHistoryBytes);
    read(kHistoryRProperty, historyR, kHistoryBytes);
    read(kPeakLProperty, &peakL, sizeof peakL);
    read(kPeakRProperty, &peakR, sizeof peakR);

    if (scope) static_cast<TBControl*>(scope)->redraw();
    struct {
        TBVUBitMeter* meter;
        float peak;
        float* levels;
    } meters[2] = {{leftMeter, peakL, bitLevelsL}, {rightMeter, peakR, bitLevelsR}};
    for (auto& m : meters) {
        if (!m.meter) continue;
        static_cast<TBControl*>(m.meter)->setValue(meterLevel(m.peak));
        m.meter->setBitLevels(m.levels);
        static_cast<TBControl*>(m.meter)->redraw();
    }
    inUpdate = false;
}

void orvaneView::handleControlValueChange(TBControl* control, long value) {
    if (!control) return;
    if (control == static_cast<TBControl*>(modeSwitch)) {
        for (TBVUBitMeter* m : {leftMeter, rightMeter})
            if (m) m->setDecibelsOn(value < 1);
        control->redraw();
        // The switch's binding names no parameter of the unit: its value goes nowhere.
        return;
    }
    if (control == static_cast<TBControl*>(colourButton)) {
        RGBColor scheme[3];
        switchColourScheme(value, scheme, kDefaultScheme);
        return;
    }
    // The slider's and the meters' own bindings: the base writes what the user's hand does.
    TBEditor::handleControlValueChange(control, value);
    if (control == controlFor(kSamplesParam)) showSampleCount();
}
