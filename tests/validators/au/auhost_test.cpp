// The AudioUnit host: the loader library on the fixture units, and the tamblor command.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "aucommands.h"
#include "auhost.h"
#include "testsupport.h"

namespace {

using tamblor::host::AUBundle;
using tamblor::host::AUUnit;

// Loads the fixture bundle and opens the entry whose name matches exactly. A bundle that fails to
// load or a name that isn't listed records a test failure and gives nullptr. Otherwise the result
// of open is handed on as it is, so callers assert on the pointer before using it.
std::unique_ptr<AUUnit> openFixture(const std::string& entry) {
    std::string error;
    auto b = AUBundle::load(TAMBLOR_AU_FIXTURES, error);
    EXPECT_TRUE(b) << error;
    if (!b) return nullptr;
    for (const auto& e : b->entries())
        if (e.name == entry) return AUUnit::open(b, error, &e);
    ADD_FAILURE() << "no " << entry;
    return nullptr;
}

TEST(AUHostLibrary, LoaderRefusesWhatIsNotAnAudioUnitBundle) {
    std::string error;
    EXPECT_FALSE(AUBundle::load("/nonexistent.so", error));
    EXPECT_NE(error.find("cannot load"), std::string::npos);
    EXPECT_FALSE(AUBundle::load("libm.so.6", error));  // loads, but holds no table
    EXPECT_FALSE(tamblor::host::isAUBundle("libm.so.6"));
    EXPECT_TRUE(tamblor::host::isAUBundle(TAMBLOR_AU_FIXTURES));
}

// Walks one unit through its life in order: look up parameters, set the format, initialize, then
// change values and render. Later steps rely on values left by earlier ones, so moving a block
// changes the expected numbers.
TEST(AUHostLibrary, ParametersPresetsStateAndRendering) {
    auto u = openFixture("FixGoodEntry");
    ASSERT_TRUE(u);
    AUUnit::Parameter p;
    // Lookup by name ignores case and surrounding spaces; the next lookup shows that a number
    // given as text is taken as the parameter id.
    ASSERT_TRUE(u->findParameter("  GAIN ", p));
    EXPECT_EQ(p.id, 0u);
    ASSERT_TRUE(u->findParameter("1", p));
    EXPECT_EQ(p.name, "smooth");
    EXPECT_FALSE(u->findParameter("nothing", p));
    // A request for one channel is met as asked, while six channels fall back to stereo in and
    // out.
    EXPECT_EQ(u->chooseChannels(1), std::make_pair(1u, 1u));
    EXPECT_EQ(u->chooseChannels(6), std::make_pair(2u, 2u));
    ASSERT_EQ(u->setFormat(48000, 2, 2), noErr);
    ASSERT_EQ(u->initialize(), noErr);
    ASSERT_EQ(u->setPreset(1), noErr);
    EXPECT_EQ(u->getParameter(0), 1.5f);
    std::string xml, error;
    ASSERT_TRUE(u->saveState(xml, error)) << error;
    // Moves gain away from the saved 1.5, so the value read after loadState can only have come
    // from the state.
    u->setParameter(0, 0.25f);
    ASSERT_TRUE(u->loadState(xml, error)) << error;
    EXPECT_EQ(u->getParameter(0), 1.5f);
    // Half of the XML is no longer well formed. The load must fail and leave gain at 1.5.
    EXPECT_FALSE(u->loadState(xml.substr(0, xml.size() / 2), error));
    EXPECT_NE(error.find("not a property list"), std::string::npos);
    EXPECT_EQ(u->getParameter(0), 1.5f);

    u->setParameter(1, 0.0f);  // no smoothing: output = gain * input
    std::vector<float> in(64, 0.5f), outL(64), outR(64);
    const float* ip[] = {in.data(), in.data()};
    float* op[] = {outL.data(), outR.data()};
    // Gain is still 1.5 from the restored state, so an input of 0.5 gives 0.75.
    ASSERT_EQ(u->render(ip, 2, op, 2, 64), noErr);
    EXPECT_FLOAT_EQ(outR[63], 0.75f);
    ASSERT_EQ(u->render(ip, 2, op, 2, 64, true), noErr);  // the unit's own buffers
    EXPECT_FLOAT_EQ(outL[0], 0.75f);
    // Two renders of 64 frames each have moved the clock to 128.
    EXPECT_EQ(u->sampleTime(), 128.0);
}

// Outcome of one command run: its exit status, or -1 if it didn't exit normally, and all it wrote
// to stderr.
struct Command {
    int status;
    std::string err;
};

// Runs the built tamblor through the shell, so spaces in args separate arguments. Stdout is
// dropped and stderr goes through a temporary file with the process id in its name, which keeps
// test processes running in parallel apart.
Command run(const std::string& args) {
    std::string errFile = testing::TempDir() + "/au_cmd_err_" + std::to_string(getpid()) + ".txt";
    std::string cmd = tamblor::test::buildDir() + "/tamblor " + args + " >/dev/null 2>" + errFile;
    int rc = std::system(cmd.c_str());
    std::ifstream f(errFile);
    std::stringstream ss;
    ss << f.rdbuf();
    f.close();
    std::remove(errFile.c_str());
    return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, ss.str()};
}

