/*
 * Supplies tests with repeatable input and with what the build left on disk. The seed is read once
 * per process, while each Noise advances its own state, so equal seeds give equal samples. Bundle
 * lookups start from directories compiled in as macros.
 */
#include "testsupport.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace tamblor::test {

uint32_t seed() {
    static const uint32_t s = [] {
        if (const char* e = std::getenv("TAMBLOR_SEED")) return uint32_t(std::strtoul(e, nullptr, 0));
        return uint32_t(0x7a3b1c5du);
    }();
    return s;
}

std::string seedText() { return "TAMBLOR_SEED=" + std::to_string(seed()); }

// A zero state would stay zero for good, so the constructor turns seed 0 into 1.
uint32_t Noise::nextInt() {
    // xorshift64*: fast, deterministic, good enough for test signals.
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return uint32_t((state_ * 2685821657736338717ull) >> 32);
}

// The largest draws round to 2^32 as floats, so amp_ itself can come out: 2 - 1 = 1.
float Noise::next() { return amp_ * (float(nextInt()) / 2147483648.0f - 1.0f); }

void Noise::fill(std::span<float> out) {
    for (float& v : out) v = next();
}

ValueCounts countValues(std::span<const float> v) {
    ValueCounts c;
    for (float x : v) {
        switch (std::fpclassify(x)) {
        case FP_NAN: ++c.nan; break;
        case FP_INFINITE: ++c.inf; break;
        case FP_SUBNORMAL: ++c.subnormal; break;
        default: break;
        }
    }
    return c;
}

void forEachBlock(size_t total, const std::vector<size_t>& pattern, const std::function<void(size_t, size_t)>& fn) {
    size_t off = 0, k = 0;
    while (off < total) {
        size_t n = pattern.empty() ? total : pattern[k++ % pattern.size()];
        // A zero size would leave off where it is and loop forever.
        if (n == 0) n = 1;
        if (n > total - off) n = total - off;
        fn(off, n);
        off += n;
    }
}

std::string buildDir() { return TAMBLOR_BUILD_DIR; }
std::string sourceDir() { return TAMBLOR_SOURCE_DIR; }

std::vector<BundleInfo> bundles(const std::string& format) {
    std::vector<BundleInfo> out;
    std::ifstream in(buildDir() + "/bundles.txt");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        BundleInfo b;
        // A line with fewer than three fields is dropped; an unreadable file gives an empty list.
        if (ls >> b.name >> b.format >> b.path && (format.empty() || format == b.format)) out.push_back(b);
    }
    return out;
}

std::string bundlePath(const std::string& name) { return buildDir() + "/bundles/" + name + ".so"; }

}  // namespace tamblor::test
