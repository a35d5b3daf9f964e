#include "delayView.h"

#include <TBBottomLabel.h>
#include <TBGrommetKnob.h>
#include <TBLogo.h>
#include <TBSimpleLabel.h>
#include <TBTargetButton.h>
#include <TBTextButton.h>

#include <cstdlib>

#include "DelayParams.h"
#include "PaneDraw.h"

using namespace dly;

namespace {

struct KnobSpec {
    long x, y, size, id;
    bool log;
    const char* unit;
    const char* label;
};
// The four large knobs, then the six small ones.
constexpr KnobSpec kKnobs[10] = {
    {10, 36, 96, kTime, true, " ms", "time"},
    {113, 36, 96, kFeedback, false, " %", "feedback"},
    {216, 36, 96, kLfoFreq, true, " Hz", "lfo freq"},
    {319, 36, 96, kLfoDepth, false, " %", "lfo depth"},
    {5, 155, 66, kLfoShape, false, "", "lfo shape"},
    {75, 155, 66, kLfoPhase, false, "", "lfo phase"},
    {145, 155, 66, kAutoTime, false, " %", "auto time"},
    {215, 155, 66, kFilterFreq, true, " Hz", "filter freq"},
    {285, 155, 66, kResonance, false, " %", "resonance"},
    {355, 155, 66, kMix, false, " %", "mix"},
};
constexpr int kShapeKnob = 4;
constexpr const char* kShapeNames[7] = {"sine", "triangle", "square", "ramp up", "ramp down", "random", "random"};

struct SwitchSpec {
    long x, width, id;
    const char* off;
    const char* on;
};
constexpr SwitchSpec kSwitches[5] = {
    {5, 85, kPolarity, "feedback -", "feedback +"}, {95, 60, kFreeze, "freeze", "freeze"},
    {160, 75, kTimeLock, "time lock", "time lock"}, {240, 70, kLfoLock, "lfo lock", "lfo lock"},
    {315, 80, kTwoHead, "one head", "two head"},
};

UInt16 randomComponent() { return static_cast<UInt16>(std::rand() % 0xFFFF); }

}  // namespace

delayView::delayView(ComponentInstance inInstance) : TBEditor(inInstance) {}

delayView::~delayView() {
    for (TBControl*& c : controls_) {
        delete c;
        c = nullptr;
    }
}

void delayView::setColours(RGBColor back, RGBColor fore, RGBColor hilite) {
    setBackColor(back);
    setForeColor(fore);
    setHiliteColor(hilite);
}

OSStatus delayView::CreateUI(Float32 inXOffset, Float32 inYOffset) {
    UInt32 channels = 0, size = sizeof channels;
    if (AudioUnitGetProperty(GetEditAudioUnit(), kChannelCountProperty, kAudioUnitScope_Global, 0, &channels, &size) !=
        noErr)
        channels = 0;
    channelCount = channels;
    if (channelCount == 0) return kAudioUnitErr_FailedInitialization;

    setColours(kDefaultBack, kDefaultFore, kDefaultHilite);
    TBEditor::CreateUI(inXOffset, inYOffset);
    updateDisplays();
    if (ControlRef pane = GetCarbonPane()) {
        Rect area;
        SetRect(&area, SInt16(inXOffset), SInt16(inYOffset), SInt16(inXOffset + kWidth), SInt16(inYOffset + kHeight));
        SetControlBounds(pane, &area);
    }

    auto add = [this](auto* control) {
        controls_.push_back(control);
        return control;
    };
    logo = add(new TBLogo(this, 5, 5, 415, 26));
    logo->setNameStr("+ d e l a y");
    for (int i = 0; i < 4; ++i) {
        const KnobSpec& k = kKnobs[i];
        knobs[i] = add(new TBGrommetKnob(this, k.x, k.y, k.size, k.size, k.id, k.log ? 1 : 0));
        knobs[i]->setLabelStr(k.unit);
    }
    for (int i = 0; i < 4; ++i) {
        labels[i] = add(new TBSimpleLabel(this, kKnobs[i].x - 1, 134, 98, 14));
        labels[i]->setNameStr(kKnobs[i].label);
    }
    for (int i = 4; i < 10; ++i) {
        const KnobSpec& k = kKnobs[i];
        knobs[i] = add(new TBGrommetKnob(this, k.x, k.y, k.size, k.size, k.id, k.log ? 1 : 0));
        knobs[i]->setLabelStr(k.unit);
    }
    knobs[kShapeKnob]->setIndexText(1);
    for (long index = 0; index < 7; ++index) knobs[kShapeKnob]->setIndexString(kShapeNames[index], index);
    for (int i = 4; i < 10; ++i) {
        labels[i] = add(new TBSimpleLabel(this, kKnobs[i].x, 221, 66, 16));
        labels[i]->setNameStr(kKnobs[i].label);
    }
    for (int i = 0; i < 5; ++i) {
        const SwitchSpec& s = kSwitches[i];
        switches[i] = add(new TBTextButton(this, s.x, 242, s.width, 18, s.id));
        switches[i]->setNameStr(s.off);
        switches[i]->setOnStr(s.on);
    }
    colourButton = add(new TBTargetButton(this, 400, 242, 18, 18, -1));
    colourButton->setNameStr("");
    bottomLabel = add(new TBBottomLabel(this, 0, 265, 425, 10));
    bottomLabel->setNameStr("delay - tamblor");

    updateDisplays();
    return noErr;
}

bool delayView::HandleEvent(EventHandlerCallRef inHandlerRef, EventRef event) {
    if (delayview::drawPane(GetCarbonPane(), event)) return true;
    return AUCarbonViewBase::HandleEvent(inHandlerRef, event);
}

TBControl* delayView::controlFor(long id) const {
    for (int i = 0; i < 10; ++i)
        if (kKnobs[i].id == id) return static_cast<TBControl*>(knobs[i]);
    for (int i = 0; i < 5; ++i)
        if (kSwitches[i].id == id) return static_cast<TBControl*>(switches[i]);
    return nullptr;
}

void delayView::HandleParameterChange(AudioUnitParameter parameter, UInt64 hostTime, float value) {
    if (parameter.mParameterID >= static_cast<AudioUnitParameterID>(kNumParams)) return;
    TBEditor::HandleParameterChange(parameter, hostTime, value);
}

void delayView::handleControlValueChange(TBControl* control, long value) {
    if (!control) return;
    if (control == static_cast<TBControl*>(colourButton)) {
        if (value < 1) {
            setColours(kDefaultBack, kDefaultFore, kDefaultHilite);
        } else {
            UInt16 c[9];
            for (UInt16& v : c) v = randomComponent();
            setColours({c[0], c[1], c[2]}, {c[3], c[4], c[5]}, {c[6], c[7], c[8]});
        }
        if (IsCompositWindow()) HIViewSetNeedsDisplay(GetCarbonPane(), true);
        else DrawControls(GetCarbonWindow());
        return;
    }
    TBEditor::handleControlValueChange(control, value);
}
