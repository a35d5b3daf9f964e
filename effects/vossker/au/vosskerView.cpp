/*
 * Lays out the delay's editor from constant tables and keeps its controls findable by parameter
 * id. CreateUI makes the knobs, labels and buttons and stores the knobs in table order but the
 * pitch buttons by pitch class; controlFor depends on both orders. A click on the tuning button
 * also rewrites the pitch captions, as cents or as ratios.
 */
#include "vosskerView.h"

#include <TBBottomLabel.h>
#include <TBGrommetKnob.h>
#include <TBLogo.h>
#include <TBSimpleLabel.h>
#include <TBTextButton.h>

#include "VosskerParams.h"

using namespace vsk;

namespace {

// One knob: its top left corner, the parameter it edits, whether it gets the logarithmic flag, and
// the text set as its unit label.
struct KnobSpec {
    long x, y, id;
    bool log;
    const char* unit;
};
// The top row, then the bottom row; their labels in the same order.
constexpr KnobSpec kKnobs[12] = {
    // clang-format off
    {6, 36, kTime, true, " ms"},           {76, 36, kTimeVari, false, " %"},   {146, 36, kFeedback, false, " %"},
    {216, 36, kFilterFreq, true, " Hz"},   {286, 36, kResonance, false, " %"}, {356, 36, kMix, false, " %"},
    {6, 168, kDensity, false, " %"},       {76, 168, kGrainSize, false, " %"}, {146, 168, kGStartVari, false, " %"},
    {216, 168, kOctave, false, ""},        {286, 168, kOctVari, false, ""},    {356, 168, kGReversal, false, " %"},
    // clang-format on
};
// Entry i names the knob in kKnobs[i], and labelRow takes the label's x from there too, so a knob
// that moves in one table must move in both.
constexpr const char* kLabels[12] = {"time",    "time vari",  "feedback",     "filter freq", "resonance", "mix",
                                     "density", "grain size", "g start vari", "octave",      "oct vari",  "g reversal"};

// The pitch switches in creation order: the sharps above, the naturals below, as on a keyboard.
struct PitchSpec {
    int pitchClass;
    long x, y, width;
    const char* caption;
};
// The order here matters only for creation; pitchClass decides which parameter a button edits and
// where it is stored. The captions are cents, 100 for each pitch class.
constexpr PitchSpec kPitches[12] = {
    // clang-format off
    {1, 30, 122, 61, "100"},  {3, 95, 122, 56, "300"},  {6, 215, 122, 56, "600"}, {8, 275, 122, 56, "800"},
    {10, 335, 122, 56, "1000"}, {0, 5, 143, 56, "  0"}, {2, 65, 143, 56, "200"},  {4, 125, 143, 56, "400"},
    {5, 185, 143, 56, "500"}, {7, 245, 143, 56, "700"}, {9, 305, 143, 56, "900"}, {11, 365, 143, 56, "1100"},
    // clang-format on
};
// Indexed by pitch class like kCentCaptions, not by the order of kPitches: entry 7 is "3/2" here
// and "700" there.
constexpr const char* kRatioCaptions[12] = {"1/1", "16/15", "9/8", "6/5", "5/4", "4/3",
                                            "7/5", "3/2",   "8/5", "5/3", "7/4", "15/8"};
constexpr const char* kCentCaptions[12] = {"0",   "100", "200", "300", "400",  "500",
                                           "600", "700", "800", "900", "1000", "1100"};

}  // namespace

vosskerView::vosskerView(ComponentInstance inInstance) : DelayViewBase(inInstance, kWidth, kHeight) {}

