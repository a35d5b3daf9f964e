// The library through its C entries, with a small fixture plug-in: group and types, process lifecycle, control
// routing, the controls-state chunk, tempo, MIDI, views, and failures turned into error codes.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

#include "CCustomView.h"
#include "CEffectGroup.h"
#include "CProcess.h"
#include "RTASLibrary.h"
#include "rtasabi.h"

extern "C" {
// The linker matches these C names without checking parameter types, so a change to an entry's
// signature must be repeated here.
int32_t NewMachOPlugIn(const char* bundlePath, int32_t abiVersion);
int32_t CloseMachOPlugIn(void);
int32_t Dispatcher(int32_t selector, void* record);
int16_t CProcessGroupUseResourceFile(void);
void CProcessGroupRestoreResourceFile(int16_t previous);
const char* CProcessGroupGetBundleRef(void);
}

namespace {

// Names the point where the fixture fails: CreateEffectGroup handles the three group modes, the
// FixtureProcess constructor and buildControls the other two.
enum class Fail { none, groupNull, groupThrows, groupBadAlloc, processThrows, buildThrows };
// A global, because CreateEffectGroup and makeFixture take no arguments. It must be set before the
// load or the process creation it is meant to affect.
Fail failMode = Fail::none;

// One recorded callback. For touches, value holds the touched flag, 1 or 0, instead of a control
// value.
struct Call {
    int32_t index, value;
};

// The plug-in under test. Its overrides record what the library passes in, and the tests read
// those records through fixture(). The control order, the gain of 2 and the latency of 128 are
// relied on by the tests.
class FixtureProcess : public CEffectProcessMIDI, public CEffectProcessRTAS {
public:
    FixtureProcess() {
        if (failMode == Fail::processThrows) throw std::runtime_error("no");
    }
    void buildControls() override {
        // A thrown long is taken as the error code itself, so process creation is expected to
        // return 17, while the runtime_error from the constructor becomes kRTASErrInternal.
        if (failMode == Fail::buildThrows) throw 17L;
        // The order of these calls fixes the indexes the tests use, counted from 1: bypass 1, gain
        // 2, the discrete control 3, the linear time 4, the logarithmic time 5. Inserting a
        // control here shifts them and changes the size of the saved state.
        AddControl(new CPluginControl_OnOff(FourCC("bypa"), "Master Bypass\nBypass", false));
        AddControl(new CPluginControl_LinearGain(FourCC("knb1"), "Gain\nGan", 0, 1, 0.1, 0.5));
        AddControl(new CPluginControl_Discrete(FourCC("knb2"), "Mult\nMlt", 1, 11, 3));
        // The final false keeps this control out of automation: a user edit changes it without
        // reaching the host's controlEdited.
        AddControl(new CPluginControl_Linear(FourCC("ent1"), "Time\nTm", 0, 1, 0.1, 0, false));
        AddControl(new CPluginControl_LogTime(FourCC("knb3"), "time\nTime", 0.02, 10, 1));
    }
    int32_t prepareHostTempo() override {
        // If MIDIStartUp fails, tempo stays null and renderAudio records 0 instead of asking for a
        // tempo.
        if (MIDIStartUp() == kRTASNoErr) tempo = std::make_unique<CHostTempoSource>(this);
        AddMIDINode(new CEffectMIDIRTASBufferedNode("fixture"));
        return RealTimeStartUp();
    }
    void updateControlValueInAlgorithm(int32_t index) override {
        int32_t v = 0;
        // Reads the value back from the control, so the record holds what was kept after any
        // snapping to a step, not what the caller sent.
        GetControlValue(index, &v);
        algorithm.push_back({index, v});
    }
    int32_t updateControlGraphic(int32_t index, int32_t value) override {
        graphic.push_back({index, value});
        return 0;
    }
    // Copies the one input to each output, doubled unless bypassed, so a test can tell the two
    // paths apart: 0.25 comes out as 0.5, or as 0.25 under bypass.
    void renderAudio(float** in, float** out, int32_t frames) override {
        lastTempo = tempo ? tempo->GetTempo() : 0;
        int32_t n = 0;
        const BufferedMIDIEvent* e = GetMIDINode()->GetBufferedEvents(&n);
        // Copies the events so that they can be inspected after the render. assign replaces the
        // previous contents, so a render without events leaves the list empty.
        midi.assign(e, e + n);
        for (int32_t c = 0; c < GetNumOutputs(); ++c)
            for (int32_t i = 0; i < frames; ++i) out[c][i] = IsBypassed() ? in[0][i] : 2 * in[0][i];
    }
    int32_t getLatency(int32_t* samples) override {
        *samples = 128;
        return 0;
    }
    CCustomView* createView() override {
        auto view = std::make_unique<CNoResourceView>(GetGroup(), 100, 50);
        // The rectangle is top, left, bottom, right, so the sub-view is 60 wide and 50 high inside
        // a view 100 wide and 50 high. The strip right of 60 is left free for the click that must
        // miss. If the sub-view can't be made, the unique_ptr frees the view before null is
        // returned.
        if (!view->AddSubView("!FixView[('NoID')]", PlugInRect{0, 0, 50, 60})) return nullptr;
        return view.release();
    }
    std::unique_ptr<CHostTempoSource> tempo;
    std::vector<Call> algorithm, graphic;
    std::vector<BufferedMIDIEvent> midi;
    // Starts at -1 so that a recorded tempo of 0 shows that a render took place.
    double lastTempo = -1;
};

CProcess* makeFixture() { return new FixtureProcess; }

// Counters are global because makeView takes no arguments and the tests hold no pointer to the
// view it makes. A test that reads them resets them first.
int viewDraws = 0, viewClicks = 0;
class FixtureView : public CCustomView {
public:
    void draw(PlugInRect) override { ++viewDraws; }
    void mouse(PlugInPoint) override { ++viewClicks; }
};
CCustomView* makeView() { return new FixtureView; }

// Describes the plug-in to the library: names and codes in the constructor, the view factory in
// initialize, the single effect type in createEffectTypes. DescribesTheGroupAndItsType checks
// these same literals, so the two must change together.
class FixtureGroup : public CEffectGroupMIDI {
public:
    FixtureGroup() {
        DefineManufacturerNamesAndID("Tamblor\n", FourCC("TMBR"));
        DefinePlugInNamesAndVersion("Tamblor +fixture\n+fixture\n+fix", 1);
        AddGroupProperty(14);
    }
    void initialize() override {
        CEffectGroup::initialize();
        // This name is what the description in createView refers to between "!" and "[". Under
        // another name AddSubView would return null and createView would fail.
        RegisterViewFactory("FixView", makeView);
    }
    void createEffectTypes() override {
        auto* t = new CEffectTypeRTAS(FourCC("+fix"), FourCC("+fx1"), 512);
        t->DefineTypeNames("Tamblor +fixture\n+fixture\n+fix");
        t->SetOptionWord(6);
        // The type info is expected to list 8 and 48 in this order, followed by a 29 that isn't
        // added here.
        t->AddProperty(8);
        t->AddProperty(48);
        // Formats 0 and 1 have one and two channels by ChannelsForFormat, which makes the type
        // mono in, stereo out. The render tests size their buffer lists to match.
        t->DefineStemFormats(0, 1, 0);
        t->SetProcessFactory(makeFixture);
        t->SetPageTables("FixturePageTables");
        AddEffectType(t);
    }
};

}  // namespace

