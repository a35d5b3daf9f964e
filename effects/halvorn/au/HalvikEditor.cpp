#include "HalvikEditor.h"

#include <TBBottomLabel.h>
#include <TBDrawing.h>
#include <TBGrommetKnob.h>
#include <TBLogo.h>
#include <TBPaneDraw.h>
#include <TBSimpleLabel.h>
#include <TBSpect.h>
#include <TBTargetButton.h>
#include <TBTextButton.h>
#include <TBVertMeter.h>

#include <cstring>
#include <string>

#include "SpectDisplayRecord.h"

using namespace halvik;

namespace {

constexpr long kNoLog = 0;
// More bins than any frame size the unit offers: a record beyond it is not believed.
constexpr SInt32 kMaxBins = 1 << 16;

// The attack and release parameters are in seconds; the knob's time read-out takes milliseconds.
class SecondsKnob : public TBGrommetKnob {
public:
    using TBGrommetKnob::TBGrommetKnob;
    void drawQD() override {
        const Rect hub = drawRing(editor, offscreenRect, scale, tbRawValue(*this), backColor);
        char unit[256];
        tbToC(labelStr, unit);
        char* text = reinterpret_cast<char*>(valueText);
        formatReadout(tbParameterValue(*this) * 1000.0f, unit, ratioMode, indexText, integerIncrement, indexStrings,
                      text, sizeof valueText);
        tbToPascal(unit, labelStr);
        drawReadout(*this, hub, text);
    }
};

}  // namespace

// The scheme keeps a fourth colour that no control draws with; a random scheme draws it too.
HalvikEditor::HalvikEditor(ComponentInstance inInstance)
    : TBDisplayEditor(inInstance, {kChannelCountProperty, kDisplayProperty, kResetDoneProperty, kLearnDoneProperty},
                      {kWidth, kHeight, kDefaultBack, kDefaultFore, kDefaultHilite, true}) {
    updating = false;
    group.spectrumCount = 2;
    group.spectrumTopDb = kDisplayTopDb;
    group.spectrumBottomDb = kDisplayBottomDb;
    group.curveTopDb = kDisplayTopDb;
    group.curveBottomDb = kDisplayBottomDb;
    group.curveKind = 0;
    group.edited = 0;
    group.referenceCurveL = group.referenceCurveR = nullptr;
    group.factorL = group.factorR = 1.0f;
    group.valid = false;
}

HalvikEditor::~HalvikEditor() {
    for (TBControl* c : controls_) delete c;
}

TBControl* HalvikEditor::schemeButton() const { return static_cast<TBControl*>(colourButton); }

void HalvikEditor::buildControls() {
    auto add = [this](auto* control) {
        controls_.push_back(control);
        return control;
    };
    auto textButton = [&](long x, long width, Param id) {
        TBTextButton* b = add(new TBTextButton(this, x, 250, width, 18, id));
        b->setNameStr(kParams[id].texts.off);
        return b;
    };
    learnPeakButton = textButton(5, 73, kLearnPeak);
    learnAverageButton = textButton(83, 91, kLearnAvg);
    resetButton = textButton(179, 49, kReset);
    logButton = textButton(233, 52, kLogScale);
    logButton->setOnStr(kParams[kLogScale].texts.on);
    invertButton = textButton(368, 53, kInvert);
    linkButton = textButton(290, 73, kStereoLink);
    colourButton = add(new TBTargetButton(this, 420, 335, 15, 15, -1));
    colourButton->setNameStr("");
    logo = add(new TBLogo(this, 5, 5, 430, 25));
    logo->setNameStr(kTitle);
    // The knobs from left to right, each with its parameter's name under it.
    static constexpr Param kKnobs[6] = {kThreshold, kRatio, kAttack, kRelease, kTilt, kGain};
    for (int i = 0; i < 6; ++i) {
        captions[i] = add(new TBSimpleLabel(this, 5 + 70 * i, 335, 60, 15));
        captions[i]->setNameStr(kParams[kKnobs[i]].name.au);
    }
    bottomLabel = add(new TBBottomLabel(this, 0, 360, 440, 10));
    bottomLabel->setNameStr("halvorn spectral compander - tamblor");
    auto knob = [&](long x, Param id) {
        const bool seconds = kParams[id].unit == kUnitSeconds;
        TBGrommetKnob* k = add(seconds ? new SecondsKnob(this, x, 275, 60, 60, id, kNoLog)
                                       : new TBGrommetKnob(this, x, 275, 60, 60, id, kNoLog));
        k->setLabelStr((std::string(" ") + halvik::label(kParams[id].unit)).c_str());
        return k;
    };
    thresholdKnob = knob(5, kThreshold);
    ratioKnob = knob(75, kRatio);
    ratioKnob->setRatio(1);
    attackKnob = knob(145, kAttack);
    releaseKnob = knob(215, kRelease);
    tiltKnob = knob(285, kTilt);
    gainKnob = knob(355, kGain);
    meter = add(new TBVertMeter(this, 420, 40, 15, 205));
    spectView = add(new TBSpect(this, 5, 35, 410, 210, &group, 1));
}

bool HalvikEditor::HandleEvent(EventHandlerCallRef inHandlerRef, EventRef event) {
    if (tbAnswerPaneDraw(*this, event)) return true;
    return AUCarbonViewBase::HandleEvent(inHandlerRef, event);
}

