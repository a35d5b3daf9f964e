// The VST 2 loader against the fixture plug-in: loading and its failures, the host's answers, MIDI
// timing, and program and bank files.
#include <gtest/gtest.h>

#include <cmath>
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
    auto ask = [&](VstInt32 op, void* ptr = nullptr) { return Vst2Plugin::hostCallback(p->effect(), op, 0, 0, ptr, 0); };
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
        if (block < 2) EXPECT_EQ(l2, l) << "block " << block;
        else EXPECT_GT(l2[0], l[0]) << "block " << block;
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
        for (size_t cut = 0; cut < image.size(); ++cut) EXPECT_FALSE(loadFxState(*b, image.substr(0, cut), error)) << cut;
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
