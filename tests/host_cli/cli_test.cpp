// The tamblor command as a user meets it: `tamblor --help` against the README, refusals that name
// what was refused, and an editor run that ends cleanly (also under the leak checker).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport.h"

namespace {

struct Result {
    int status;
    std::string out;  // stdout and stderr
};

// Runs the command in `cwd` when one is given, where a relative file it wrongly writes would land.
Result run(const std::string& args, const std::string& cwd = "") {
    const std::string log = testing::TempDir() + "/tamblor_cli_" + std::to_string(getpid()) + ".log";
    const std::string in = cwd.empty() ? "" : "cd '" + cwd + "' && ";
    const int rc = std::system((in + std::string(TAMBLOR_EXE) + " " + args + " > " + log + " 2>&1").c_str());
    std::ifstream f(log);
    std::stringstream ss;
    ss << f.rdbuf();
    std::filesystem::remove(log);
    return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, ss.str()};
}

std::string readme() {
    std::ifstream f(tamblor::test::sourceDir() + "/README.md");
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

std::set<std::string> options(const std::string& text) {
    std::set<std::string> out;
    for (size_t at = text.find("--"); at != std::string::npos; at = text.find("--", at + 2)) {
        size_t end = at + 2;
        while (end < text.size() && ((text[end] >= 'a' && text[end] <= 'z') || (end > at + 2 && text[end] == '-')))
            ++end;
        if (end > at + 2) out.insert(text.substr(at, end - at));
    }
    out.erase("--help");
    return out;
}

// The help names the options the README's host section names, and its usage lines are the README's.
TEST(TamblorHelp, MatchesTheReadme) {
    const Result help = run("--help");
    ASSERT_EQ(help.status, 0);
    const std::string text = readme();
    const size_t from = text.find("## The host"), to = text.find("\n## ", from + 1);
    ASSERT_NE(from, std::string::npos);
    const std::string section = text.substr(from, to - from);
    const std::set<std::string> inReadme = options(section), inHelp = options(help.out);
    for (const auto& o : inReadme) EXPECT_TRUE(inHelp.count(o)) << "the help leaves out " << o;
    for (const auto& o : inHelp) EXPECT_TRUE(inReadme.count(o)) << "the README leaves out " << o;
    // the usage block
    const size_t block = section.find("```\n"), end = section.find("```", block + 4);
    std::istringstream lines(section.substr(block + 4, end - block - 4));
    int usage = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.empty()) continue;
        ++usage;
        EXPECT_NE(help.out.find(line.substr(std::string("tamblor").size())), std::string::npos) << line;
    }
    EXPECT_EQ(usage, 4);
    // what --set takes, per format
    for (const char* meaning : {"vst: 0..1", "rtas: in the control's own range", "au: in the parameter's own units"})
        EXPECT_NE(help.out.find(meaning), std::string::npos) << meaning;
}