// Stands outside the unnamed namespace because the library links to it by name. The process
// failure modes fall through to default, since there the group itself must load normally.
CEffectGroup* CreateEffectGroup() {
    switch (failMode) {
    case Fail::groupNull: return nullptr;
    case Fail::groupThrows: throw std::runtime_error("no group");
    case Fail::groupBadAlloc: throw std::bad_alloc();
    default: return new FixtureGroup;
    }
}

namespace {

// What the host side saw, reached through the context pointer of the host interface. Tests may
// change tempo before a render.
struct HostLog {
    std::vector<Call> edits;
    std::vector<Call> touches;
    int idles = 0;
    double tempo = 120;
};

// Loads the plug-in before each test and closes it afterwards, with helpers that wrap the
// Dispatcher records. host and log are members, so the pointers handed over at creation stay valid
// until after the close in TearDown.
class RtasLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        failMode = Fail::none;
        // A failed load here is fatal, so the test body is skipped instead of running against
        // nothing.
        ASSERT_EQ(NewMachOPlugIn("/tmp/fixture.so", RTAS_ABI_VERSION), kRTASNoErr);
        host.size = sizeof host;
        // Version 2 is the lowest with which the fixture gets a tempo. The tempo test lowers it
        // before creating its process.
        host.version = 2;
        host.context = &log;
        // The lambdas capture nothing, as they must to convert to plain function pointers, so
        // their state comes in through ctx.
        host.getTempo = [](void* ctx, double* bpm) -> int32_t {
            *bpm = static_cast<HostLog*>(ctx)->tempo;
            return 0;
        };
        host.controlEdited = [](void* ctx, int32_t, int32_t index, int32_t value) {
            static_cast<HostLog*>(ctx)->edits.push_back({index, value});
        };
        host.controlTouched = [](void* ctx, int32_t, int32_t index, int32_t touched) {
            static_cast<HostLog*>(ctx)->touches.push_back({index, touched});
        };
        host.idle = [](void* ctx) { ++static_cast<HostLog*>(ctx)->idles; };
    }
    void TearDown() override {
        failMode = Fail::none;
        // Several tests end with processes still open, so this close also runs with live
        // instances.
        CloseMachOPlugIn();
    }
    // Creates a process of type 0 at 44100. The handle is copied out even on failure, where the
    // record's initial 0 means no process.
    int32_t create(const RTASHostInterface* h, int32_t* instance) {
        RTASCreateProcess r{sizeof r, 0, 44100, h, 0};
        int32_t err = Dispatcher(kRTASSelCreateProcess, &r);
        *instance = r.instance;
        return err;
    }
    // Borrows the library's process object. The pointer is dead once the process is deleted, and
    // null comes back if the process found isn't a FixtureProcess.
    FixtureProcess* fixture(int32_t instance) { return dynamic_cast<FixtureProcess*>(RTASFindProcess(instance)); }
    int32_t value(int32_t instance, int32_t index) {
        RTASControlValue r{sizeof r, instance, index, 0};
        EXPECT_EQ(Dispatcher(kRTASSelGetControlValue, &r), kRTASNoErr);
        return r.value;
    }
    // Fetches the chunk in two calls: the first has no buffer and asks for the size, the second
    // fills a buffer of that size and must report the same size again.
    std::vector<uint8_t> state(int32_t instance) {
        RTASChunk r{sizeof r, instance, RTAS_CONTROLS_STATE_CHUNK, 0, nullptr};
        EXPECT_EQ(Dispatcher(kRTASSelGetChunkSize, &r), kRTASNoErr);
        std::vector<uint8_t> data(size_t(r.dataSize));
        r.data = data.data();
        EXPECT_EQ(Dispatcher(kRTASSelGetChunk, &r), kRTASNoErr);
        EXPECT_EQ(size_t(r.dataSize), data.size());
        return data;
    }
    // Takes the bytes by value because the record needs a non-const pointer. Returns the error
    // code unchecked, as many callers expect a refusal.
    int32_t restore(int32_t instance, std::vector<uint8_t> data) {
        RTASChunk r{sizeof r, instance, RTAS_CONTROLS_STATE_CHUNK, int32_t(data.size()), data.data()};
        return Dispatcher(kRTASSelSetChunk, &r);
    }
    RTASHostInterface host{};
    HostLog log;
};

