#pragma once
// Stereo block loop shared by the effect benchmarks: each iteration copies the next block of a long
// noise signal into the working buffers and runs `work` on them in place; reported per stereo frame
// ("ns_per_frame") and as seconds of 44.1 kHz audio per CPU second ("realtime"). With a `work` that does
// nothing the loop is the floor every effect pays.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace stereoblock {

inline std::vector<float> noise(size_t n, uint32_t seed) {
    std::vector<float> v(n);
    uint32_t s = seed;
    for (auto& x : v) {
        s = s * 1664525u + 1013904223u;
        x = float(s >> 8) / 8388608.0f - 1.0f;
    }
    return v;
}

template <class Work>
void run(benchmark::State& state, Work&& work) {
    const size_t block = static_cast<size_t>(state.range(0));
    const size_t span = 1 << 16;
    const auto l = noise(span + block, 1), r = noise(span + block, 2);
    std::vector<float> bl(block), br(block);
    size_t pos = 0;
    for (auto _ : state) {
        std::copy_n(l.begin() + pos, block, bl.begin());
        std::copy_n(r.begin() + pos, block, br.begin());
        work(bl.data(), br.data(), static_cast<uint32_t>(block));
        benchmark::DoNotOptimize(bl.data());
        benchmark::DoNotOptimize(br.data());
        benchmark::ClobberMemory();
        pos = (pos + block) % span;
    }
    const double frames = double(state.iterations()) * double(block);
    state.counters["ns_per_frame"] =
        benchmark::Counter(frames * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime"] = benchmark::Counter(frames / 44100.0, benchmark::Counter::kIsRate);
}

inline void floor(benchmark::State& state) {
    run(state, [](float*, float*, uint32_t) {});
}

}  // namespace stereoblock
