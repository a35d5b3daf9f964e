// The phase scope served through the RTAS library: what the host sees, the samples control reaching
// the effect at every step, rendering, and the plug-in window driven as a host drives it.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "COrvaneGroup.h"
#include "COrvaneProcess.h"
#include "COrvaneVSTEditor.h"
#include "ControlValue.h"
#include "RTASLibrary.h"
#include "mousescript.h"
#include "orvane.h"
#include "rtasabi.h"
#include "window.h"

extern "C" {
// The library's C entry points. The fixture opens the plug-in with the first, closes it with the
// second, and sends every request through Dispatcher as a selector plus a record that also carries
// the answer back.
int32_t NewMachOPlugIn(const char* bundlePath, int32_t abiVersion);
int32_t CloseMachOPlugIn(void);
int32_t Dispatcher(int32_t selector, void* record);
}

namespace {

using tamblor::window::HostWindow;
using Touch = std::pair<int32_t, int32_t>;

// What the plug-in told the host, in call order, so front() and back() are the first and last
// calls since the log was last cleared.
struct HostLog {
    std::vector<std::pair<int32_t, int32_t>> edits;  // control, value
    // Control, then 1 for a touch or 0 for a release.
    std::vector<Touch> touches;
};

// Plays the host's part around one opened library: the helpers wrap single Dispatcher selectors,
// and effectOf and editorOf reach behind that interface so a test can compare what the host sent
// with what the effect and editor hold.
class OrvaneShell : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_EQ(NewMachOPlugIn("orvane-vst.so", RTAS_ABI_VERSION), kRTASNoErr);
        host.size = sizeof host;
        host.version = 2;
        host.context = &log;
        // The lambdas capture nothing and reach the fixture's log only through ctx, which is the
        // host.context set above.
        host.controlEdited = [](void* ctx, int32_t, int32_t index, int32_t value) {
            static_cast<HostLog*>(ctx)->edits.emplace_back(index, value);
        };
        host.controlTouched = [](void* ctx, int32_t, int32_t index, int32_t touched) {
            static_cast<HostLog*>(ctx)->touches.emplace_back(index, touched);
        };
    }
    // gtest calls this before the fixture's members are destroyed, so the library closes while
    // host, log and the windows it was given still exist.
    void TearDown() override { CloseMachOPlugIn(); }

    // Returns the instance id that the other helpers take. The checks here are EXPECT because
    // gtest's ASSERT macros can't be used in a function that returns a value.
    int32_t create(int32_t rate = 44100) {
        RTASCreateProcess r{sizeof r, 0, rate, &host, 0};
        EXPECT_EQ(Dispatcher(kRTASSelCreateProcess, &r), kRTASNoErr);
        return r.instance;
    }
    // Null when the id yields no COrvaneProcessRTAS, so tests assert on the result before relying
    // on it.
    orvane* effectOf(int32_t id) {
        auto* p = dynamic_cast<COrvaneProcessRTAS*>(RTASFindProcess(id));
        return p ? p->getEffect() : nullptr;
    }
    COrvaneVSTEditor* editorOf(int32_t id) {
        orvane* fx = effectOf(id);
        return fx ? dynamic_cast<COrvaneVSTEditor*>(fx->getEditor()) : nullptr;
    }
    void set(int32_t id, int32_t index, int32_t value) {
        RTASControlValue r{sizeof r, id, index, value};
        ASSERT_EQ(Dispatcher(kRTASSelSetControlValue, &r), kRTASNoErr);
    }
    int32_t get(int32_t id, int32_t index) {
        RTASControlValue r{sizeof r, id, index, 0};
        EXPECT_EQ(Dispatcher(kRTASSelGetControlValue, &r), kRTASNoErr);
        return r.value;
    }
    // Asks the plug-in to turn a number in the control's own units, such as 200 samples, into the
    // 32-bit value that set() sends. It changes no control itself.
    int32_t fromNumber(int32_t id, int32_t index, double number) {
        RTASControlText t{};
        t.size = sizeof t;
        t.instance = id;
        t.index = index;
        t.number = number;
        EXPECT_EQ(Dispatcher(kRTASSelControlValueFromNumber, &t), kRTASNoErr);
        return t.value;
    }
    // The length of l sets the block size for all four buffers, so the others must be at least as
    // long. The right output is orr because "or" is a reserved token in C++.
    void render(int32_t id, std::vector<float>& l, std::vector<float>& r, std::vector<float>& ol,
                std::vector<float>& orr) {
        const float* ins[] = {l.data(), r.data()};
        float* outs[] = {ol.data(), orr.data()};
        RTASRender rr{sizeof rr, id, ins, outs, int32_t(l.size())};
        ASSERT_EQ(Dispatcher(kRTASSelRender, &rr), kRTASNoErr);
    }
    // Follows the host's order: ask for the size, create the view, attach a window of that size,
    // then draw. The fixture owns the window, so the returned pointer stays good until the test
    // ends, even if more are opened.
    HostWindow* open(int32_t id) {
        RTASRect rect{sizeof rect, id, 0, 0, 0, 0};
        EXPECT_EQ(Dispatcher(kRTASSelGetViewRect, &rect), kRTASNoErr);
        EXPECT_EQ(rect.right - rect.left, 390);
        EXPECT_EQ(rect.bottom - rect.top, 430);
        RTASInstance view{sizeof view, id};
        EXPECT_EQ(Dispatcher(kRTASSelCreateView, &view), kRTASNoErr);
        windows.push_back(std::make_unique<HostWindow>(rect.right - rect.left, rect.bottom - rect.top, 0xff808080u));
        HostWindow* w = windows.back().get();
        RTASViewPort vp{sizeof vp, id, w->record()};
        EXPECT_EQ(Dispatcher(kRTASSelSetViewPort, &vp), kRTASNoErr);
        w->drawClient();
        return w;
    }
    void idle(int32_t id) {
        RTASInstance r{sizeof r, id};
        ASSERT_EQ(Dispatcher(kRTASSelIdle, &r), kRTASNoErr);
    }
    // A script that fails to parse ends only this helper, not the calling test. The idle handler
    // lets the plug-in's idle run as part of the playback.
    void play(HostWindow& w, int32_t id, const std::string& text) {
        tamblor::window::MouseScript script;
        std::string error;
        ASSERT_TRUE(tamblor::window::parseMouseScript(text, script, &error)) << error;
        HostWindow::Handlers h;
        h.idle = [this, id] { idle(id); };
        w.play(script, h);
    }

    RTASHostInterface host{};
    // Tests clear this by assigning a fresh HostLog, which keeps its address, so host.context
    // stays valid.
    HostLog log;
    std::vector<std::unique_ptr<HostWindow>> windows;
};

}  // namespace