TEST_F(RtasLibrary, DescribesTheGroupAndItsType) {
    RTASGroupInfo g{};
    g.size = sizeof g;
    ASSERT_EQ(Dispatcher(kRTASSelGetGroupInfo, &g), kRTASNoErr);
    EXPECT_EQ(g.manufacturer, FourCC("TMBR"));
    EXPECT_STREQ(g.makerName, "Tamblor\n");
    EXPECT_STREQ(g.names, "Tamblor +fixture\n+fixture\n+fix");
    EXPECT_EQ(g.version, 1);
    EXPECT_EQ(g.numTypes, 1);
    EXPECT_EQ(g.wantsMIDI, 1);
    ASSERT_EQ(g.numProperties, 1);
    EXPECT_EQ(g.properties[0], 14);
    EXPECT_STREQ(g.viewNames, "FixView");
    RTASTypeInfo t{};
    t.size = sizeof t;
    ASSERT_EQ(Dispatcher(kRTASSelGetTypeInfo, &t), kRTASNoErr);
    EXPECT_EQ(t.productCode, FourCC("+fix"));
    EXPECT_EQ(t.typeCode, FourCC("+fx1"));
    EXPECT_EQ(t.thirdValue, 512);
    EXPECT_EQ(t.optionWord, 6);
    EXPECT_EQ(t.inputChannels, 1);
    EXPECT_EQ(t.outputChannels, 2);
    ASSERT_EQ(t.numProperties, 3);
    EXPECT_EQ(t.properties[0], 8);
    EXPECT_EQ(t.properties[1], 48);
    EXPECT_EQ(t.properties[2], 29);
    EXPECT_STREQ(t.pageTables, "FixturePageTables");
    // There is one type, so index 1 is the first past the end.
    t.typeIndex = 1;
    EXPECT_EQ(Dispatcher(kRTASSelGetTypeInfo, &t), kRTASErrBadParam);
    EXPECT_STREQ(CProcessGroupGetBundleRef(), "/tmp/fixture.so");
}

TEST(RtasFormats, ChannelCountsOfEveryFormat) {
    // The position is the format number. Formats 3 and 4 share four channels, 6 and 7 six, 8 and 9
    // seven, so a count doesn't identify a format. Numbers outside 0..10 give 0.
    const int32_t expected[] = {1, 2, 3, 4, 4, 5, 6, 6, 7, 7, 8};
    for (int32_t f = 0; f < 11; ++f) EXPECT_EQ(CEffectTypeRTAS::ChannelsForFormat(f), expected[f]) << f;
    EXPECT_EQ(CEffectTypeRTAS::ChannelsForFormat(11), 0);
    EXPECT_EQ(CEffectTypeRTAS::ChannelsForFormat(-1), 0);
}

