// The dispatcher and the record's C entries as a host meets them: what reaches the effect, what the host
// gets back, and what the layer keeps from either side.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "audioeffectx.h"

namespace {

// One callback from the effect to the host. The pointer and float arguments are not kept.
struct Request {
    VstInt32 opcode, index;
    VstIntPtr value;
};
// Shared by the whole program and not cleared between tests, so a test that counts requests has to
// clear it first.
std::vector<Request> gRequests;
// Read at the moment of the call by both host functions below. A test that changes it must put
// 2400 back for those that follow.
VstIntPtr gVersion = 2400;

// Logs the request before answering, so version queries are recorded too. Everything but the
// version gets 0.
VstIntPtr host(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr value, void*, float) {
    gRequests.push_back({opcode, index, value});
    return opcode == audioMasterVersion ? gVersion : 0;
}

// An effect that records what reaches it and writes what it is told to.
struct Probe : AudioEffectX {
    // One input and two outputs, so swapped counts would show in the record. The host callback is
    // fixed, which is why each Probe reports to gRequests.
    Probe(VstInt32 programs = 3, VstInt32 params = 4) : AudioEffectX(host, programs, params) {
        setNumInputs(1);
        setNumOutputs(2);
        canProcessReplacing();
        setUniqueID(CCONST('p', 'r', 'o', 'b'));
    }
    void processReplacing(float** in, float** out, VstInt32 n) override {
        ++renders;
        // Doubles the input into both outputs and overwrites what was there. RenderEntries relies
        // on this to tell replacing from accumulating.
        for (VstInt32 i = 0; i < n; ++i) out[0][i] = out[1][i] = 2.0f * in[0][i];
    }
    void setParameter(VstInt32 index, float value) override { sets.push_back({index, value}); }
    float getParameter(VstInt32 index) override { return 0.1f * float(index); }
    void getParameterName(VstInt32 index, char* text) override {
        if (index == 1) return;  // writes nothing: the host's text stays
        // Copies with no limit of its own, so cutting the text to the length the host may get is
        // left entirely to the layer.
        std::strcpy(text, longText.c_str());
    }
    void getProgramName(char* text) override { std::strcpy(text, longText.c_str()); }
    void setProgramName(char* name) override { given = name; }
    bool getEffectName(char* text) override {
        std::strcpy(text, longText.c_str());
        return true;
    }
    // Answers 1 or -1 but never 0, so a 0 from effCanDo must have come from the layer.
    VstInt32 canDo(char* text) override { return std::string(text) == "receiveVstMidiEvent" ? 1 : -1; }
    void suspend() override { suspended++; }
    void resume() override { resumed++; }
    void setSampleRate(float rate) override {
        // The base stores the rate that getSampleRate returns, so it has to be called before the
        // value is noted.
        AudioEffectX::setSampleRate(rate);
        rates.push_back(rate);
    }

    std::vector<std::pair<VstInt32, float>> sets;
    std::vector<float> rates;
    std::string longText = "short";
    std::string given;
    int renders = 0, suspended = 0, resumed = 0;
};

// Goes through the function pointer in the record, as a host would, and not through the C++
// methods.
VstIntPtr call(AEffect* e, VstInt32 op, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0) {
    return e->dispatcher(e, op, index, value, ptr, opt);
}

}  // namespace

TEST(Vst2Dispatcher, RecordDescribesTheEffect) {
    Probe p;
    AEffect* e = p.getAeffect();
    EXPECT_EQ(e->magic, kEffectMagic);
    EXPECT_EQ(e->object, &p);
    EXPECT_EQ(e->numPrograms, 3);
    EXPECT_EQ(e->numParams, 4);
    EXPECT_EQ(e->numInputs, 1);
    EXPECT_EQ(e->numOutputs, 2);
    EXPECT_EQ(e->uniqueID, CCONST('p', 'r', 'o', 'b'));
    EXPECT_TRUE(e->flags & effFlagsCanReplacing);
    EXPECT_EQ(call(e, effGetVstVersion), 2400);
    p.setInitialDelay(128);
    p.hasVu();
    p.canMono();
    p.programsAreChunks();
    EXPECT_EQ(e->initialDelay, 128);
    // Masking and comparing for equality demands all three flags at once. A plain truth test would
    // pass with any one of them.
    EXPECT_EQ(e->flags & (effFlagsHasVu | effFlagsCanMono | effFlagsProgramChunks),
              effFlagsHasVu | effFlagsCanMono | effFlagsProgramChunks);
    p.hasVu(false);
    EXPECT_FALSE(e->flags & effFlagsHasVu);
}

