/*
 * Lays out the binaural window at fixed pixel boxes and keeps its controls in step with the effect
 * and the host. A user's move arrives in valueChanged and leaves as a 32-bit host control value; a
 * host-side change arrives in setParameter, which writes the effect first and the matching control
 * after it. The envelope takes another path: it edits the effect itself, and envelopeEdited then
 * reports the points that moved. Between these events a timed idle refresh copies live values from
 * the effect into the window. The control pointers are valid only while the frame exists.
 */
#include "CVSTEditor.h"

#include "ControlValue.h"
#include "IBinauralProcess.h"
#include "ShellEditorParts.h"
#include "binaural.h"

namespace {

// The envelope parameters must stay numbered without a gap, because the code reaches each one as
// this first index plus an offset: offset 8 is 9 + 8 = 17, the first time.
constexpr int32_t kFirstEnvelopeControl = binaural::kPointValue1;  // values 9..16, then times 17..24
constexpr int32_t kLastEnvelopeControl = binaural::kPointTime8;
constexpr int kEnvelopeControls = kLastEnvelopeControl - kFirstEnvelopeControl + 1;

// Tags of the controls that are not host controls of their own.
enum : long {
    // These must differ from the parameter indices, since valueChanged switches on both kinds in
    // one statement.
    kTagBottomLabel = 999,
    kTagLabel = 1000,
    kTagSpect = 1001,
    kTagEnvelope = 1003,
    kTagMeter = 1005,
    kTagFilterOne = 1006,
    kTagColour = 1206,
    kTagLogo = 1234,
    kTagFilterTwo = 2006,
};

// The base class keeps a pointer to this table, so it needs static storage and four entries.
const CColor kDefaultPalette[4] = {{240, 145, 116, 255}, {232, 133, 10, 255}, {203, 0, 40, 255}, {0, 0, 0, 255}};

// The envelope writes the effect directly. In an RTAS host every point it moves must also become an edit of
// the matching host control, or the controls state, automation and the next host-side echo would undo it.
class BinauralEnvelope : public VGEnvelope {
public:
    // The base takes the first time parameter before the first value parameter, 17 and then 9, the
    // reverse of their numeric order.
    BinauralEnvelope(const CRect& size, CVSTEditor* editor, AudioEffect* effect, long tag, CColor* palette)
        : VGEnvelope(size, effect, editor, tag, palette, binaural::kPointTime1, binaural::kPointValue1),
          editor(editor) {}

    // The single value v does not say which points moved, so all sixteen parameters are read from
    // the effect on both sides of the base call and the two snapshots are compared.
    void setValue(float v) override {
        float before[kEnvelopeControls], after[kEnvelopeControls];
        for (int k = 0; k < kEnvelopeControls; ++k) before[k] = effect->getParameter(kFirstEnvelopeControl + k);
        VGEnvelope::setValue(v);
        for (int k = 0; k < kEnvelopeControls; ++k) after[k] = effect->getParameter(kFirstEnvelopeControl + k);
        editor->envelopeEdited(before, after);
    }

private:
    CVSTEditor* editor;
};

// The tag doubles as the effect's parameter index. The maximum comes before the minimum, so a call
// reads 180, -180.
void setKnob(VGGrommetKnob* knob, binaural* fx, long tag, float displayMax, float displayMin) {
    // Zeroed so that the unit is an empty string if the effect writes nothing.
    char text[64] = {};
    knob->setValue(fx->getParameter(VstInt32(tag)));
    fx->getParameterLabel(VstInt32(tag), text);
    knob->setUnitText(text);
    knob->setDisplayMax(displayMax);
    knob->setDisplayMin(displayMin);
}

// Here tag is the parameter whose name is shown, not the tag of the label control itself.
void setKnobLabel(VGSimpleLabel* label, binaural* fx, long tag) {
    char text[64] = {};
    fx->getParameterName(VstInt32(tag), text);
    label->setLabelText(text);
}

// The edit gesture of a control: the filter buttons both edit host control 6.
VstInt32 hostControlOfTag(VstInt32 tag) {
    // Tags 1006 and 2006 both give 6, so a gesture names the same host control that valueChanged
    // writes; other tags pass through unchanged.
    return tag == kTagFilterOne || tag == kTagFilterTwo ? binaural::kFilterNumber : tag;
}

}  // namespace

// No control is built here: the pointers stay null until open creates the frame.
CVSTEditor::CVSTEditor(IBinauralProcess* process, binaural* fx)
    : CVGEditor(fx, process, kWidth, kHeight, kDefaultPalette) {
    touchResourceFile();
}

