/*
 * Builds the filter's window and keeps it in step with the effect and the host. Opening lays out
 * the controls and points the spectrum display at the effect's own arrays; closing deletes the
 * controls and clears the pointers to them. A user's edit travels through valueChanged to the
 * process as a host control value, while idle and setParameter bring values back to the controls.
 * Both directions identify a control by its parameter index.
 */
#include "CVSTEditor.h"

#include <algorithm>
#include <iterator>

#include "ControlValue.h"
#include "IQuenmireProcess.h"
#include "ShellEditorParts.h"
#include "quenmire.h"

namespace {

// A control that drives a parameter carries the parameter's index as its tag, so these tags must
// stay outside that range.
enum : long {
    kTagBottomLabel = 999,
    kTagLabel = 1000,
    kTagSpect = 1001,
    kTagMeter = 1005,
    kTagColour = 1206,
    kTagLogo = 1234,
    kTagSplash = 748,
};

const CColor kDefaultPalette[4] = {{229, 80, 105, 255}, {217, 0, 13, 255}, {217, 54, 0, 255}, {0, 0, 0, 255}};

// Relies on the parameters with controls lying between kDepth and kLfoRate; one numbered outside
// them would not have its edits forwarded.
bool isEffectControl(long tag) { return tag >= quenmire::kDepth && tag <= quenmire::kLfoRate; }

// Row order must match the knobs array in open, which stores row i through entry i. Swapping two
// rows here alone would leave depthKnob, for example, pointing at another parameter's knob.
const ShellKnob kKnobs[6] = {
    {quenmire::kDepth, CRect(5, 269, 71, 335), CRect(5, 335, 71, 350), -2, 2, kTagLabel},
    {quenmire::kFilterNumber, CRect(75, 269, 141, 335), CRect(73, 335, 143, 350), 0, 1, kTagLabel},
    {quenmire::kLfoRate, CRect(145, 269, 211, 335), CRect(145, 335, 211, 350), 0, 10, kTagLabel},
    {quenmire::kLfoDivide, CRect(215, 269, 281, 335), CRect(215, 335, 281, 350), 1, 11, kTagLabel},
    {quenmire::kTilt, CRect(285, 269, 351, 335), CRect(285, 335, 351, 350), -3, 3, kTagLabel},
    {quenmire::kMakeup, CRect(355, 269, 421, 335), CRect(351, 335, 421, 350), -60, 60, kTagLabel},
};

// Rows pair by position with the buttons array in open.
const ShellButton kButtons[6] = {
    {quenmire::kLearn, CRect(5, 250, 60, 268), "learn", "learn"},
    {quenmire::kReset, CRect(65, 250, 120, 268), "reset", "reset"},
    {quenmire::kLogScale, CRect(125, 250, 180, 268), "linear", "log"},
    {quenmire::kLfoSync, CRect(185, 250, 245, 268), "lfo sync", "lfo sync"},
    {quenmire::kStereoLink, CRect(265, 250, 340, 268), "stereolink", "stereolink"},
    {quenmire::kAutoGain, CRect(345, 250, 415, 268), "autogain", "autogain"},
};

}  // namespace

CVSTEditor::CVSTEditor(IQuenmireProcess* process, quenmire* fx) : AEffGUIEditor(fx), ownerProcess(process) {
    setDefaultPalette();
    rect = ERect{0, 0, kHeight, kWidth};
    if (ownerProcess) {
        savedResourceFile = ownerProcess->useResourceFile();
        ownerProcess->restoreResourceFile(savedResourceFile);
    }
}

CVSTEditor::~CVSTEditor() = default;

void CVSTEditor::setDefaultPalette() { std::copy(kDefaultPalette, kDefaultPalette + 4, palette); }