TEST(Vst2Dispatcher, TextsReachTheHostBounded) {
    Probe p;
    AEffect* e = p.getAeffect();
    p.longText = std::string(200, 'a');
    const struct {
        VstInt32 op;
        size_t limit;  // characters the host may get
    } cases[] = {{effGetParamName, 63}, {effGetProgramName, 23}, {effGetEffectName, 31}};
    for (const auto& c : cases) {
        // Longer than the 200-character text, so a missing cut would fail the length check without
        // running off the buffer.
        char buf[300];
        std::memset(buf, 'z', sizeof buf);
        call(e, c.op, 0, 0, buf);
        EXPECT_EQ(std::strlen(buf), c.limit) << c.op;
        // The terminating zero sits at index limit, so the byte after it must be untouched. For a
        // parameter name that means 63 characters, the zero at 63 and a 'z' at 64.
        EXPECT_EQ(buf[c.limit + 1], 'z') << c.op;
    }
    // Nothing written: the host's text is left alone.
    char buf[16] = "host text";
    call(e, effGetParamName, 1, 0, buf);
    EXPECT_STREQ(buf, "host text");
}

TEST(Vst2Dispatcher, HostTextsReachTheEffectBounded) {
    Probe p;
    std::string longName(100, 'n');
    call(p.getAeffect(), effSetProgramName, 0, 0, longName.data());
    // The limit of 23 characters holds in this direction too: the effect gets a shortened,
    // terminated text.
    EXPECT_EQ(p.given, std::string(23, 'n'));
    std::string what = "receiveVstMidiEvent";
    EXPECT_EQ(call(p.getAeffect(), effCanDo, 0, 0, what.data()), 1);
    // A null text is answered with 0 before the effect is asked.
    EXPECT_EQ(call(p.getAeffect(), effCanDo, 0, 0, nullptr), 0);
}

TEST(Vst2Dispatcher, IndicesOutsideTheEffectNeverReachIt) {
    Probe p;
    AEffect* e = p.getAeffect();
    // With four parameters, -1 and 4 are the nearest indices outside the range. The extremes guard
    // against arithmetic on the index that could overflow.
    for (VstInt32 i : {-1, 4, INT_MIN, INT_MAX}) {
        char buf[8] = "keep";
        EXPECT_EQ(call(e, effGetParamName, i, 0, buf), 0);
        EXPECT_EQ(call(e, effGetParamDisplay, i, 0, buf), 0);
        EXPECT_EQ(call(e, effCanBeAutomated, i), 0);
        EXPECT_STREQ(buf, "keep");
        e->setParameter(e, i, 0.5f);
        // Probe would return 0.4 for index 4, so the 0 shows that the call stopped in the layer.
        EXPECT_EQ(e->getParameter(e, i), 0.0f);
    }
    EXPECT_TRUE(p.sets.empty());
    // The program number travels in the pointer-sized value, and the last entry does not fit a
    // VstInt32, so the range check has to hold for the full width. The current program stays at 0
    // after each attempt.
    for (VstIntPtr k : {VstIntPtr(-1), VstIntPtr(3), VstIntPtr(INT_MAX) + 5}) {
        call(e, effSetProgram, 0, k);
        EXPECT_EQ(call(e, effGetProgram), 0);
    }
    call(e, effSetProgram, 0, 2);
    EXPECT_EQ(call(e, effGetProgram), 2);
    VstPinProperties pin;
    EXPECT_EQ(call(e, effGetInputProperties, 1, 0, &pin), 0);  // one input
    EXPECT_EQ(call(e, effGetOutputProperties, -1, 0, &pin), 0);
    // Opcodes outside the table, positive or negative, are answered with 0.
    EXPECT_EQ(call(e, 12345), 0);
    EXPECT_EQ(call(e, -7), 0);
}

