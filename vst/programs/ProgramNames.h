#pragma once
// A program nobody has named holds the name "Init". The host's program list shows it with its number
// ("Init 3"), so that unnamed programs can be told apart there, while the saved program and bank keep
// "Init" itself.
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace tamblor::programs {

inline constexpr char kInitName[] = "Init";

// Writes the name the host shows for the program at `index` (from 0) whose stored name is `stored` (a
// terminated text) into `out`, `outBytes` long with its terminator.
inline void shownName(char* out, size_t outBytes, const char* stored, int index) {
    if (std::strcmp(stored, kInitName) == 0)
        std::snprintf(out, outBytes, "%s %d", kInitName, index + 1);
    else
        std::snprintf(out, outBytes, "%s", stored);
}

}  // namespace tamblor::programs