TBControl* HalvikEditor::controlFor(long id) const {
    switch (id) {
    case kThreshold: return static_cast<TBControl*>(thresholdKnob);
    case kAttack: return static_cast<TBControl*>(attackKnob);
    case kRelease: return static_cast<TBControl*>(releaseKnob);
    case kRatio: return static_cast<TBControl*>(ratioKnob);
    case kLearnPeak: return static_cast<TBControl*>(learnPeakButton);
    case kLearnAvg: return static_cast<TBControl*>(learnAverageButton);
    case kReset: return static_cast<TBControl*>(resetButton);
    case kInvert: return static_cast<TBControl*>(invertButton);
    case kGain: return static_cast<TBControl*>(gainKnob);
    case kLogScale: return static_cast<TBControl*>(logButton);
    case kTilt: return static_cast<TBControl*>(tiltKnob);
    case kStereoLink: return static_cast<TBControl*>(linkButton);
    default: return nullptr;
    }
}

float* HalvikEditor::buffer(std::vector<float>& storage, size_t count) {
    if (storage.size() < count) storage.resize(count, 0.0f);
    return storage.data();
}

void HalvikEditor::writeEditedCurves() {
    if (!group.edited) return;
    if (spectView && group.bins > 0) {
        const size_t n = static_cast<size_t>(group.bins) + 1;
        const UInt32 bytes = static_cast<UInt32>(n * sizeof(float));
        auto changed = [n](const float* curve, const std::vector<float>& read) {
            return curve && (read.size() < n || std::memcmp(curve, read.data(), n * sizeof(float)) != 0);
        };
        if (changed(group.curveL, readCurveL_))
            AudioUnitSetProperty(GetEditAudioUnit(), kTweakLProperty, kAudioUnitScope_Global, 0, group.curveL, bytes);
        if (group.channels == 2 && changed(group.curveR, readCurveR_))
            AudioUnitSetProperty(GetEditAudioUnit(), kTweakRProperty, kAudioUnitScope_Global, 0, group.curveR, bytes);
    }
    group.edited = 0;
}

bool HalvikEditor::parameterOn(AudioUnitParameterID id) const {
    AudioUnitParameterValue v = 0;
    if (AudioUnitGetParameter(GetEditAudioUnit(), id, kAudioUnitScope_Global, 0, &v) != noErr) return false;
    return v > 0.5f;
}

void HalvikEditor::switchOff(TBTextButton* button) {
    if (!button) return;
    static_cast<TBControl*>(button)->setValue(0.0f);
    static_cast<TBControl*>(button)->redraw();
}

void HalvikEditor::completeLearn(TBTextButton* button, AudioUnitParameterID id) {
    TBControl* c = static_cast<TBControl*>(button);
    const bool on = (c && tbRawValue(*c) != 0) || parameterOn(id);
    if (!on) return;
    resetPeak();
    switchOff(button);
}

bool HalvikEditor::readDisplay() {
    SpectDisplayRecord record{};
    UInt32 size = sizeof record;
    AudioUnit unit = GetEditAudioUnit();
    if (AudioUnitGetProperty(unit, kDisplayProperty, kAudioUnitScope_Global, 0, &record, &size) != noErr) return false;
    if (record.bins < 1 || record.bins > kMaxBins) return false;

    group.valid = false;
    group.bins = record.bins;
    group.channels = record.channels;
    group.curveScale = record.thresholdPower;
    group.binOffset = record.reserved;
    group.logFrequency = record.logScale;
    group.sampleRate = record.sampleRate;

    const size_t n = static_cast<size_t>(record.bins);
    const UInt32 spectrumBytes = static_cast<UInt32>(n * 2 * sizeof(float));
    const UInt32 curveBytes = static_cast<UInt32>((n + 1) * sizeof(float));
    group.inputSpectrumL = buffer(inL_, n * 2);
    group.outputSpectrumL = buffer(outL_, n * 2);
    group.curveL = buffer(curveL_, n + 1);
    group.binWeights = buffer(weights_, n + 1);
    const bool stereo = record.channels == 2;
    if (stereo) {
        group.inputSpectrumR = buffer(inR_, n * 2);
        group.outputSpectrumR = buffer(outR_, n * 2);
        group.curveR = buffer(curveR_, n + 1);
    }
    auto get = [&](AudioUnitPropertyID id, void* out, UInt32 bytes) {
        UInt32 s = bytes;
        return AudioUnitGetProperty(unit, id, kAudioUnitScope_Global, 0, out, &s) == noErr;
    };
    get(kSpectrumInLProperty, group.inputSpectrumL, spectrumBytes);
    get(kSpectrumOutLProperty, group.outputSpectrumL, spectrumBytes);
    if (get(kTweakLProperty, group.curveL, curveBytes)) readCurveL_.assign(group.curveL, group.curveL + n + 1);
    get(kTiltProperty, group.binWeights, curveBytes);
    if (stereo) {
        get(kSpectrumInRProperty, group.inputSpectrumR, spectrumBytes);
        get(kSpectrumOutRProperty, group.outputSpectrumR, spectrumBytes);
        if (get(kTweakRProperty, group.curveR, curveBytes)) readCurveR_.assign(group.curveR, group.curveR + n + 1);
    }

    if (meter) {
        static_cast<TBControl*>(meter)->setValue(record.outputPeak);
        static_cast<TBControl*>(meter)->redraw();
    }
    if (record.learning == 0) {
        completeLearn(learnPeakButton, kLearnPeak);
        completeLearn(learnAverageButton, kLearnAvg);
    }
    if (spectView) {
        group.valid = record.valid != 0;
        if (IsCompositWindow())
            HIViewSetNeedsDisplay(spectView->controlRef, true);
        else if (spectView->controlRef)
            Draw1Control(spectView->controlRef);
    }
    return true;
}

void HalvikEditor::updateDisplays() {
    if (busy) return;
    busy = true;
    writeEditedCurves();
    readDisplay();
    if (resetButton && tbRawValue(*static_cast<TBControl*>(resetButton)) != 0) {
        resetRMS();
        switchOff(resetButton);
    }
    busy = false;
}