TEST_F(RtasLibrary, RefusesBadRecordsSelectorsAndHandles) {
    int32_t id = 0;
    ASSERT_EQ(create(&host, &id), kRTASNoErr);
    RTASControlValue r{sizeof r, id, 1, 0};
    EXPECT_EQ(Dispatcher(9999, &r), kRTASErrUnknownSelector);
    EXPECT_EQ(Dispatcher(kRTASSelGetControlValue, nullptr), kRTASErrBadParam);
    // Each record begins with its own size, and one too small for its selector is refused before
    // its other fields count.
    r.size = 4;
    EXPECT_EQ(Dispatcher(kRTASSelGetControlValue, &r), kRTASErrBadParam);
    r.size = sizeof r;
    // Valid indexes are 1 to 5, so 0 and 6 are the nearest wrong ones on either side. Get and set
    // must both refuse them.
    for (int32_t bad : {0, -1, 6, INT32_MIN}) {
        r.index = bad;
        EXPECT_EQ(Dispatcher(kRTASSelGetControlValue, &r), kRTASErrBadParam) << bad;
        EXPECT_EQ(Dispatcher(kRTASSelSetControlValue, &r), kRTASErrBadParam) << bad;
    }
    RTASInstance del{sizeof del, id};
    EXPECT_EQ(Dispatcher(kRTASSelDeleteProcess, &del), kRTASNoErr);
    EXPECT_EQ(Dispatcher(kRTASSelDeleteProcess, &del), kRTASErrBadInstance);
    // A new process in the same slot does not answer to the old handle.
    int32_t next = 0;
    ASSERT_EQ(create(&host, &next), kRTASNoErr);
    // The handle has to differ even when the slot is reused, otherwise a caller holding the old
    // one would silently reach the new process.
    EXPECT_NE(next, id);
    r.instance = id;
    r.index = 1;
    EXPECT_EQ(Dispatcher(kRTASSelGetControlValue, &r), kRTASErrBadInstance);
    // Type 3 doesn't exist. The index is then corrected so that the zero sample rate is the sole
    // reason for the second refusal.
    RTASCreateProcess c{sizeof c, 3, 44100, &host, 0};
    EXPECT_EQ(Dispatcher(kRTASSelCreateProcess, &c), kRTASErrBadParam);
    c.typeIndex = 0;
    c.sampleRate = 0;
    EXPECT_EQ(Dispatcher(kRTASSelCreateProcess, &c), kRTASErrBadParam);
}

TEST_F(RtasLibrary, HostAndUserChangesReachTheAlgorithmAndTheGraphic) {
    int32_t id = 0;
    ASSERT_EQ(create(&host, &id), kRTASNoErr);
    FixtureProcess* p = fixture(id);
    ASSERT_NE(p, nullptr);
    // Every control's starting value reached the algorithm when the process was set up.
    ASSERT_EQ(p->algorithm.size(), 5u);
    // Starting values arrive in index order.
    for (int32_t k = 1; k <= 5; ++k) EXPECT_EQ(p->algorithm[size_t(k - 1)].index, k);
    p->algorithm.clear();
    // A host change of the discrete control is kept as its step's value.
    RTASControlValue r{sizeof r, id, 3, CPluginControl::FractionToValue(0.2f)};
    ASSERT_EQ(Dispatcher(kRTASSelSetControlValue, &r), kRTASNoErr);
    // 0.2 of the ten intervals is step 2, number 3. That is also the control's starting number, so
    // the checks below show that a host change is passed on even when the step stays the same.
    int32_t kept = static_cast<CPluginControl_Discrete*>(p->GetControl(3))->StepValue(2);
    EXPECT_EQ(value(id, 3), kept);
    ASSERT_EQ(p->algorithm.size(), 1u);
    EXPECT_EQ(p->algorithm[0].index, 3);
    EXPECT_EQ(p->algorithm[0].value, kept);
    ASSERT_EQ(p->graphic.size(), 1u);
    EXPECT_EQ(p->graphic[0].value, kept);
    EXPECT_TRUE(log.edits.empty());  // the host's own change is not an edit to record
    // A user edit between touch and release is recorded, reaches the algorithm and comes back to the graphic.
    EXPECT_EQ(p->TouchControl(2), kRTASNoErr);
    EXPECT_EQ(p->SetControlValue(2, 1000), kRTASNoErr);
    EXPECT_EQ(p->ReleaseControl(2), kRTASNoErr);
    ASSERT_EQ(log.touches.size(), 2u);
    EXPECT_EQ(log.touches[0].value, 1);
    EXPECT_EQ(log.touches[1].value, 0);
    ASSERT_EQ(log.edits.size(), 1u);
    EXPECT_EQ(log.edits[0].index, 2);
    EXPECT_EQ(log.edits[0].value, 1000);
    // back() is enough here, because the host change earlier in the test left its own entry in
    // both lists.
    EXPECT_EQ(p->algorithm.back().index, 2);
    EXPECT_EQ(p->graphic.back().value, 1000);
    // A control the host may not automate still changes, but is not recorded.
    EXPECT_EQ(p->SetControlValue(4, 5), kRTASNoErr);
    EXPECT_EQ(log.edits.size(), 1u);
    EXPECT_EQ(p->algorithm.back().index, 4);
    p->RunHostIdle();
    EXPECT_EQ(log.idles, 1);
}