TEST_F(OrvaneShell, HostSeesOneStereoPlugInWithTwoControls) {
    RTASGroupInfo g{};
    g.size = sizeof g;
    ASSERT_EQ(Dispatcher(kRTASSelGetGroupInfo, &g), kRTASNoErr);
    EXPECT_STREQ(g.makerName, "Tamblor\n");
    EXPECT_EQ(g.manufacturer, FourCC("TMBR"));
    EXPECT_STREQ(g.names, "Tamblor +orvane\n+orvane\n+ozr");
    EXPECT_STREQ(g.viewNames, "OrvaneView");
    ASSERT_EQ(g.numTypes, 1);
    RTASTypeInfo t{};
    t.size = sizeof t;
    ASSERT_EQ(Dispatcher(kRTASSelGetTypeInfo, &t), kRTASNoErr);
    EXPECT_EQ(t.productCode, FourCC("+ozr"));
    EXPECT_EQ(t.typeCode, FourCC("+ozr"));
    EXPECT_EQ(t.inputFormat, 1);
    EXPECT_EQ(t.outputFormat, 1);
    EXPECT_EQ(t.inputChannels, 2);
    EXPECT_EQ(t.outputChannels, 2);
    EXPECT_STREQ(t.pageTables, "OrvanePageTables");

    const int32_t id = create();
    RTASControlValue n{sizeof n, id, 0, 0};
    ASSERT_EQ(Dispatcher(kRTASSelGetNumControls, &n), kRTASNoErr);
    ASSERT_EQ(n.value, 2);
    struct Row {
        const char* id;
        const char* name;
        int32_t kind;
        double min, max;
        // Counts positions, not the gaps between them: 10 to 512 is 503 values with 502 gaps.
        int32_t steps;
    } rows[] = {{"bypa", "Master Bypass\nBypass", kRTASControlOnOff, 0, 1, 2},
                {"knb3", "Samples\nsmp", kRTASControlDiscrete, 10, 512, 503}};
    // Control indices start at 1, so control i is checked against rows[i - 1].
    for (int32_t i = 1; i <= 2; ++i) {
        const Row& row = rows[i - 1];
        RTASControlInfo info{};
        info.size = sizeof info;
        info.instance = id;
        info.index = i;
        ASSERT_EQ(Dispatcher(kRTASSelGetControlInfo, &info), kRTASNoErr);
        // Unpacks the id from its highest byte down, so the four characters read in order, and
        // ends them with a zero for the string comparison.
        char code[5] = {char(info.id >> 24), char(info.id >> 16), char(info.id >> 8), char(info.id), 0};
        EXPECT_STREQ(code, row.id);
        EXPECT_STREQ(info.name, row.name);
        EXPECT_EQ(info.kind, row.kind);
        EXPECT_EQ(info.min, row.min);
        EXPECT_EQ(info.max, row.max);
        EXPECT_EQ(info.numSteps, row.steps);
        EXPECT_TRUE(info.automatable);
    }
    EXPECT_EQ(effectOf(id)->getDisplaySamples(), 200);
}

