#include "CVSTEditor.h"

#include <algorithm>
#include <array>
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

using namespace halvik_layout;

// The parameter index of a compander control.
constexpr VstInt32 indexOf(halvik::Param p) {
    for (VstInt32 index = 0; index < dehiss::kNumParams; ++index)
        if (dehiss::kControl[index] == p) return index;
    return -1;
}

constexpr size_t count(Shows shows) {
    size_t n = 0;
    for (const Control& c : kControls) n += c.shows == shows;
    return n;
}

// The layout's controls of one kind, each as the spectral editor builds it.
template <Shows kind, class Item, class Make>
std::array<Item, count(kind)> itemsOf(Make make) {
    std::array<Item, count(kind)> items{};
    size_t n = 0;
    for (const Control& c : kControls)
        if (c.shows == kind) items[n++] = make(c);
    return items;
}

// The switches with their texts, and the knobs over their parameters' VST ranges.
const auto kButtons = itemsOf<Shows::onOff, ShellButton>([](const Control& c) {
    const halvik::ParamDef& p = halvik::kParams[c.param];
    return ShellButton{indexOf(c.param), vstRect(c.at.vst), p.texts.off, p.texts.on};
});
const auto kKnobs = itemsOf<Shows::knob, ShellKnob>([](const Control& c) {
    const halvik::Range r = halvik::kParams[c.param].range.vst;
    return ShellKnob{indexOf(c.param), vstRect(c.at.vst), vstRect(c.caption.vst), r.min, r.max, c.vstCaptionTag};
});

// The knobs' host controls, then the switches'.
const auto kLoadOrder = [] {
    std::array<long, std::size(kControls)> order{};
    size_t n = 0;
    for (Shows shows : {Shows::knob, Shows::onOff})
        for (const Control& c : kControls)
            if (c.shows == shows) order[n++] = indexOf(c.param);
    return order;
}();

}  // namespace

CVSTEditor::CVSTEditor(IHalvornProcess* process, dehiss* fx)
    : CSpectralEditor(fx, process,
                      Layout{kWidth, kHeight, kDefaultPalette, kTagColour, dehiss::kThreshold, dehiss::kTilt}) {}

CVSTEditor::~CVSTEditor() = default;

bool CVSTEditor::open(void* window) {
    auto* fx = static_cast<dehiss*>(effect);
    if (!fx) return false;
    beginOpen(window, CColor{255, 255, 255, 255}, vstRect(kLogo.vst), vstRect(kVstSplash), kLogoText.vst);

    const bool two = fx->stereoMode == 1;
    // A stroke edits the current program's curves in place and tells the effect, whose engine takes them at
    // its next block.
    fillSpectRecord(spectData, *fx, halvik::kDisplayTopDb, halvik::kDisplayBottomDb, &fx->curvesEdited);
    spectData.curve1 = fx->tweakL;
    spectData.curve2 = two ? fx->tweakR : fx->tweakL;
    spectData.overlay1 = spectData.overlay2 = nullptr;
    spectData.gain = &fx->rule.thresholdPower;
    spectData.norm = fx->rule.tiltCurve.data();
    spectData.scale1 = spectData.scale2 = &unity;
    addSpect(vstRect(kSpectrum.vst), true);

    addControls(kButtons.data(), int(kButtons.size()), kKnobs.data(), int(kKnobs.size()));
    for (const Control& c : kControls)
        if (c.ratio) static_cast<VGGrommetKnob*>(controlForParameter(indexOf(c.param)))->setRatioMode(1);
    endOpen(vstRect(kMeter.vst), vstRect(kColourButton.vst), vstRect(kCredits.vst), kCreditsText.vst, kLoadOrder.data(),
            int(kLoadOrder.size()));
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
    const bool idleLearn = !fx->isLearning();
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
