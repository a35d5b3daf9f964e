#pragma once
// The VST 2 validator: generic checks any VST 2 bundle must pass, each a plain function that loads the
// bundle through the test host and returns what it found wrong (nothing when the bundle passes).
#include <string>
#include <vector>

namespace tamblor::test::vst2 {

using Problems = std::vector<std::string>;

struct Check {
    const char* name;   // e.g. "identity-strings"
    const char* about;  // one line: what it checks
    Problems (*run)(const std::string& bundlePath);
};

const std::vector<Check>& checks();
const Check* findCheck(const std::string& name);

}  // namespace tamblor::test::vst2