TEST_F(OrvaneShell, EverySamplesStepReachesTheEffect) {
    const int32_t id = create();
    orvane* fx = effectOf(id);
    ASSERT_NE(fx, nullptr);
    // Both routes must land on the exact integer at all 503 steps, so a conversion that truncated
    // to one below would show. For d = 261 the fraction is 251 / 502 = 0.5. The loop ends on 512,
    // which the bypass check after it expects to find unchanged.
    for (int d = 10; d <= 512; ++d) {
        set(id, 2, fromNumber(id, 2, d));
        ASSERT_EQ(fx->getDisplaySamples(), d) << "from the number";
        set(id, 2, controlFloatToLong(float(d - 10) / 502.f));  // as the editor's slider sends it
        ASSERT_EQ(fx->getDisplaySamples(), d) << "from the fraction";
    }
    // The bypass control moves nothing in the effect.
    set(id, 1, INT32_MAX);
    EXPECT_EQ(fx->getDisplaySamples(), 512);
}

TEST_F(OrvaneShell, RendersThroughInBypassAtTheDefaultRate) {
    const int32_t id = create(96000);
    orvane* fx = effectOf(id);
    set(id, 1, INT32_MAX);
    std::vector<float> l(256), r(256), ol(256), orr(256);
    for (size_t i = 0; i < l.size(); ++i) {
        l[i] = std::sin(0.1f * float(i)) * 0.5f;
        // The right channel is the negative of the left, so swapped or mixed channels would fail
        // the exact comparisons below.
        r[i] = -l[i];
    }
    render(id, l, r, ol, orr);
    EXPECT_EQ(ol, l);
    EXPECT_EQ(orr, r);
    EXPECT_EQ(fx->getSampleRate(), 44100.f) << "no rate is passed";
    // Bypass still feeds the history: the 256 samples just rendered fill slots 256 to 511 in
    // order.
    EXPECT_EQ(std::vector<float>(fx->historyR + 256, fx->historyR + 512), r);
}

