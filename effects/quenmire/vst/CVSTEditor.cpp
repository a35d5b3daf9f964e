/*
 * Builds the window in open, then keeps it in step with the effect in refresh. The display record
 * holds pointers into the effect's own arrays, so it shows live curves and gains rather than
 * copies, and the effect must outlive their use. refresh picks up values the effect moves by
 * itself, aims the curve pointers again and releases switches whose work is done. It uses the
 * controls that open creates, so open must have succeeded first.
 */
#include "CVSTEditor.h"

#include <algorithm>
#include <iterator>

#include "IQuenmireProcess.h"
#include "ShellEditorParts.h"
#include "quenmire.h"
#include "spectrecord.h"

namespace {

enum : long { kTagLabel = 1000, kTagColour = 1206 };

const CColor kDefaultPalette[4] = {{229, 80, 105, 255}, {217, 0, 13, 255}, {217, 54, 0, 255}, {0, 0, 0, 255}};

// Each range must agree with the effect's mapping of 0..1: a depth of 0.75 becomes (0.75 - 0.5) *
// 4 = 1, within -2..2.
const ShellKnob kKnobs[6] = {
    {quenmire::kDepth, CRect(5, 269, 71, 335), CRect(5, 335, 71, 350), -2, 2, kTagLabel},
    {quenmire::kFilterNumber, CRect(75, 269, 141, 335), CRect(73, 335, 143, 350), 0, 1, kTagLabel},
    {quenmire::kLfoRate, CRect(145, 269, 211, 335), CRect(145, 335, 211, 350), 0, 10, kTagLabel},
    {quenmire::kLfoDivide, CRect(215, 269, 281, 335), CRect(215, 335, 281, 350), 1, 11, kTagLabel},
    {quenmire::kTilt, CRect(285, 269, 351, 335), CRect(285, 335, 351, 350), -3, 3, kTagLabel},
    {quenmire::kMakeup, CRect(355, 269, 421, 335), CRect(351, 335, 421, 350), -60, 60, kTagLabel},
};

const ShellButton kButtons[6] = {
    {quenmire::kLearn, CRect(5, 250, 60, 268), "learn", "learn"},
    {quenmire::kReset, CRect(65, 250, 120, 268), "reset", "reset"},
    {quenmire::kLogScale, CRect(125, 250, 180, 268), "linear", "log"},
    {quenmire::kLfoSync, CRect(185, 250, 245, 268), "lfo sync", "lfo sync"},
    {quenmire::kStereoLink, CRect(265, 250, 340, 268), "stereolink", "stereolink"},
    {quenmire::kAutoGain, CRect(345, 250, 415, 268), "autogain", "autogain"},
};

}  // namespace

CVSTEditor::CVSTEditor(IQuenmireProcess* process, quenmire* fx)
    : CSpectralEditor(fx, process,
                      Layout{kWidth, kHeight, kDefaultPalette, kTagColour, quenmire::kDepth, quenmire::kLfoRate}) {
    touchResourceFile();
}

CVSTEditor::~CVSTEditor() = default;

bool CVSTEditor::open(void* window) {
    auto* fx = static_cast<quenmire*>(effect);
    if (!fx) return false;
    beginOpen(window, CColor{0, 0, 0, 255}, CRect(5, 5, 435, 31), CRect(5, 5, 435, 30), "+ q u e n m i r e");

    // Both panes from the start: the idle refresh sets one for a mono process.
    fx->refreshShownSpectrum();
    fillSpectRecord(spectData, *fx, 24, -24, &fx->dbDirty);
    spectData.panes = 2;
    spectData.spectB1 = fx->inSpectrum[1];
    spectData.spectB2 = fx->shownSpectrum[1];
    // These point at the page in use now. The effect moves to the other page when the morph
    // crosses 0.5, so refresh has to take them again.
    spectData.curve1 = fx->pageCurveL;
    spectData.curve2 = fx->pageCurveR;
    spectData.overlay1 = fx->gainL;
    spectData.overlay2 = fx->gainR;
    spectData.gain = &unity;
    spectData.norm = fx->tiltCurve;
    spectData.scale1 = &fx->scaleL;
    spectData.scale2 = &fx->scaleR;
    addSpect(CRect(5, 35, 415, 245), false);

    addControls(kButtons, 6, kKnobs, 6);
    const long order[] = {quenmire::kFilterNumber, quenmire::kDepth,     quenmire::kMakeup,     quenmire::kTilt,
                          quenmire::kLfoRate,      quenmire::kLfoDivide, quenmire::kLogScale,   quenmire::kLearn,
                          quenmire::kReset,        quenmire::kAutoGain,  quenmire::kStereoLink, quenmire::kLfoSync};
    endOpen(CRect(420, 35, 437, 253), CRect(420, 335, 437, 352), CRect(0, 360, 440, 370),
            "quenmire  -  spectral morphing filter  -  tamblor audio tools", order, int(std::size(order)));
    return true;
}

void CVSTEditor::refresh() {
    auto* fx = static_cast<quenmire*>(effect);
    // Auto-gain, the LFO and MIDI controllers can move these without the window. Reading the
    // makeup also writes the live gain into the current program: a gain of 10 is 20 dB, stored as
    // 20 / 120 + 0.5, about 0.667.
    for (VstInt32 index : {quenmire::kMakeup, quenmire::kDepth, quenmire::kFilterNumber, quenmire::kLfoRate})
        controlForParameter(index)->setValue(fx->getParameter(index));

    fx->refreshShownSpectrum();
    spect->setDirty(true);
    if (fx->stereoMode == 1) {
        spectData.panes = 2;
        spectData.curve1 = fx->pageCurveL;
        const bool linked = fx->getParameter(quenmire::kStereoLink) > 0.5f;
        // When linked, the effect copies the left targets to the right and ignores the right
        // curve, so the right pane shows the left one.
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
    // Both conditions are evaluated before either switch is released, so releasing learn cannot
    // alter the test for reset.
    const Release releases[] = {
        {quenmire::kLearn, fx->getParameter(quenmire::kLearn) > 0.5f && !fx->isLearning()},
        {quenmire::kReset, fx->getParameter(quenmire::kReset) > 0.5f},
    };
    for (const Release& r : releases)
        if (r.due) releaseSwitch(r.index);
}
