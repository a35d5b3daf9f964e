// Throughput of the waveshaper's kernel arithmetic, stereo and mono (the weights looked up once per call
// and channel, as the kernel does), beside the floor of the block loop.
#include "TessalyShaper.h"
#include "stereoblock.h"

namespace {

void BM_TessalyStereo(benchmark::State& state) {
    const float levels[tessaly_dsp::kLevels] = {0.0f, -6.0f, -12.0f, -18.0f, -24.0f, -30.0f};
    tessaly_dsp::WeightCache left, right;
    stereoblock::run(state, [&](float* l, float* r, uint32_t n) {
        tessaly_dsp::process(left.get(levels), l, l, n, 1);
        tessaly_dsp::process(right.get(levels), r, r, n, 1);
    });
}

// One channel, as a mono insert runs it.
void BM_TessalyMono(benchmark::State& state) {
    const float levels[tessaly_dsp::kLevels] = {0.0f, -6.0f, -12.0f, -18.0f, -24.0f, -30.0f};
    tessaly_dsp::WeightCache cache;
    stereoblock::run(state, [&](float* l, float*, uint32_t n) { tessaly_dsp::process(cache.get(levels), l, l, n, 1); });
}

void BM_FloorStereo(benchmark::State& state) { stereoblock::floor(state); }

BENCHMARK(BM_TessalyStereo)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_TessalyMono)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_FloorStereo)->Arg(64)->Arg(512)->Arg(4096);

}  // namespace

BENCHMARK_MAIN();
