// Every AudioUnit bundle the build produced, through every check.
#include <gtest/gtest.h>

#include "au_checks.h"
#include "testsupport.h"

namespace {

// The strings are copies, so a case stays valid after the bundle list it was made from is gone.
struct Case {
    std::string bundle, path, check;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.bundle << " (" << c.path << ") under " << c.check; }

// Pairs each bundle with each check, so 2 bundles and 3 checks would give 6 separate tests.
std::vector<Case> cases() {
    std::vector<Case> out;
    for (const auto& b : tamblor::test::bundles("au"))
        for (const auto& c : tamblor::test::au::checks()) out.push_back({b.name, b.path, c.name});
    return out;
}

class AUValidator : public ::testing::TestWithParam<Case> {};

TEST_P(AUValidator, Passes) {
    const Case& c = GetParam();
    SCOPED_TRACE(tamblor::test::seedText());
    std::string error;
    auto bundle = tamblor::host::AUBundle::load(c.path, error);
    ASSERT_TRUE(bundle) << error;
    const tamblor::test::au::Check* check = tamblor::test::au::findCheck(c.check);
    ASSERT_NE(check, nullptr);
    for (const auto& e : bundle->entries()) {
        // View entries are not handed to the checks as targets of their own.
        if (e.isView()) continue;
        tamblor::test::au::Target t{bundle, e, tamblor::test::seed()};
        for (const std::string& failure : check->run(t)) ADD_FAILURE() << e.name << ": " << failure;
    }
}

INSTANTIATE_TEST_SUITE_P(Bundles, AUValidator, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             // GoogleTest takes only letters, digits and underscores here, so
                             // "my-synth" with Midi becomes my_synth_Midi. The cast matters
                             // because isalnum is undefined for a negative char.
                             std::string n = info.param.bundle + "_" + info.param.check;
                             for (char& ch : n)
                                 if (!isalnum((unsigned char)ch)) ch = '_';
                             return n;
                         });
// A build without AU bundles gives an empty case list, which GoogleTest would otherwise report as
// a failure.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(AUValidator);

}  // namespace