CVSTEditor::~CVSTEditor() = default;

bool CVSTEditor::open(void* window) {
    auto* fx = static_cast<binaural*>(effect);
    // Leaving before beginOpen means the resource file has not been switched yet; past this point
    // there is no early return, so endOpen is reached.
    if (!fx) return false;
    beginOpen(window);
    // Starts the refresh interval at opening, so the first idle refresh waits a full interval.
    lastRefresh = shellEditorMicroseconds();

    openFrame(window, CColor{255, 255, 255, 255});
    addLogo(CRect(5, 5, 430, 31), kTagLogo, "+ b i n a u r a l");
    addSplash(CRect(5, 5, 430, 26));

    // The display gets addresses of the effect's own buffers instead of copies, so the effect must
    // outlive the open window.
    spectData.bins = fx->halfSize;
    spectData.panes = 2;
    spectData.channels = 2;
    spectData.spectTopDb = 0;
    spectData.spectBottomDb = -96;
    spectData.curveTopDb = 0;
    spectData.curveBottomDb = -96;
    spectData.curveMode = 1;
    // The zero words and scaleHalf are members, not locals, because the display still needs their
    // addresses after open returns.
    spectData.edited = &zeroWords[0];
    // A1 and B1 share the one input spectrum, while A2 and B2 take the separate left and right
    // results.
    spectData.spectA1 = fx->inputSpectrum;
    spectData.spectB1 = fx->inputSpectrum;
    spectData.spectA2 = fx->displayLeft;
    spectData.spectB2 = fx->displayRight;
    spectData.curve1 = fx->filterSpectrum[0];
    spectData.curve2 = fx->filterSpectrum[1];
    spectData.overlay1 = nullptr;
    spectData.overlay2 = nullptr;
    spectData.norm = nullptr;
    // With no current table there is no input gain to point at, so the member holding 0.5 keeps
    // the pointer usable.
    spectData.gain = fx->currentTable ? &fx->currentTable->inputGain : &scaleHalf;
    spectData.scale1 = &scaleHalf;
    spectData.scale2 = &scaleHalf;
    spectData.rotation = &zeroWords[1];
    spectData.logScale = &zeroWords[2];
    spectData.sampleRate = fx->getSampleRate();
    spect = new VGSpect(CRect(5, 33, 205, 233), this, kTagSpect, palette, &spectData);
    frame->addView(spect);

    envelope = new BinauralEnvelope(CRect(210, 33, 410, 233), this, fx, kTagEnvelope, palette);
    frame->addView(envelope);

    azimuthKnob = new VGGrommetKnob(CRect(5, 234, 71, 300), this, binaural::kAngle, palette, fx);
    setKnob(azimuthKnob, fx, binaural::kAngle, 180, -180);
    frame->addView(azimuthKnob);
    azimuthLabel = new VGSimpleLabel(CRect(5, 300, 65, 315), this, kTagLabel, palette);
    setKnobLabel(azimuthLabel, fx, binaural::kAngle);
    frame->addView(azimuthLabel);

    gainKnob = new VGGrommetKnob(CRect(75, 234, 141, 300), this, binaural::kGain, palette, fx);
    setKnob(gainKnob, fx, binaural::kGain, 12, -12);
    frame->addView(gainKnob);
    gainLabel = new VGSimpleLabel(CRect(75, 300, 135, 315), this, kTagLabel, palette);
    setKnobLabel(gainLabel, fx, binaural::kGain);
    frame->addView(gainLabel);

    const float filter = fx->getParameter(binaural::kFilterNumber);
    // Both filter buttons stand for parameter 6, so each needs its own tag to be told apart in
    // valueChanged; the sync button can carry its parameter index directly. A filter value of 0
    // lights the first button, 1 the second.
    filterOneButton = new VGTextButton(CRect(142, 240, 207, 258), this, kTagFilterOne, palette);
    filterOneButton->setLabelText("filter one");
    filterOneButton->setOnText("filter one");
    filterOneButton->setValue(filter < 0.5f ? 1.f : 0.f);
    frame->addView(filterOneButton);
    filterTwoButton = new VGTextButton(CRect(142, 263, 207, 281), this, kTagFilterTwo, palette);
    filterTwoButton->setLabelText("filter two");
    filterTwoButton->setOnText("filter two");
    filterTwoButton->setValue(filter > 0.5f ? 1.f : 0.f);
    frame->addView(filterTwoButton);
    syncButton = new VGTextButton(CRect(142, 286, 207, 304), this, binaural::kLfoTempo, palette);
    syncButton->setLabelText("lfo sync");
    syncButton->setOnText("lfo sync");
    syncButton->setValue(fx->getParameter(binaural::kLfoTempo) >= 0.5f ? 1.f : 0.f);
    frame->addView(syncButton);

    positionKnob = new VGGrommetKnob(CRect(210, 234, 276, 300), this, binaural::kLfoPosition, palette, fx);
    setKnob(positionKnob, fx, binaural::kLfoPosition, 1, 0);
    frame->addView(positionKnob);
    // Tag 1001 is also the spectrum display's. The display joined the frame earlier, so
    // controlWithTag(1001) finds it and not this label.
    positionLabel = new VGSimpleLabel(CRect(210, 300, 270, 315), this, 1001, palette);
    setKnobLabel(positionLabel, fx, binaural::kLfoPosition);
    frame->addView(positionLabel);

    speedKnob = new VGGrommetKnob(CRect(280, 234, 346, 300), this, binaural::kLfoSpeed, palette, fx);
    setKnob(speedKnob, fx, binaural::kLfoSpeed, 1, -1);
    frame->addView(speedKnob);
    speedLabel = new VGSimpleLabel(CRect(280, 300, 340, 315), this, 1002, palette);
    setKnobLabel(speedLabel, fx, binaural::kLfoSpeed);
    frame->addView(speedLabel);

    divideKnob = new VGGrommetKnob(CRect(350, 234, 416, 300), this, binaural::kLfoDivide, palette, fx);
    setKnob(divideKnob, fx, binaural::kLfoDivide, 11, 1);
    divideKnob->setIntegerSnap(true);
    frame->addView(divideKnob);
    divideLabel = new VGSimpleLabel(CRect(350, 300, 410, 315), this, kTagLabel, palette);
    setKnobLabel(divideLabel, fx, binaural::kLfoDivide);
    frame->addView(divideLabel);

    meter = new VGVertMeter(CRect(415, 35, 432, 253), this, kTagMeter, palette);
    meter->setValue(0);
    frame->addView(meter);
    // Off matches the default palette that beginOpen has just set.
    addColourButton(CRect(415, 300, 432, 317), kTagColour, 0);
    addBottomLabel(CRect(0, 320, 435, 330), kTagBottomLabel,
                   "binaural  -  head-related filtering  -  tamblor audio tools");

    // Runs after every control exists, and replaces the values just read from the effect with the
    // host's; without a process the effect's values stand.
    if (ownerProcess) loadFromHostControls();
    endOpen();
    return true;
}

