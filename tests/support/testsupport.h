#pragma once
// Helpers shared by every test suite: seeded noise, guarded buffers, value counters,
// the block-split driver and the list of bundles this build produced.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace tamblor::test {

// Seed for randomised checks: TAMBLOR_SEED from the environment, else a fixed value.
// Tests print it (SCOPED_TRACE(seedText())) so a failure can be reproduced.
uint32_t seed();
std::string seedText();

// Deterministic white noise in [-amplitude, amplitude].
class Noise {
public:
    explicit Noise(uint32_t seed, float amplitude = 1.0f) : state_(seed ? seed : 1u), amp_(amplitude) {}
    float next();
    void fill(std::span<float> out);
    uint32_t nextInt();

private:
    uint64_t state_;
    float amp_;
};

// A buffer with canary zones on both sides; check() says whether anything wrote outside it.
template <typename T>
class GuardedBuffer {
public:
    static constexpr size_t kGuard = 64;
    explicit GuardedBuffer(size_t n, T fill = T{}) : n_(n), storage_(n + 2 * kGuard, canary()) {
        for (size_t i = 0; i < n; ++i) storage_[kGuard + i] = fill;
    }
    T* data() { return storage_.data() + kGuard; }
    const T* data() const { return storage_.data() + kGuard; }
    size_t size() const { return n_; }
    T& operator[](size_t i) { return data()[i]; }
    std::span<T> span() { return {data(), n_}; }
    bool intact() const {
        for (size_t i = 0; i < kGuard; ++i)
            if (!same(storage_[i]) || !same(storage_[kGuard + n_ + i])) return false;
        return true;
    }

private:
    static T canary() {
        if constexpr (std::is_floating_point_v<T>)
            return T(-12345.678);
        else
            return T(0x5a);
    }
    static bool same(const T& v) { return v == canary(); }
    size_t n_;
    std::vector<T> storage_;
};

struct ValueCounts {
    size_t nan = 0, inf = 0, subnormal = 0;
    bool finite() const { return nan == 0 && inf == 0; }
};
ValueCounts countValues(std::span<const float> v);

// Splits `total` frames into blocks of the given sizes (repeating the pattern) and calls fn(offset, count).
void forEachBlock(size_t total, const std::vector<size_t>& pattern,
                  const std::function<void(size_t offset, size_t count)>& fn);

struct BundleInfo {
    std::string name;
    std::string format;  // "vst" or "au"
    std::string path;
};
// Every bundle the build produced, optionally only those of one format.
std::vector<BundleInfo> bundles(const std::string& format = "");
std::string bundlePath(const std::string& name);
std::string buildDir();
std::string sourceDir();

}  // namespace tamblor::test
