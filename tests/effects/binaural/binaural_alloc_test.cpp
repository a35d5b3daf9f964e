// Set-up failure and allocation in processing. This program replaces the global allocation functions: a
// countdown makes one of them fail, and a counter sees every allocation made while audio is processed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <vector>

#include "binaural.h"

namespace {

int gFailAt = -1;  // the allocation (counted from 0) that fails; -1: none
int gCount = 0;    // allocations since the countdown was armed
bool gCounting = false;
int gDuringAudio = 0;  // allocations while gCounting

bool failNow() {
    if (gCounting) ++gDuringAudio;
    if (gFailAt < 0) return false;
    return gCount++ == gFailAt;
}

}  // namespace

// The effect allocates with nothrow forms; the throwing ones are counted too. Every form takes its memory
// from malloc, so every form of delete gives it back with free.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
    if (failNow()) throw std::bad_alloc();
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return ::operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    if (failNow()) return nullptr;
    return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return ::operator new(n, std::nothrow); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

TEST(BinauralSetup, AnyFailedAllocationLeavesNoEffect) {
    // Count the set-up's allocations, then fail each in turn: the constructor must throw (nothing
    // half-built survives) or give a whole, working effect.
    gFailAt = 1 << 30;
    gCount = 0;
    delete new binaural(nullptr);
    const int allocations = gCount;
    ASSERT_GT(allocations, 20);
    for (int k = 0; k < allocations; ++k) {
        gFailAt = k;
        gCount = 0;
        binaural* fx = nullptr;
        try {
            fx = new binaural(nullptr);
        } catch (const std::bad_alloc&) {
            fx = nullptr;
        }
        gFailAt = -1;
        EXPECT_EQ(fx, nullptr) << "allocation " << k << " failed and an effect was still made";
        delete fx;
    }
    gFailAt = -1;
}

TEST(BinauralSetup, ProcessingAllocatesNothing) {
    binaural fx(nullptr);
    fx.resume();
    std::vector<float> in(4096, 0.25f), l(4096), r(4096);
    float* ins[1] = {in.data()};
    float* outs[2] = {l.data(), r.data()};
    fx.setParameter(binaural::kLfoSpeed, 0.9f);
    fx.setParameter(binaural::kLfoTempo, 1.0f);
    gDuringAudio = 0;
    gCounting = true;
    for (int n : {1, 64, 127, 128, 1000, 4096}) {
        fx.processReplacing(ins, outs, n);
        fx.process(ins, outs, n);
        fx.setParameter(binaural::kPointValue1 + 2, 0.3f);
    }
    gCounting = false;
    EXPECT_EQ(gDuringAudio, 0);
}

}  // namespace