TEST_F(RtasLibrary, ControlInfoAndTexts) {
    int32_t id = 0;
    ASSERT_EQ(create(&host, &id), kRTASNoErr);
    // The record is reused for the count: index is ignored and the answer comes back in value.
    RTASControlValue n{sizeof n, id, 0, 0};
    ASSERT_EQ(Dispatcher(kRTASSelGetNumControls, &n), kRTASNoErr);
    EXPECT_EQ(n.value, 5);
    RTASControlInfo info{};
    info.size = sizeof info;
    info.instance = id;
    info.index = 3;
    ASSERT_EQ(Dispatcher(kRTASSelGetControlInfo, &info), kRTASNoErr);
    EXPECT_EQ(info.id, FourCC("knb2"));
    EXPECT_EQ(info.kind, kRTASControlDiscrete);
    EXPECT_STREQ(info.name, "Mult\nMlt");
    EXPECT_EQ(info.numSteps, 11);
    RTASControlText t{};
    t.size = sizeof t;
    t.instance = id;
    t.index = 3;
    t.value = info.defaultValue;
    ASSERT_EQ(Dispatcher(kRTASSelControlValueToText, &t), kRTASNoErr);
    EXPECT_STREQ(t.text, "3");
    // The call fills in the whole record: number 7 is turned into a control value, and text and
    // number are then given for that value.
    t.number = 7;
    ASSERT_EQ(Dispatcher(kRTASSelControlValueFromNumber, &t), kRTASNoErr);
    EXPECT_STREQ(t.text, "7");
    EXPECT_EQ(t.number, 7);
    t.index = 1;
    // On the on/off control, number 1 is the top of the range.
    t.number = 1;
    ASSERT_EQ(Dispatcher(kRTASSelControlValueFromNumber, &t), kRTASNoErr);
    EXPECT_EQ(t.value, INT32_MAX);
    EXPECT_STREQ(t.text, "on");
}

TEST_F(RtasLibrary, ControlsStateRoundTripsByteForByte) {
    int32_t a = 0, b = 0;
    ASSERT_EQ(create(&host, &a), kRTASNoErr);
    ASSERT_EQ(create(&host, &b), kRTASNoErr);
    // The discrete control doesn't keep the 0 sent to it but snaps to a step, so the restored
    // values are compared with those of process a and not with this table.
    const int32_t values[] = {INT32_MAX, -123456789, 0, 42, INT32_MIN};
    for (int32_t k = 1; k <= 5; ++k) {
        RTASControlValue r{sizeof r, a, k, values[k - 1]};
        ASSERT_EQ(Dispatcher(kRTASSelSetControlValue, &r), kRTASNoErr);
    }
    std::vector<uint8_t> saved = state(a);
    // A header of 56 bytes, a count of 4, then 8 bytes per control, its id followed by its value:
    // 100 bytes for five controls.
    ASSERT_EQ(saved.size(), size_t(56 + 4 + 8 * 5));
    // The 24 bytes are the 23 letters and spaces of the name and its terminating zero.
    EXPECT_EQ(std::memcmp(saved.data() + 24, "Complete Controls State", 24), 0);
    // Drops the five starting values, so that the five counted below can come from the restore
    // alone.
    fixture(b)->algorithm.clear();
    ASSERT_EQ(restore(b, saved), kRTASNoErr);
    for (int32_t k = 1; k <= 5; ++k) EXPECT_EQ(value(b, k), value(a, k)) << k;
    EXPECT_EQ(fixture(b)->algorithm.size(), 5u);  // every restored control reaches the algorithm
    EXPECT_EQ(state(b), saved);
}

