// binaural-vst as hosts load it: through its entry, its dispatcher, and a real Linux host's plug-in scanner.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "aeffectx.h"
#include "bundlefile.h"
#include "testsupport.h"

namespace {

using Entry = AEffect* (*)(audioMasterCallback);

// Shared by the whole process and read back by the host callback below, so a test that changes it
// must restore it before loading the effect for real.
VstIntPtr gVersion = 2400;
// Answers the version request and gives 0 to every other opcode, so the effect gets no help from
// the host beyond the version.
VstIntPtr host(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return opcode == audioMasterVersion ? gVersion : 0;
}

class BinauralVst : public ::testing::Test {
protected:
    // GTEST_SKIP and a failed ASSERT return from here at once, so lib can still be null when
    // TearDown runs. That is why TearDown tests it before closing.
    void SetUp() override {
        path = tamblor::test::bundlePath("binaural-vst");
        if (!std::filesystem::exists(path)) GTEST_SKIP() << "binaural-vst not built";
        // Kept loaded: the drawing libraries the bundle brings along allocate in their static
        // initialisers and would be reported as leaks once unloaded.
        std::string error;
        lib = tamblor::host::openBundle(path, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE, error);
        ASSERT_NE(lib, nullptr) << error;
        entry = reinterpret_cast<Entry>(dlsym(lib, "VSTPluginMain"));
        ASSERT_NE(entry, nullptr);
    }
    void TearDown() override {
        if (lib) dlclose(lib);  // the module stays (RTLD_NODELETE); the handle is released
    }
    // The dispatcher's last argument, the float, is fixed at 0 here. An opcode that carries its
    // value there, such as the sample rate, therefore receives 0.
    VstIntPtr call(AEffect* e, VstInt32 op, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr) {
        return e->dispatcher(e, op, index, value, ptr, 0.0f);
    }
    // The buffer starts as all zeros, so an opcode that writes nothing reads back as an empty
    // string and not as stray memory.
    std::string text(AEffect* e, VstInt32 op, VstInt32 index = 0) {
        char buf[256] = "";
        call(e, op, index, 0, buf);
        return buf;
    }
    std::string path;
    void* lib = nullptr;
    Entry entry = nullptr;
};

TEST_F(BinauralVst, EntryAndRecord) {
    // With a host version of 0 the entry must return null; no record exists then, so there is
    // nothing to close.
    gVersion = 0;
    EXPECT_EQ(entry(host), nullptr);
    gVersion = 2400;
    AEffect* e = entry(host);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->magic, kEffectMagic);
    EXPECT_EQ(e->uniqueID, CCONST('c', 'd', 'V', 'r'));
    EXPECT_EQ(e->numParams, 25);
    EXPECT_EQ(e->numPrograms, 8);
    EXPECT_EQ(e->numInputs, 1);
    EXPECT_EQ(e->numOutputs, 2);
    EXPECT_EQ(e->initialDelay, 128);
    call(e, effOpen);
    EXPECT_EQ(text(e, effGetEffectName), "+binaural");
    EXPECT_EQ(text(e, effGetVendorString), "Tamblor");
    EXPECT_EQ(text(e, effGetProductString), "Tamblor Binaural Filter");
    EXPECT_EQ(call(e, effGetVendorVersion), 1);
    EXPECT_EQ(text(e, effGetParamName, 3), "angle");
    EXPECT_EQ(text(e, effGetParamLabel, 2), " dB");
    // Arrays and not literals, because the dispatcher takes a plain void pointer, to which a const
    // string does not convert.
    char midi[] = "receiveVstMidiEvent", bypass[] = "bypass";
    EXPECT_EQ(call(e, effCanDo, 0, 0, midi), 1);
    EXPECT_EQ(call(e, effCanDo, 0, 0, bypass), -1);
    EXPECT_EQ(call(e, effEditOpen), 0);  // no editor of its own in a plain VST host

    // Eight programs make 0 to 7 the valid range. The selections of -1 and 8 must be ignored and
    // leave 5 in place, whose name counts from one: "Init 6".
    call(e, effSetProgram, 0, 5);
    EXPECT_EQ(call(e, effGetProgram), 5);
    call(e, effSetProgram, 0, -1);
    call(e, effSetProgram, 0, 8);
    EXPECT_EQ(call(e, effGetProgram), 5);
    EXPECT_EQ(text(e, effGetProgramName), "Init 6");

