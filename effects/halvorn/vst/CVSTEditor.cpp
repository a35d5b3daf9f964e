#include "CVSTEditor.h"

#include <algorithm>
#include <iterator>

#include "IHalvornProcess.h"
#include "ShellEditorParts.h"
#include "dehiss.h"
#include "spectrecord.h"

namespace {

enum : long { kTagColour = 1206 };

constexpr CColor vgColour(halvik::Rgb c) { return CColor{c.red, c.green, c.blue, 255}; }

const CColor kDefaultPalette[4] = {
    vgColour(halvik::kPalette[0]), vgColour(halvik::kPalette[1]), vgColour(halvik::kPalette[2]), {0, 0, 0, 255}};

// A switch with its texts, and a knob over its parameter's range, from the compander's table.
ShellButton button(long tag, CRect rect) {
    const halvik::ParamDef& p = halvik::kParams[dehiss::kControl[tag]];
    return {tag, rect, p.texts.off, p.texts.on};
}
ShellKnob knob(long tag, CRect rect, CRect caption, long captionTag) {
    const halvik::Range r = halvik::kParams[dehiss::kControl[tag]].range.vst;
    return {tag, rect, caption, r.min, r.max, captionTag};
}

const ShellButton kButtons[6] = {
    button(dehiss::kLearnPeak, CRect(5, 250, 78, 268)),     button(dehiss::kLearnAverage, CRect(83, 250, 174, 268)),
    button(dehiss::kReset, CRect(179, 250, 228, 268)),      button(dehiss::kLogScale, CRect(233, 250, 285, 268)),
    button(dehiss::kStereoLink, CRect(290, 250, 363, 268)), button(dehiss::kInvert, CRect(368, 250, 420, 268)),
};

const ShellKnob kKnobs[6] = {
    knob(dehiss::kThreshold, CRect(5, 269, 71, 335), CRect(5, 335, 71, 350), 1000),
    knob(dehiss::kRatio, CRect(76, 269, 142, 335), CRect(76, 335, 142, 350), 1001),
    knob(dehiss::kAttack, CRect(147, 269, 213, 335), CRect(147, 335, 213, 350), 1002),
    knob(dehiss::kRelease, CRect(218, 269, 284, 335), CRect(218, 335, 284, 350), 1003),
    knob(dehiss::kTilt, CRect(289, 269, 355, 335), CRect(289, 335, 355, 350), 1000),
    knob(dehiss::kGain, CRect(360, 269, 426, 335), CRect(360, 335, 426, 350), 1004),
};

}  // namespace

CVSTEditor::CVSTEditor(IHalvornProcess* process, dehiss* fx)
    : CSpectralEditor(fx, process,
                      Layout{kWidth, kHeight, kDefaultPalette, kTagColour, dehiss::kThreshold, dehiss::kTilt}) {}

CVSTEditor::~CVSTEditor() = default;

bool CVSTEditor::open(void* window) {
    auto* fx = static_cast<dehiss*>(effect);
    if (!fx) return false;
    beginOpen(window, CColor{255, 255, 255, 255}, CRect(5, 5, 440, 31), CRect(5, 5, 440, 30), halvik::kTitle);

    const bool two = fx->stereoMode == 1;
    fillSpectRecord(spectData, *fx, halvik::kDisplayTopDb, halvik::kDisplayBottomDb, &editedWord);
    spectData.curve1 = fx->tweakL;
    spectData.curve2 = two ? fx->tweakR : fx->tweakL;
    spectData.overlay1 = spectData.overlay2 = nullptr;
    spectData.gain = &fx->rule.thresholdPower;
    spectData.norm = fx->rule.tiltCurve.data();
    spectData.scale1 = spectData.scale2 = &unity;
    addSpect(CRect(5, 35, 420, 245), true);

    addControls(kButtons, 6, kKnobs, 6);
    static_cast<VGGrommetKnob*>(controlForParameter(dehiss::kRatio))->setRatioMode(1);
    const long order[] = {dehiss::kThreshold,    dehiss::kRatio, dehiss::kAttack,     dehiss::kRelease,
                          dehiss::kGain,         dehiss::kTilt,  dehiss::kStereoLink, dehiss::kLearnPeak,
                          dehiss::kLearnAverage, dehiss::kReset, dehiss::kInvert,     dehiss::kLogScale};
    endOpen(CRect(425, 40, 442, 258), CRect(425, 335, 442, 352), CRect(0, 360, 445, 370),
            "halvorn  -  spectral compander  -  tamblor audio tools", order, int(std::size(order)));
    return true;
}

void CVSTEditor::refresh() {
    auto* fx = static_cast<dehiss*>(effect);
    if (fx->stereoMode == 1) {
        spectData.panes = 2;
        spectData.curve1 = fx->tweakL;
        spectData.curve2 = fx->getParameter(dehiss::kStereoLink) > 0.5f ? fx->tweakL : fx->tweakR;
    } else {
        spectData.panes = 1;
        spectData.curve1 = spectData.curve2 = fx->tweakL;
    }
    spect->setDirty(true);
    meter->setValue(fx->getPeak(1));
    meter->setDirty(true);

    // A reset, and a learn switch left on after its pass ended, go back to off here and at the host, so
    // each press acts once (turning a learn switch off finishes the pass into the curves).
    const bool idleLearn = fx->rule.learning == 0;
    const struct {
        VstInt32 index;
        bool due;
    } releases[] = {
        {dehiss::kReset, fx->getParameter(dehiss::kReset) > 0.5f},
        {dehiss::kLearnPeak, idleLearn && fx->getParameter(dehiss::kLearnPeak) > 0.5f},
        {dehiss::kLearnAverage, idleLearn && fx->getParameter(dehiss::kLearnAverage) > 0.5f},
    };
    for (const auto& r : releases)
        if (r.due) releaseSwitch(r.index);
}
