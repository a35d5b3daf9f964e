// Throughput of the decimator's block engine, stereo, beside the floor of the block loop.
#include "DecimateEngine.h"
#include "stereoblock.h"

namespace {

// At the defaults (32 bits, no averaging) and with a fractional depth over groups of four.
void run(benchmark::State& state, float depth, float average) {
    decimator::DecimateEngine engine;
    engine.initialize();
    engine.setParameters(depth, average);
    stereoblock::run(state, [&](float* l, float* r, uint32_t n) { engine.process(l, r, n); });
}

void BM_DecimateStereo(benchmark::State& state) { run(state, 5.0f, 0.0f); }
void BM_DecimateGroupsStereo(benchmark::State& state) { run(state, 3.3f, 2.0f); }

void BM_FloorStereo(benchmark::State& state) { stereoblock::floor(state); }

BENCHMARK(BM_DecimateStereo)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_DecimateGroupsStereo)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_FloorStereo)->Arg(64)->Arg(512)->Arg(4096);

}  // namespace

BENCHMARK_MAIN();
