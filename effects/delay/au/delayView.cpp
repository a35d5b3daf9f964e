/*
 * Builds the delay's window from two constant tables, one for knobs and one for switches, so a
 * control's place, parameter id and text sit in one row. CreateUI walks the tables to make the
 * controls, and controlFor searches the same tables to get from a parameter id back to its
 * control. Changes from the host are filtered by id and then passed to the TBEditor base.
 */
#include "delayView.h"

#include <TBBottomLabel.h>
#include <TBGrommetKnob.h>
#include <TBLogo.h>
#include <TBSimpleLabel.h>
#include <TBTextButton.h>

#include "DelayParams.h"

using namespace dly;

namespace {

// The id ties the knob to its parameter; x, y and size are pixels, with size used for both width
// and height.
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
// A row index in kKnobs, not a parameter id: the lfo shape knob is row 4 while kLfoShape is 6.
constexpr int kShapeKnob = 4;
// One name for each whole value in the parameter's range of 0 to 6; 5 and 6 both read "random".
constexpr const char* kShapeNames[7] = {"sine", "triangle", "square", "ramp up", "ramp down", "random", "random"};

struct SwitchSpec {
    long x, width, id;
    const char* off;
    const char* on;
};
// Row order fixes the order of the switches array. Where off and on texts are equal, the caption
// stays the same in both states.
constexpr SwitchSpec kSwitches[5] = {
    {5, 85, kPolarity, "feedback -", "feedback +"}, {95, 60, kFreeze, "freeze", "freeze"},
    {160, 75, kTimeLock, "time lock", "time lock"}, {240, 70, kLfoLock, "lfo lock", "lfo lock"},
    {315, 80, kTwoHead, "one head", "two head"},
};

}  // namespace

delayView::delayView(ComponentInstance inInstance) : DelayViewBase(inInstance, kWidth, kHeight) {}

OSStatus delayView::CreateUI(Float32 inXOffset, Float32 inYOffset) {
    // Any nonzero status from the base stops here, before a control is made.
    if (const OSStatus refused = beginUI(inXOffset, inYOffset)) return refused;
    logo = add(new TBLogo(this, 5, 5, 415, 26));
    logo->setNameStr("+ d e l a y");
    for (int i = 0; i < 4; ++i) {
        const KnobSpec& k = kKnobs[i];
        knobs[i] = add(new TBGrommetKnob(this, k.x, k.y, k.size, k.size, k.id, k.log ? 1 : 0));
        knobs[i]->setLabelStr(k.unit);
    }
    for (int i = 0; i < 4; ++i) {
        // One pixel wider than the knob on each side: the knob at x 10 spans 10 to 106, its label
        // 9 to 107.
        labels[i] = add(new TBSimpleLabel(this, kKnobs[i].x - 1, 134, 98, 14));
        labels[i]->setNameStr(kKnobs[i].label);
    }
    for (int i = 4; i < 10; ++i) {
        const KnobSpec& k = kKnobs[i];
        knobs[i] = add(new TBGrommetKnob(this, k.x, k.y, k.size, k.size, k.id, k.log ? 1 : 0));
        knobs[i]->setLabelStr(k.unit);
    }
    knobs[kShapeKnob]->setIndexText(1);
    // Index text is switched on just before, and each name is stored under the parameter value it
    // stands for.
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
    addColourButton(400, 242);
    bottomLabel = add(new TBBottomLabel(this, 0, 265, 425, 10));
    bottomLabel->setNameStr("delay - tamblor");

    // Comes last, once every control exists.
    updateDisplays();
    return noErr;
}

TBControl* delayView::controlFor(long id) const {
    // Table and array share their index, so a matching row gives the control directly. Before
    // CreateUI the arrays hold null, and so does the result.
    for (int i = 0; i < 10; ++i)
        if (kKnobs[i].id == id) return static_cast<TBControl*>(knobs[i]);
    for (int i = 0; i < 5; ++i)
        if (kSwitches[i].id == id) return static_cast<TBControl*>(switches[i]);
    return nullptr;
}

void delayView::HandleParameterChange(AudioUnitParameter parameter, UInt64 hostTime, float value) {
    // Ids outside this unit's parameters are dropped before the base sees them.
    if (parameter.mParameterID >= static_cast<AudioUnitParameterID>(kNumParams)) return;
    TBEditor::HandleParameterChange(parameter, hostTime, value);
}
