// The layouts that both builds of the five dual-format windows draw from: every box inside its window and
// clear of every other, but for the overlaps each window is known to have; every parameter shown once, and
// only parameters that both builds have; a caption under every knob and under nothing else.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "CompandLayout.h"
#include "HalvikLayout.h"
#include "MatrixLayout.h"
#include "OrvaneLayout.h"
#include "SkelwingLayout.h"

namespace {

using tamblor::Box;
using tamblor::Place;
using tamblor::Shows;

struct Item {
    std::string what;
    Place at;
};

// One window as both builds draw it: its size and everything in it, and the parameters its controls show.
struct Window {
    const char* name;
    Place size;
    std::vector<Item> items;
    std::vector<int> params;
    bool allParamsInBothBuilds;
};

// The controls of a layout's rows, each knob's caption after it.
template <class Row, class Name>
void addRows(Window& w, const Row* rows, size_t count, Name name) {
    for (size_t i = 0; i < count; ++i) {
        const Row& r = rows[i];
        const std::string what = name(r.param);
        w.items.push_back({what, r.at});
        if (r.shows == Shows::knob) w.items.push_back({what + " caption", r.caption});
    }
}

Window matrixWindow() {
    using namespace matrix_layout;
    Window w{"matrix", kWindow, {{"logo", kLogo}, {"colour", kColourButton}, {"credits", kCredits}}, {}, true};
    addRows(w, kControls, std::size(kControls), [](int p) { return matrix_params::kParams[p].name; });
    for (const Control& c : kControls) w.params.push_back(c.param);
    return w;
}

Window compandWindow() {
    using namespace compand_layout;
    Window w{"compand",
             kWindow,
             {{"logo", kLogo},
              {"input eye", kInputEye},
              {"gain eye", kGainEye},
              {"output eye", kOutputEye},
              {"colour", kColourButton},
              {"credits", kCredits}},
             {},
             true};
    addRows(w, kControls, std::size(kControls), [](int p) { return compandparams::kParams[p].name; });
    for (const Control& c : kControls) {
        w.params.push_back(c.param);
        const compandparams::ParamDef& p = compandparams::kParams[c.param];
        w.allParamsInBothBuilds = w.allParamsInBothBuilds && p.auId >= 0 && p.vstIndex >= 2;
    }
    return w;
}

Window orvaneWindow() {
    using namespace orvane_layout;
    Window w{"orvane",
             kWindow,
             {{"logo", kLogo},
              {"left meter", kLeftMeter},
              {"scope", kScope},
              {"right meter", kRightMeter},
              {"mode", kModeSwitch},
              {"colour", kColourButton},
              {"credits", kCredits}},
             {},
             true};
    for (const Control& c : kControls) {
        w.items.push_back({c.param->caption, c.at});
        w.params.push_back(int(c.param->au.id));
    }
    return w;
}

Window skelwingWindow() {
    using namespace skelwing_layout;
    Window w{"skelwing", kWindow, {{"logo", kLogo}, {"colour", kColourButton}, {"credits", kCredits}}, {}, true};
    addRows(w, kControls, std::size(kControls), [](int p) { return skw::kParams[p].au.name; });
    for (const Control& c : kControls) w.params.push_back(int(c.param));
    return w;
}

Window halvikWindow() {
    using namespace halvik_layout;
    Window w{"halvorn",
             kWindow,
             {{"logo", kLogo},
              {"splash", {{0, 0, 0, 0}, kVstSplash}},
              {"spectrum", kSpectrum},
              {"meter", kMeter},
              {"colour", kColourButton},
              {"credits", kCredits}},
             {},
             true};
    addRows(w, kControls, std::size(kControls), [](int p) { return halvik::kParams[p].name.au; });
    for (const Control& c : kControls) {
        w.params.push_back(c.param);
        w.allParamsInBothBuilds = w.allParamsInBothBuilds && halvik::kParams[c.param].name.vst;
    }
    return w;
}

std::vector<Window> windows() {
    return {matrixWindow(), compandWindow(), orvaneWindow(), skelwingWindow(), halvikWindow()};
}

bool empty(const Box& b) { return b.width <= 0 || b.height <= 0; }
bool overlap(const Box& a, const Box& b) {
    return a.x < b.right() && b.x < a.right() && a.y < b.bottom() && b.y < a.bottom();
}

// What each window draws where it should not, as the builds have always drawn it, all in the VST editors: the
// compander's captions reach a pixel into the switches' row below them, the makeup gain's caption past the
// window's right edge, a pixel into the soft-knee caption and under the colour button; the spectral
// compander's gain caption reaches a pixel under its colour button, and its splash lies over the logo, which
// it stands for while it shows.
const std::set<std::string> kKnownFindings = {
    "compand vst: ratio caption over stereo linked",
    "compand vst: threshold caption over stereo linked",
    "compand vst: threshold caption over rms or peak level",
    "compand vst: attack caption over rms or peak level",
    "compand vst: soft knee caption over makeup gain caption",
    "compand vst: makeup gain caption past the window",
    "compand vst: colour over makeup gain caption",
    "halvorn vst: colour over gain caption",
    "halvorn vst: logo over splash",
};

TEST(WindowLayouts, EveryBoxInsideItsWindowAndClearOfTheOthers) {
    std::set<std::string> found;
    for (const Window& w : windows()) {
        for (bool vst : {false, true}) {
            const std::string build = std::string(w.name) + (vst ? " vst: " : " au: ");
            const Box window = vst ? w.size.vst : w.size.au;
            for (size_t i = 0; i < w.items.size(); ++i) {
                const Box a = vst ? w.items[i].at.vst : w.items[i].at.au;
                if (empty(a)) continue;  // a control this build does not have
                EXPECT_TRUE(a.x >= 0 && a.y >= 0) << build << w.items[i].what;
                if (a.right() > window.width || a.bottom() > window.height)
                    found.insert(build + w.items[i].what + " past the window");
                for (size_t j = i + 1; j < w.items.size(); ++j) {
                    const Box b = vst ? w.items[j].at.vst : w.items[j].at.au;
                    if (!empty(b) && overlap(a, b)) found.insert(build + w.items[i].what + " over " + w.items[j].what);
                }
            }
        }
    }
    EXPECT_EQ(found, kKnownFindings);
}

TEST(WindowLayouts, EveryParameterShownOnceAndInBothBuilds) {
    for (const Window& w : windows()) {
        SCOPED_TRACE(w.name);
        EXPECT_FALSE(w.params.empty());
        EXPECT_EQ(std::set<int>(w.params.begin(), w.params.end()).size(), w.params.size());
        EXPECT_TRUE(w.allParamsInBothBuilds);
    }
}

// A knob carries its caption in both builds; a switch or a slider has none (its own text names it).
template <class Row>
void expectCaptions(const char* name, const Row* rows, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(testing::Message() << name << " row " << i);
        const bool knob = rows[i].shows == Shows::knob;
        EXPECT_EQ(!empty(rows[i].caption.au), knob);
        EXPECT_EQ(!empty(rows[i].caption.vst), knob);
        EXPECT_FALSE(empty(rows[i].at.au));
        EXPECT_FALSE(empty(rows[i].at.vst));
    }
}

TEST(WindowLayouts, KnobsAndOnlyKnobsHaveCaptions) {
    expectCaptions("matrix", matrix_layout::kControls, std::size(matrix_layout::kControls));
    expectCaptions("compand", compand_layout::kControls, std::size(compand_layout::kControls));
    expectCaptions("orvane", orvane_layout::kControls, std::size(orvane_layout::kControls));
    expectCaptions("skelwing", skelwing_layout::kControls, std::size(skelwing_layout::kControls));
    expectCaptions("halvorn", halvik_layout::kControls, std::size(halvik_layout::kControls));
}

}  // namespace