// Without an effect this fails before anything is changed, since the display needs the effect's
// arrays.
bool CVSTEditor::open(void* window) {
    auto* fx = static_cast<quenmire*>(effect);
    if (!fx) return false;
    // A second open without a close first: the old frame goes, or it would stay attached to a window.
    if (frame) close();
    // The plug-in's resource file stays current while the controls and bitmap 129 are made; the
    // host's previous one goes back at the end.
    if (ownerProcess) savedResourceFile = ownerProcess->useResourceFile();
    AEffGUIEditor::open(window);
    lastRefresh = shellEditorMicroseconds();
    setDefaultPalette();
    inIdle = false;

    frame = new CFrame(CRect(frameRect[0], frameRect[1], frameRect[2], frameRect[3]), window, this);
    frame->setBackgroundColor(CColor{0, 0, 0, 255});

    logo = new VGLogo(CRect(5, 5, 435, 31), this, kTagLogo, palette);
    logo->setLabelText("+ q u e n m i r e");
    frame->addView(logo);
    splashBitmap = new CBitmap(129);
    // Sizes are held at 0 or more so that the rectangle cannot turn inside out.
    CRect shown(0, 0, std::max<long>(splashBitmap->getWidth(), 0), std::max<long>(splashBitmap->getHeight(), 0));
    CPoint offset(0, 0);
    splash = new CSplashScreen(CRect(5, 5, 435, 30), this, kTagSplash, splashBitmap, shown, offset);
    frame->addView(splash);
    // Drops this editor's own reference; the splash screen holds its own.
    splashBitmap->forget();
    splashBitmap = nullptr;

    // Most of these fields are pointers into the effect, so the display sees new data without
    // copying and the effect must outlive it. The bin count and sample rate are plain copies taken
    // at open.
    spectData.bins = fx->halfSize;
    spectData.panes = 2;
    spectData.channels = 2;
    spectData.spectTopDb = 0;
    spectData.spectBottomDb = -96;
    spectData.curveTopDb = 24;
    spectData.curveBottomDb = -24;
    spectData.curveMode = 0;
    spectData.edited = &fx->dbDirty;
    spectData.spectA1 = fx->inSpectrum[0];
    spectData.spectB1 = fx->inSpectrum[1];
    spectData.spectA2 = fx->shownSpectrum[0];
    spectData.spectB2 = fx->shownSpectrum[1];
    spectData.curve1 = fx->pageCurveL;
    spectData.curve2 = fx->pageCurveR;
    spectData.overlay1 = fx->gainL;
    spectData.overlay2 = fx->gainR;
    spectData.gain = &unity;
    spectData.norm = fx->tiltCurve;
    spectData.scale1 = &fx->scaleL;
    spectData.scale2 = &fx->scaleR;
    spectData.rotation = &fx->displayFlag;
    spectData.logScale = &fx->logScale;
    spectData.sampleRate = fx->getSampleRate();
    spect = new VGSpect(CRect(5, 35, 415, 245), this, kTagSpect, palette, &spectData);
    frame->addView(spect);

    meter = new VGVertMeter(CRect(420, 35, 437, 253), this, kTagMeter, palette);
    meter->setValue(0);
    frame->addView(meter);

    VGTextButton** buttons[6] = {&learnButton, &resetButton, &scaleButton, &syncButton, &linkButton, &autoGainButton};
    for (int i = 0; i < 6; ++i) *buttons[i] = addShellButton(frame, this, palette, fx, kButtons[i]);
    VGGrommetKnob** knobs[6] = {&depthKnob, &filterKnob, &lfoKnob, &divideKnob, &tiltKnob, &makeupKnob};
    for (int i = 0; i < 6; ++i) *knobs[i] = addShellKnob(frame, this, palette, fx, kKnobs[i]);
    for (int i = 0; i < 6; ++i) knobLabels[i] = addShellKnobLabel(frame, this, palette, fx, kKnobs[i]);

    colourButton = new VGTargetButton(CRect(420, 335, 437, 352), this, kTagColour, palette);
    colourButton->setLabelText("");
    colourButton->setValue(colourScheme ? 1.0f : 0.0f);
    frame->addView(colourButton);
    bottomLabel = new VGBottomLabel(CRect(0, 360, 440, 370), this, kTagBottomLabel, palette);
    bottomLabel->setLabelText("quenmire  -  spectral morphing filter  -  tamblor audio tools");
    frame->addView(bottomLabel);

    if (ownerProcess) {
        // Comes after all the controls are made, because the lookup hands out the pointers stored
        // above.
        loadFromHostControls();
        ownerProcess->restoreResourceFile(savedResourceFile);
    }
    return true;
}

void CVSTEditor::loadFromHostControls() {
    const long order[] = {quenmire::kFilterNumber, quenmire::kDepth,     quenmire::kMakeup,  quenmire::kTilt,
                          quenmire::kLfoRate,      quenmire::kLfoDivide, quenmire::kLogScale, quenmire::kLearn,
                          quenmire::kReset,        quenmire::kAutoGain,  quenmire::kStereoLink, quenmire::kLfoSync};
    loadShellControls(ownerProcess, order, int(std::size(order)), [this](long i) { return controlForParameter(VstInt32(i)); });
}

// Returns null for an index without a control, and for every index while the window is closed, so
// callers that can meet either case must test the result.
CControl* CVSTEditor::controlForParameter(VstInt32 index) const {
    switch (index) {
        case quenmire::kDepth: return depthKnob;
        case quenmire::kTilt: return tiltKnob;
        case quenmire::kFilterNumber: return filterKnob;
        case quenmire::kLearn: return learnButton;
        case quenmire::kReset: return resetButton;
        case quenmire::kLogScale: return scaleButton;
        case quenmire::kMakeup: return makeupKnob;
        case quenmire::kAutoGain: return autoGainButton;
        case quenmire::kStereoLink: return linkButton;
        case quenmire::kLfoSync: return syncButton;
        case quenmire::kLfoDivide: return divideKnob;
        case quenmire::kLfoRate: return lfoKnob;
        default: return nullptr;
    }
}

