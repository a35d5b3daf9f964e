// Runs every VST 2 check over every VST bundle this build produced.
#include <gtest/gtest.h>

#include "knownfindings.h"
#include "testsupport.h"
#include "vst2checks.h"

namespace {

using tamblor::test::vst2::checks;

// Findings on a bundle that are not settled yet, each with its reason and the exact problem lines it gives
// ('*' for a figure that varies). The pair is reported as skipped while the check reports those lines and no
// other; any other line fails, so does an expected line going away (then the entry is updated or removed).
struct KnownFinding {
    const char* bundle;
    const char* check;
    const char* reason;
    std::vector<std::string> lines;
};
const KnownFinding kKnownFindings[] = {
    {"quenmire-vst",
     "state-roundtrip",
     "selecting a program switches \"learn filter\" and \"reset filter\" off, so a bank saved with either on "
     "comes back with it off",
     {"bank: parameter 5 is *, restored 0", "saving the restored bank does not give the same bytes"}},
    {"quenmire-vst",
     "parameter-ranges",
     "\"reset filter\" shows no value text: it acts on a press and has no state",
     {"parameter 6 (reset filter): no text for value 0", "parameter 6 (reset filter): no text for value 1"}},
    {"halvorn-vst",
     "state-roundtrip",
     "selecting a program switches \"learnpeak\", \"learnaverage\" and \"reset\" off, so a bank saved with one of "
     "them on comes back with it off",
     {"bank: parameter 6 is *, restored 0"}},
};

const KnownFinding* knownFinding(const std::string& bundle, const std::string& check) {
    for (const auto& k : kKnownFindings)
        if (k.bundle && bundle == k.bundle && check == k.check) return &k;
    return nullptr;
}

struct Case {
    std::string bundle, path, check;
};

std::vector<Case> cases() {
    std::vector<Case> out;
    for (const auto& b : tamblor::test::bundles("vst"))
        for (const auto& c : checks()) out.push_back({b.name, b.path, c.name});
    if (out.empty()) out.push_back({"none", "", ""});  // no VST bundle built yet
    return out;
}

class Vst2Validator : public testing::TestWithParam<Case> {};

TEST_P(Vst2Validator, Passes) {
    const Case& c = GetParam();
    if (c.path.empty()) GTEST_SKIP() << "this build produces no VST bundle yet";
    const auto* check = tamblor::test::vst2::findCheck(c.check);
    ASSERT_NE(check, nullptr);
    SCOPED_TRACE(std::string(check->name) + ": " + check->about);
    auto problems = check->run(c.path);
    if (const KnownFinding* known = knownFinding(c.bundle, c.check)) {
        const auto match = tamblor::test::matchFinding(known->lines, problems);
        for (const auto& p : match.unexpected) ADD_FAILURE() << c.bundle << ": " << p << "\n  (not the known finding)";
        for (const auto& l : match.missing)
            ADD_FAILURE() << "the known finding on " << c.bundle << " no longer gives \"" << l
                          << "\": update or remove it";
        if (!match.holds()) return;
        std::string text;
        for (const auto& p : problems) text += "\n  " + p;
        GTEST_SKIP() << "known finding: " << known->reason << text;
    }
    for (const auto& p : problems) ADD_FAILURE() << c.bundle << ": " << p;
}

std::string caseName(const testing::TestParamInfo<Case>& info) {
    std::string s = info.param.bundle + "_" + info.param.check;
    for (char& ch : s)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return s;
}

INSTANTIATE_TEST_SUITE_P(Bundles, Vst2Validator, testing::ValuesIn(cases()), caseName);

// A known finding lets through the lines it names and nothing else: each case is what the check reported on
// the bundle (the faulty ones as the checks reported them with that fault built in), and whether the list
// lets it pass as known.
TEST(Vst2KnownFindings, HideOnlyTheLinesTheyName) {
    struct Case {
        const char* what;
        const char* bundle;
        const char* check;
        std::vector<std::string> lines;
        bool known;
    };
    const Case cases[] = {
        {"the finding as it stands",
         "quenmire-vst",
         "state-roundtrip",
         {"bank: parameter 5 is 0.851744, restored 0", "saving the restored bank does not give the same bytes"},
         true},
        {"a bank load that zeroes \"filter depth\" in every program",
         "quenmire-vst",
         "state-roundtrip",
         {"bank: parameter 2 is 0.547369, restored 0", "bank: program 1, parameter 2 is 0.770311, restored 0",
          "saving the restored bank does not give the same bytes"},
         false},
        {"the depth's line beside the known ones",
         "quenmire-vst",
         "state-roundtrip",
         {"bank: parameter 2 is 0.547369, restored 0", "bank: parameter 5 is 0.851744, restored 0",
          "saving the restored bank does not give the same bytes"},
         false},
        {"the known line gone",
         "quenmire-vst",
         "state-roundtrip",
         {"saving the restored bank does not give the same bytes"},
         false},
        {"nothing left", "quenmire-vst", "state-roundtrip", {}, false},
        {"the finding as it stands",
         "quenmire-vst",
         "parameter-ranges",
         {"parameter 6 (reset filter): no text for value 0", "parameter 6 (reset filter): no text for value 1",
          "parameter 6 (reset filter): no text for value 0"},
         true},
        {"\"lfo divide\" showing no text either",
         "quenmire-vst",
         "parameter-ranges",
         {"parameter 6 (reset filter): no text for value 0", "parameter 6 (reset filter): no text for value 1",
          "parameter 6 (reset filter): no text for value 0", "parameter 12 (lfo divide): no text for value 0",
          "parameter 12 (lfo divide): no text for value 1", "parameter 12 (lfo divide): no text for value 0"},
         false},
        {"the finding as it stands",
         "halvorn-vst",
         "state-roundtrip",
         {"bank: parameter 6 is 0.853175, restored 0"},
         true},
        {"a bank load that puts every program's tilt in the middle",
         "halvorn-vst",
         "state-roundtrip",
         {"bank: parameter 6 is 0.853175, restored 0", "bank: program 1, parameter 13 is 0.459535, restored 0.5",
          "saving the restored bank does not give the same bytes"},
         false},
    };
    for (const Case& c : cases) {
        const KnownFinding* k = knownFinding(c.bundle, c.check);
        ASSERT_NE(k, nullptr) << c.bundle << " " << c.check;
        EXPECT_EQ(tamblor::test::matchFinding(k->lines, c.lines).holds(), c.known)
            << c.bundle << ", " << c.check << ": " << c.what;
    }
}

}  // namespace