// Every parameter of every AudioUnit bundle takes the range ends `tamblor info` prints, and they set the true
// ends, however those lie beside their printed digits (a float minimum just above 0.1 prints as 0.1).
TEST(AUHostCommand, PrintedRangeEndsSetTheTrueEnds) {
    for (const auto& b : tamblor::test::bundles("au")) {
        SCOPED_TRACE(b.name);
        std::string error;
        auto bundle = AUBundle::load(b.path, error);
        // A failed ASSERT leaves the whole test, so bundles after the failing one are not tried.
        ASSERT_TRUE(bundle) << error;
        auto u = AUUnit::open(bundle, error);
        ASSERT_TRUE(u) << error;
        ASSERT_EQ(u->initialize(), noErr);
        for (const auto& p : u->parameters())
            for (float end : {p.info.minValue, p.info.maxValue}) {
                const std::string text = tamblor::host::rangeText(end);
                SCOPED_TRACE(p.name + " = " + text);
                tamblor::host::ProcessOptions o;
                o.sets.emplace_back(std::to_string(p.id), text);
                ASSERT_TRUE(tamblor::host::applyAUSettings(*u, o, error)) << error;
                // Compared exactly, not with a float tolerance: the text may parse to a float next
                // to the true end, and that neighbour must not be what the unit receives.
                EXPECT_EQ(u->getParameter(p.id), end);
            }
    }
}

TEST(AUHostCommand, ProcessSettingsStateAndErrors) {
    namespace fs = std::filesystem;
    const std::string dir = testing::TempDir() + "/au_host_cmd_" + std::to_string(getpid());
    fs::create_directories(dir);
    const std::string fx = std::string(TAMBLOR_AU_FIXTURES) + " --format au";
    EXPECT_EQ(run("info " + fx).status, 0);
    Command ok = run("process " + fx + " " + dir + "/a.wav --seconds 0.2 --set gain=0.5 --preset 0 --save-state " +
                     dir + "/a.plist");
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_TRUE(fs::exists(dir + "/a.wav"));
    EXPECT_TRUE(fs::exists(dir + "/a.plist"));
    // Reads back the state file saved by the first process command, so that command has to succeed
    // first.
    EXPECT_EQ(run("process " + fx + " " + dir + "/b.wav --seconds 0.2 --load-state " + dir + "/a.plist").status, 0);

    struct Bad {
        const char* args;
        const char* message;
    } bad[] = {
        // clang-format off
        {"--set volume=1", "unknown parameter"},
        {"--set gain=7", "out of range"},
        {"--set gain=loud", "bad value"},
        {"--preset 9", "unknown preset"},
        {"--midi 0:on,1,60,100", "takes no MIDI"},
        // clang-format on
    };
    for (const Bad& b : bad) {
        // Clears any output of an earlier case, so the file check below speaks for this run alone.
        // Each refused setting must give status 1, its own message and no output file.
        fs::remove(dir + "/c.wav");
        Command c = run("process " + fx + " " + dir + "/c.wav --seconds 0.1 " + b.args);
        EXPECT_EQ(c.status, 1) << b.args;
        EXPECT_NE(c.err.find(b.message), std::string::npos) << c.err;
        EXPECT_FALSE(fs::exists(dir + "/c.wav")) << b.args;
    }
    // The key has no value and the plist element is never closed. The temporary stream closes at
    // the end of this statement, so the file is complete before the command reads it.
    std::ofstream(dir + "/junk.plist") << "<plist><dict><key>version</key></dict>";
    Command c = run("process " + fx + " " + dir + "/c.wav --seconds 0.1 --load-state " + dir + "/junk.plist");
    EXPECT_EQ(c.status, 1);
    EXPECT_FALSE(fs::exists(dir + "/c.wav"));
    fs::remove_all(dir);
}

}  // namespace
