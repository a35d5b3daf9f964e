// Every RTAS check over every bundle that serves RTAS; and each check against the correct fixture (passes)
// and the fixture built with the fault the check exists to catch (fails).
#include <gtest/gtest.h>

#include "rtas_checks.h"

namespace {

using tamblor::rtascheck::Check;
using tamblor::rtascheck::checks;

std::string fixture(const std::string& fault) { return std::string(RTAS_FIXTURE_DIR) + "/rtas-fixture-" + fault + ".so"; }

class RtasValidator : public ::testing::TestWithParam<std::tuple<std::string, size_t>> {};

TEST_P(RtasValidator, Passes) {
    const auto& [bundle, index] = GetParam();
    const Check& check = checks()[index];
    EXPECT_EQ(check.run(bundle), "") << check.name << " on " << bundle;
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
