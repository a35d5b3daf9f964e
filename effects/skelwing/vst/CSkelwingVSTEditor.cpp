#include "CSkelwingVSTEditor.h"

#include "ControlValue.h"
#include "ISkelwingProcess.h"
#include "Skelwing.h"

// Shift makes this module's knob drags finer.
TAMBLOR_VG_FINE_DRAG_MODIFIER(kShift)

namespace {

constexpr long kLabelTag = -99;
constexpr long kLogoTag = -1;
const CColor kDefaultPalette[4] = {{102, 222, 200, 255}, {154, 233, 126, 255}, {255, 150, 0, 255}, {0, 0, 0, 255}};

struct KnobLayout {
    long left;
    VstInt32 index;
};
const KnobLayout kKnobs[6] = {
    {5, Skelwing::kTime},     {75, Skelwing::kPitchFactor}, {145, Skelwing::kFeedback},
    {215, Skelwing::kOctave}, {285, Skelwing::kLoopDepth},  {355, Skelwing::kMix},
};

// The range a knob's own read-out would span (the effect writes its text): the parameter's range, the
// time's exponent span, or 0..1 for the ratio step.
struct DisplayRange {
    float min, max;
};
DisplayRange displayRange(const skw::ParamDef& p) {
    if (p.scale == skw::Scale::logTime) return {0, float(skw::kTimeScale.span)};
    if (p.scale == skw::Scale::ratioStep) return {0, 1};
    return {p.minValue, p.maxValue};
}

bool isParameterTag(long tag) { return tag >= Skelwing::kTime && tag <= Skelwing::kMidiTuning; }

}  // namespace

CSkelwingVSTEditor::CSkelwingVSTEditor(ISkelwingProcess* process, Skelwing* fx)
    : CVGEditor(fx, process, kWidth, kHeight, kDefaultPalette) {
    touchResourceFile();
}

CSkelwingVSTEditor::~CSkelwingVSTEditor() = default;

bool CSkelwingVSTEditor::open(void* window) {
    auto* fx = static_cast<Skelwing*>(effect);
    if (!fx) return false;
    beginOpen(window);
    openFrame(window, CColor{255, 255, 255, 255});
    addLogo(CRect(5, 5, 420, 31), kLogoTag, "+ s k e l w i n g");

    char text[256];
    for (int i = 0; i < 6; ++i) {
        const KnobLayout& k = kKnobs[i];
        knobs[i] = new VGGrommetKnob(CRect(k.left, 36, k.left + 66, 102), this, k.index, palette, fx);
        const skw::ParamDef& p = Skelwing::paramDef(k.index);
        const DisplayRange range = displayRange(p);
        knobs[i]->setDisplayMin(range.min);
        knobs[i]->setDisplayMax(range.max);
        if (p.scale == skw::Scale::whole) knobs[i]->setIntegerSnap(true);
        text[0] = 0;
        fx->getParameterLabel(k.index, text);
        knobs[i]->setUnitText(text);
        knobs[i]->setValue(fx->getParameter(k.index));
        frame->addView(knobs[i]);
        // The last label stops a pixel short, as the window's layout has it.
        labels[i] = new VGSimpleLabel(CRect(k.left, 102, k.left + 66, i == 5 ? 117 : 118), this, kLabelTag, palette);
        text[0] = 0;
        fx->getParameterName(k.index, text);
        labels[i]->setLabelText(text);
        frame->addView(labels[i]);
    }

    timeLockButton = new VGTextButton(CRect(5, 122, 80, 140), this, Skelwing::kTimeLock, palette);
    timeLockButton->setLabelText(Skelwing::paramDef(Skelwing::kTimeLock).button.off);
    timeLockButton->setOnText(Skelwing::paramDef(Skelwing::kTimeLock).button.on);
    timeLockButton->setValue(fx->getParameter(Skelwing::kTimeLock));
    frame->addView(timeLockButton);
    midiButton = new VGTextButton(CRect(85, 122, 165, 140), this, Skelwing::kMidiTuning, palette);
    midiButton->setLabelText(Skelwing::paramDef(Skelwing::kMidiTuning).button.off);
    midiButton->setOnText(Skelwing::paramDef(Skelwing::kMidiTuning).button.on);
    midiButton->setValue(fx->getParameter(Skelwing::kMidiTuning));
    frame->addView(midiButton);

    addColourButton(CRect(400, 122, 418, 140), kColourTag, 0);
    addBottomLabel(CRect(0, 145, 425, 155), kLabelTag, "skelwing  -  pitch-shifting delay  -  tamblor audio tools");

    for (VstInt32 index : {2, 4, 3, 6, 8, 9, 7, 5}) loadHostControl(index, controlFor(index));
    opened = true;
    endOpen();
    return true;
}

CControl* CSkelwingVSTEditor::controlFor(VstInt32 index) const {
    if (!frame) return nullptr;
    if (index >= Skelwing::kTime && index <= Skelwing::kMix) return knobs[index - Skelwing::kTime];
    if (index == Skelwing::kTimeLock) return timeLockButton;
    if (index == Skelwing::kMidiTuning) return midiButton;
    return nullptr;
}

void CSkelwingVSTEditor::forgetControls() {
    opened = false;
    timeLockButton = midiButton = nullptr;
    for (int i = 0; i < 6; ++i) knobs[i] = nullptr, labels[i] = nullptr;
}

void CSkelwingVSTEditor::valueChanged(CDrawContext*, CControl* control) {
    if (!control) return;
    const long tag = control->getTag();
    if (tag == kColourTag) {
        showColourScheme(control->getValue() > 0.5f);
        return;
    }
    // The logo and the labels carry no parameter: a click on them changes nothing.
    if (!isParameterTag(tag)) return;
    const float value = control->getValue();
    if (ownerProcess) ownerProcess->setControlValue(int32_t(tag), controlFloatToLong(value));
    effect->setParameterAutomated(VstInt32(tag), value);
    control->setDirty(true);
}

void CSkelwingVSTEditor::setParameter(VstInt32 index, float value) {
    if (!frame) return;
    effect->setParameter(index, value);
    if (CControl* c = controlFor(index)) c->setValue(effect->getParameter(index));
}

void CSkelwingVSTEditor::beginControlEdit(VstInt32 index) {
    if (ownerProcess && isParameterTag(index)) ownerProcess->touchControl(index);
}

void CSkelwingVSTEditor::endControlEdit(VstInt32 index) {
    if (ownerProcess && isParameterTag(index)) ownerProcess->releaseControl(index);
}
