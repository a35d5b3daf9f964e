// Every RTAS check over every bundle that serves RTAS; and each check against the correct fixture (passes)
// and the fixture built with the fault the check exists to catch (fails).
#include <gtest/gtest.h>

#include "knownfindings.h"
#include "rtas_checks.h"

namespace {

using tamblor::rtascheck::Check;
using tamblor::rtascheck::checks;

std::string fixture(const std::string& fault) {
    return std::string(RTAS_FIXTURE_DIR) + "/rtas-fixture-" + fault + ".so";
}

class RtasValidator : public ::testing::TestWithParam<std::tuple<std::string, size_t>> {};

// Findings on a bundle that its own design explains, each with its reason and the exact problem lines it
// gives ('*' for a figure that varies): reported as skipped while the check reports those lines and no other;
// any other line fails, so does an expected line going away (then the entry is updated or removed).
struct KnownFinding {
    const char* bundle;
    const char* check;
    const char* reason;
    std::vector<std::string> lines;
};
const std::vector<KnownFinding> kKnownFindings = {};

TEST_P(RtasValidator, Passes) {
    const auto& [bundle, index] = GetParam();
    const Check& check = checks()[index];
    const std::string problem = check.run(bundle);
    for (const auto& k : kKnownFindings)
        if (bundle.find(std::string("/") + k.bundle + ".") != std::string::npos && check.name == std::string(k.check)) {
            const auto match = tamblor::test::matchFinding(k.lines, tamblor::test::problemLines(problem));
            for (const auto& p : match.unexpected)
                ADD_FAILURE() << check.name << " on " << k.bundle << ": " << p << "\n  (not the known finding)";
            for (const auto& l : match.missing)
                ADD_FAILURE() << "the known finding on " << k.bundle << " no longer gives \"" << l
                              << "\": update or remove it";
            if (!match.holds()) return;
            GTEST_SKIP() << "known finding: " << k.reason << "\n  " << problem;
        }
    EXPECT_EQ(problem, "") << check.name << " on " << bundle;
}

std::vector<size_t> allChecks() {
    std::vector<size_t> v;
    for (size_t i = 0; i < checks().size(); ++i) v.push_back(i);
    return v;
}

std::string bundleName(const std::string& path) {
    std::string n = path.substr(path.find_last_of('/') + 1);
    n = n.substr(0, n.find('.'));
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
}

INSTANTIATE_TEST_SUITE_P(Bundles, RtasValidator,
                         ::testing::Combine(::testing::ValuesIn(tamblor::rtascheck::rtasBundles()),
                                            ::testing::ValuesIn(allChecks())),
                         [](const auto& info) {
                             return bundleName(std::get<0>(info.param)) + "_" + checks()[std::get<1>(info.param)].name;
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(RtasValidator);

class RtasCheckSelfTest : public ::testing::TestWithParam<size_t> {};

TEST_P(RtasCheckSelfTest, PassesTheCorrectFixture) {
    const Check& check = checks()[GetParam()];
    EXPECT_EQ(check.run(fixture("good")), "");
}

TEST_P(RtasCheckSelfTest, CatchesItsBrokenFixture) {
    const Check& check = checks()[GetParam()];
    std::string why = check.run(fixture(check.breakingFixture));
    EXPECT_NE(why, "") << "fixture '" << check.breakingFixture << "' passed";
    RecordProperty("caught", why);
}

INSTANTIATE_TEST_SUITE_P(Checks, RtasCheckSelfTest, ::testing::ValuesIn(allChecks()),
                         [](const auto& info) { return std::string(checks()[info.param].name); });

TEST(RtasValidatorBundles, BinauralServesRtas) {
    bool found = false;
    for (const auto& b : tamblor::rtascheck::rtasBundles()) found |= b.find("binaural-vst") != std::string::npos;
    EXPECT_TRUE(found);
}

}  // namespace
