/*
 * Builds the editor window from the orvane_layout tables and keeps it in step with the effect.
 * open() creates the controls, and idleOpen() then refreshes the scope and both meters from the
 * effect on each call. A slider move leaves through valueChanged() for the owning process, while
 * setParameter() writes a value into the effect, its control and the scope. The control pointers
 * are usable from open() until forgetControls() clears them.
 */
#include "COrvaneVSTEditor.h"

#include "ControlValue.h"
#include "IOrvaneProcess.h"
#include "orvane.h"

using namespace orvane_layout;

namespace {

const CColor kDefaultPalette[4] = {{13, 0, 39, 255}, {144, 8, 0, 255}, {80, 189, 216, 255}, {0, 0, 0, 255}};

// The scope's sample count for a value of parameter 2, as the effect maps it.
float samplesOf(float value) { return float(orvane_params::vstSamples(double(value))); }

}  // namespace

COrvaneVSTEditor::COrvaneVSTEditor(IOrvaneProcess* process, orvane* fx)
    : CVGEditor(fx, process, kWidth, kHeight, kDefaultPalette) {
    touchResourceFile();
}

COrvaneVSTEditor::~COrvaneVSTEditor() = default;

bool COrvaneVSTEditor::open(void* window) {
    auto* fx = static_cast<orvane*>(effect);
    // Refused before beginOpen(), so a missing effect leaves nothing half built.
    if (!fx) return false;
    beginOpen(window);
    openFrame(window, CColor{255, 255, 255, 255});
    addLogo(vstRect(kLogo.vst), -1, kLogoText.vst);
    meterLeft = new VGVUBitMeter(vstRect(kLeftMeter.vst), this, kLeftMeterId, palette);
    frame->addView(meterLeft);
    scope = new VGOrvane(vstRect(kScope.vst), this, kTagNone, palette, fx->historyL, fx->historyR,
                         OrvaneAnalysis::kHistory);
    // The scope wants a count, not the parameter value: 190/502 (about 0.378) becomes 190 + 10 =
    // 200 samples.
    scope->setSamples(samplesOf(fx->getParameter(orvane::kDisplay)));
    frame->addView(scope);
    meterRight = new VGVUBitMeter(vstRect(kRightMeter.vst), this, kRightMeterId, palette);
    frame->addView(meterRight);
    for (const Control& s : kControls) {
        const VstInt32 index = s.param->vst.slot;
        auto* slider = new VGSlider(vstRect(s.at.vst), this, index, palette);
        slider->setLabelText(s.param->caption);
        slider->setUnitText(s.param->unitText);
        slider->setValue(fx->getParameter(index));
        slider->setValueMin(float(s.param->minValue));
        slider->setValueMax(float(s.param->maxValue));
        frame->addView(slider);
        showParameterOn(index, slider);
    }
    modeButton = new VGTextButton(vstRect(kModeSwitch.vst), this, kModeSwitchId, palette);
    modeButton->setLabelText(kModeOff.vst);
    modeButton->setOnText(kModeOn.vst);
    modeButton->setValue(0.f);
    frame->addView(modeButton);
    addColourButton(vstRect(kColourButton.vst), kTagColour, 0.f);
    addBottomLabel(vstRect(kCredits.vst), kTagNone, kCreditsText.vst);

    endOpen();
    return true;
}

// valueChanged() relies on these nulls to skip the meters once the controls are gone.
void COrvaneVSTEditor::forgetControls() {
    scope = nullptr;
    meterLeft = meterRight = nullptr;
    modeButton = nullptr;
}

// Tests no pointer, so it must run only while the window's controls exist.
void COrvaneVSTEditor::idleOpen() {
    auto* fx = static_cast<orvane*>(effect);
    // The histories slide through their storage as blocks arrive, so the pointers given in open()
    // go stale and are fetched again here.
    scope->setHistories(fx->historyL, fx->historyR);
    scope->setDirty(true);
    float levelsL[OrvaneAnalysis::kBits], levelsR[OrvaneAnalysis::kBits];
    fx->getBitLevels(levelsL, levelsR);
    meterLeft->setValue(fx->getPeak(0));
    meterLeft->setBitLevels(levelsL);
    meterLeft->setDirty(true);
    meterRight->setValue(fx->getPeak(1));
    meterRight->setBitLevels(levelsR);
    meterRight->setDirty(true);
}

void COrvaneVSTEditor::draw(ERect* /*rect*/) {
    if (frame) frame->draw();
}

void COrvaneVSTEditor::valueChanged(CDrawContext* /*context*/, CControl* control) {
    if (!control) return;
    const float v = control->getValue();
    const long tag = control->getTag();
    // Parameter tags go to the process as whole control values and return early; the effect is not
    // written here.
    if (showsParameter(tag)) {
        if (ownerProcess) ownerProcess->setControlValue(int32_t(tag), controlFloatToLong(v));
        return;
    }
    switch (tag) {
    case kModeSwitchId:
        // Off, including exactly 0.5, selects decibels; on selects the bit display.
        if (meterLeft) meterLeft->setDecibelsOn(!(v > 0.5f));
        if (meterRight) meterRight->setDecibelsOn(!(v > 0.5f));
        break;
    case kTagColour:
        setColourScheme(v > 0.5f);
        if (frame) frame->invalidate(CRect(0, 0, kWidth, kHeight));
        break;
    default: break;
    }
}

void COrvaneVSTEditor::setParameter(VstInt32 index, float value) {
    // Without a frame the value is dropped before it reaches the effect; this test also covers the
    // unchecked use of scope below.
    if (!frame) return;
    auto* fx = static_cast<orvane*>(effect);
    fx->setParameter(index, value);
    if (CControl* shown = controlForParameter(index)) shown->setValue(value);
    if (index == orvane::kDisplay) scope->setSamples(samplesOf(value));
}

// The flag and the last argument are ignored: a highlight change only asks for a redraw.
void COrvaneVSTEditor::setControlHighlight(int32_t index, bool, int32_t) {
    if (CControl* shown = controlForParameter(index)) shown->setDirty(true);
}