// Can be called with no frame, as deleting null does nothing. The pointers are cleared because
// controlForParameter would otherwise hand out deleted controls.
void CVSTEditor::close() {
    delete frame;  // deletes its controls
    frame = nullptr;
    logo = nullptr;
    bottomLabel = nullptr;
    splash = nullptr;
    filterKnob = depthKnob = makeupKnob = tiltKnob = lfoKnob = divideKnob = nullptr;
    std::fill(std::begin(knobLabels), std::end(knobLabels), nullptr);
    scaleButton = learnButton = resetButton = autoGainButton = linkButton = syncButton = nullptr;
    meter = nullptr;
    spect = nullptr;
    colourButton = nullptr;
    AEffGUIEditor::close();
}

void CVSTEditor::idle() {
    // The flag stops a nested idle call from refreshing again while the outer one is still
    // running.
    if (!frame || inIdle) return;
    inIdle = true;
    AEffGUIEditor::idle();
    // The frame is tested again because the window may have been closed during the base class's
    // idle.
    if (frame && shellRefreshDue(lastRefresh)) {
        auto* fx = static_cast<quenmire*>(effect);
        makeupKnob->setValue(fx->getParameter(quenmire::kMakeup));
        depthKnob->setValue(fx->getParameter(quenmire::kDepth));
        filterKnob->setValue(fx->getParameter(quenmire::kFilterNumber));
        lfoKnob->setValue(fx->getParameter(quenmire::kLfoRate));

        spect->setDirty(true);
        if (fx->stereoMode == 1) {
            spectData.panes = 2;
            spectData.curve1 = fx->pageCurveL;
            // Above 0.5 counts as linked: at 1.0 the second pane takes the left curve and left
            // scale, at 0.0 the right ones. Both are chosen again at each refresh, so a change of
            // link shows without reopening.
            const bool linked = fx->getParameter(quenmire::kStereoLink) > 0.5f;
            spectData.curve2 = linked ? fx->pageCurveL : fx->pageCurveR;
            spectData.scale2 = linked ? &fx->scaleL : &fx->scaleR;
        } else {
            spectData.panes = 1;
            spectData.curve1 = spectData.curve2 = fx->pageCurveL;
        }

        meter->setValue(fx->getPeak(1));
        meter->setDirty(true);

        // A learn switched on while the effect is not learning (its frame limit ended the pass) and a reset
        // both go back to off, here and at the host, so each press acts once.
        struct Release {
            VstInt32 index;
            bool due;
        };
        // Both conditions are read before either release is applied. With the learn parameter at 1
        // and learning still true, learn is left alone; once learning is false, it is due.
        const Release releases[] = {
            {quenmire::kLearn, fx->getParameter(quenmire::kLearn) > 0.5f && !fx->learning},
            {quenmire::kReset, fx->getParameter(quenmire::kReset) > 0.5f},
        };
        for (const Release& r : releases) {
            if (!r.due) continue;
            fx->setParameter(r.index, 0.0f);
            CControl* button = controlForParameter(r.index);
            button->setValue(0.0f);
            // The host is given the button's value after the release, converted to its integer
            // control range.
            if (ownerProcess) ownerProcess->setControlValue(r.index, controlFloatToLong(button->getValue()));
        }
    }
    inIdle = false;
}

void CVSTEditor::draw(ERect* r) { AEffGUIEditor::draw(r); }

void CVSTEditor::doIdleStuff() {
    if (ownerProcess) ownerProcess->runHostIdle();
}

// Parameter edits go only to the process, which forwards them to the effect; nothing is written to
// the effect here. The colour button is handled locally and never reaches the host.
void CVSTEditor::valueChanged(CDrawContext* /*context*/, CControl* control) {
    if (!control) return;
    const long tag = control->getTag();
    if (isEffectControl(tag)) {
        if (ownerProcess) ownerProcess->setControlValue(int32_t(tag), controlFloatToLong(control->getValue()));
        return;
    }
    if (tag != kTagColour) return;
    switchColourScheme(colourScheme, palette, kDefaultPalette);
    // The whole window is redrawn because the controls share the one palette that has just
    // changed.
    if (frame) frame->drawRect(nullptr, CRect(0, 0, kWidth, kHeight));
}

// Carries a value inward, to the effect first and then to its control if it has one. Does nothing
// while the window is closed.
void CVSTEditor::setParameter(VstInt32 index, float value) {
    if (!frame) return;
    static_cast<quenmire*>(effect)->setParameter(index, value);
    if (CControl* control = controlForParameter(index)) control->setValue(value);
}

// Uses the same range test as endControlEdit, so a touch sent to the host is matched by a release
// for the same index.
void CVSTEditor::beginControlEdit(VstInt32 index) {
    if (ownerProcess && isEffectControl(index)) ownerProcess->touchControl(index);
}

void CVSTEditor::endControlEdit(VstInt32 index) {
    if (ownerProcess && isEffectControl(index)) ownerProcess->releaseControl(index);
}

// Records the state for the window as a whole; the control's index is not used.
void CVSTEditor::setControlHighlight(int32_t, bool highlighted, int32_t colour) {
    if (!frame) return;
    highlightOn = highlighted;
    highlightColour = int16_t(colour);
}

// Reports index 0 for every point, and accepts a null result pointer.
void CVSTEditor::getControlIndexFromPoint(int32_t, int32_t, int32_t* index) {
    if (index) *index = 0;
}
