#include "COrvaneVSTEditor.h"

#include "ControlValue.h"
#include "IOrvaneProcess.h"
#include "orvane.h"

using namespace orvane_params;

namespace {

const CColor kDefaultPalette[4] = {{13, 0, 39, 255}, {144, 8, 0, 255}, {80, 189, 216, 255}, {0, 0, 0, 255}};

// The scope's sample count for a value of parameter 2, as the effect maps it.
float samplesOf(float value) { return float(vstSamples(double(value))); }

}  // namespace

COrvaneVSTEditor::COrvaneVSTEditor(IOrvaneProcess* process, orvane* fx)
    : CVGEditor(fx, process, kWidth, kHeight, kDefaultPalette) {
    touchResourceFile();
}

COrvaneVSTEditor::~COrvaneVSTEditor() = default;

bool COrvaneVSTEditor::open(void* window) {
    auto* fx = static_cast<orvane*>(effect);
    if (!fx) return false;
    beginOpen(window);
    openFrame(window, CColor{255, 255, 255, 255});
    addLogo(CRect(5, 5, 385, 31), -1, "+ o r v a n e");
    meterLeft = new VGVUBitMeter(CRect(5, 35, 20, 396), this, kTagLeftMeter, palette);
    frame->addView(meterLeft);
    scope = new VGOrvane(CRect(25, 35, 365, 375), this, kTagNone, palette, fx->historyL, fx->historyR,
                         OrvaneAnalysis::kHistory);
    scope->setSamples(samplesOf(fx->getParameter(orvane::kDisplay)));
    frame->addView(scope);
    meterRight = new VGVUBitMeter(CRect(370, 35, 385, 396), this, kTagRightMeter, palette);
    frame->addView(meterRight);
    samplesSlider = new VGSlider(CRect(25, 380, 365, 396), this, kTagSamples, palette);
    samplesSlider->setLabelText(kSamples.caption);
    samplesSlider->setUnitText(kSamples.unitText);
    samplesSlider->setValue(fx->getParameter(orvane::kDisplay));
    samplesSlider->setValueMin(float(kSamples.minValue));
    samplesSlider->setValueMax(float(kSamples.maxValue));
    frame->addView(samplesSlider);
    modeButton = new VGTextButton(CRect(5, 400, 65, 418), this, kTagMode, palette);
    modeButton->setLabelText("peak");
    modeButton->setOnText("bits");
    modeButton->setValue(0.f);
    frame->addView(modeButton);
    addColourButton(CRect(370, 400, 387, 417), kTagColour, 0.f);
    addBottomLabel(CRect(0, 420, 390, 430), kTagNone, "orvane  -  phase scope  -  tamblor audio tools");

    endOpen();
    return true;
}

void COrvaneVSTEditor::forgetControls() {
    scope = nullptr;
    meterLeft = meterRight = nullptr;
    modeButton = nullptr;
    samplesSlider = nullptr;
}

void COrvaneVSTEditor::idleOpen() {
    auto* fx = static_cast<orvane*>(effect);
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
    switch (control->getTag()) {
    case kTagSamples:
        if (ownerProcess) ownerProcess->setControlValue(kTagSamples, controlFloatToLong(v));
        break;
    case kTagMode:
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
    if (!frame) return;
    auto* fx = static_cast<orvane*>(effect);
    fx->setParameter(index, value);
    if (index == orvane::kDisplay) {
        samplesSlider->setValue(value);
        scope->setSamples(samplesOf(value));
    }
}

void COrvaneVSTEditor::setControlHighlight(int32_t index, bool, int32_t) {
    if (frame && index == kTagSamples && samplesSlider) samplesSlider->setDirty(true);
}