TEST_F(OrvaneShell, WindowShowsTheEffectAndSendsEdits) {
    const int32_t id = create();
    HostWindow* w = open(id);
    COrvaneVSTEditor* ed = editorOf(id);
    ASSERT_NE(ed, nullptr);
    ASSERT_NE(ed->getScope(), nullptr);
    EXPECT_EQ(ed->getScope()->getDisplaySamples(), 200);
    EXPECT_TRUE(ed->getLeftMeter()->getDecibelsOn());
    // Value 0 goes with decibels on.
    EXPECT_EQ(ed->getModeButton()->getValue(), 0.f);
    // Control 2's slider, and no other control of the effect.
    auto* slider = dynamic_cast<VGSlider*>(ed->controlForParameter(2));
    ASSERT_NE(slider, nullptr);
    for (VstInt32 index : {0, 1, 3}) EXPECT_EQ(ed->controlForParameter(index), nullptr) << index;
    // The limits are in samples, but getValue() is a fraction between them, so 512 samples reads
    // as 1 below.
    EXPECT_EQ(slider->getValueMin(), 10.f);
    EXPECT_EQ(slider->getValueMax(), 512.f);

    // A host change of control 2 moves the slider and the scope.
    set(id, 2, fromNumber(id, 2, 512));
    EXPECT_EQ(slider->getValue(), 1.f);
    EXPECT_EQ(ed->getScope()->getDisplaySamples(), 512);
    set(id, 2, fromNumber(id, 2, 13));
    EXPECT_EQ(ed->getScope()->getDisplaySamples(), 13);

    // Audio reaches the meters at the idles after it.
    std::vector<float> l(512, 0.25f), r(512, -0.5f), ol(512), orr(512);
    render(id, l, r, ol, orr);
    idle(id);
    EXPECT_EQ(ed->getLeftMeter()->getValue(), 0.25f);
    EXPECT_EQ(ed->getRightMeter()->getValue(), 0.f) << "a negative signal never raises the peak";

    // The mode button switches both meters; the colour button repaints and restores.
    play(*w, id, "press 20 409\nrelease 20 409");
    EXPECT_FALSE(ed->getLeftMeter()->getDecibelsOn());
    EXPECT_FALSE(ed->getRightMeter()->getDecibelsOn());
    play(*w, id, "press 20 409\nrelease 20 409");
    EXPECT_TRUE(ed->getLeftMeter()->getDecibelsOn());
    // A copy, so the repaint can't alter it before the comparison.
    const CColor before = ed->getPalette()[0];
    // Makes any use of std::rand during the clicks repeat from run to run.
    std::srand(3);
    play(*w, id, "press 378 408\nrelease 378 408");
    play(*w, id, "press 378 408\nrelease 378 408");
    EXPECT_EQ(ed->getPalette()[0], before);

    // A drag on the slider edits control 2 inside a touch and a release.
    log = HostLog{};
    play(*w, id, "press 100 388\nmove 195 388\nrelease 195 388");
    // Fatal, because back() on an empty vector below would be undefined.
    ASSERT_FALSE(log.edits.empty());
    for (const auto& e : log.edits) EXPECT_EQ(e.first, 2);
    // Two entries at least, so front and back are separate calls.
    ASSERT_GE(log.touches.size(), 2u);
    EXPECT_EQ(log.touches.front(), Touch(2, 1));
    EXPECT_EQ(log.touches.back(), Touch(2, 0));
    EXPECT_EQ(get(id, 2), log.edits.back().second);
    // Half of the 502 gaps is 251, and 10 + 251 = 261.
    EXPECT_EQ(effectOf(id)->getDisplaySamples(), 261) << "the middle of the track";

    // Option-click: the slider's own default, as an edit (shown back on the host control's step).
    log = HostLog{};
    play(*w, id, "press 300 388 option\nrelease 300 388");
    // The edit passes through a control with 503 positions, so the slider may come back up to one
    // step, 1 / 502, from its exact default.
    EXPECT_NEAR(slider->getValue(), slider->getDefaultValue(), 1.0 / 502);
    EXPECT_FALSE(log.edits.empty());
}