TEST(Vst2Dispatcher, ParameterValuesStayInsideTheProtocol) {
    Probe p;
    AEffect* e = p.getAeffect();
    e->setParameter(e, 0, 0.25f);
    e->setParameter(e, 1, -3.0f);
    e->setParameter(e, 2, 7.0f);
    e->setParameter(e, 3, NAN);
    e->setParameter(e, 3, INFINITY);
    // Five calls give four entries: -3 and 7 are clamped to 0 and 1, infinity becomes 1, and NaN
    // is dropped because it has no nearest value. The entry for parameter 3 thus comes from the
    // infinity.
    ASSERT_EQ(p.sets.size(), 4u);
    EXPECT_EQ(p.sets[0], std::make_pair(0, 0.25f));
    EXPECT_EQ(p.sets[1], std::make_pair(1, 0.0f));
    EXPECT_EQ(p.sets[2], std::make_pair(2, 1.0f));
    EXPECT_EQ(p.sets[3], std::make_pair(3, 1.0f));
    EXPECT_FLOAT_EQ(e->getParameter(e, 2), 0.2f);
}

TEST(Vst2Dispatcher, LifecycleRequests) {
    Probe p;
    AEffect* e = p.getAeffect();
    call(e, effSetSampleRate, 0, 0, nullptr, 96000.0f);
    // Rates that are zero, negative or not finite stop in the layer: the effect is not told, and
    // the 96000 set before stays in force. Block sizes of 0 and -5 are likewise ignored.
    for (float bad : {0.0f, -44100.0f, NAN, INFINITY}) call(e, effSetSampleRate, 0, 0, nullptr, bad);
    EXPECT_EQ(p.rates, std::vector<float>{96000.0f});
    EXPECT_EQ(p.getSampleRate(), 96000.0f);
    call(e, effSetBlockSize, 0, 4096);
    call(e, effSetBlockSize, 0, 0);
    call(e, effSetBlockSize, 0, -5);
    EXPECT_EQ(p.getBlockSize(), 4096);
    call(e, effMainsChanged, 0, 1);
    call(e, effMainsChanged, 0, 0);
    call(e, effMainsChanged, 0, 0);
    EXPECT_EQ(p.resumed, 1);
    // Switching off twice calls suspend twice. The layer passes the request on without remembering
    // the state, so effects must tolerate a repeated suspend.
    EXPECT_EQ(p.suspended, 2);
}

TEST(Vst2Dispatcher, RenderEntries) {
    Probe p;
    AEffect* e = p.getAeffect();
    std::vector<float> in(600, 0.5f), l(600, 1.0f), r(600, 1.0f);
    float* ins[] = {in.data()};
    float* outs[] = {l.data(), r.data()};
    e->processReplacing(e, ins, outs, 0);
    e->processReplacing(e, ins, outs, -10);
    EXPECT_EQ(p.renders, 0);
    e->processReplacing(e, ins, outs, 600);
    // The outputs started at 1.0 and 2 · 0.5 is also 1.0, so a call that added would have left
    // 2.0. The process call that follows does add, giving 1.0 + 1.0.
    EXPECT_EQ(l[599], 1.0f);
    // The default accumulating process adds what processReplacing would write.
    e->process(e, ins, outs, 600);
    EXPECT_EQ(l[0], 2.0f);
    EXPECT_EQ(r[599], 2.0f);
}

TEST(Vst2Dispatcher, HostRequestsOnlyWhenAsked) {
    gRequests.clear();
    Probe p;
    EXPECT_TRUE(gRequests.empty()) << "the base made a request of its own";
    p.wantEvents(1);
    p.needIdle();
    // Sets the effect's own parameter and also tells the host, so it leaves both a request and an
    // entry in p.sets.
    p.setParameterAutomated(2, 0.75f);
    p.getTimeInfo(kVstTempoValid);
    ASSERT_EQ(gRequests.size(), 4u);
    EXPECT_EQ(gRequests[0].opcode, audioMasterWantMidi);
    EXPECT_EQ(gRequests[0].value, 1);
    EXPECT_EQ(gRequests[1].opcode, audioMasterNeedIdle);
    EXPECT_EQ(gRequests[2].opcode, audioMasterAutomate);
    EXPECT_EQ(gRequests[2].index, 2);
    EXPECT_EQ(gRequests[3].opcode, audioMasterGetTime);
    EXPECT_EQ(p.sets.back(), std::make_pair(2, 0.75f));
    // Dispatcher traffic makes no request either.
    gRequests.clear();
    char buf[64];
    // Runs through opcodes 0 to 79. Close is left out because it deletes the effect, and this one
    // lives on the stack.
    for (VstInt32 op = 0; op < 80; ++op)
        if (op != effClose && op != effEditOpen) call(p.getAeffect(), op, 0, 0, op == effGetChunk ? nullptr : buf);
    EXPECT_TRUE(gRequests.empty());
}

