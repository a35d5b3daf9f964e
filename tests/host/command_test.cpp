// The tamblor command as a user runs it, on the fixture plug-in: info, process, errors, state files, demo.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "audiofile.h"
#include "fixtures.h"
#include "testsupport.h"

using namespace tamblor::host;
using tamblor::test::scratchDir;
using tamblor::test::vst2Fixture;
namespace fs = std::filesystem;

namespace {

struct Result {
    int status;
    std::string out;  // stdout and stderr together
};

std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

Result runTamblor(const std::vector<std::string>& args, const std::string& environment = "") {
    std::string cmd = environment + quote(TAMBLOR_EXE);
    for (const auto& a : args) {
        cmd += ' ';
        cmd += quote(a);
    }
    cmd += " 2>&1";
    Result r{-1, ""};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

std::string readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The command fails with one line that says `message`, and `output` is not written.
void expectRefused(const std::vector<std::string>& args, const char* message, const std::string& output) {
    Result r = runTamblor(args);
    EXPECT_NE(r.status, 0) << message;
    EXPECT_NE(r.out.find(message), std::string::npos) << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    EXPECT_FALSE(fs::exists(output)) << message;
}

double peak(const AudioBuffer& b) {
    double m = 0;
    for (const auto& c : b.channels)
        for (float x : c) m = std::isfinite(x) ? std::max(m, double(std::fabs(x))) : INFINITY;
    return m;
}

}  // namespace

TEST(TamblorCommand, InfoListsTheEffect) {
    Result r = runTamblor({"info", vst2Fixture("ok")});
    ASSERT_EQ(r.status, 0) << r.out;
    for (const char* s : {"effect:     fixture", "unique id:  'tfx1'", "audio:      2 in, 2 out", "parameters: 3",
                          "gain", "0.000000 dB", "programs:   4 (current 0)", "Prog 4"})
        EXPECT_NE(r.out.find(s), std::string::npos) << s << "\n" << r.out;
    r = runTamblor({"info", vst2Fixture("ok"), "--program", "1", "--set", "mix=1"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("100.0000 %"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("(current 1)"), std::string::npos) << r.out;
}

TEST(TamblorCommand, ProcessesFilesAndTheBuiltInSignal) {
    const std::string dir = scratchDir("process");
    Result r = runTamblor({"process", vst2Fixture("ok"), dir + "/a.wav", "--set", "gain=1", "--block", "100"});
    ASSERT_EQ(r.status, 0) << r.out;
    AudioBuffer a;
    std::string error;
    ASSERT_TRUE(readAudioFile(dir + "/a.wav", a, error)) << error;
    EXPECT_EQ(a.channelCount(), 2u);
    EXPECT_EQ(a.frames(), size_t(44100 * kTestSignalSeconds));
    EXPECT_GT(peak(a), 0.1);
    EXPECT_TRUE(std::isfinite(peak(a)));
    // A mono file at 22050 Hz in, the effect's two channels out at the same rate.
    AudioBuffer mono;
    mono.sampleRate = 22050;
    mono.resize(1, 5000);
    for (size_t i = 0; i < 5000; ++i) mono.channels[0][i] = 0.5f * std::sin(0.05f * float(i));
    ASSERT_TRUE(writeAudioFile(dir + "/mono.wav", mono, error));
    r = runTamblor({"process", vst2Fixture("ok"), dir + "/mono.wav", dir + "/b.flac", "--midi", "0.1:on,1,60,90"});
    ASSERT_EQ(r.status, 0) << r.out;
    AudioBuffer b;
    ASSERT_TRUE(readAudioFile(dir + "/b.flac", b, error)) << error;
    EXPECT_EQ(b.sampleRate, 22050.0);
    EXPECT_EQ(b.channelCount(), 2u);
    EXPECT_EQ(b.frames(), 5000u);
    EXPECT_GT(peak(b), 0.05);
    fs::remove_all(dir);
}

TEST(TamblorCommand, ErrorsAreOneLineAndLeaveNoOutput) {
    const std::string dir = scratchDir("errors");
    const std::string ok = vst2Fixture("ok"), out = dir + "/out.wav";
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"process", dir + "/none.so", out}, "no such file"},
        {{"process", "/etc/hostname", out, "--format", "vst"}, "cannot load"},
        {{"process", ok, dir + "/none.wav", out}, "cannot read"},
        {{"process", ok, out, "--set", "volume=0.5"}, "unknown parameter 'volume'"},
        {{"process", ok, out, "--set", "gain=1.5"}, "out of range"},
        {{"process", ok, out, "--set", "gain=loud"}, "bad value"},
        {{"process", ok, out, "--program", "4"}, "unknown program 4"},
        {{"process", ok, out, "--midi", "100:on,1,60,1"}, "after the end"},
        {{"process", ok, dir + "/out.mp3"}, "unknown sound file type"},
        {{"process", ok, out, "--load-state", dir + "/none.fxb"}, "cannot read"},
        {{"process", ok, out, "--save-state", dir + "/missing/x.fxb"}, "cannot write"},
        {{"process", ok, out, "--format", "nonesuch"}, "unknown format"},
        {{"info", ok, "--frobnicate"}, "unknown argument"},
    };
    for (const auto& c : cases) expectRefused(c.args, c.message, out);
    size_t left = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++left;
    EXPECT_EQ(left, 0u);
    fs::remove_all(dir);
}

