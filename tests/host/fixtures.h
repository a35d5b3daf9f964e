#pragma once
// Paths of the VST 2 fixture plug-ins (tests/fixtures/vst2) by name: "ok", "allocates", ...
#include <string>

namespace tamblor::test {
std::string vst2Fixture(const std::string& name);
// A fresh empty directory for one test's files.
std::string scratchDir(const std::string& name);
}  // namespace tamblor::test
