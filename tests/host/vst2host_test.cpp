// The VST 2 loader against the fixture plug-in: loading and its failures, the host's answers, MIDI
// timing, and program and bank files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>

#include "fixtures.h"
#include "fxstate.h"
#include "testsupport.h"
#include "vst2plugin.h"

using namespace tamblor::host;
using tamblor::test::vst2Fixture;

namespace {

std::unique_ptr<Vst2Plugin> loadOk(const Vst2HostSettings& s = {}) {
    std::string error;
    auto p = Vst2Plugin::load(vst2Fixture("ok"), error, s);
    EXPECT_TRUE(p) << error;
    return p;
}

std::unique_ptr<Vst2Plugin> loadFixture(const std::string& name) {
    std::string error;
    auto p = Vst2Plugin::load(vst2Fixture(name), error);
    EXPECT_TRUE(p) << error;
    if (p) p->open();
    return p;
}

// Everything a state file can change: every program's name and values, and which program is current.
struct Snapshot {
    VstInt32 current = -1;
    std::vector<std::string> names;
    std::vector<std::vector<float>> values;
    bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot(Vst2Plugin& p) {
    Snapshot s;
    s.current = p.program();
    for (VstInt32 k = 0; k < p.numPrograms(); ++k) {
        p.setProgram(k);
        s.names.push_back(p.programName());
        std::vector<float> v;
        for (VstInt32 i = 0; i < p.numParams(); ++i) v.push_back(p.getParam(i));
        s.values.push_back(v);
    }
    p.setProgram(s.current);
    return s;
}

// A plug-in set up apart from the defaults: programs renamed, values of their own, program 1 current.
void setUp(Vst2Plugin& p, float base) {
    for (VstInt32 k = 0; k < p.numPrograms(); ++k) {
        p.setProgram(k);
        p.setProgramName("mine " + std::to_string(k));
        for (VstInt32 i = 0; i < p.numParams(); ++i) p.setParam(i, base + 0.05f * float(k) + 0.01f * float(i));
    }
    p.setProgram(1);
}

void put32At(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + size_t(i)] = char((v >> (8 * (3 - i))) & 0xff);
}
uint32_t get32At(const std::string& s, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | uint8_t(s[at + size_t(i)]);
    return v;
}
void putFloatAt(std::string& s, size_t at, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    put32At(s, at, v);
}

}  // namespace

