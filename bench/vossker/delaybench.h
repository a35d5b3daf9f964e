#pragma once
// What the delay benchmarks share: a noise signal, the per-frame counters, and the floor they are
// measured against (a plain stereo delay line: one write, one read and the dry/wet mix a sample).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace delaybench {

inline std::vector<float> signal(size_t n, uint32_t seed) {
    std::vector<float> v(n);
    uint32_t s = seed;
    for (auto& x : v) {
        s = s * 1664525u + 1013904223u;
        x = (float(s >> 8) / 16777216.0f - 0.5f) * 0.8f;
    }
    return v;
}

// "ns_per_frame": one stereo sample frame; "realtime": seconds of audio per CPU second at 44.1 kHz.
inline void counters(benchmark::State& state, size_t block) {
    const double frames = double(state.iterations()) * double(block);
    state.counters["ns_per_frame"] =
        benchmark::Counter(frames * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime"] = benchmark::Counter(frames / 44100.0, benchmark::Counter::kIsRate);
}

// range(0): block; the line is `length` samples long (a power of two), read `distance` back.
inline void floorStereo(benchmark::State& state, int32_t length, int32_t distance) {
    const size_t block = static_cast<size_t>(state.range(0));
    const int32_t mask = length - 1;
    std::unique_ptr<float[]> lineL(new float[static_cast<size_t>(length)]()),
        lineR(new float[static_cast<size_t>(length)]());
    const size_t span = 1 << 16;
    const auto l = signal(span + block, 1), r = signal(span + block, 2);
    std::vector<float> ol(block), orr(block);
    int32_t write = 0;
    size_t pos = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < block; ++i) {
            const int32_t read = (write - distance) & mask;
            const float wl = lineL[static_cast<size_t>(read)], wr = lineR[static_cast<size_t>(read)];
            lineL[static_cast<size_t>(write)] = l[pos + i];
            lineR[static_cast<size_t>(write)] = r[pos + i];
            ol[i] = static_cast<float>(wl * 0.5 + l[pos + i] * 0.5);
            orr[i] = static_cast<float>(wr * 0.5 + r[pos + i] * 0.5);
            write = (write + 1) & mask;
        }
        benchmark::DoNotOptimize(ol.data());
        benchmark::DoNotOptimize(orr.data());
        pos = (pos + block) % span;
    }
    counters(state, block);
}

}  // namespace delaybench
