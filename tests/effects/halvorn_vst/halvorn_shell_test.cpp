// The spectral compander served through the RTAS library and its plug-in window: what the host sees, the
// controls, the curve data items, a saved session restored, and the editor's layout and releases.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "CHalvornProcess.h"
#include "CVSTEditor.h"
#include "ControlValue.h"
#include "RTASLibrary.h"
#include "ShellEditorParts.h"
#include "dehiss.h"
#include "rtasabi.h"
#include "rtasinprocess.h"
#include "vgframeplaces.h"
#include "testsupport.h"
#include "window.h"

namespace {

using tamblor::test::Noise;
using tamblor::window::HostWindow;
using namespace tamblor::test::rtas;

// Time for the editor, in microseconds: the tests step it by 120001 to pass 0.12 s. It is shared
// by the whole process and not put back between tests, so a test may count only on the difference
// it adds itself.
uint64_t gFakeNow = 1000000;
uint64_t fakeClock() { return gFakeNow; }

// Opens the plug-in library around each test and stands in for the host. Instances come from
// create(), and effectOf() and editorOf() reach behind the host interface to the objects that
// serve them, so a test can set a value on one side and check it on the other.
class HalvornShell : public ::testing::Test {
protected:
    void SetUp() override {
        setShellEditorClock(fakeClock);
        // A failed ASSERT in SetUp makes gtest skip the test body, so no test runs against a
        // library that did not open. TearDown still runs.
        ASSERT_EQ(NewMachOPlugIn("halvorn-vst.so", RTAS_ABI_VERSION), kRTASNoErr);
        host.size = sizeof host;
        host.version = 2;
    }
    // The fixture's members are destroyed only after this returns, so the host windows and the
    // host record still exist while the library closes.
    void TearDown() override {
        setShellEditorClock(nullptr);
        CloseMachOPlugIn();
    }
    // Type 1 is the stereo process and type 0 the mono one; tests that do not care get stereo.
    int32_t create(int32_t type = 1) { return tamblor::test::rtas::create(type, &host); }
    // The id must belong to a live instance of this plug-in, because the result of the cast is
    // used without a check.
    dehiss* effectOf(int32_t id) { return dynamic_cast<CHalvornProcessRTAS*>(RTASFindProcess(id))->getEffect(); }
    CVSTEditor* editorOf(int32_t id) { return dynamic_cast<CVSTEditor*>(effectOf(id)->getEditor()); }
    // Goes through the host's steps in order: ask for the view's size, make a window of that size,
    // hand its record to the plug-in, then draw once. The returned pointer is borrowed from the
    // fixture.
    HostWindow* open(int32_t id) {
        RTASRect rect{sizeof rect, id, 0, 0, 0, 0};
        EXPECT_EQ(Dispatcher(kRTASSelGetViewRect, &rect), kRTASNoErr);
        EXPECT_EQ(rect.right - rect.left, 445);
        EXPECT_EQ(rect.bottom - rect.top, 370);
        // Each window is held by its own unique_ptr, so pointers handed out earlier stay valid
        // when a second open() makes the vector grow.
        windows.push_back(std::make_unique<HostWindow>(445, 370, 0xff808080u));
        RTASViewPort vp{sizeof vp, id, windows.back()->record()};
        EXPECT_EQ(Dispatcher(kRTASSelSetViewPort, &vp), kRTASNoErr);
        windows.back()->drawClient();
        return windows.back().get();
    }

