// The checks themselves: each one passes the sound fixture units and catches the broken unit
// made for it.
#include <gtest/gtest.h>

#include "au_checks.h"
#include "testsupport.h"

namespace {

using tamblor::test::au::findCheck;

// The bundle is loaded by the first caller and kept in the static, so later callers share it. A
// failed load is kept as well: the null pointer comes back each time, and the callers have to test
// for it.
std::shared_ptr<tamblor::host::AUBundle> fixtures() {
    static std::shared_ptr<tamblor::host::AUBundle> b = [] {
        std::string error;
        auto loaded = tamblor::host::AUBundle::load(TAMBLOR_AU_FIXTURES, error);
        EXPECT_TRUE(loaded) << error;
        return loaded;
    }();
    return b;
}

// The entry name must match exactly. An unknown name records a test failure and gives back an
// empty Target. The bundle is dereferenced here, so a test asserts fixtures() before it calls
// this.
tamblor::test::au::Target target(const std::string& entryName) {
    for (const auto& e : fixtures()->entries())
        if (e.name == entryName) return {fixtures(), e, tamblor::test::seed()};
    ADD_FAILURE() << "no fixture " << entryName;
    return {};
}

TEST(AUChecks, SoundUnitsPassEveryCheck) {
    ASSERT_TRUE(fixtures());
    for (const char* unit : {"FixGoodEntry", "FixGoodMidiEntry"})
        for (const auto& check : tamblor::test::au::checks())
            for (const std::string& failure : check.run(target(unit)))
                ADD_FAILURE() << unit << " " << check.name << ": " << failure;
}

struct Broken {
    const char* entry;
    const char* check;
};
// GoogleTest finds this overload by the argument's namespace and prints the pair as words when a
// case fails.
void PrintTo(const Broken& b, std::ostream* os) { *os << b.entry << " under " << b.check; }

class AUChecksCatch : public ::testing::TestWithParam<Broken> {};

TEST_P(AUChecksCatch, TheBrokenUnit) {
    ASSERT_TRUE(fixtures());
    const auto* check = findCheck(GetParam().check);
    // A misspelt check name in the table ends the test here, before the pointer is used.
    ASSERT_NE(check, nullptr);
    // The sense is reversed from the test above: at least one complaint is a pass, and an empty
    // list means the check missed the fault.
    auto failures = check->run(target(GetParam().entry));
    EXPECT_FALSE(failures.empty()) << GetParam().check << " let " << GetParam().entry << " pass";
}

// Each row is one test: the unit, then the check that has to object to it. A check may have
// several rows, as Scopes does, one for each way of breaking its rule.
const Broken kBroken[] = {
    // clang-format off
    {"FixUninitEntry", "Lifecycle"},          {"FixLongNameEntry", "Identity"},
    {"FixBadDefaultEntry", "ParameterRanges"}, {"FixAnyScopeEntry", "Scopes"},
    {"FixForgetsEntry", "Scopes"},            {"FixUnlimitedEntry", "RandomParameters"},
    {"FixHighRateEntry", "Processing"},       {"FixDenormalEntry", "Processing"},
    {"FixBlockRampEntry", "BlockSplit"},      {"FixHostBuffersEntry", "BlockSplit"},
    {"FixRenderUninitEntry", "RenderRules"},  {"FixAnyChannelsEntry", "RenderRules"},
    {"FixIgnoresRateEntry", "FormatChanges"}, {"FixAllocatesEntry", "NoAllocation"},
    {"FixMidiNaNEntry", "Midi"},              {"FixStateCounterEntry", "StateRoundTrip"},
    {"FixBreaksOnBadStateEntry", "BadStates"}, {"FixRelativePresetEntry", "Presets"},
    {"FixSharedEntry", "Instances"},          {"FixViewOnceUnitEntry", "Views"},
    {"FixViewNoGestureUnitEntry", "ViewGestures"}, {"FixViewInertUnitEntry", "ViewGestures"},
    {"FixViewEchoUnitEntry", "ViewEcho"},
    // clang-format on
};

INSTANTIATE_TEST_SUITE_P(Fixtures, AUChecksCatch, ::testing::ValuesIn(kBroken),
                         [](const ::testing::TestParamInfo<Broken>& info) {
                             // Dropping the first three letters turns FixUninitEntry under
                             // Lifecycle into UninitEntry_Lifecycle. Test names must be unique, so
                             // a pair may stand in the table only once.
                             return std::string(info.param.entry).substr(3) + "_" + info.param.check;
                         });

}  // namespace
