/*
 * Keeps the view in step with the unit by polling through properties, with group as the state
 * shared with the spectrum control. updateDisplays first sends back curves edited on the screen,
 * then readDisplay fetches the display record, sizes the buffers from its bin count, and fills
 * them with spectra and curves. The same pass moves the meter, ends a finished learning run and
 * completes a reset. The buffers belong to this object; group only points into them.
 */
#include "HalvikEditor.h"

#include <TBBottomLabel.h>
#include <TBDrawing.h>
#include <TBGrommetKnob.h>
#include <TBLogo.h>
#include <TBPaneDraw.h>
#include <TBPlace.h>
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
    // Repeats the knob's normal drawing with the value multiplied by 1000, so 0.25 s is shown as
    // 250. The label is a Pascal string of at most 255 characters, which fits the 256-byte C
    // buffer with its terminator; it is converted back because the formatter is handed the unit
    // text too.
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

// controls_ owns every control that add() recorded; spectView, meter, logo and the other named
// pointers refer to the same objects and must not be deleted as well. Deleting here, in the body,
// means group still exists while spectView, which holds its address, goes away.
HalvikEditor::~HalvikEditor() {
    for (TBControl* c : controls_) delete c;
}

TBControl* HalvikEditor::schemeButton() const { return static_cast<TBControl*>(colourButton); }

void HalvikEditor::buildControls() {
    using namespace halvik_layout;
    // Registers a control for deletion and returns it with its own type, so type-specific setters
    // can still be called. A control created without it would never be freed by the destructor.
    auto add = [this](auto* control) {
        controls_.push_back(control);
        return control;
    };
    for (const Control& c : kControls) {
        if (c.shows != Shows::onOff) continue;
        TBTextButton* b = add(tbPlace<TBTextButton>(this, c.at.au, c.param));
        b->setNameStr(kParams[c.param].texts.off);
        b->setOnStr(kParams[c.param].texts.on);
    }
    colourButton = add(tbPlace<TBTargetButton>(this, kColourButton.au, -1));
    colourButton->setNameStr("");
    logo = add(tbPlace<TBLogo>(this, kLogo.au));
    logo->setNameStr(kLogoText.au);
    for (const Control& c : kControls) {
        if (c.shows != Shows::knob) continue;
        captions.push_back(add(tbPlace<TBSimpleLabel>(this, c.caption.au)));
        captions.back()->setNameStr(kParams[c.param].name.au);
    }
    bottomLabel = add(tbPlace<TBBottomLabel>(this, kCredits.au));
    bottomLabel->setNameStr(kCreditsText.au);
    for (const Control& c : kControls) {
        if (c.shows != Shows::knob) continue;
        // Parameters kept in seconds need the knob that converts its read-out; the others show
        // their value as it is.
        const bool seconds = kParams[c.param].unit == kUnitSeconds;
        TBGrommetKnob* k = add(seconds ? tbPlace<SecondsKnob>(this, c.at.au, c.param, kNoLog)
                                       : tbPlace<TBGrommetKnob>(this, c.at.au, c.param, kNoLog));
        k->setLabelStr((std::string(" ") + halvik::label(kParams[c.param].unit)).c_str());
        if (c.ratio) k->setRatio(1);
    }
    meter = add(tbPlace<TBVertMeter>(this, kMeter.au));
    spectView = add(tbPlace<TBSpect>(this, kSpectrum.au, &group, 1));
}

// Pane drawing is tried first, and only events it declines reach the Carbon view base.
bool HalvikEditor::HandleEvent(EventHandlerCallRef inHandlerRef, EventRef event) {
    if (tbAnswerPaneDraw(*this, event)) return true;
    return AUCarbonViewBase::HandleEvent(inHandlerRef, event);
}

// Storage grows but never shrinks, and growth may move it, so pointers obtained earlier can go
// stale. That is why readDisplay sets group's pointers anew on each pass. Added elements start at
// zero, while older contents stay until a fetch overwrites them.
float* HalvikEditor::buffer(std::vector<float>& storage, size_t count) {
    if (storage.size() < count) storage.resize(count, 0.0f);
    return storage.data();
}

void HalvikEditor::writeEditedCurves() {
    if (!group.edited) return;
    if (spectView && group.bins > 0) {
        const size_t n = static_cast<size_t>(group.bins) + 1;
        const UInt32 bytes = static_cast<UInt32>(n * sizeof(float));
        // Compares the curve bit for bit with the copy last read from the unit. If no copy of
        // sufficient length was ever read, the curve counts as changed. With 512 bins there are
        // 513 points, or 2052 bytes, to compare.
        auto changed = [n](const float* curve, const std::vector<float>& read) {
            return curve && (read.size() < n || std::memcmp(curve, read.data(), n * sizeof(float)) != 0);
        };
        if (changed(group.curveL, readCurveL_))
            AudioUnitSetProperty(GetEditAudioUnit(), kTweakLProperty, kAudioUnitScope_Global, 0, group.curveL, bytes);
        if (group.channels == 2 && changed(group.curveR, readCurveR_))
            AudioUnitSetProperty(GetEditAudioUnit(), kTweakRProperty, kAudioUnitScope_Global, 0, group.curveR, bytes);
    }
    // Cleared whether or not anything was sent, so one edit is offered to the unit once.
    group.edited = 0;
}

