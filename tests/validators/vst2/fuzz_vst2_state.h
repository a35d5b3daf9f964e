#pragma once
// The VST 2 state fuzz target: one input is a state for the loaded plug-in (its first byte chooses how it
// arrives: bank chunk, program chunk, or a program/bank file). Afterwards the instance must still work.
#include <cstddef>
#include <cstdint>
#include <string>

namespace tamblor::test::vst2 {

// Loads the plug-in the target feeds; false with `error` set when it cannot.
bool fuzzLoad(const std::string& bundlePath, std::string& error);
// Feeds one input; returns a problem text, empty when the instance survived intact.
std::string fuzzOne(const uint8_t* data, size_t size);
// The plug-in's own valid states (bank chunk, program chunk, bank file), seeds for mutation.
std::string fuzzSeed(int which);
void fuzzUnload();

}  // namespace tamblor::test::vst2
