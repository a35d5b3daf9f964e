// Replays the state fuzz target over every VST bundle (and the correct fixture) with seeded mutations of
// each plug-in's own valid states. The libFuzzer build of the same target runs without end.
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "fuzz_vst2_state.h"
#include "testsupport.h"

namespace {

using namespace tamblor::test::vst2;

// The correct fixture comes first, taken from its "ok=" line with those three characters cut off,
// then the built bundles.
std::vector<std::string> targets() {
    std::vector<std::string> out;
    std::ifstream in(TAMBLOR_VST2_FIXTURES);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("ok=", 0) == 0) out.push_back(line.substr(3));
    for (const auto& b : tamblor::test::bundles("vst")) out.push_back(b.path);
    return out;
}

class StateFuzz : public testing::TestWithParam<std::string> {};

TEST_P(StateFuzz, Survives) {
    std::string error;
    ASSERT_TRUE(fuzzLoad(GetParam(), error)) << error;
    SCOPED_TRACE(tamblor::test::seedText());
    std::mt19937 rng(tamblor::test::seed());
    std::vector<std::string> seeds;
    // Taken before any mutated input is fed, because fuzzOne() changes the state of the same
    // instance. The index is also the mode byte that sends the seed back the way it was saved.
    for (int k = 0; k < 3; ++k) seeds.push_back(fuzzSeed(k));
    for (int n = 0; n < 3000; ++n) {
        const int mode = n % 3;
        std::string input(1, char(mode));
        std::string body = seeds[size_t(mode)];
        // About one input in eight, and each one whose seed is empty, starts from 0 to 299 zero
        // bytes instead.
        if (body.empty() || rng() % 8 == 0) body.assign(rng() % 300, '\0');
        // One to six edits. Case 1 always shortens and can leave nothing, and the loop then stops,
        // since the next "% body.size()" would divide by zero.
        const int edits = 1 + int(rng() % 6);
        for (int e = 0; e < edits && !body.empty(); ++e) {
            switch (rng() % 4) {
            case 0: body[rng() % body.size()] = char(rng()); break;
            case 1: body.resize(rng() % body.size()); break;
            case 2: body.insert(rng() % body.size(), std::string(rng() % 64, char(rng()))); break;
            default: body[rng() % body.size()] ^= char(1u << (rng() % 8)); break;
            }
        }
        input += body;
        std::string problem = fuzzOne(reinterpret_cast<const uint8_t*>(input.data()), input.size());
        // The input number and the traced seed together identify a failing input, as the generator
        // is seeded afresh for each plug-in.
        ASSERT_TRUE(problem.empty()) << "input " << n << ": " << problem;
    }
    fuzzUnload();
}

INSTANTIATE_TEST_SUITE_P(Bundles, StateFuzz, testing::ValuesIn(targets()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             std::string s = info.param.substr(info.param.find_last_of('/') + 1);
                             for (char& c : s)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return s;
                         });

}  // namespace