// A refusal names what it refused, as given.
TEST(TamblorMessages, RefusalsNameWhatWasRefused) {
    const std::string dir = testing::TempDir() + "/tamblor_cli_msgs_" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    // A one-hertz stereo file: an AudioUnit cannot run at that rate.
    {
        std::ofstream w(dir + "/onehz.wav", std::ios::binary);
        auto u32 = [&](uint32_t v) { w.write(reinterpret_cast<const char*>(&v), 4); };
        auto u16 = [&](uint16_t v) { w.write(reinterpret_cast<const char*>(&v), 2); };
        w.write("RIFF", 4), u32(36 + 16), w.write("WAVEfmt ", 8), u32(16), u16(1), u16(2), u32(1), u32(4), u16(4),
            u16(16), w.write("data", 4), u32(16);
        for (int i = 0; i < 8; ++i) u16(0);
    }
    const std::string vst = tamblor::test::bundlePath("binaural-vst"), au = tamblor::test::bundlePath("halvorn-au");
    const struct {
        std::string args, message;
    } cases[] = {
        {"process " + vst + " " + dir + "/o.wav --format rtas --seconds 0.1 --type 99999999999",
         "no effect type 99999999999 (the plug-in has "},
        {"editor " + vst + " " + dir + "/o.png --format rtas --type 99999999999", "no effect type 99999999999 ("},
        {"process " + au + " " + dir + "/onehz.wav " + dir + "/o.wav",
         "the unit refuses a stream of 1 Hz with 2 channels in and 2 out (error -10868: format not supported)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Result r = run(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
        EXPECT_FALSE(std::filesystem::exists(dir + "/o.wav"));
        EXPECT_FALSE(std::filesystem::exists(dir + "/o.png"));
    }
    std::filesystem::remove_all(dir);
}

// The range ends `tamblor info` prints for every parameter of every bundle, in every format, are taken by
// --set: every printed minimum together in one run, every maximum in another. (A float bound lies beside
// its six printed digits: compand-au's release printed 0.1..2 refused 0.1.)
TEST(TamblorSettings, EveryPrintedRangeEndIsAccepted) {
    const std::string dir = testing::TempDir() + "/tamblor_cli_ends_" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    size_t bundles = 0;
    for (const auto& b : tamblor::test::bundles()) {
        for (const std::string& format :
             b.format == "au" ? std::vector<std::string>{"au"} : std::vector<std::string>{"vst", "rtas"}) {
            SCOPED_TRACE(b.name + " " + format);
            const Result info = run("info " + b.path + " --format " + format);
            ASSERT_EQ(info.status, 0) << info.out;
            // The parameter (vst, au) or control (rtas) lines: number first; the range where it stands.
            std::string lows, highs;
            size_t parameters = 0, stated = 0;
            bool listing = false;
            std::istringstream lines(info.out);
            for (std::string line; std::getline(lines, line);) {
                for (const char* count : {"parameters:", "controls:"})
                    if (line.rfind(count, 0) == 0) stated = std::stoul(line.substr(std::strlen(count)));
                if (line.rfind("parameters:", 0) == 0 || line.rfind("  idx", 0) == 0) {
                    listing = true;
                    continue;
                }
                if (!listing || line.empty() || line[0] != ' ') {
                    listing = listing && !line.empty() && line[0] == ' ';
                    continue;
                }
                std::istringstream fields(line);
                std::vector<std::string> f;
                for (std::string w; fields >> w;) f.push_back(w);
                std::string lo, hi;
                if (format == "vst") {
                    lo = "0", hi = "1";
                } else if (format == "au") {
                    const size_t open = line.find('['), dots = line.find(" .. ", open),
                                 comma = line.find(", default", dots);
                    ASSERT_NE(comma, std::string::npos) << line;
                    lo = line.substr(open + 1, dots - open - 1), hi = line.substr(dots + 4, comma - dots - 4);
                } else {
                    ASSERT_GE(f.size(), 7u) << line;
                    const std::string range = f[f.size() - 4];  // then steps, default, automatable
                    const size_t dots = range.find("..");
                    if (range == "off/on")
                        lo = "off", hi = "on";
                    else if (dots != std::string::npos)
                        lo = range.substr(0, dots), hi = range.substr(dots + 2);
                    else
                        ADD_FAILURE() << line;
                }
                lows += " --set '" + f[0] + "=" + lo + "'";
                highs += " --set '" + f[0] + "=" + hi + "'";
                ++parameters;
            }
            EXPECT_GT(parameters, 0u) << info.out;
            EXPECT_EQ(parameters, stated) << info.out;
            for (const std::string& sets : {lows, highs}) {
                const Result r =
                    run("process " + b.path + " " + dir + "/o.wav --seconds 0.02 --format " + format + sets);
                EXPECT_EQ(r.status, 0) << sets << "\n" << r.out;
            }
            ++bundles;
        }
    }
    EXPECT_GE(bundles, 16u);
    std::filesystem::remove_all(dir);
}

// Careless command lines: each is refused with one line, and nothing is written.
TEST(TamblorMessages, CarelessCommandLinesAreRefusedInOneLine) {
    const std::string dir = testing::TempDir() + "/tamblor_cli_careless_" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    const std::string vst = tamblor::test::bundlePath("matrix-vst"), au = tamblor::test::bundlePath("matrix-au");
    const struct {
        std::string args, message;
    } cases[] = {
        // An empty format name is a mistake, not a request to guess one.
        {"info " + vst + " --format ''", "tamblor: unknown format ''"},
        {"process " + vst + " " + dir + "/o.wav --format=", "tamblor: unknown format ''"},
        {"demo " + dir + "/a " + dir + "/b", "tamblor demo: unexpected argument '" + dir + "/b'"},
        // Control characters in paths print escaped: the message stays one line.
        {"process " + vst + " \"$(printf '" + dir + "/a\\nb\\tc.wav')\" " + dir + "/o.wav",
         "cannot read '" + dir + "/a\\nb\\tc.wav': no such file"},
        {"process \"$(printf '" + dir + "/x\\033.so')\" " + dir + "/o.wav",
         "cannot load '" + dir + "/x\\x1b.so': no such file"},
        {"process " + au + " " + dir + "/o.wav --format au --set \"$(printf 'a\\rb=1')\"", "unknown parameter 'a\\rb'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Result r = run(c.args);
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    }
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir)) left.push_back(e.path().filename().string());
    EXPECT_TRUE(left.empty()) << left.front();
    std::filesystem::remove_all(dir);
}