bool HalvikEditor::parameterOn(AudioUnitParameterID id) const {
    AudioUnitParameterValue v = 0;
    if (AudioUnitGetParameter(GetEditAudioUnit(), id, kAudioUnitScope_Global, 0, &v) != noErr) return false;
    return v > 0.5f;
}

void HalvikEditor::switchOff(TBControl* button) {
    if (!button) return;
    button->setValue(0.0f);
    button->redraw();
}

// Either sign is enough, so a run started elsewhere is ended even if this view's switch does not
// show it. When neither is on, nothing happens, which lets readDisplay call this on every pass
// with learning at 0.
void HalvikEditor::completeLearn(AudioUnitParameterID id) {
    TBControl* c = controlFor(id);
    const bool on = (c && tbRawValue(*c) != 0) || parameterOn(id);
    if (!on) return;
    resetPeak();
    switchOff(c);
}

bool HalvikEditor::readDisplay() {
    SpectDisplayRecord record{};
    UInt32 size = sizeof record;
    AudioUnit unit = GetEditAudioUnit();
    if (AudioUnitGetProperty(unit, kDisplayProperty, kAudioUnitScope_Global, 0, &record, &size) != noErr) return false;
    // Checked before any buffer is sized: a zero, negative or huge count returns with group
    // untouched.
    if (record.bins < 1 || record.bins > kMaxBins) return false;

    // Marks the group as not drawable while its sizes, pointers and contents are being replaced;
    // it becomes valid again near the end, if the record says so.
    group.valid = false;
    group.bins = record.bins;
    group.channels = record.channels;
    group.curveScale = record.thresholdPower;
    group.binOffset = record.reserved;
    group.logFrequency = record.logScale;
    group.sampleRate = record.sampleRate;

    // A spectrum holds two floats per bin and a curve one point more than there are bins: 512 bins
    // mean 4096 spectrum bytes and 2052 curve bytes.
    const size_t n = static_cast<size_t>(record.bins);
    const UInt32 spectrumBytes = static_cast<UInt32>(n * 2 * sizeof(float));
    const UInt32 curveBytes = static_cast<UInt32>((n + 1) * sizeof(float));
    group.inputSpectrumL = buffer(inL_, n * 2);
    group.outputSpectrumL = buffer(outL_, n * 2);
    group.curveL = buffer(curveL_, n + 1);
    group.binWeights = buffer(weights_, n + 1);
    const bool stereo = record.channels == 2;
    // In mono the right-hand pointers keep whatever they held before, so readers of group must
    // check channels first.
    if (stereo) {
        group.inputSpectrumR = buffer(inR_, n * 2);
        group.outputSpectrumR = buffer(outR_, n * 2);
        group.curveR = buffer(curveR_, n + 1);
    }
    auto get = [&](AudioUnitPropertyID id, void* out, UInt32 bytes) {
        // The call may write the size back, so it gets a copy and the shared byte counts stay
        // intact for the next fetch.
        UInt32 s = bytes;
        return AudioUnitGetProperty(unit, id, kAudioUnitScope_Global, 0, out, &s) == noErr;
    };
    get(kSpectrumInLProperty, group.inputSpectrumL, spectrumBytes);
    get(kSpectrumOutLProperty, group.outputSpectrumL, spectrumBytes);
    // The baseline for detecting edits moves only when the read succeeded; otherwise the previous
    // one still stands.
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
        completeLearn(kLearnPeak);
        completeLearn(kLearnAvg);
    }
    if (spectView) {
        group.valid = record.valid != 0;
        // A compositing window is drawn by the system, so the view is only marked dirty; in an
        // older-style window the control has to be drawn at once.
        if (IsCompositWindow())
            HIViewSetNeedsDisplay(spectView->controlRef, true);
        else if (spectView->controlRef)
            Draw1Control(spectView->controlRef);
    }
    return true;
}

// Edits are written before the read because readDisplay fills the same curve buffers and would
// overwrite them. The busy flag turns away a nested call that arrives while properties are being
// set or controls redrawn.
void HalvikEditor::updateDisplays() {
    if (busy) return;
    busy = true;
    writeEditedCurves();
    readDisplay();
    TBControl* reset = controlFor(kReset);
    if (reset && tbRawValue(*reset) != 0) {
        resetRMS();
        switchOff(reset);
    }
    busy = false;
}
