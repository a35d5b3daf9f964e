#pragma once
// Generic checks of an RTAS plug-in through its C entries. Each returns "" when the plug-in passes, else why
// it failed (with the seed of any randomness).
#include <string>
#include <vector>

namespace tamblor::rtascheck {

struct Check {
    const char* name;
    std::string (*run)(const std::string& bundlePath);
    const char* breakingFixture;  // the fixture fault this check must catch
};
const std::vector<Check>& checks();

// The bundles of this build that serve RTAS.
std::vector<std::string> rtasBundles();

}  // namespace tamblor::rtascheck