    std::vector<std::unique_ptr<HostWindow>> windows;
    // create() passes this record's address to the library, so it lives in the fixture and
    // outlasts the test body.
    RTASHostInterface host{};
};

TEST_F(HalvornShell, GroupTypesAndControls) {
    RTASGroupInfo g{};
    g.size = sizeof g;
    ASSERT_EQ(Dispatcher(kRTASSelGetGroupInfo, &g), kRTASNoErr);
    // One string carries the name in three lengths, longest first, with line breaks between them.
    EXPECT_STREQ(g.names, "Tamblor +halvorn\n+halvorn\n+hvn");
    ASSERT_EQ(g.numTypes, 2);
    for (int32_t i = 0; i < 2; ++i) {
        RTASTypeInfo t{};
        t.size = sizeof t;
        t.typeIndex = i;
        ASSERT_EQ(Dispatcher(kRTASSelGetTypeInfo, &t), kRTASNoErr);
        EXPECT_EQ(t.typeCode, code(i == 0 ? "+hv1" : "+hv2"));
        EXPECT_EQ(t.productCode, code("+hvn"));
        EXPECT_EQ(t.thirdValue, 2);
        // Type 0 takes one channel and type 1 takes two, which is what the mono and stereo
        // instances below rely on.
        EXPECT_EQ(t.inputChannels, i + 1);
        EXPECT_EQ((std::vector<int32_t>(t.properties, t.properties + 3)), (std::vector<int32_t>{8, 48, 30}));
        EXPECT_STREQ(t.pageTables, "HalvornPageTables");
    }
    // Both types are alive at once, so a mode kept for the whole library and not per effect would
    // fail one of the next two checks.
    const int32_t stereo = create(1), mono = create(0);
    EXPECT_EQ(effectOf(stereo)->stereoMode, 1);
    EXPECT_EQ(effectOf(mono)->stereoMode, 0);
    EXPECT_EQ(effectOf(stereo)->getNumPrograms(), 16);
    // The knob ids do not follow the index: ratio is index 5 but "knb4", gain is index 10 but
    // "knb5". The host's id and the index passed in calls must not be swapped. A step count of 2
    // marks an on/off switch.
    const struct {
        int32_t index;
        const char* id;
        const char* name;
        int32_t steps;
    } list[] = {{2, "knb1", "threshold\nthr", 1201}, {5, "knb4", "ratio\nrti", 101}, {13, "knb6", "tilt\ntlt", 1201},
                {6, "but1", "peak learn\npln", 2},   {10, "knb5", "gain\ngan", 481}, {3, "knb2", "attack\natk", 101}};
    for (const auto& c : list) {
        RTASControlInfo info{};
        info.size = sizeof info;
        info.instance = stereo;
        info.index = c.index;
        ASSERT_EQ(Dispatcher(kRTASSelGetControlInfo, &info), kRTASNoErr);
        EXPECT_EQ(info.id, code(c.id));
        EXPECT_STREQ(info.name, c.name);
        EXPECT_EQ(info.numSteps, c.steps);
    }
    // The threshold control's -30 dB is the effect's -30 dB; the ratio's ends are slopes 1/5 and 5.
    set(stereo, dehiss::kThreshold, fromNumber(stereo, dehiss::kThreshold, -30));
    EXPECT_NEAR(effectOf(stereo)->thresholdDb, -30.0f, 0.01f);
    set(stereo, dehiss::kRatio, fromNumber(stereo, dehiss::kRatio, 5));
    EXPECT_NEAR(effectOf(stereo)->rule.ratioSlope, 5.0f, 1e-4);
    set(stereo, dehiss::kRatio, fromNumber(stereo, dehiss::kRatio, -5));
    // The negative half of the ratio control holds reciprocals: -5 gives a slope of 1/5 = 0.2,
    // where +5 gives 5.
    EXPECT_NEAR(effectOf(stereo)->rule.ratioSlope, 0.2f, 1e-5);
    // The latency request borrows the control value record; the answer comes back in its value
    // field.
    RTASControlValue lat{sizeof lat, stereo, 0, 0};
    ASSERT_EQ(Dispatcher(kRTASSelGetLatency, &lat), kRTASNoErr);
    // 1024 fits the 513 points of each curve, since 1024 / 2 + 1 = 513.
    EXPECT_EQ(lat.value, 1024);
}

TEST_F(HalvornShell, CurveItems) {
    const int32_t id = create();
    dehiss* fx = effectOf(id);
    fx->tweakL[0] = 1.0f;
    fx->tweakR[1] = 2.5f;
    const auto left = chunk(id, code("lThs"));
    // The item is 56 bytes followed by 513 four-byte floats: 56 + 513 * 4 = 2108. Point i
    // therefore starts at byte 56 + 4 * i.
    ASSERT_EQ(left.size(), 2108u);
    // Floats are stored with the high byte first whatever the machine's own order: 1.0 is
    // 0x3F800000. Point 1 of the right curve starts at byte 60, and its 2.5 is 0x40200000.
    EXPECT_EQ(std::vector<uint8_t>(left.begin() + 56, left.begin() + 60), (std::vector<uint8_t>{0x3F, 0x80, 0, 0}));
    auto right = chunk(id, code("rThs"));
    EXPECT_EQ(std::vector<uint8_t>(right.begin() + 60, right.begin() + 64), (std::vector<uint8_t>{0x40, 0x20, 0, 0}));

    // A second instance takes the item, so the 2.5 found in it can only have come from the
    // restore.
    const int32_t other = create();
    const auto sent = right;
    ASSERT_EQ(restore(other, code("rThs"), right), kRTASNoErr);
    EXPECT_EQ(right, sent);  // the host's bytes are read, not converted in place
    EXPECT_EQ(effectOf(other)->tweakR[1], 2.5f);
    // The first case is wrong only in its length: its point becomes 0x3F000000, a valid 0.5. The
    // other three keep the full 2108 bytes and carry a value that must be refused.
    struct Bad {
        size_t size;
        uint8_t first;  // first byte of point 5
    };
    for (const Bad& b : {Bad{2000, 0x3F}, Bad{2108, 0x00}, Bad{2108, 0xBF}, Bad{2108, 0x7F}}) {
        auto bad = sent;
        // Point 5 lies 5 * 4 = 20 bytes into the floats. With the second byte set below, first
        // byte 0xBF makes 0xBF800000, which is -1, and 0x7F makes 0x7FC00000, a NaN.
        bad[56 + 20] = b.first;
        bad[57 + 20] = b.first == 0x7F ? 0xC0 : b.first == 0xBF ? 0x80 : 0;  // 0, -1, not a number
        bad[58 + 20] = bad[59 + 20] = 0;
        bad.resize(b.size);
        EXPECT_EQ(restore(other, code("rThs"), bad), kRTASErrBadChunk) << b.size << " " << int(b.first);
    }
    // None of the four values tried equals 1.0, so this shows that a refused item leaves the point
    // as it was and is not partly applied.
    EXPECT_EQ(effectOf(other)->tweakR[5], 1.0f);
}

TEST_F(HalvornShell, SavedSessionRestoresCurvesAndControls) {
    const int32_t id = create();
    dehiss* fx = effectOf(id);
    Noise n(8, 0.5f);
    // The noise is added to 1.0 to keep the points above zero; a point of 0 or -1 would be refused
    // on restore, as CurveItems shows.
    for (int i = 0; i < 513; ++i) {
        fx->tweakL[i] = 1.0f + n.next();
        fx->tweakR[i] = 1.0f + n.next();
    }
    set(id, dehiss::kThreshold, fromNumber(id, dehiss::kThreshold, -40));
    set(id, dehiss::kRatio, fromNumber(id, dehiss::kRatio, 2));
    set(id, dehiss::kTilt, fromNumber(id, dehiss::kTilt, 1.5));
    auto controls = chunk(id, RTAS_CONTROLS_STATE_CHUNK);
    auto left = chunk(id, code("lThs")), right = chunk(id, code("rThs"));
    const int32_t copy = create();
    ASSERT_EQ(restore(copy, code("lThs"), left), kRTASNoErr);
    // The controls go in between the two curves, so the restore may not depend on the curves
    // coming first or last, and setting the controls may not wipe a curve already loaded.
    ASSERT_EQ(restore(copy, RTAS_CONTROLS_STATE_CHUNK, controls), kRTASNoErr);
    ASSERT_EQ(restore(copy, code("rThs"), right), kRTASNoErr);
    for (int32_t index = 2; index <= 13; ++index) EXPECT_EQ(get(copy, index), get(id, index)) << index;
    // 8192 samples are eight times the latency of 1024, so the comparison reaches well past the
    // start-up delay.
    std::vector<float> l(8192), r(8192), a(8192), b(8192), c(8192), d(8192);
    Noise(2, 0.3f).fill(l);
    Noise(3, 0.05f).fill(r);
    render(id, l, r, a, b);
    render(copy, l, r, c, d);
    // Exact equality is asked for: both instances must hold the same curves and settings to the
    // last bit, not merely close ones.
    EXPECT_EQ(a, c);
    EXPECT_EQ(b, d);
}

TEST_F(HalvornShell, EditorLayout) {
    const int32_t id = create();
    open(id);
    CFrame* frame = editorOf(id)->getFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getBackgroundColor(), (CColor{255, 255, 255, 255}));
    EXPECT_EQ(editorOf(id)->getPalette()[0], (CColor{43, 165, 104, 255}));
    // clang-format off
    tamblor::test::expectFramePlaces(frame, {
        {1234, CRect(5, 5, 440, 31)},       {748, CRect(5, 5, 440, 30)},        {1001, CRect(5, 35, 420, 245)},
        {6, CRect(5, 250, 78, 268)},        {7, CRect(83, 250, 174, 268)},      {8, CRect(179, 250, 228, 268)},
        {11, CRect(233, 250, 285, 268)},    {12, CRect(290, 250, 363, 268)},    {9, CRect(368, 250, 420, 268)},
        {2, CRect(5, 269, 71, 335)},        {5, CRect(76, 269, 142, 335)},      {3, CRect(147, 269, 213, 335)},
        {4, CRect(218, 269, 284, 335)},     {13, CRect(289, 269, 355, 335)},    {10, CRect(360, 269, 426, 335)},
        {1000, CRect(5, 335, 71, 350)},     {1001, CRect(76, 335, 142, 350)},   {1002, CRect(147, 335, 213, 350)},
        {1003, CRect(218, 335, 284, 350)},  {1000, CRect(289, 335, 355, 350)},  {1004, CRect(360, 335, 426, 350)},
        {1005, CRect(425, 40, 442, 258)},   {1206, CRect(425, 335, 442, 352)},  {999, CRect(0, 360, 445, 370)},
    });
    // clang-format on
    const VGSpectData& d = editorOf(id)->getSpectData();
    dehiss* fx = effectOf(id);
    EXPECT_EQ(d.panes, 2);
    // These checks compare addresses, not contents. The view reads the effect's own arrays, so an
    // edit to either curve or to the threshold needs no copying, and the arrays must stay in place
    // while the editor is open.
    EXPECT_EQ(d.curve1, fx->tweakL);
    EXPECT_EQ(d.curve2, fx->tweakR);
    EXPECT_EQ(d.gain, &fx->rule.thresholdPower);
    EXPECT_EQ(d.curveBottomDb, -96.0f);
    EXPECT_EQ(d.overlay1, nullptr);