// In every command an argument that begins with '-' is an option: one the command does not take is refused by
// its name and nothing is written (`process B -x` wrote nothing and ended "cannot write '-x': unknown sound
// file type"; `demo -x` made a folder "-x"). A file named so is given as ./-x.
TEST(TamblorMessages, UnknownOptionsAreRefusedByName) {
    const std::string dir = testing::TempDir() + "/tamblor_cli_options_" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    const std::string vst = tamblor::test::bundlePath("matrix-vst"), au = tamblor::test::bundlePath("matrix-au");
    const std::string unknown = "unknown option '-x' (a file whose name begins with '-' is given as ./-x)";
    const struct {
        std::string args, message;
    } cases[] = {
        {"process " + vst + " -x", "tamblor process: " + unknown},
        {"process " + vst + " o.wav -x --format rtas", "tamblor process: " + unknown},
        {"process " + au + " -x o.wav", "tamblor process: " + unknown},
        {"process " + vst + " o.wav -", "tamblor process: unknown option '-'"},
        {"editor " + vst + " o.png --format rtas -x", "tamblor editor: " + unknown},
        {"editor " + au + " -x o.png", "tamblor editor: " + unknown},
        {"info " + vst + " -x", "tamblor info: unknown argument '-x'"},
        {"info " + vst + " -x --format rtas", "tamblor info: unknown argument '-x'"},
        {"info " + au + " -x", "tamblor info: unknown argument '-x'"},
        {"demo -x", "tamblor demo: " + unknown},
        {"process -x " + vst + " o.wav", "tamblor process: expected the bundle before any option, got '-x'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Result r = run(c.args, dir);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
        EXPECT_TRUE(std::filesystem::is_empty(dir));
    }
    const Result r = run("process " + vst + " ./-x.wav --seconds 0.1", dir);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(std::filesystem::exists(dir + "/-x.wav"));
    std::filesystem::remove_all(dir);
}

// A sound file cut off short of what its header gives is processed as far as it goes, in every format, and
// one line says how much was read (it was processed without a word).
TEST(TamblorMessages, ACutOffInputIsProcessedAndReported) {
    const std::string dir = testing::TempDir() + "/tamblor_cli_cut_" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    const std::string vst = tamblor::test::bundlePath("matrix-vst"), au = tamblor::test::bundlePath("matrix-au");
    ASSERT_EQ(run("process " + vst + " " + dir + "/whole.wav --seconds 1").status, 0);
    {
        std::ifstream in(dir + "/whole.wav", std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GT(bytes.size(), 44100u * 8);
        std::ofstream(dir + "/cut.wav", std::ios::binary) << bytes.substr(0, bytes.size() / 4);
    }
    const std::string said = "'" + dir + "/cut.wav' holds less audio than its header says: read ";
    for (const std::string& args : {"process " + vst + " " + dir + "/cut.wav " + dir + "/o.wav",
                                    "process " + vst + " " + dir + "/cut.wav " + dir + "/o.wav --format rtas",
                                    "process " + au + " " + dir + "/cut.wav " + dir + "/o.wav",
                                    "editor " + vst + " " + dir + "/cut.wav " + dir + "/o.png --format rtas"}) {
        SCOPED_TRACE(args);
        const Result r = run(args);
        EXPECT_EQ(r.status, 0) << r.out;
        const size_t at = r.out.find(said);
        ASSERT_NE(at, std::string::npos) << r.out;
        EXPECT_NE(r.out.find(" of 44100 frames (0.", at), std::string::npos) << r.out;
        EXPECT_TRUE(std::filesystem::exists(dir + (args.rfind("editor", 0) == 0 ? "/o.png" : "/o.wav")));
        std::filesystem::remove(dir + "/o.wav");
        std::filesystem::remove(dir + "/o.png");
    }
    // The whole file says nothing of the kind.
    const Result r = run("process " + vst + " " + dir + "/whole.wav " + dir + "/o.wav");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "");
    std::filesystem::remove_all(dir);
}

// In every format: the output may not be the input (by any path to it), and a command that fails leaves
// no state file behind, however late it fails.
TEST(TamblorMessages, NoFailedCommandLosesTheInputOrLeavesAStateFile) {
    namespace fs = std::filesystem;
    const std::string dir = testing::TempDir() + "/tamblor_cli_fail_" + std::to_string(getpid());
    fs::create_directories(dir + "/x");
    fs::create_directories(dir + "/dir.wav");
    const std::string in = dir + "/in.wav";
    ASSERT_EQ(run("process " + tamblor::test::bundlePath("matrix-vst") + " " + in + " --seconds 0.1").status, 0);
    fs::create_hard_link(in, dir + "/hard.wav");
    fs::create_symlink(in, dir + "/sym.wav");
    auto bytes = [](const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    };
    const std::string original = bytes(in);
    const struct {
        const char* format;
        const char* bundle;
        const char* state;
    } formats[] = {{"vst", "matrix-vst", "s.fxp"},
                   {"vst", "matrix-vst", "s.fxb"},
                   {"rtas", "matrix-vst", "s.rtas"},
                   {"au", "matrix-au", "s.plist"}};
    for (const auto& f : formats) {
        SCOPED_TRACE(std::string(f.format) + " " + f.state);
        const std::string b = tamblor::test::bundlePath(f.bundle), fmt = std::string(" --format ") + f.format;
        const std::string state = dir + "/" + f.state;
        for (const std::string& out : {in, dir + "/x/../in.wav", dir + "/hard.wav", dir + "/sym.wav"}) {
            const Result r = run("process " + b + " " + in + " " + out + fmt);
            EXPECT_EQ(r.status, 1) << out;
            EXPECT_NE(r.out.find("cannot write '" + out + "': it is the input file"), std::string::npos) << r.out;
            EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
            EXPECT_EQ(bytes(in), original) << out;
        }
        std::vector<std::string> failing = {"process " + b + " " + in + " " + dir + "/dir.wav --save-state " + state};
        if (std::string(f.format) != "vst")
            failing.push_back("editor " + b + " /missing/x.png --seconds 0.1 --save-state " + state);
        for (const std::string& args : failing) {
            const Result r = run(args + fmt);
            EXPECT_EQ(r.status, 1) << args << "\n" << r.out;
            EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
            EXPECT_FALSE(fs::exists(state)) << args;
        }
        // The same commands that succeed write it.
        const Result ok = run("process " + b + " " + in + " " + dir + "/out.wav --save-state " + state + fmt);
        EXPECT_EQ(ok.status, 0) << ok.out;
        EXPECT_TRUE(fs::exists(state));
        fs::remove(state);
        fs::remove(dir + "/out.wav");
    }
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir)) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"dir.wav", "hard.wav", "in.wav", "sym.wav", "x"}));
    fs::remove_all(dir);
}

