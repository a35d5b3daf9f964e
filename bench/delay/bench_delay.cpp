// Throughput of the modulated delay, stereo at 44.1 kHz with the sine LFO at 3 Hz and at 10 Hz
// (the tables are read at a large stride), beside its floor: a plain stereo delay line (one write,
// one read and the dry/wet mix per sample).
// "ns_per_frame" is the cost of one stereo sample frame; "realtime" is seconds of audio per CPU second.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "DelayEngine.h"

namespace {

std::vector<float> signal(size_t n, uint32_t seed) {
    std::vector<float> v(n);
    uint32_t s = seed;
    for (auto& x : v) {
        s = s * 1664525u + 1013904223u;
        x = (float(s >> 8) / 16777216.0f - 0.5f) * 0.8f;
    }
    return v;
}

void counters(benchmark::State& state, size_t block) {
    const double frames = double(state.iterations()) * double(block);
    state.counters["ns_per_frame"] =
        benchmark::Counter(frames * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime"] = benchmark::Counter(frames / 44100.0, benchmark::Counter::kIsRate);
}

// range(0): block, range(1): LFO rate in Hz.
void BM_DelayStereo(benchmark::State& state) {
    const size_t block = static_cast<size_t>(state.range(0));
    dly::DelayEngine engine;
    engine.allocate(2, 44100.0);
    dly::DelayEngine::Values v{};
    for (int id = 0; id < dly::kNumParams; ++id) v[static_cast<size_t>(id)] = dly::kParams[id].defaultValue;
    v[dly::kTime] = 20;
    v[dly::kFeedback] = 60;
    v[dly::kLfoFreq] = static_cast<float>(state.range(1));
    v[dly::kLfoDepth] = 30;
    v[dly::kLfoShape] = 0;
    v[dly::kLfoPhase] = 90;
    v[dly::kFilterFreq] = 5000;
    const size_t span = 1 << 16;
    const auto l = signal(span + block, 1), r = signal(span + block, 2);
    std::vector<float> ol(block), orr(block);
    for (size_t done = 0; done < 44100; done += block)
        engine.process(l.data(), r.data(), ol.data(), orr.data(), static_cast<uint32_t>(block), v.data(), 0);
    size_t pos = 0;
    for (auto _ : state) {
        engine.process(l.data() + pos, r.data() + pos, ol.data(), orr.data(), static_cast<uint32_t>(block), v.data(), 0);
        benchmark::DoNotOptimize(ol.data());
        pos = (pos + block) % span;
    }
    counters(state, block);
}

void BM_DelayLineFloorStereo(benchmark::State& state) {
    const size_t block = static_cast<size_t>(state.range(0));
    std::unique_ptr<float[]> lineL(new float[dly::kLineLength]()), lineR(new float[dly::kLineLength]());
    const size_t span = 1 << 16;
    const auto l = signal(span + block, 1), r = signal(span + block, 2);
    std::vector<float> ol(block), orr(block);
    int32_t write = 0;
    size_t pos = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < block; ++i) {
            const int32_t read = (write - 882) & dly::kLineMask;
            const float wl = lineL[static_cast<size_t>(read)], wr = lineR[static_cast<size_t>(read)];
            lineL[static_cast<size_t>(write)] = l[pos + i];
            lineR[static_cast<size_t>(write)] = r[pos + i];
            ol[i] = static_cast<float>(wl * 0.5 + l[pos + i] * 0.5);
            orr[i] = static_cast<float>(wr * 0.5 + r[pos + i] * 0.5);
            write = (write + 1) & dly::kLineMask;
        }
        benchmark::DoNotOptimize(ol.data());
        benchmark::DoNotOptimize(orr.data());
        pos = (pos + block) % span;
    }
    counters(state, block);
}

BENCHMARK(BM_DelayStereo)->ArgsProduct({{64, 512, 4096}, {3, 10}});
BENCHMARK(BM_DelayLineFloorStereo)->Arg(64)->Arg(512)->Arg(4096);

}  // namespace

BENCHMARK_MAIN();
