// Each validator check must catch the fixture plug-in built with the fault it exists for, and the correct
// fixture must pass every check. A faulty fixture may crash; the check runs in a child process.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>

#include "alloccount.h"
#include "vst2checks.h"

namespace {

using tamblor::test::vst2::checks;
using tamblor::test::vst2::findCheck;

// Reads one "name=path" pair a line, split at the first '=', so a path may itself contain one.
// Lines without '=' are dropped and a repeated name keeps its last path. A list that cannot be
// opened gives an empty map, which the tests meet as an empty path.
std::map<std::string, std::string> fixtures() {
    std::map<std::string, std::string> out;
    std::ifstream in(TAMBLOR_VST2_FIXTURES);
    std::string line;
    while (std::getline(in, line)) {
        size_t eq = line.find('=');
        if (eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return out;
}

// The list is read once, on the first call. An unknown name gives an empty string, so callers
// assert on that before they run a check.
std::string fixture(const std::string& name) {
    static const auto all = fixtures();
    auto it = all.find(name);
    return it == all.end() ? std::string() : it->second;
}

// Runs the check in a child; true when it reported a problem or the plug-in brought the child down.
bool caught(const std::string& check, const std::string& path, std::string& detail) {
    // Empties the stdio buffers before the fork; otherwise the child would hold a copy of any
    // unwritten text and could print it a second time.
    fflush(nullptr);
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        auto problems = findCheck(check)->run(path);
        std::string text;
        for (const auto& p : problems) text += p + "\n";
        // _exit() leaves without running the exit handlers and static destructors the child
        // inherited from the test program.
        if (write(fds[1], text.data(), text.size()) < 0) _exit(3);
        _exit(problems.empty() ? 0 : 1);
    }
    // The parent's copy of the write end has to go first: while it is open, read() never reports
    // end of file and the loop below would hang.
    close(fds[1]);
    char buf[512];
    // Drained before waitpid(): a child with more text than the pipe holds blocks in write() until
    // someone reads, so waiting first could deadlock.
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) detail.append(buf, size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) detail += "child ended by signal " + std::to_string(WTERMSIG(status));
    // Only a normal exit with status 0 means that the check passed the fixture. Problems found
    // (status 1) and death by a signal both count as caught.
    return !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

struct Fault {
    const char* fixture;
    const char* check;
};

// Pairs a fixture name from the list with the check that must reject it. A check may stand here
// several times, as "entry" does, but needs at least one row or EveryCheckHasAFault fails.
const Fault kFaults[] = {
    {"shared-state", "lifecycle"},
    {"no-unique-id", "entry"},
    {"entry-ignores-version", "entry"},
    {"reentry", "host-quirks"},
    {"long-strings", "identity-strings"},
    {"bad-index", "identity-strings"},
    {"default-range", "parameter-ranges"},
    {"nan-at-end", "parameter-fuzz"},
    {"denormal", "rates-blocks"},
    {"nan-high-rate", "rates-blocks"},
    {"block-dependent", "block-split"},
    {"in-place", "in-place"},
    {"accumulate-overwrites", "accumulate"},
    {"replacing-adds", "accumulate"},
    {"rate-change", "rate-change"},
    {"allocates", "realtime-safe"},
    {"locks", "realtime-safe"},
    {"midi", "midi"},
    {"state-lossy", "state-roundtrip"},
    {"params-interact", "state-playback"},
    {"bank-selects-first", "state-playback"},
    {"state-trusting", "state-fuzz"},
    {"program-forgets", "programs"},
};

class CheckCatchesFault : public testing::TestWithParam<Fault> {};

TEST_P(CheckCatchesFault, Caught) {
    const Fault& f = GetParam();
    const std::string path = fixture(f.fixture);
    ASSERT_FALSE(path.empty()) << "no fixture " << f.fixture;
    // Must come before caught(), which uses the pointer unchecked in the child: a misspelt check
    // name would crash there and pass for a caught fault.
    ASSERT_NE(findCheck(f.check), nullptr);
    // The lock counter stays at zero in such a build. Only this fixture is skipped; "allocates"
    // still runs, since allocations are counted there too.
    if (std::string(f.fixture) == "locks" && !tamblor::test::AllocationCounter::countsLocks())
        GTEST_SKIP() << "this build cannot count mutex locks";
    std::string detail;
    EXPECT_TRUE(caught(f.check, path, detail)) << f.check << " passes the faulty fixture " << f.fixture;
    if (!detail.empty()) std::printf("%s caught %s: %s\n", f.check, f.fixture, detail.c_str());
}

INSTANTIATE_TEST_SUITE_P(Fixtures, CheckCatchesFault, testing::ValuesIn(kFaults),
                         [](const testing::TestParamInfo<Fault>& info) {
                             // Both parts are needed for a unique name, as checks repeat in the
                             // table. GoogleTest does not accept '-' in names, so "realtime-safe"
                             // with "locks" becomes "realtime_safe_locks".
                             std::string s = std::string(info.param.check) + "_" + info.param.fixture;
                             for (char& c : s)
                                 if (c == '-') c = '_';
                             return s;
                         });

// Every check has a fault that proves it.
TEST(CheckCatchesFault, EveryCheckHasAFault) {
    for (const auto& c : checks()) {
        bool found = false;
        for (const auto& f : kFaults) found = found || std::string(f.check) == c.name;
        EXPECT_TRUE(found) << c.name << " is not tested against a faulty fixture";
    }
}

class CorrectFixturePasses : public testing::TestWithParam<std::string> {};

TEST_P(CorrectFixturePasses, Check) {
    const std::string path = fixture("ok");
    ASSERT_FALSE(path.empty());
    // Runs in the test process itself, without a child, so each problem becomes a failure of its
    // own.
    for (const auto& p : findCheck(GetParam())->run(path)) ADD_FAILURE() << p;
}

std::vector<std::string> checkNames() {
    std::vector<std::string> out;
    for (const auto& c : checks()) out.push_back(c.name);
    return out;
}

INSTANTIATE_TEST_SUITE_P(Checks, CorrectFixturePasses, testing::ValuesIn(checkNames()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             std::string s = info.param;
                             for (char& c : s)
                                 if (c == '-') c = '_';
                             return s;
                         });

}  // namespace