TEST(TamblorCommand, HostileFilesAndTimesAreRefusedBeforeAnythingIsWritten) {
    const std::string dir = scratchDir("hostile");
    const std::string ok = vst2Fixture("ok"), in = dir + "/in.wav", out = dir + "/out.wav";
    AudioBuffer signal;
    signal.resize(2, 4410);
    for (size_t i = 0; i < 4410; ++i)
        signal.channels[0][i] = signal.channels[1][i] = 0.25f * std::sin(0.01f * float(i));
    std::string error;
    ASSERT_TRUE(writeAudioFile(in, signal, error)) << error;
    const std::string inBytes = readFile(in);
    fs::create_hard_link(in, dir + "/linked.wav");
    fs::create_symlink(in, dir + "/symlinked.wav");
    fs::create_directory(dir + "/sub");
    {
        // Larger than any state file: refused before it is parsed.
        std::FILE* f = std::fopen((dir + "/huge.fxb").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
        fs::resize_file(dir + "/huge.fxb", (16u << 20) + 1);
    }
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"process", ok, in, out, "--save-state", in}, "it is the input file"},
        {{"process", ok, in, out, "--save-state", dir + "/sub/../in.wav"}, "it is the input file"},
        {{"process", ok, in, out, "--save-state", dir + "/linked.wav"}, "it is the input file"},
        {{"process", ok, in, out, "--save-state", dir + "/symlinked.wav"}, "it is the input file"},
        {{"process", ok, in, out, "--save-state", out}, "it is the output file"},
        {{"process", ok, in, out, "--save-state", dir + "/sub/../out.wav"}, "it is the output file"},
        {{"process", ok, out, "--save-state", "./" + fs::relative(out).string()}, "it is the output file"},
        {{"process", ok, in, out, "--midi", "1e15:on,1,60,1"}, "lies after the end of the audio"},
        {{"process", ok, in, out, "--midi", "1e300:on,1,60,1"}, "lies after the end of the audio"},
        {{"process", ok, in, out, "--midi", "99999999999999999f:on,1,60,1"}, "lies after the end of the audio"},
        {{"process", ok, in, out, "--load-state", dir + "/huge.fxb"}, "larger than 16 MiB"},
        {{"info", ok, "--load-state", dir + "/huge.fxb"}, "larger than 16 MiB"},
    };
    for (const auto& c : cases) {
        expectRefused(c.args, c.message, out);
        EXPECT_EQ(readFile(in), inBytes) << c.message;
    }
    // A state file beside the audio is fine.
    Result r = runTamblor({"process", ok, in, out, "--save-state", dir + "/s.fxp"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(fs::exists(dir + "/s.fxp"));
    fs::remove_all(dir);
}

TEST(TamblorCommand, AFailedCommandKeepsTheFilesItWouldHaveReplaced) {
    // The output and the state are put in place one after the other; a path that cannot take its file must be
    // refused before the first one replaces what was there.
    const std::string dir = scratchDir("replaced");
    const std::string ok = vst2Fixture("ok"), out = dir + "/out.wav", state = dir + "/s.fxp";
    const std::string busy = dir + "/busy.fxp", busyWav = dir + "/busy.wav";
    fs::create_directory(busy);
    fs::create_directory(busyWav);
    Result r = runTamblor({"process", ok, out, "--seconds", "0.1", "--save-state", state});
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string outBytes = readFile(out), stateBytes = readFile(state);
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"process", ok, out, "--seconds", "0.2", "--save-state", busy}, "cannot write '" + busy + "': is a directory"},
        {{"process", ok, busyWav, "--seconds", "0.2", "--save-state", state},
         "cannot write '" + busyWav + "': is a directory"},
    };
    for (const auto& c : cases) {
        r = runTamblor(c.args);
        EXPECT_NE(r.status, 0) << c.message;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
        EXPECT_EQ(readFile(out), outBytes) << c.message;
        EXPECT_EQ(readFile(state), stateBytes) << c.message;
    }
    fs::remove_all(dir);
}

