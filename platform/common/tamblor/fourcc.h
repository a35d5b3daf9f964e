#pragma once
// Four-char codes, the 32-bit names the plug-in formats give types, makers, ids and properties:
// read big-endian, so fourcc("aufx") == 0x61756678 == 'aufx'. Shared by the platform layers, the
// bundles, the host and the tests.
#include <cstdint>
#include <string>

namespace tamblor {

constexpr uint32_t fourcc(const char (&s)[5]) {
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
           uint32_t(uint8_t(s[3]));
}

// 0x61756678 -> "aufx"; a byte that is not printable ASCII shows as '?'.
inline std::string fourCCText(uint32_t code) {
    std::string s(4, '?');
    for (int i = 0; i < 4; ++i) {
        const auto c = uint8_t(code >> (24 - 8 * i));
        if (c >= 32 && c < 127) s[size_t(i)] = char(c);
    }
    return s;
}

}  // namespace tamblor