    const int32_t mono = create(0);
    open(mono);
    EXPECT_EQ(editorOf(mono)->getSpectData().panes, 1);
    // With one pane there is no right curve to show, so the second pointer repeats the left one
    // and does not point at tweakR.
    EXPECT_EQ(editorOf(mono)->getSpectData().curve2, effectOf(mono)->tweakL);
}

// A reset from the host acts once and the open editor turns it off within 0.12 s; a learn switched on ends
// its pass after 41 hops and the editor then turns the switch off, which applies the learned curves.
TEST_F(HalvornShell, EditorReleasesResetAndLearn) {
    const int32_t id = create();
    open(id);
    dehiss* fx = effectOf(id);
    // Moves one point off its neutral 1.0 so that the reset has something to undo. The check right
    // after set() shows that the curve is cleared at once, before any idle call.
    fx->tweakL[3] = 0.5f;
    set(id, dehiss::kReset, controlFloatToLong(1.0f));
    EXPECT_EQ(fx->tweakL[3], 1.0f);
    // One microsecond more than 0.12 s, so the next idle call is due to release the switch.
    gFakeNow += 120001;
    idle(id);
    // The release must reach both sides: the value the host reads and the effect's own parameter.
    EXPECT_EQ(get(id, dehiss::kReset), controlFloatToLong(0.0f));
    EXPECT_EQ(fx->getParameter(dehiss::kReset), 0.0f);

    set(id, dehiss::kLearnPeak, controlFloatToLong(1.0f));
    EXPECT_EQ(fx->rule.learning, 1);
    // 41 hops of 128 samples, 5248 in all, are exactly one learning pass.
    std::vector<float> l(128 * 41), r(128 * 41), a(l.size()), b(l.size());
    Noise(4, 0.3f).fill(l);
    Noise(5, 0.3f).fill(r);
    // The release time passes here before any audio has been rendered. The switch must stay on,
    // because a learn is released by the end of its pass and not by time alone.
    gFakeNow += 120001;
    idle(id);
    EXPECT_EQ(get(id, dehiss::kLearnPeak), controlFloatToLong(1.0f));  // still learning
    render(id, l, r, a, b);
    // The audio side ends the pass by itself, but the switch the host sees goes off only at the
    // next idle call below.
    EXPECT_EQ(fx->rule.learning, 0);
    gFakeNow += 120001;
    idle(id);
    EXPECT_EQ(get(id, dehiss::kLearnPeak), controlFloatToLong(0.0f));
    EXPECT_NE(fx->tweakL[100], 1.0f);
}

}  // namespace