TEST(TamblorCommand, InterruptedProcessRemovesItsTemporaryOutput) {
    for (int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(sig));
        const std::string dir = scratchDir("interrupted");
        const std::string ok = vst2Fixture("ok"), out = dir + "/out.wav";
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            execl(TAMBLOR_EXE, TAMBLOR_EXE, "process", ok.c_str(), out.c_str(), "--seconds", "3600", (char*)nullptr);
            _exit(127);
        }
        // Wait until the long job has its temporary file, then interrupt it as a user or a system would.
        bool started = false;
        for (int tries = 0; tries < 3000 && !started; ++tries) {
            for (const auto& e : fs::directory_iterator(dir))
                if (e.path().filename().string().find(".tmp") != std::string::npos && fs::file_size(e.path()) > 0)
                    started = true;
            if (!started) usleep(10000);
        }
        EXPECT_TRUE(started) << "no temporary output appeared";
        kill(child, sig);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status)) << "exit status " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        if (WIFSIGNALED(status)) {
            EXPECT_EQ(WTERMSIG(status), sig);
        }
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(dir)) left.push_back(e.path().filename().string());
        EXPECT_TRUE(left.empty()) << left[0];
        fs::remove_all(dir);
    }
}

// Interrupted at any moment, in every format, the host leaves no temporary file: 100 interrupts each, at
// random times from start-up into the writing, each signal sent more than once, as `timeout` sends it (to
// the process and to its group) and an impatient user does. A second signal used to end the process in the
// moment before the handler that removes the file ran.
TEST(TamblorCommand, InterruptsAtAnyMomentLeaveNoTemporaryFile) {
    const struct {
        const char* format;
        const char* bundle;
    } formats[] = {{"vst", "matrix-vst"}, {"rtas", "matrix-vst"}, {"au", "halvorn-au"}};
    std::mt19937 rng(tamblor::test::seed());
    SCOPED_TRACE(tamblor::test::seedText());
    const std::string dir = scratchDir("interrupts");
    for (const auto& f : formats) {
        SCOPED_TRACE(f.format);
        const std::string bundle = tamblor::test::bundlePath(f.bundle), out = dir + "/out.wav";
        ASSERT_TRUE(fs::exists(bundle)) << bundle;
        int killed = 0;
        for (int run = 0; run < 100; ++run) {
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                execl(TAMBLOR_EXE, TAMBLOR_EXE, "process", bundle.c_str(), out.c_str(), "--seconds", "3600", "--format",
                      f.format, (char*)nullptr);
                _exit(127);
            }
            usleep(useconds_t(rng() % 60000));
            for (int k = 0; k < 4; ++k) kill(child, SIGINT);
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT)
                << "exit status " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
            ++killed;
            std::vector<std::string> left;
            for (const auto& e : fs::directory_iterator(dir)) left.push_back(e.path().filename().string());
            ASSERT_TRUE(left.empty()) << left[0] << " after run " << run;
        }
        EXPECT_EQ(killed, 100);
    }
    fs::remove_all(dir);
}

