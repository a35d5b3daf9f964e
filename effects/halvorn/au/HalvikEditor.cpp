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

#include <cstdlib>
#include <cstring>

#include "SpectDisplayRecord.h"

namespace {

constexpr long kNoLog = 0;
// More bins than any frame size the unit offers: a record beyond it is not believed.
constexpr SInt32 kMaxBins = 1 << 16;

// The attack and release parameters are in seconds; the knob's time read-out takes milliseconds.
class SecondsKnob : public TBGrommetKnob {
public:
    using TBGrommetKnob::TBGrommetKnob;
    void drawQD() override
    {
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

UInt16 randomComponent() { return static_cast<UInt16>(std::rand() % 65535); }

}  // namespace

HalvikEditor::HalvikEditor(ComponentInstance inInstance) : TBEditor(inInstance)
{
    updating = false;
    group.spectrumCount = 2;
    group.spectrumTopDb = 0.0f;
    group.spectrumBottomDb = -96.0f;
    group.curveTopDb = 0.0f;
    group.curveBottomDb = -96.0f;
    group.curveKind = 0;
    group.edited = 0;
    group.referenceCurveL = group.referenceCurveR = nullptr;
    group.factorL = group.factorR = 1.0f;
    group.valid = false;
}

HalvikEditor::~HalvikEditor()
{
    for (TBControl* c : controls_) delete c;
}

void HalvikEditor::applyPalette()
{
    setBackColor(palette[0]);
    setForeColor(palette[1]);
    setHiliteColor(palette[3]);
}

OSStatus HalvikEditor::CreateUI(Float32 inXOffset, Float32 inYOffset)
{
    UInt32 channels = 0, size = sizeof channels;
    if (AudioUnitGetProperty(GetEditAudioUnit(), kChannelCountProperty, kAudioUnitScope_Global, 0, &channels, &size) !=
        noErr)
        channels = 0;
    inputChannels = channels;
    if (inputChannels == 0) return kAudioUnitErr_FailedInitialization;

    palette[0] = kDefaultBack;
    palette[1] = kDefaultFore;
    palette[3] = kDefaultHilite;
    applyPalette();
    TBEditor::CreateUI(inXOffset, inYOffset);  // also the listener, with AddListenerEvents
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
    auto textButton = [&](long x, long width, long id, const char* name) {
        TBTextButton* b = add(new TBTextButton(this, x, 250, width, 18, id));
        b->setNameStr(name);
        return b;
    };
    learnPeakButton = textButton(5, 73, kLearnPeakParam, "learnpeak");
    learnAverageButton = textButton(83, 91, kLearnAverageParam, "learnaverage");
    resetButton = textButton(179, 49, kResetParam, "reset");
    logButton = textButton(233, 52, kLogParam, "linear");
    logButton->setOnStr("log");
    invertButton = textButton(368, 53, kInvertParam, "invert");
    linkButton = textButton(290, 73, kLinkParam, "stereolink");
    colourButton = add(new TBTargetButton(this, 420, 335, 15, 15, -1));
    colourButton->setNameStr("");
    logo = add(new TBLogo(this, 5, 5, 430, 25));
    logo->setNameStr("+ h a l v o r n");
    static const char* const kCaptions[6] = {"threshold", "ratio", "attack", "release", "tilt", "gain"};
    for (int i = 0; i < 6; ++i) {
        captions[i] = add(new TBSimpleLabel(this, 5 + 70 * i, 335, 60, 15));
        captions[i]->setNameStr(kCaptions[i]);
    }
    bottomLabel = add(new TBBottomLabel(this, 0, 360, 440, 10));
    bottomLabel->setNameStr("halvorn spectral compander - tamblor");
    auto knob = [&](long x, long id, const char* unit, bool seconds = false) {
        TBGrommetKnob* k = add(seconds ? new SecondsKnob(this, x, 275, 60, 60, id, kNoLog)
                                       : new TBGrommetKnob(this, x, 275, 60, 60, id, kNoLog));
        k->setLabelStr(unit);
        return k;
    };
    thresholdKnob = knob(5, kThresholdParam, " dB");
    ratioKnob = knob(75, kRatioParam, " ");
    ratioKnob->setRatio(1);
    attackKnob = knob(145, kAttackParam, " s", true);
    releaseKnob = knob(215, kReleaseParam, " s", true);
    tiltKnob = knob(285, kTiltParam, " dB");
    gainKnob = knob(355, kGainParam, " dB");
    meter = add(new TBVertMeter(this, 420, 40, 15, 205));
    spectView = add(new TBSpect(this, 5, 35, 410, 210, &group, 1));

    updateDisplays();
    return noErr;
}

bool HalvikEditor::HandleEvent(EventHandlerCallRef inHandlerRef, EventRef event)
{
    return tbAnswerPaneDraw(*this, event) || AUCarbonViewBase::HandleEvent(inHandlerRef, event);
}

void HalvikEditor::AddListenerEvents()
{
    AudioUnitEvent e{};
    e.mEventType = kAudioUnitEvent_PropertyChange;
    e.mArgument.mProperty = {GetEditAudioUnit(), kDisplayProperty, kAudioUnitScope_Global, 0};
    AUEventListenerAddEventType(eventListener, this, &e);
}

void HalvikEditor::HandlePropertyChange(AudioUnitProperty property)
{
    if (property.mPropertyID == kDisplayProperty) updateDisplays();
}

TBControl* HalvikEditor::controlFor(long id) const
{
    switch (id) {
    case kThresholdParam: return static_cast<TBControl*>(thresholdKnob);
    case kAttackParam: return static_cast<TBControl*>(attackKnob);
    case kReleaseParam: return static_cast<TBControl*>(releaseKnob);
    case kRatioParam: return static_cast<TBControl*>(ratioKnob);
    case kLearnPeakParam: return static_cast<TBControl*>(learnPeakButton);
    case kLearnAverageParam: return static_cast<TBControl*>(learnAverageButton);
    case kResetParam: return static_cast<TBControl*>(resetButton);
    case kInvertParam: return static_cast<TBControl*>(invertButton);
    case kGainParam: return static_cast<TBControl*>(gainKnob);
    case kLogParam: return static_cast<TBControl*>(logButton);
    case kTiltParam: return static_cast<TBControl*>(tiltKnob);
    case kLinkParam: return static_cast<TBControl*>(linkButton);
    default: return nullptr;
    }
}

void HalvikEditor::handleControlValueChange(TBControl* control, long value)
{
    if (control && control == colourButton) {
        if (value < 1) {
            palette[0] = kDefaultBack;
            palette[1] = kDefaultFore;
            palette[3] = kDefaultHilite;
        } else {
            for (RGBColor& c : palette) c = RGBColor{randomComponent(), randomComponent(), randomComponent()};
        }
        applyPalette();
        if (IsCompositWindow()) HIViewSetNeedsDisplay(GetCarbonPane(), true);
        else DrawControls(GetCarbonWindow());
        return;
    }
    TBEditor::handleControlValueChange(control, value);
}

void HalvikEditor::resetPeak()
{
    UInt8 one = 1;
    AudioUnitSetProperty(GetEditAudioUnit(), kLearnDoneProperty, kAudioUnitScope_Global, 0, &one, 1);
}

void HalvikEditor::resetRMS()
{
    UInt8 one = 1;
    AudioUnitSetProperty(GetEditAudioUnit(), kResetDoneProperty, kAudioUnitScope_Global, 0, &one, 1);
}

float* HalvikEditor::buffer(std::vector<float>& storage, size_t count)
{
    if (storage.size() < count) storage.resize(count, 0.0f);
    return storage.data();
}

void HalvikEditor::writeEditedCurves()
{
    if (!group.edited) return;
    if (spectView && group.bins > 0) {
        const size_t n = static_cast<size_t>(group.bins) + 1;
        const UInt32 bytes = static_cast<UInt32>(n * sizeof(float));
        auto changed = [n](const float* curve, const std::vector<float>& read) {
            return curve && (read.size() < n || std::memcmp(curve, read.data(), n * sizeof(float)) != 0);
        };
        if (changed(group.curveL, readCurveL_))
            AudioUnitSetProperty(GetEditAudioUnit(), kCurveLProperty, kAudioUnitScope_Global, 0, group.curveL, bytes);
        if (group.channels == 2 && changed(group.curveR, readCurveR_))
            AudioUnitSetProperty(GetEditAudioUnit(), kCurveRProperty, kAudioUnitScope_Global, 0, group.curveR, bytes);
    }
    group.edited = 0;
}

bool HalvikEditor::parameterOn(AudioUnitParameterID id) const
{
    AudioUnitParameterValue v = 0;
    if (AudioUnitGetParameter(GetEditAudioUnit(), id, kAudioUnitScope_Global, 0, &v) != noErr) return false;
    return v > 0.5f;
}

void HalvikEditor::switchOff(TBTextButton* button)
{
    if (!button) return;
    static_cast<TBControl*>(button)->setValue(0.0f);
    static_cast<TBControl*>(button)->redraw();
}

void HalvikEditor::completeLearn(TBTextButton* button, AudioUnitParameterID id)
{
    TBControl* c = static_cast<TBControl*>(button);
    const bool on = (c && tbRawValue(*c) != 0) || parameterOn(id);
    if (!on) return;
    resetPeak();
    switchOff(button);
}

bool HalvikEditor::readDisplay()
{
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
    if (get(kCurveLProperty, group.curveL, curveBytes)) readCurveL_.assign(group.curveL, group.curveL + n + 1);
    get(kTiltProperty, group.binWeights, curveBytes);
    if (stereo) {
        get(kSpectrumInRProperty, group.inputSpectrumR, spectrumBytes);
        get(kSpectrumOutRProperty, group.outputSpectrumR, spectrumBytes);
        if (get(kCurveRProperty, group.curveR, curveBytes)) readCurveR_.assign(group.curveR, group.curveR + n + 1);
    }

    if (meter) {
        static_cast<TBControl*>(meter)->setValue(record.outputPeak);
        static_cast<TBControl*>(meter)->redraw();
    }
    if (record.learning == 0) {
        completeLearn(learnPeakButton, kLearnPeakParam);
        completeLearn(learnAverageButton, kLearnAverageParam);
    }
    if (spectView) {
        group.valid = record.valid != 0;
        if (IsCompositWindow()) HIViewSetNeedsDisplay(spectView->controlRef, true);
        else if (spectView->controlRef) Draw1Control(spectView->controlRef);
    }
    return true;
}

void HalvikEditor::updateDisplays()
{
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