    e->setParameter(e, 3, 0.75f);
    EXPECT_EQ(e->getParameter(e, 3), 0.75f);
    EXPECT_EQ(text(e, effGetParamDisplay, 3), "90.0");

    // The rate travels in the float argument, which call leaves at 0, so the effect is handed a
    // rate of 0 and must still render as checked below.
    call(e, effSetSampleRate, 0, 0, nullptr);
    call(e, effMainsChanged, 0, 1);
    // The outputs start at 1, so a zero found in them later was written by the effect.
    std::vector<float> in(1000, 0.0f), l(1000, 1.0f), r(1000, 1.0f);
    float* ins[1] = {in.data()};
    float* outs[2] = {l.data(), r.data()};
    for (int b = 0; b < 13; ++b) e->processReplacing(e, ins, outs, 1000);  // the angle slews to 90 degrees
    // 13000 frames have passed and 13000 % 128 is 72, so at is 56: the impulse falls on frame
    // 13056, which is 102 * 128.
    const size_t at = 128 - (13 * 1000) % 128;                             // the impulse starts a block
    in[at] = 1.0f;
    e->processReplacing(e, ins, outs, 1000);
    // Nothing may come out before the 128 frames announced in initialDelay have passed, which here
    // means before index 184.
    for (size_t n = 0; n < at + 128; ++n) ASSERT_EQ(l[n], 0.0f);
    double left = 0, right = 0;
    for (size_t n = at + 128; n < 1000; ++n) {
        left += double(l[n]) * l[n];
        right += double(r[n]) * r[n];
    }
    // Four times the energy is about 6 dB.
    EXPECT_GT(right, 4 * left);  // 90 degrees: the source is on the right
    call(e, effMainsChanged, 0, 0);
    call(e, effClose);
}

// Debian's qtractor scans a plug-in in a separate program and prints one line per effect:
// VST|name|audio in:out|midi in:out|parameters:...|flags|path|index|unique id
TEST_F(BinauralVst, RealHostScannerReadsIt) {
    const char* scanner = "/usr/lib/x86_64-linux-gnu/qtractor/qtractor_plugin_scan";
    if (access(scanner, X_OK) != 0) GTEST_SKIP() << "qtractor's scanner is not installed";
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "an uninstrumented host cannot load a sanitizer build";
#endif
    // The process id keeps test runs going on side by side from writing to the same file.
    const std::string out = testing::TempDir() + "binaural_scan-" + std::to_string(getpid()) + ".txt";
    // The shell reports the status of the pipeline's last command. That is timeout, which passes
    // on the scanner's own status or returns nonzero when the 60 seconds run out.
    const std::string cmd =
        "echo 'VST2:" + path + "' | QT_QPA_PLATFORM=offscreen timeout 60 " + scanner + " > '" + out + "' 2>/dev/null";
    const int status = std::system(cmd.c_str());
    char line[4096] = "";
    FILE* f = std::fopen(out.c_str(), "r");
    const bool read = f && std::fgets(line, sizeof line, f);
    if (f) std::fclose(f);
    // Removed ahead of the assertions, since a failing ASSERT leaves the test and would leave the
    // file behind.
    std::remove(out.c_str());
    ASSERT_EQ(status, 0);
    ASSERT_TRUE(read) << "the scanner printed nothing";
    std::vector<std::string> fields;
    std::stringstream ss(line);
    for (std::string field; std::getline(ss, field, '|');) fields.push_back(field);
    // An ASSERT, because the checks below index up to fields[8] and must not run on a shorter
    // line.
    ASSERT_GE(fields.size(), 9u) << line;
    EXPECT_EQ(fields[0], "VST");
    EXPECT_EQ(fields[1], "+binaural");
    EXPECT_EQ(fields[2], "1:2");                                                         // one audio input, two outputs
    EXPECT_EQ(fields[3].substr(0, 2), "1:");                                             // MIDI input
    EXPECT_EQ(fields[4].substr(0, 3), "25:");                                            // parameters
    // The last field may still hold the line's newline; strtoul stops at the first character that
    // is no hex digit. The number is the uniqueID checked in EntryAndRecord.
    EXPECT_EQ(std::strtoul(fields[8].c_str(), nullptr, 16), 0x63645672ul) << fields[8];  // "cdVr"
}

}  // namespace