TEST_F(RtasLibrary, RefusedStatesLeaveTheProcessAsItWas) {
    int32_t a = 0, b = 0;
    ASSERT_EQ(create(&host, &a), kRTASNoErr);
    ASSERT_EQ(create(&host, &b), kRTASNoErr);
    // Moves process a away from the defaults that b still has. If a refused state were applied
    // even in part, b's own state would then differ from before.
    for (int32_t k = 2; k <= 5; ++k) {
        RTASControlValue r{sizeof r, a, k, 1000 * k};
        ASSERT_EQ(Dispatcher(kRTASSelSetControlValue, &r), kRTASNoErr);
    }
    const std::vector<uint8_t> good = state(a);
    const std::vector<uint8_t> before = state(b);
    fixture(b)->algorithm.clear();
    // Demands three things of a refusal: an error code, a state equal byte for byte, and no call
    // to the algorithm. The library can meet this by checking the whole chunk before it changes
    // the first control.
    auto refused = [&](std::vector<uint8_t> data, const char* what) {
        SCOPED_TRACE(what);
        EXPECT_NE(restore(b, data), kRTASNoErr);
        EXPECT_EQ(state(b), before);
        EXPECT_TRUE(fixture(b)->algorithm.empty());
    };
    refused({}, "empty");
    // Tries each length from 1 to 99 of the 100 bytes, so cuts fall inside the header, the count
    // and the entries alike.
    for (size_t n = 1; n < good.size(); ++n) refused(std::vector<uint8_t>(good.begin(), good.begin() + n), "prefix");
    auto longer = good;
    longer.push_back(0);
    refused(longer, "oversized");
    auto other = good;
    // One flipped bit at byte 4, 11 or 15 is enough for a refusal. Each variant starts again from
    // the good bytes, so it has a single fault.
    other[4] ^= 1;
    refused(other, "other manufacturer");
    other = good;
    other[11] ^= 1;
    refused(other, "other product");
    other = good;
    other[15] ^= 1;
    refused(other, "other chunk");
    other = good;
    other[56 + 4 + 8 * 4 + 3] ^= 1;  // the last control's id
    refused(other, "unknown control");
    other = good;
    // Copies the first entry's id at byte 60 over the second entry's at byte 68. The count and the
    // length still agree, so the repeated id is what must be noticed.
    std::memcpy(other.data() + 56 + 12, other.data() + 56 + 4, 4);  // a control twice
    refused(other, "duplicate control");
    other = good;
    // Zeroes the count and leaves the five entries in place.
    std::memset(other.data() + 56, 0, 4);
    refused(other, "no controls");
    // The data itself is good here, so the refusal is due to the chunk id and has its own error
    // code.
    RTASChunk r{sizeof r, b, FourCC("none"), int32_t(good.size()), const_cast<uint8_t*>(good.data())};
    EXPECT_EQ(Dispatcher(kRTASSelSetChunk, &r), kRTASErrUnknownChunk);
    r.chunkID = RTAS_CONTROLS_STATE_CHUNK;
    r.data = nullptr;
    EXPECT_EQ(Dispatcher(kRTASSelSetChunk, &r), kRTASErrBadParam);
    // Too small a buffer for the record.
    RTASChunk g{sizeof g, b, RTAS_CONTROLS_STATE_CHUNK, 10, other.data()};
    EXPECT_EQ(Dispatcher(kRTASSelGetChunk, &g), kRTASErrBufferTooSmall);
    // The state needs 100 bytes and the buffer is declared as 10. A size of 0 tells the caller
    // that nothing in it may be used.
    EXPECT_EQ(g.dataSize, 0);
}

TEST_F(RtasLibrary, TempoNeedsAHostInterfaceOfVersionTwo) {
    // Versions above 2 are treated like 2. Version 1 and a missing host both give 0, and the
    // process is still created and renders.
    struct Case {
        int32_t version;
        bool withHost;
        double expected;
    } cases[] = {{2, true, 120}, {3, true, 120}, {1, true, 0}, {0, false, 0}};
    for (const auto& c : cases) {
        // Set before create, since the fixture decides about its tempo source while the process is
        // being set up.
        host.version = c.version;
        int32_t id = 0;
        ASSERT_EQ(create(c.withHost ? &host : nullptr, &id), kRTASNoErr);
        std::vector<float> in(16, 0.5f), l(16), r(16);
        const float* ins[] = {in.data()};
        float* outs[] = {l.data(), r.data()};
        RTASRender render{sizeof render, id, ins, outs, 16};
        ASSERT_EQ(Dispatcher(kRTASSelRender, &render), kRTASNoErr);
        EXPECT_EQ(fixture(id)->lastTempo, c.expected) << c.version;
        // 0.5 comes out doubled in all four cases, so a missing tempo doesn't disturb the audio.
        EXPECT_EQ(l[3], 1.0f);
    }
}