// "filter one" shows the filter control complemented: on while the control is off.
void CVSTEditor::loadFromHostControls() {
    struct Pair {
        int32_t index;
        CControl* control;
    };
    // Filter control 6 has two rows, one for each button. The envelope has none, as it works on
    // the effect's parameters directly.
    const Pair pairs[] = {{binaural::kAngle, azimuthKnob},
                          {binaural::kGain, gainKnob},
                          {binaural::kLfoTempo, syncButton},
                          {binaural::kLfoDivide, divideKnob},
                          {binaural::kFilterNumber, filterTwoButton},
                          {binaural::kFilterNumber, filterOneButton},
                          {binaural::kLfoPosition, positionKnob},
                          {binaural::kLfoSpeed, speedKnob}};
    // The button pointer decides the complement, because the index is the same in both filter
    // rows.
    for (const Pair& p : pairs) loadHostControl(p.index, p.control, p.control == filterOneButton);
}

// Only drops the pointers: the frame deletes the controls, so a delete here would free them twice.
// A new control member needs its line here too.
void CVSTEditor::forgetControls() {
    syncButton = filterOneButton = filterTwoButton = nullptr;
    divideKnob = azimuthKnob = gainKnob = speedKnob = positionKnob = nullptr;
    divideLabel = azimuthLabel = gainLabel = speedLabel = positionLabel = nullptr;
    meter = nullptr;
    spect = nullptr;
    envelope = nullptr;
}

// Uses the control pointers unchecked, which relies on being called only while the window is open.
void CVSTEditor::idleOpen() {
    if (!shellRefreshDue(lastRefresh)) return;
    auto* fx = static_cast<binaural*>(effect);
    azimuthKnob->setValue(fx->getParameter(binaural::kAngle));
    speedKnob->setValue(fx->getParameter(binaural::kLfoSpeed));
    positionKnob->setValue(fx->getParameter(binaural::kLfoPosition));
    envelope->setCursor(fx->getParameter(binaural::kLfoPosition));
    meter->setValue(fx->getMeterLevel(1));
    // The display reads the effect's buffers through spectData, so marking it for redraw is enough
    // and nothing is copied.
    spect->setDirty(true);
}

