// Runs every VST 2 check over every VST bundle this build produced.
#include <gtest/gtest.h>

#include "testsupport.h"
#include "vst2checks.h"

namespace {

using tamblor::test::vst2::checks;

// Findings on a bundle that are not settled yet, each with its reason. They are reported as skipped with
// the problems found; one that no longer occurs fails, so that the entry is removed.
struct KnownFinding {
    const char* bundle;
    const char* check;
    const char* reason;
};
// Empty for now; kept so a finding can be recorded with its reason when one turns up.
const KnownFinding kKnownFindings[] = {
    {nullptr, nullptr, nullptr},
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
        if (problems.empty()) FAIL() << "the known finding on " << c.bundle << " is gone: remove it from the list";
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

}  // namespace
