#pragma once
// Inside the dispatchers: texts an effect writes go through a scratch buffer first, so what reaches the host
// is bounded whatever the effect writes, and a call that writes nothing leaves the host's buffer untouched.
#include <cstddef>
#include <cstring>

#include "aeffectx.h"

namespace vst2detail {

// Host buffer sizes the dispatchers honour (bytes, terminating zero included).
constexpr size_t kParamTextBytes = kVstMaxLabelLen;  // hosts give far more than the nominal 8
constexpr size_t kProgramNameBytes = kVstMaxProgNameLen;
constexpr size_t kEffectNameBytes = kVstMaxEffectNameLen;
constexpr size_t kVendorBytes = kVstMaxVendorStrLen;
constexpr size_t kProductBytes = kVstMaxProductStrLen;
constexpr size_t kScratchBytes = 512;

// Runs write(scratch) and copies its text, cut to hostBytes - 1 characters, into host.
// Returns true when the effect wrote a text.
template <typename Write>
bool boundedText(void* host, size_t hostBytes, Write write) {
    if (!host || hostBytes == 0) return false;
    char scratch[kScratchBytes];
    std::memset(scratch, 0x7f, sizeof scratch);
    write(scratch);
    const void* end = std::memchr(scratch, 0, sizeof scratch);
    if (!end) return false;  // nothing written
    size_t n = size_t(static_cast<const char*>(end) - scratch);
    if (n > hostBytes - 1) n = hostBytes - 1;
    char* out = static_cast<char*>(host);
    std::memcpy(out, scratch, n);
    out[n] = 0;
    return true;
}

// Copies a host-given text of unknown length into dst (dstBytes, terminated).
inline void copyIn(char* dst, size_t dstBytes, const void* src) {
    const char* s = static_cast<const char*>(src);
    size_t n = 0;
    while (n + 1 < dstBytes && s[n]) ++n;
    std::memcpy(dst, s, n);
    dst[n] = 0;
}

}  // namespace vst2detail