TEST(Vst2Dispatcher, CloseDeletesTheEffect) {
    static int destroyed = 0;
    struct Counted : Probe {
        ~Counted() override { ++destroyed; }
    };
    // Must come from new, since effClose deletes it. Neither p nor its record may be used after
    // that call.
    auto* p = new Counted;
    EXPECT_EQ(call(p->getAeffect(), effClose), 1);
    EXPECT_EQ(destroyed, 1);
}

// The entry glue: a host answering version 0 gets nothing; during construction the record refuses calls.
AudioEffect* gCreated = nullptr;
bool gCalledDuringConstruction = false;
// Starts at -1 so that a 0 shows the record was called and gave an answer.
VstIntPtr gDuringAnswer = -1;

VstIntPtr reenteringHost(AEffect* e, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    // Answered before anything else, so a version query never leads back into the record. Other
    // requests that carry a record call straight into it.
    if (opcode == audioMasterVersion) return gVersion;
    if (e) {
        gCalledDuringConstruction = true;
        char buf[64] = {};
        gDuringAnswer = e->dispatcher(e, effGetParamName, 0, 0, buf, 0);
        e->setParameter(e, 0, 1.0f);
    }
    return 0;
}

struct Early : AudioEffectX {
    explicit Early(audioMasterCallback m) : AudioEffectX(m, 1, 1) {
        // The host answers this by calling the record again while the constructor is still
        // running. Early's overrides are already in place then, so a call let through would reach
        // them with `ready` still false and abort.
        needIdle();  // before `ready` is set
        ready = true;
    }
    void processReplacing(float**, float**, VstInt32) override {}
    void getParameterName(VstInt32, char* text) override {
        if (!ready) std::abort();
        std::strcpy(text, "x");
    }
    void setParameter(VstInt32, float) override {
        if (!ready) std::abort();
    }
    bool ready = false;
};

// The factory behind VSTPluginMain. Keeping the pointer lets a test see whether an effect was
// built at all.
AudioEffect* createEffectInstance(audioMasterCallback m) { return gCreated = new Early(m); }

extern "C" AEffect* VSTPluginMain(audioMasterCallback audioMaster);

TEST(Vst2Entry, RefusesAHostOfVersionZero) {
    gVersion = 0;
    gCreated = nullptr;
    EXPECT_EQ(VSTPluginMain(reenteringHost), nullptr);
    // The version is checked before the factory runs, so a refused host costs no construction and
    // leaves nothing to free.
    EXPECT_EQ(gCreated, nullptr);
    gVersion = 2400;
    EXPECT_EQ(VSTPluginMain(nullptr), nullptr);
}

TEST(Vst2Entry, RecordRefusesCallsUntilConstructed) {
    gVersion = 2400;
    gCalledDuringConstruction = false;
    AEffect* e = VSTPluginMain(reenteringHost);
    ASSERT_NE(e, nullptr);
    // Makes sure the host really called back during construction. Otherwise the refusal would not
    // have been put to the test.
    EXPECT_TRUE(gCalledDuringConstruction);
    EXPECT_EQ(gDuringAnswer, 0);
    char buf[8] = {};
    e->dispatcher(e, effGetParamName, 0, 0, buf, 0);
    EXPECT_STREQ(buf, "x");  // served once the entry has returned
    // The entry's effect was made with new, and closing it through the record is what frees it.
    e->dispatcher(e, effClose, 0, 0, nullptr, 0);
}

TEST(Vst2Entry, EffectsBuiltOutsideTheEntryAnswerAtOnce) {
    // The RTAS shell builds its effect directly and relies on the answers during construction.
    gCalledDuringConstruction = false;
    // Built without VSTPluginMain, so the entry does not hold its record back. As in Early,
    // needIdle makes the host call in while the constructor body is running.
    struct Direct : AudioEffectX {
        Direct() : AudioEffectX(reenteringHost, 1, 1) { needIdle(); }
        void processReplacing(float**, float**, VstInt32) override {}
        void getParameterName(VstInt32, char* text) override { std::strcpy(text, "d"); }
    } d;
    EXPECT_TRUE(gCalledDuringConstruction);
    EXPECT_EQ(gDuringAnswer, 0);
}
