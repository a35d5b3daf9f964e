#pragma once
// The AudioUnit checks, written once. Each check opens its own instances of one component and
// returns what went wrong (empty: passed), so the validator can run it over every bundle and
// the fixture test can show it catches the broken unit made for it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "auhost.h"

namespace tamblor::test::au {

struct Target {
    std::shared_ptr<host::AUBundle> bundle;
    host::AUEntry entry;
    uint32_t seed = 1;
};

using Failures = std::vector<std::string>;

struct Check {
    const char* name;
    Failures (*run)(const Target&);
};

const std::vector<Check>& checks();
const Check* findCheck(const std::string& name);

}  // namespace tamblor::test::au
