// Throughput of the phase scope's analysis, stereo, 44.1 kHz, beside its floor: the stereo copy
// from input to output that any pass-through effect makes, on buffers already in the L1 cache.
// "ns_per_frame" is the cost of one stereo sample frame; "realtime" is seconds of audio per CPU second.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "OrvaneAnalysis.h"
#include "orvane.h"

namespace {

std::vector<float> signal(size_t n, uint32_t seed) {
    std::vector<float> v(n);
    uint32_t s = seed;
    for (auto& x : v) {
        s = s * 1664525u + 1013904223u;
        x = (float(s >> 8) / 16777216.0f - 0.5f) * 1.2f;
    }
    return v;
}

void report(benchmark::State& state, size_t block) {
    const double frames = double(state.iterations()) * double(block);
    state.counters["ns_per_frame"] =
        benchmark::Counter(frames * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime"] = benchmark::Counter(frames / 44100.0, benchmark::Counter::kIsRate);
}

// The analysis and the copy to the output, as the unit's render does them.
void BM_OrvaneAnalysisStereo(benchmark::State& state) {
    const size_t block = static_cast<size_t>(state.range(0));
    const auto l = signal(block, 1), r = signal(block, 2);
    std::vector<float> ol(block), orr(block);
    OrvaneAnalysis a;
    const float decay = OrvaneAnalysis::unitDecay(uint32_t(block), 44100.0);
    for (auto _ : state) {
        a.process(l.data(), r.data(), uint32_t(block), decay);
        std::memcpy(ol.data(), l.data(), block * sizeof(float));
        std::memcpy(orr.data(), r.data(), block * sizeof(float));
        benchmark::DoNotOptimize(ol.data());
        benchmark::DoNotOptimize(orr.data());
        benchmark::DoNotOptimize(&a);
    }
    report(state, block);
}

VstIntPtr host(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

// The VST effect's processReplacing, out of place.
void BM_OrvaneVstStereo(benchmark::State& state) {
    const size_t block = static_cast<size_t>(state.range(0));
    auto l = signal(block, 1), r = signal(block, 2);
    std::vector<float> ol(block), orr(block);
    orvane fx(&host);
    float* in[2] = {l.data(), r.data()};
    float* out[2] = {ol.data(), orr.data()};
    for (auto _ : state) {
        fx.processReplacing(in, out, VstInt32(block));
        benchmark::DoNotOptimize(ol.data());
        benchmark::DoNotOptimize(orr.data());
    }
    report(state, block);
}

void BM_CopyFloorStereo(benchmark::State& state) {
    const size_t block = static_cast<size_t>(state.range(0));
    const auto l = signal(block, 1), r = signal(block, 2);
    std::vector<float> ol(block), orr(block);
    for (auto _ : state) {
        std::memcpy(ol.data(), l.data(), block * sizeof(float));
        std::memcpy(orr.data(), r.data(), block * sizeof(float));
        benchmark::DoNotOptimize(ol.data());
        benchmark::DoNotOptimize(orr.data());
        benchmark::ClobberMemory();
    }
    report(state, block);
}

}  // namespace

BENCHMARK(BM_OrvaneAnalysisStereo)->Arg(64)->Arg(128)->Arg(512)->Arg(4096);
BENCHMARK(BM_OrvaneVstStereo)->Arg(64)->Arg(128)->Arg(512);
BENCHMARK(BM_CopyFloorStereo)->Arg(64)->Arg(128)->Arg(512)->Arg(4096);
BENCHMARK_MAIN();