TEST(Vst2Host, LoadFailuresSayWhy) {
    const struct {
        std::string path;
        const char* message;
    } cases[] = {
        {"/nonexistent/plugin.so", "no such file"},
        {"/etc/hostname", "cannot load '/etc/hostname'"},
        {"/lib/x86_64-linux-gnu/libm.so.6", "no VSTPluginMain"},
    };
    for (const auto& c : cases) {
        if (!std::filesystem::exists(c.path) && std::string(c.message) != "no such file") continue;
        std::string error;
        EXPECT_FALSE(Vst2Plugin::load(c.path, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    Vst2HostSettings old;
    old.version = 0;
    std::string error;
    EXPECT_FALSE(Vst2Plugin::load(vst2Fixture("ok"), error, old));
    EXPECT_NE(error.find("returned no effect"), std::string::npos) << error;
}

TEST(Vst2Host, ReadsTheEffect) {
    auto p = loadOk();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->effectName(), "fixture");
    EXPECT_EQ(p->vendorString(), "Tamblor tests");
    EXPECT_EQ(p->numParams(), 3);
    EXPECT_EQ(p->numPrograms(), 4);
    EXPECT_EQ(fourCC(p->uniqueId()), "tfx1");
    EXPECT_EQ(p->canDo("receiveVstMidiEvent"), 1);
    EXPECT_EQ(p->canDo("bypass"), -1);
    EXPECT_EQ(p->paramName(2), "mix");
    EXPECT_EQ(p->findParam("MIX"), 2);
    EXPECT_EQ(p->findParam("1"), 1);
    EXPECT_EQ(p->findParam("7"), -1);
    EXPECT_EQ(p->findParam("volume"), -1);
    EXPECT_EQ(p->programNameIndexed(3), "Prog 4");
    std::string error;
    auto second = p->another(error);
    ASSERT_TRUE(second) << error;
    EXPECT_NE(second->effect(), p->effect());
}

TEST(Vst2Host, AnswersRequests) {
    Vst2HostSettings s;
    s.sampleRate = 48000;
    s.tempo = 90;
    auto p = loadOk(s);
    ASSERT_TRUE(p);
    p->open();
    p->setSampleRate(48000);
    p->resume();  // the fixture asks for MIDI here
    bool wantMidi = false, needIdle = false;
    for (const auto& r : p->requests()) {
        wantMidi = wantMidi || r.opcode == audioMasterWantMidi;
        needIdle = needIdle || r.opcode == audioMasterNeedIdle;
    }
    EXPECT_TRUE(wantMidi);
    EXPECT_TRUE(needIdle);  // made during the entry, before the record was handed over
    auto ask = [&](VstInt32 op, void* ptr = nullptr) {
        return Vst2Plugin::hostCallback(p->effect(), op, 0, 0, ptr, 0);
    };
    EXPECT_EQ(ask(audioMasterVersion), 2400);
    EXPECT_EQ(ask(audioMasterGetSampleRate), 48000);
    char text[64] = {};
    EXPECT_EQ(ask(audioMasterGetVendorString, text), 1);
    EXPECT_STREQ(text, "Tamblor");
    char what[] = "sendVstTimeInfo";
    EXPECT_EQ(ask(audioMasterCanDo, what), 1);
    // Time info: tempo and position move with the blocks.
    p->advance(48000);
    auto* t = reinterpret_cast<VstTimeInfo*>(ask(audioMasterGetTime));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->tempo, 90.0);
    EXPECT_EQ(t->samplePos, 48000.0);
    EXPECT_DOUBLE_EQ(t->ppqPos, 1.5);  // one second at 90 BPM
    EXPECT_EQ(t->flags & (kVstTempoValid | kVstPpqPosValid), kVstTempoValid | kVstPpqPosValid);
    p->setTempo(120);
    EXPECT_EQ(t->tempo, 120.0);
    EXPECT_EQ(Vst2Plugin::hostCallback(nullptr, audioMasterVersion, 0, 0, nullptr, 0), 2400);
    EXPECT_EQ(Vst2Plugin::hostCallback(nullptr, audioMasterGetTime, 0, 0, nullptr, 0), 0);
}

TEST(Vst2Host, MidiArrivesBeforeItsBlock) {
    // The fixture raises its level while a note is held, from the block the note-on arrives with.
    auto plain = loadOk(), played = loadOk();
    ASSERT_TRUE(plain && played);
    for (auto* p : {plain.get(), played.get()}) {
        p->open();
        p->setSampleRate(44100);
        p->setBlockSize(64);
        p->resume();
    }
    std::vector<float> in(64, 0.25f), l(64), r(64), l2(64), r2(64);
    float* ins[] = {in.data(), in.data()};
    float* outs[] = {l.data(), r.data()};
    float* outs2[] = {l2.data(), r2.data()};
    for (int block = 0; block < 4; ++block) {
        if (block == 2) {
            VstMidiEvent e{};
            e.type = kVstMidiType;
            e.byteSize = sizeof e;
            e.deltaFrames = 10;
            e.midiData[0] = char(0x90);
            e.midiData[1] = 60;
            e.midiData[2] = 100;
            played->sendMidi({e});
        }
        plain->processReplacing(ins, outs, 64);
        played->processReplacing(ins, outs2, 64);
        if (block < 2)
            EXPECT_EQ(l2, l) << "block " << block;
        else
            EXPECT_GT(l2[0], l[0]) << "block " << block;
    }
}

TEST(Vst2Host, ProgramAndBankFiles) {
    auto a = loadOk(), b = loadOk();
    ASSERT_TRUE(a && b);
    a->setProgram(2);
    a->setParam(0, 0.125f);
    a->setParam(2, 0.875f);
    a->setProgramName("saved");
    for (bool bank : {false, true}) {
        std::string image, error;
        ASSERT_TRUE(saveFxState(*a, bank, image, error)) << error;
        EXPECT_EQ(image.substr(0, 4), "CcnK");
        EXPECT_EQ(image.substr(8, 4), bank ? "FBCh" : "FPCh");  // the fixture keeps its state as chunks
        if (!bank) b->setProgram(2);
        ASSERT_TRUE(loadFxState(*b, image, error)) << error;
        EXPECT_EQ(b->program(), 2);
        EXPECT_EQ(b->getParam(0), 0.125f);
        EXPECT_EQ(b->getParam(2), 0.875f);
        EXPECT_EQ(b->programName(), "saved");
        // Truncated and foreign images are refused.
        for (size_t cut : {size_t(0), size_t(10), image.size() / 2, image.size() - 1})
            EXPECT_FALSE(loadFxState(*b, image.substr(0, cut), error)) << cut;
        std::string foreign = image;
        foreign[19] ^= 1;
        EXPECT_FALSE(loadFxState(*b, foreign, error));
        EXPECT_NE(error.find("another plug-in"), std::string::npos) << error;
    }
    const std::string dir = tamblor::test::scratchDir("fx");
    std::string error;
    ASSERT_TRUE(saveFxFile(*a, dir + "/a.fxb", error)) << error;
    ASSERT_TRUE(loadFxFile(*b, dir + "/a.fxb", error)) << error;
    EXPECT_FALSE(loadFxFile(*b, dir + "/none.fxp", error));
    std::filesystem::remove_all(dir);
}

TEST(Vst2Host, DamagedStateFilesAreRefusedSafely) {
    // Every prefix and a spread of damaged copies of valid images: refused or restored, never read past
    // their end (the sanitizer build watches that).
    auto a = loadOk(), b = loadOk();
    ASSERT_TRUE(a && b);
    std::mt19937 rng(tamblor::test::seed());
    SCOPED_TRACE(tamblor::test::seedText());
    for (bool bank : {false, true}) {
        std::string image, error;
        ASSERT_TRUE(saveFxState(*a, bank, image, error)) << error;
        for (size_t cut = 0; cut < image.size(); ++cut)
            EXPECT_FALSE(loadFxState(*b, image.substr(0, cut), error)) << cut;
        for (int k = 0; k < 2000; ++k) {
            std::string bad = image;
            const int flips = 1 + int(rng() % 4);
            for (int f = 0; f < flips; ++f) bad[rng() % bad.size()] = char(rng());
            if (rng() % 4 == 0) bad.resize(rng() % (bad.size() + 64), char(rng()));
            loadFxState(*b, bad, error);
            for (VstInt32 i = 0; i < b->numParams(); ++i) ASSERT_TRUE(std::isfinite(b->getParam(i)));
        }
    }
}

// A chunk the plug-in refuses is an error, and the plug-in keeps its program, its name and its values: the
// name in the file is not left on a program whose state did not come with it.
TEST(Vst2Host, ARefusedChunkIsAnErrorAndChangesNothing) {
    auto a = loadFixture("ok"), b = loadFixture("ok");
    ASSERT_TRUE(a && b);
    setUp(*a, 0.1f);
    a->setProgramName("from the file");
    setUp(*b, 0.5f);
    for (bool bank : {false, true}) {
        SCOPED_TRACE(bank ? "bank" : "program");
        std::string image, error;
        ASSERT_TRUE(saveFxState(*a, bank, image, error)) << error;
        // The fixture's chunk opens with its own magic word: damaged, the plug-in answers 0.
        const size_t chunk = bank ? 160 : 60;
        image[chunk] ^= 0x55;
        const Snapshot before = snapshot(*b);
        EXPECT_FALSE(loadFxState(*b, image, error));
        EXPECT_EQ(error, "the plug-in refused the state");
        EXPECT_TRUE(snapshot(*b) == before);
        EXPECT_EQ(b->programName(), "mine 1");
    }
}

// A plug-in that answers 0 to every chunk, taken or not, still has its state loaded; a chunk it really
// refuses (it stays as it was) is still an error.
TEST(Vst2Host, AChunkTakenButAnsweredWithZeroIsLoaded) {
    auto a = loadFixture("ok"), b = loadFixture("chunk-answers-zero");
    ASSERT_TRUE(a && b);
    setUp(*a, 0.1f);
    a->setProgramName("from the file");
    for (bool bank : {false, true}) {
        SCOPED_TRACE(bank ? "bank" : "program");
        setUp(*b, 0.5f);
        std::string image, error;
        ASSERT_TRUE(saveFxState(*a, bank, image, error)) << error;
        EXPECT_TRUE(loadFxState(*b, image, error)) << error;
        for (VstInt32 i = 0; i < a->numParams(); ++i) EXPECT_EQ(b->getParam(i), a->getParam(i)) << i;
        EXPECT_EQ(b->programName(), "from the file");
        // Loading the state it already holds is no refusal either.
        EXPECT_TRUE(loadFxState(*b, image, error)) << error;
        image[bank ? 160 : 60] ^= 0x55;
        const Snapshot before = snapshot(*b);
        EXPECT_FALSE(loadFxState(*b, image, error));
        EXPECT_EQ(error, "the plug-in refused the state");
        EXPECT_TRUE(snapshot(*b) == before);
    }
}

// A parameter bank is checked whole before any of it is applied: a damaged one leaves every program, its
// name and the current program as they were (before, the programs ahead of the damage were applied and
// the current program moved).
TEST(Vst2Host, ADamagedParameterBankLeavesEveryProgramAsItWas) {
    auto a = loadFixture("params-interact"), b = loadFixture("params-interact");
    ASSERT_TRUE(a && b);
    ASSERT_FALSE(a->programsAreChunks());
    setUp(*a, 0.1f);
    setUp(*b, 0.5f);
    std::string bank, error;
    ASSERT_TRUE(saveFxState(*a, true, bank, error)) << error;
    const size_t header = 156, record = 56 + 4 * size_t(a->numParams());
    ASSERT_EQ(bank.size(), header + record * size_t(a->numPrograms()));
    const size_t last = header + record * size_t(a->numPrograms() - 1);
    // A bank cut short with its byte size made to agree: the last program's record runs out.
    std::string cut = bank.substr(0, bank.size() - 4);
    put32At(cut, 4, uint32_t(cut.size() - 8));
    std::string nan = bank, wrongMagic = bank, inner = bank, trailing = bank + "tail", count = bank;
    putFloatAt(nan, last + 56 + 4, std::nanf(""));
    wrongMagic[last] ^= 1;
    put32At(inner, last + 4, get32At(inner, last + 4) + 4);  // says it runs past the bank
    put32At(count, 24, uint32_t(a->numPrograms() + 1));      // more programs than the plug-in has
    const struct {
        const char* name;
        const std::string& image;
        const char* message;
    } cases[] = {
        {"truncated", cut, "truncated"},
        {"a value that is not a number", nan, "damaged"},
        {"a record of something else", wrongMagic, "not a VST program or bank file"},
        {"a record longer than the bank", inner, "truncated"},
        {"bytes after the end", trailing, "damaged"},
        {"too many programs", count, "programs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Snapshot before = snapshot(*b);
        EXPECT_FALSE(loadFxState(*b, c.image, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_TRUE(snapshot(*b) == before);
    }
    // The whole bank loads, the current program with it.
    ASSERT_TRUE(loadFxState(*b, bank, error)) << error;
    EXPECT_TRUE(snapshot(*b) == snapshot(*a));
}

// Values no VST parameter holds (not a number, infinite, far outside 0..1) and a header byte size that does
// not match the contents, or bytes after them, mark a damaged file, in programs and banks of both forms;
// a value a rounding step beyond 0..1 is a plug-in's arithmetic, and -1 what plug-ins (ours among them)
// answer for a slot they do not use: both load.
TEST(Vst2Host, ImplausibleValuesAndWrongSizesAreRefusedAsDamaged) {
    auto a = loadFixture("params-interact"), b = loadFixture("params-interact");
    auto ca = loadFixture("ok"), cb = loadFixture("ok");
    ASSERT_TRUE(a && b && ca && cb);
    setUp(*a, 0.1f);
    setUp(*ca, 0.1f);
    std::string program, bank, chunkProgram, chunkBank, error;
    ASSERT_TRUE(saveFxState(*a, false, program, error) && saveFxState(*a, true, bank, error)) << error;
    ASSERT_TRUE(saveFxState(*ca, false, chunkProgram, error) && saveFxState(*ca, true, chunkBank, error)) << error;
    const size_t firstValue = 56, firstBankValue = 156 + 56;
    const struct {
        float value;
        bool loads;
    } values[] = {{std::nanf(""), false},
                  {INFINITY, false},
                  {-INFINITY, false},
                  {1e30f, false},
                  {-1e30f, false},
                  {1.5f, false},
                  {-1.5f, false},
                  {1.0f, true},
                  {0.0f, true},
                  {-0.0f, true},
                  {std::nextafter(1.0f, 2.0f), true},
                  {-1.0f, true}};  // -1: a slot the plug-in does not use
    for (const auto& v : values)
        for (auto [image, at] : {std::pair{program, firstValue}, std::pair{bank, firstBankValue}}) {
            SCOPED_TRACE(std::to_string(v.value) + (at == firstValue ? " in a program" : " in a bank"));
            putFloatAt(image, at, v.value);
            const Snapshot before = snapshot(*b);
            EXPECT_EQ(loadFxState(*b, image, error), v.loads) << error;
            if (!v.loads) {
                EXPECT_NE(error.find("damaged"), std::string::npos) << error;
                EXPECT_TRUE(snapshot(*b) == before);
            }
        }
    for (const auto& [name, image, plugin] :
         {std::tuple{"program", program, b.get()}, std::tuple{"bank", bank, b.get()},
          std::tuple{"chunk program", chunkProgram, cb.get()}, std::tuple{"chunk bank", chunkBank, cb.get()}}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(loadFxState(*plugin, image, error)) << error;
        for (int delta : {-1, 1, 4}) {
            std::string wrong = image;
            put32At(wrong, 4, get32At(wrong, 4) + uint32_t(delta));
            EXPECT_FALSE(loadFxState(*plugin, wrong, error)) << delta;
        }
        for (const std::string& tail : {std::string(1, '\0'), std::string("CcnK")}) {
            EXPECT_FALSE(loadFxState(*plugin, image + tail, error));
            EXPECT_NE(error.find("bytes after its end"), std::string::npos) << error;
        }
    }
}

// A bank of version 1 names no current program: the one the plug-in's own bank load chose (ours name it in
// their chunk's trailer) stays, and a parameter bank leaves the program that was current. Version 2 names
// it, and the host selects it. (The host selected program 0 for every version-1 bank.)
TEST(Vst2Host, ABankNamesItsCurrentProgramFromVersionTwoOn) {
    const struct {
        std::string path;
        VstInt32 saved, before, version1, version2;  // current when saved, before loading, after loading
    } cases[] = {
        {tamblor::test::bundlePath("quenmire-vst"), 5, 0, 5, 5},
        {tamblor::test::bundlePath("halvorn-vst"), 6, 3, 6, 6},
        {vst2Fixture("params-interact"), 2, 1, 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string error;
        auto a = Vst2Plugin::load(c.path, error);
        ASSERT_TRUE(a) << error;
        a->open();
        a->setProgram(c.saved);
        std::string bank;
        ASSERT_TRUE(saveFxState(*a, true, bank, error)) << error;
        ASSERT_EQ(get32At(bank, 12), 2u);
        ASSERT_EQ(get32At(bank, 28), uint32_t(c.saved));
        std::string version1 = bank;
        put32At(version1, 12, 1);
        put32At(version1, 28, 0);  // reserved in version 1
        for (const auto& [image, expected] : {std::pair{version1, c.version1}, std::pair{bank, c.version2}}) {
            SCOPED_TRACE("version " + std::to_string(get32At(image, 12)));
            auto b = Vst2Plugin::load(c.path, error);
            ASSERT_TRUE(b) << error;
            b->open();
            b->setProgram(c.before);
            ASSERT_TRUE(loadFxState(*b, image, error)) << error;
            EXPECT_EQ(b->program(), expected);
        }
    }
}