TEST_F(RtasLibrary, RenderChecksBuffersAndCarriesMIDIInFrameOrder) {
    int32_t id = 0;
    ASSERT_EQ(create(&host, &id), kRTASNoErr);
    std::vector<float> in(8, 0.25f), l(8), r(8);
    const float* ins[] = {in.data()};
    float* outs[] = {l.data(), r.data()};
    // The second output is null though the list itself isn't, so the check has to look at each
    // channel pointer.
    float* badOuts[] = {l.data(), nullptr};
    RTASRender render{sizeof render, id, ins, badOuts, 8};
    EXPECT_EQ(Dispatcher(kRTASSelRender, &render), kRTASErrBadParam);
    render.outputs = outs;
    render.frames = -1;
    EXPECT_EQ(Dispatcher(kRTASSelRender, &render), kRTASErrBadParam);
    // Posted out of order, at frames 5, 1 and 5. The control change at frame 1 must come first,
    // and the note on and note off that share frame 5 must keep their posted order, or the note
    // would end before it starts and hang.
    RTASMIDIEvent events[] = {{5, 0x90, 60, 100, 0}, {1, 0xB0, 7, 1, 0}, {5, 0x80, 60, 0, 0}};
    RTASMIDI m{sizeof m, id, 3, events};
    ASSERT_EQ(Dispatcher(kRTASSelPostMIDI, &m), kRTASNoErr);
    render.frames = 8;
    ASSERT_EQ(Dispatcher(kRTASSelRender, &render), kRTASNoErr);
    // A reference to the fixture's own list, which the next render overwrites, so these checks
    // must come before it.
    const auto& got = fixture(id)->midi;
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].status, 0xB0);
    EXPECT_EQ(got[1].status, 0x90);
    EXPECT_EQ(got[2].status, 0x80);
    ASSERT_EQ(Dispatcher(kRTASSelRender, &render), kRTASNoErr);
    EXPECT_TRUE(fixture(id)->midi.empty());  // each buffer's events are read once
    // Master bypass is control 1.
    RTASControlValue bypass{sizeof bypass, id, 1, INT32_MAX};
    ASSERT_EQ(Dispatcher(kRTASSelSetControlValue, &bypass), kRTASNoErr);
    ASSERT_EQ(Dispatcher(kRTASSelRender, &render), kRTASNoErr);
    // Without bypass this sample would be 0.5.
    EXPECT_EQ(r[7], 0.25f);
    RTASControlValue lat{sizeof lat, id, 0, 0};
    ASSERT_EQ(Dispatcher(kRTASSelGetLatency, &lat), kRTASNoErr);
    EXPECT_EQ(lat.value, 128);
}

TEST_F(RtasLibrary, WindowCallsWithoutAViewAreHarmless) {
    int32_t id = 0;
    ASSERT_EQ(create(&host, &id), kRTASNoErr);
    RTASInstance idle{sizeof idle, id};
    EXPECT_EQ(Dispatcher(kRTASSelIdle, &idle), kRTASNoErr);
    RTASViewPort port{sizeof port, id, nullptr};
    EXPECT_EQ(Dispatcher(kRTASSelSetViewPort, &port), kRTASNoErr);
    // Filled with ones beforehand, so that a 0 in right shows the library wrote an empty
    // rectangle.
    RTASRect rect{sizeof rect, id, 1, 1, 1, 1};
    EXPECT_EQ(Dispatcher(kRTASSelGetViewRect, &rect), kRTASNoErr);
    EXPECT_EQ(rect.right, 0);
    RTASHighlight hi{sizeof hi, id, 2, 1, 3};
    EXPECT_EQ(Dispatcher(kRTASSelSetControlHighlight, &hi), kRTASNoErr);
    RTASChoose choose{sizeof choose, id, 10, 10, 99};
    EXPECT_EQ(Dispatcher(kRTASSelChooseControl, &choose), kRTASNoErr);
    // The 99 put in beforehand must be replaced by 0, which can't be a control because indexes
    // start at 1.
    EXPECT_EQ(choose.index, 0);
}

TEST_F(RtasLibrary, TheHostDrivesThePlugInsView) {
    int32_t id = 0;
    ASSERT_EQ(create(&host, &id), kRTASNoErr);
    viewDraws = viewClicks = 0;
    RTASRect update{sizeof update, id, 0, 0, 50, 100};
    RTASViewMouse click{sizeof click, id, 10, 10};
    // Drawing and clicking report an error without a view, unlike the idle, port, rectangle,
    // highlight and choose calls, which succeed and do nothing.
    EXPECT_EQ(Dispatcher(kRTASSelDrawView, &update), kRTASErrNotSupported);
    EXPECT_EQ(Dispatcher(kRTASSelMouseView, &click), kRTASErrNotSupported);
    RTASInstance view{sizeof view, id};
    ASSERT_EQ(Dispatcher(kRTASSelCreateView, &view), kRTASNoErr);
    ASSERT_EQ(Dispatcher(kRTASSelCreateView, &view), kRTASNoErr);  // the one view stays
    EXPECT_EQ(Dispatcher(kRTASSelDrawView, &update), kRTASNoErr);
    EXPECT_EQ(Dispatcher(kRTASSelMouseView, &click), kRTASNoErr);
    // 80 is inside the view's width of 100 but past the sub-view's 60. The call succeeds, and
    // viewClicks stays at 1.
    click.h = 80;  // right of the sub-view
    EXPECT_EQ(Dispatcher(kRTASSelMouseView, &click), kRTASNoErr);
    // One draw after two create calls also shows that the second didn't add another sub-view.
    EXPECT_EQ(viewDraws, 1);
    EXPECT_EQ(viewClicks, 1);
    EXPECT_EQ(Dispatcher(kRTASSelDeleteView, &view), kRTASNoErr);
    EXPECT_EQ(Dispatcher(kRTASSelDrawView, &update), kRTASErrNotSupported);
    // A process deleted with its view still there takes the view with it.
    ASSERT_EQ(Dispatcher(kRTASSelCreateView, &view), kRTASNoErr);
    // The same record serves for the view and the process, as it holds nothing but the size and
    // the handle.
    EXPECT_EQ(Dispatcher(kRTASSelDeleteProcess, &view), kRTASNoErr);
}