OSStatus vosskerView::CreateUI(Float32 inXOffset, Float32 inYOffset) {
    // Any status but zero ends the build before a control is made and goes back to the caller.
    if (const OSStatus refused = beginUI(inXOffset, inYOffset)) return refused;
    logo = add(new TBLogo(this, 5, 5, 415, 26));
    logo->setNameStr("+ v o s s k e r");
    // Makes six knobs starting at table index first: 0 for the top row, 6 for the bottom one.
    auto knobRow = [&](int first) {
        for (int i = first; i < first + 6; ++i) {
            const KnobSpec& k = kKnobs[i];
            knobs[i] = add(new TBGrommetKnob(this, k.x, k.y, 64, 64, k.id, k.log ? 1 : 0));
            knobs[i]->setLabelStr(k.unit);
        }
    };
    auto labelRow = [&](int first, long y, long height) {
        for (int i = first; i < first + 6; ++i) {
            labels[i] = add(new TBSimpleLabel(this, kKnobs[i].x, y, 64, height));
            labels[i]->setNameStr(kLabels[i]);
        }
    };
    knobRow(0);
    labelRow(0, 102, 14);
    for (const PitchSpec& p : kPitches) {
        TBTextButton* b = add(new TBTextButton(this, p.x, p.y, p.width, 18, kPitch0 + p.pitchClass));
        b->setNameStr(p.caption);
        b->setOnStr(p.caption);
        // Stored by class, so controlFor and relabelPitches can index without a search.
        pitchButtons[p.pitchClass] = b;
    }
    knobRow(6);
    // Index 9 is the octave knob in kKnobs and must follow it if the table is reordered. This sets
    // a step of one whole octave.
    knobs[9]->setIntegerIncrement(1);
    labelRow(6, 234, 16);
    tuningButton = add(new TBTextButton(this, 5, 254, 66, 18, kTuning));
    tuningButton->setNameStr("12tet");
    tuningButton->setOnStr("just");
    lockButton = add(new TBTextButton(this, 75, 254, 75, 18, kTimeLock));
    lockButton->setNameStr("t lock");
    lockButton->setOnStr("t lock");
    addColourButton(400, 254);
    bottomLabel = add(new TBBottomLabel(this, 0, 280, 425, 10));
    bottomLabel->setNameStr("vossker granular delay - tamblor");

    updateDisplays();
    return noErr;
}

// Finds the control for a parameter id, or null for an id outside the table. Pitch ids are
// contiguous, so kPitch0 + 7 maps straight to pitchButtons[7]. Knobs need the search because their
// table order differs from the ids: the filter frequency is parameter 10 but knob 3.
TBControl* vosskerView::controlFor(long id) const {
    if (id < 0 || id >= kNumParams) return nullptr;
    if (id >= kPitch0 && id < kPitch0 + 12) return static_cast<TBControl*>(pitchButtons[id - kPitch0]);
    if (id == kTuning) return static_cast<TBControl*>(tuningButton);
    if (id == kTimeLock) return static_cast<TBControl*>(lockButton);
    for (int i = 0; i < 12; ++i)
        if (kKnobs[i].id == id) return static_cast<TBControl*>(knobs[i]);
    return nullptr;
}

void vosskerView::HandleParameterChange(AudioUnitParameter parameter, UInt64 hostTime, float value) {
    // Ids from 26 up belong to no parameter of this unit and stop here, before the base class sees
    // them.
    if (parameter.mParameterID >= static_cast<AudioUnitParameterID>(kNumParams)) return;
    TBEditor::HandleParameterChange(parameter, hostTime, value);
}

void vosskerView::relabelPitches(bool just) {
    for (int k = 0; k < 12; ++k) {
        TBTextButton* b = pitchButtons[k];
        if (!b) continue;
        const char* caption = just ? kRatioCaptions[k] : kCentCaptions[k];
        // Both states get the same text, so switching a pitch on or off does not change its
        // caption.
        b->setNameStr(caption);
        b->setOnStr(caption);
        b->redraw();
    }
}

void vosskerView::handleControlValueChange(TBControl* control, long value) {
    // The null test comes first, so isUserEdit is only asked about a real control.
    const bool tuningClick = control && control == static_cast<TBControl*>(tuningButton) && isUserEdit(control);
    DelayViewBase::handleControlValueChange(control, value);
    // Only a click relabels: the captions follow the switch the user pressed, not host changes.
    if (tuningClick) {
        AudioUnitParameterValue now = 0;
        // Read back after the base class has handled the change, so the captions follow the value
        // the unit holds rather than the control's own: 1 shows ratios, 0 cents.
        AudioUnitGetParameter(GetEditAudioUnit(), kTuning, kAudioUnitScope_Global, 0, &now);
        relabelPitches(now > 0.5f);
    }
}