// More MIDI events in one block than the RTAS library holds for one render are all delivered, as the VST
// path delivers them (it ended the RTAS run: "the plug-in refused MIDI: buffer too small").
TEST(TamblorMidi, FloodsInOneBlockReachTheRtasPlugIn) {
    const std::string out = testing::TempDir() + "/tamblor_cli_midi_" + std::to_string(getpid()) + ".wav";
    std::string events;
    for (int i = 0; i < 2000; ++i)
        events +=
            " --midi " + std::to_string(i % 3 ? 1000 : 1000 + i) + "f:on,1," + std::to_string(40 + i % 40) + ",100";
    for (const char* format : {"vst", "rtas"}) {
        SCOPED_TRACE(format);
        const Result r = run("process " + tamblor::test::bundlePath("skelwing-vst") + " " + out +
                             " --seconds 0.2 --block 4096 --format " + format + events);
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_TRUE(std::filesystem::exists(out));
        std::filesystem::remove(out);
    }
}

// A view that draws text through the font library: the editor ends with status 0 and only its own
// lines, under the leak checker too.
// The RTAS editor plays what --seconds asks, as `process` and the AudioUnit editor do: of the test signal,
// which is made longer when more is asked (it played 264600 frames, its 6 s, whatever was asked), and of a
// file as far as it goes. Without --seconds: 2.5 s of the signal, or the whole file.
TEST(TamblorEditor, RtasEditorPlaysTheSecondsAsked) {
    const std::string dir = testing::TempDir() + "/tamblor_cli_seconds_" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    const std::string b = tamblor::test::bundlePath("orvane-vst"), in = dir + "/in.wav";
    ASSERT_EQ(run("process " + b + " " + in + " --seconds 1").status, 0);
    const struct {
        std::string input, options;
        long frames;
    } cases[] = {
        {"", "", 110250},
        {"", "--seconds 3", 132300},
        {"", "--seconds 6", 264600},
        {"", "--seconds 10", 441000},
        {"", "--seconds 2.5 --rate 48000", 120000},
        {"", "--seconds 7 --rate 48000", 336000},
        {in, "--seconds 0.5", 22050},
        {in, "--seconds 10", 44100},
        {in, "", 44100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input + " " + c.options);
        const Result r = run("editor " + b + " " + c.input + " " + dir + "/e.png --format rtas " + c.options);
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find(" " + std::to_string(c.frames) + " frames played"), std::string::npos) << r.out;
    }
    std::filesystem::remove_all(dir);
}

TEST(TamblorEditor, AudioUnitViewRunEndsCleanly) {
    const std::string out = testing::TempDir() + "/tamblor_cli_view_" + std::to_string(getpid()) + ".png";
    const Result r = run("editor " + tamblor::test::bundlePath("halvorn-au") + " " + out + " --format au");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.rfind("tamblor editor: ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("(au) 440 x 370, "), std::string::npos) << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    std::filesystem::remove(out);
}

}  // namespace