void CVSTEditor::valueChanged(CDrawContext* /*context*/, CControl* control) {
    if (!control) return;
    const long tag = control->getTag();
    switch (tag) {
    case binaural::kGain:
    case binaural::kAngle:
    case binaural::kLfoTempo:
    case binaural::kLfoDivide:
    case binaural::kLfoSpeed:
    case binaural::kLfoPosition:
        // The 0..1 position is spread over the full 32-bit range: 0.75 is sent as 1073741823.
        if (ownerProcess) ownerProcess->setControlValue(int32_t(tag), controlFloatToLong(control->getValue()));
        break;
    case kTagFilterOne:
        // Sends the opposite of the button: switched on it sends 0 as the lowest control value,
        // switched off it sends 1 as the highest.
        if (ownerProcess)
            ownerProcess->setControlValue(binaural::kFilterNumber,
                                          controlFloatToLong(control->getValue() == 0.f ? 1.f : 0.f));
        break;
    case kTagFilterTwo:
        if (ownerProcess)
            ownerProcess->setControlValue(binaural::kFilterNumber, controlFloatToLong(control->getValue()));
        break;
    // The colour scheme belongs to the window alone, so no host control is written.
    case kTagColour: showColourScheme(control->getValue() > 0.5f); break;
    default: break;
    }
}

void CVSTEditor::setParameter(VstInt32 index, float value) {
    // With the window closed the call ends here, before the effect is written.
    if (!frame) return;
    auto* fx = static_cast<binaural*>(effect);
    // The effect goes first because the cursor below is read back from it and the envelope and
    // spectrum redraw from its state.
    fx->setParameter(index, value);
    switch (index) {
    case binaural::kGain: gainKnob->setValue(value); break;
    case binaural::kAngle:
        azimuthKnob->setValue(value);
        spect->setDirty(true);
        break;
    case binaural::kLfoTempo: syncButton->setValue(value); break;
    case binaural::kLfoDivide: divideKnob->setValue(value); break;
    case binaural::kFilterNumber:
        // The two buttons mirror each other: 0 gives second off and first on, 1 gives the reverse.
        filterTwoButton->setValue(value);
        filterOneButton->setValue(value == 0.f ? 1.f : 0.f);
        break;
    case binaural::kLfoSpeed: speedKnob->setValue(value); break;
    case binaural::kLfoPosition:
        positionKnob->setValue(value);
        envelope->setCursor(fx->getParameter(binaural::kLfoPosition));
        break;
    default:
        // Indices 9 to 24 have no control of their own, so the whole envelope is redrawn.
        if (index >= kFirstEnvelopeControl && index <= kLastEnvelopeControl) envelope->setDirty(true);
        break;
    }
}

void CVSTEditor::beginControlEdit(VstInt32 index) {
    if (ownerProcess) ownerProcess->touchControl(hostControlOfTag(index));
}

void CVSTEditor::endControlEdit(VstInt32 index) {
    // Must map the tag just as beginControlEdit does, or the touched filter control would not be
    // the one released.
    if (ownerProcess) ownerProcess->releaseControl(hostControlOfTag(index));
}

void CVSTEditor::envelopeEdited(const float* before, const float* after) {
    if (!ownerProcess) return;  // without a host the effect is all there is
    for (int k = 0; k < kEnvelopeControls; ++k) {
        // Both snapshots come from the same getter, so an exact comparison finds the untouched
        // points and spares them a host edit.
        if (after[k] == before[k]) continue;
        const int32_t index = kFirstEnvelopeControl + k;
        // Each moved point gets a complete gesture of its own. If the third point moves both ways,
        // k = 2 and k = 10 differ, and controls 11 and 19 are edited.
        ownerProcess->touchControl(index);
        ownerProcess->setControlValue(index, controlFloatToLong(after[k]));
        ownerProcess->releaseControl(index);
    }
}

// Gives the first match in frame order, skipping views that are not controls. Tag 1000 is on three
// labels, so it finds the azimuth one.
CControl* CVSTEditor::controlWithTag(long tag) const {
    if (!frame) return nullptr;
    for (long i = 0; i < frame->getNbViews(); ++i)
        if (auto* c = dynamic_cast<CControl*>(frame->getView(i)); c && c->getTag() == tag) return c;
    return nullptr;
}