// The factory name is the text between a leading "!" and the "[" of a closed bracket part. A
// missing "!", a missing or unclosed bracket, an empty name, an empty string and null all give an
// empty name.
TEST(RtasViews, DescriptionsNameARegisteredFactory) {
    struct Case {
        const char* description;
        const char* name;
    } cases[] = {{"!NoUIView[('NoID')]", "NoUIView"},
                 {"!MatrixView[('NoID')]", "MatrixView"},
                 {"NoUIView[('NoID')]", ""},
                 {"!NoUIView", ""},
                 {"![('NoID')]", ""},
                 {"!NoUIView[('NoID')", ""},
                 {"", ""}};
    for (const auto& c : cases) EXPECT_EQ(CNoResourceView::FactoryName(c.description), c.name) << c.description;
    EXPECT_EQ(CNoResourceView::FactoryName(nullptr), "");
    // Built directly, without loading the library. It is declared before the view, which holds a
    // pointer to it, and so is destroyed after it.
    FixtureGroup group;
    group.initialize();
    CNoResourceView view(&group, 435, 330);
    EXPECT_EQ(view.GetRect().right, 435);
    EXPECT_EQ(view.GetRect().bottom, 330);
    CCustomView* sub = view.AddSubView("!FixView[('NoID')]", PlugInRect{0, 0, 330, 435});
    ASSERT_NE(sub, nullptr);
    EXPECT_NE(dynamic_cast<FixtureView*>(sub), nullptr);
    // An unregistered name gives null and adds nothing, which is why the count below is still 1.
    EXPECT_EQ(view.AddSubView("!Other[('NoID')]", PlugInRect{0, 0, 1, 1}), nullptr);
    EXPECT_EQ(view.GetNumSubViews(), 1);
}

TEST(RtasEntry, FailuresBecomeErrorCodes) {
    // load is the code expected from loading and create the one from creating a process. Where the
    // load fails, create is never looked at.
    struct Case {
        Fail mode;
        int32_t load, create;
    } cases[] = {{Fail::groupNull, kRTASErrNoGroup, 0},
                 {Fail::groupThrows, kRTASErrInternal, 0},
                 {Fail::groupBadAlloc, kRTASErrOutOfMemory, 0},
                 {Fail::processThrows, kRTASNoErr, kRTASErrInternal},
                 {Fail::buildThrows, kRTASNoErr, 17}};
    for (const auto& c : cases) {
        // Set before the load and left on, because the process modes take effect at the later
        // create call.
        failMode = c.mode;
        EXPECT_EQ(NewMachOPlugIn("x", RTAS_ABI_VERSION), c.load);
        if (c.load == kRTASNoErr) {
            RTASCreateProcess r{sizeof r, 0, 48000, nullptr, 0};
            EXPECT_EQ(Dispatcher(kRTASSelCreateProcess, &r), c.create);
            // A failed creation must leave no handle behind.
            EXPECT_EQ(r.instance, 0);
            EXPECT_EQ(CloseMachOPlugIn(), kRTASNoErr);
        } else {
            // A failed load leaves nothing loaded: other calls and the close both say so, and the
            // next round of the loop can load afresh.
            RTASInstance r{sizeof r, 1};
            EXPECT_EQ(Dispatcher(kRTASSelIdle, &r), kRTASErrNotLoaded);
            EXPECT_EQ(CloseMachOPlugIn(), kRTASErrNotLoaded);
        }
    }
    // These tests don't use the RtasLibrary fixture, so nothing else would reset the mode for the
    // loads below.
    failMode = Fail::none;
    // The refused version leaves the library unloaded, so the next load succeeds. A second load on
    // top of that one is refused without disturbing it, and a single close is enough.
    EXPECT_EQ(NewMachOPlugIn("x", RTAS_ABI_VERSION + 1), kRTASErrAbiVersion);
    ASSERT_EQ(NewMachOPlugIn("x", RTAS_ABI_VERSION), kRTASNoErr);
    EXPECT_EQ(NewMachOPlugIn("x", RTAS_ABI_VERSION), kRTASErrAlreadyLoaded);
    EXPECT_EQ(CloseMachOPlugIn(), kRTASNoErr);
}

TEST(RtasEntry, ResourceFileIsMadeCurrentAndRestored) {
    // Each use call returns the file that was current before it. The second therefore returns the
    // library's own file, not the outer one.
    int16_t outer = CProcessGroupUseResourceFile();
    int16_t inner = CProcessGroupUseResourceFile();
    EXPECT_NE(inner, outer);
    // Restored in reverse order, like a stack. The use call that follows returns outer again,
    // which proves the restore worked, and then needs a restore of its own.
    CProcessGroupRestoreResourceFile(inner);
    CProcessGroupRestoreResourceFile(outer);
    EXPECT_EQ(CProcessGroupUseResourceFile(), outer);
    CProcessGroupRestoreResourceFile(outer);
}

}  // namespace
