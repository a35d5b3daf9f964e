// Throughput of the granular delay, stereo at 44.1 kHz with all eight grain slots busy, beside its
// floor: a plain stereo delay line (one write, one read and the dry/wet mix per sample).
// "ns_per_frame" is the cost of one stereo sample frame; "realtime" is seconds of audio per CPU second.
#include <benchmark/benchmark.h>

#include <vector>

#include "VosskerEngine.h"
#include "delaybench.h"

namespace {

using delaybench::counters;
using delaybench::signal;

void BM_VosskerStereo(benchmark::State& state) {
    const size_t block = static_cast<size_t>(state.range(0));
    vsk::VosskerEngine engine;
    engine.allocate(2, 44100.0);
    vsk::VosskerEngine::Values v{};
    for (int id = 0; id < vsk::kNumParams; ++id) v[static_cast<size_t>(id)] = vsk::kParams[id].defaultValue;
    // Long grains started with spread, more often than they end: every slot stays busy.
    v[vsk::kTime] = 200;
    v[vsk::kGrainSize] = 50;
    v[vsk::kDensity] = 200;
    v[vsk::kGStartVari] = 100;
    v[vsk::kFeedback] = 50;
    v[vsk::kFilterFreq] = 5000;
    v[vsk::kPitch0 + 7] = 1;
    v[vsk::kOctVari] = 1;
    v[vsk::kMix] = 50;
    const size_t span = 1 << 16;
    const auto l = signal(span + block, 1), r = signal(span + block, 2);
    std::vector<float> ol(block), orr(block);
    // Warm up until the glide has arrived and the slots are full.
    for (size_t done = 0; done < 3 * 44100; done += block)
        engine.process(l.data(), r.data(), ol.data(), orr.data(), static_cast<uint32_t>(block), v.data(), 0);
    size_t pos = 0;
    int busy = 0;
    for (auto _ : state) {
        engine.process(l.data() + pos, r.data() + pos, ol.data(), orr.data(), static_cast<uint32_t>(block), v.data(),
                       0);
        benchmark::DoNotOptimize(ol.data());
        busy += engine.activeGrains();
        pos = (pos + block) % span;
    }
    state.counters["grains"] = double(busy) / double(state.iterations());
    counters(state, block);
}

void BM_DelayLineFloorStereo(benchmark::State& state) { delaybench::floorStereo(state, vsk::kLineLength, 8820); }

BENCHMARK(BM_VosskerStereo)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_DelayLineFloorStereo)->Arg(64)->Arg(512)->Arg(4096);

}  // namespace

BENCHMARK_MAIN();