TEST(TamblorCommand, StateFilesCarrySettings) {
    const std::string dir = scratchDir("state");
    const std::string ok = vst2Fixture("ok");
    ASSERT_EQ(runTamblor({"process", ok, dir + "/a.wav", "--seconds", "0.5", "--program", "2", "--set", "tone=0.9",
                          "--save-state", dir + "/s.fxb"})
                  .status,
              0);
    ASSERT_EQ(runTamblor({"process", ok, dir + "/b.wav", "--seconds", "0.5", "--save-state", dir + "/p.fxp"}).status,
              0);
    Result r = runTamblor({"info", ok, "--load-state", dir + "/s.fxb"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("(current 2)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("0.899999"), std::string::npos) << r.out;  // 0.9 as the layer shows it
    // The same settings give the same audio.
    ASSERT_EQ(runTamblor({"process", ok, dir + "/c.wav", "--seconds", "0.5", "--load-state", dir + "/s.fxb"}).status,
              0);
    AudioBuffer a, c;
    std::string error;
    ASSERT_TRUE(readAudioFile(dir + "/a.wav", a, error));
    ASSERT_TRUE(readAudioFile(dir + "/c.wav", c, error));
    EXPECT_EQ(a.channels, c.channels);
    fs::remove_all(dir);
}

// binaural-vst's settings act on each other ("angle" stops the LFO, "lfo position" moves the angle): a program
// or bank file brings back what played, and plays the same.
TEST(TamblorCommand, BinauralStateFilesPlayBackAsSaved) {
    const std::string bundle = tamblor::test::bundlePath("binaural-vst");
    if (!fs::exists(bundle)) GTEST_SKIP() << "binaural-vst is not built";
    const std::string dir = scratchDir("binaural-state");
    struct Case {
        const char* name;
        std::vector<std::string> sets;
        const char* expect;  // a line of `info` after loading
    } cases[] = {
        {"angle", {"--set", "angle=0.75"}, " 90.0 \xC2\xB0"},
        {"speed-then-angle", {"--set", "lfo speed=0.9", "--set", "gain=0.6", "--set", "angle=0.25"}, "-90.0 \xC2\xB0"},
        {"running", {"--set", "point 3 value=0.9", "--set", "lfo position=0.3", "--set", "lfo speed=0.8"}, "0.60 Hz"},
    };
    for (const auto& c : cases)
        for (const char* ext : {".fxp", ".fxb"}) {
            SCOPED_TRACE(std::string(c.name) + ext);
            const std::string state = dir + "/" + c.name + ext;
            std::vector<std::string> args = {"process", bundle, dir + "/a.wav", "--seconds", "1"};
            args.insert(args.end(), c.sets.begin(), c.sets.end());
            args.insert(args.end(), {"--save-state", state});
            Result r = runTamblor(args);
            ASSERT_EQ(r.status, 0) << r.out;
            r = runTamblor({"info", bundle, "--load-state", state});
            ASSERT_EQ(r.status, 0) << r.out;
            EXPECT_NE(r.out.find(c.expect), std::string::npos) << r.out;
            ASSERT_EQ(runTamblor({"process", bundle, dir + "/b.wav", "--seconds", "1", "--load-state", state}).status,
                      0);
            AudioBuffer a, b;
            std::string error;
            ASSERT_TRUE(readAudioFile(dir + "/a.wav", a, error)) << error;
            ASSERT_TRUE(readAudioFile(dir + "/b.wav", b, error)) << error;
            ASSERT_EQ(a.channels.size(), b.channels.size());
            for (size_t ch = 0; ch < a.channels.size(); ++ch) ASSERT_EQ(a.channels[ch], b.channels[ch]) << ch;
        }
    fs::remove_all(dir);
}

TEST(TamblorCommand, DemoRunsEveryBundle) {
    const std::string dir = scratchDir("demo");
    // The demo runs every format's code; leaks in another format's layers are for that format's tests to
    // report, so a sanitizer build does not look for them here.
    const char* asan = std::getenv("ASAN_OPTIONS");
    Result r =
        runTamblor({"demo", dir}, "ASAN_OPTIONS=" + quote(std::string(asan ? asan : "") + ":detect_leaks=0") + " ");
    EXPECT_NE(r.out.find("tamblor demo: writing to"), std::string::npos) << r.out;
    // This back end's part: every VST bundle's audio.
    for (const auto& b : tamblor::test::bundles("vst")) {
        std::string line = b.name;
        line.resize(std::max<size_t>(line.size() + 1, 21), ' ');
        EXPECT_NE(r.out.find("  " + line + "vst  audio   ok"), std::string::npos) << r.out;
        AudioBuffer a;
        std::string error;
        ASSERT_TRUE(readAudioFile(dir + "/" + b.name + ".wav", a, error)) << error << "\n" << r.out;
        EXPECT_GT(peak(a), 0.01) << b.name;
        EXPECT_TRUE(std::isfinite(peak(a))) << b.name;
    }
    fs::remove_all(dir);
}
