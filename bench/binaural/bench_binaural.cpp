// binaural-vst throughput at host blocks of 64, 128 and 512 frames, with the LFO moving the angle every
// block. "per_frame" is the time per stereo output frame. The class is measured directly and, where the
// host's loader is built, through the bundle as a host loads it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "binaural.h"
#ifdef TAMBLOR_BENCH_BUNDLE
#include "vst2plugin.h"
#endif

namespace {

std::vector<float> signal(size_t n) {
    std::vector<float> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = 0.5f * std::sin(0.01f * float(i)) + 0.1f * std::sin(0.37f * float(i));
    return v;
}

template <typename Process>
void drive(benchmark::State& state, Process process) {
    const auto frames = size_t(state.range(0));
    constexpr size_t kLength = 1 << 16;
    const auto in = signal(kLength + frames);
    std::vector<float> l(frames), r(frames);
    size_t pos = 0;
    for (auto _ : state) {
        float* ins[1] = {const_cast<float*>(in.data()) + pos};
        float* outs[2] = {l.data(), r.data()};
        process(ins, outs, VstInt32(frames));
        benchmark::DoNotOptimize(l.data());
        benchmark::DoNotOptimize(r.data());
        pos = (pos + frames) % kLength;
    }
    state.counters["per_frame"] = benchmark::Counter(double(state.iterations()) * double(frames),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_BinauralClass(benchmark::State& state) {
    auto fx = std::make_unique<binaural>(nullptr);
    fx->setParameter(binaural::kLfoSpeed, 0.75f);
    fx->resume();
    drive(state, [&](float** in, float** out, VstInt32 n) { fx->processReplacing(in, out, n); });
}
BENCHMARK(BM_BinauralClass)->Arg(64)->Arg(128)->Arg(512);

#ifdef TAMBLOR_BENCH_BUNDLE
void BM_BinauralBundle(benchmark::State& state) {
    std::string error;
    auto p = tamblor::host::Vst2Plugin::load(TAMBLOR_BENCH_BUNDLE, error);
    if (!p) {
        state.SkipWithError(error.c_str());
        return;
    }
    p->open();
    p->setSampleRate(44100.0);
    p->setBlockSize(VstInt32(state.range(0)));
    p->setParam(binaural::kLfoSpeed, 0.75f);
    p->resume();
    AEffect* e = p->effect();
    drive(state, [&](float** in, float** out, VstInt32 n) { e->processReplacing(e, in, out, n); });
}
BENCHMARK(BM_BinauralBundle)->Arg(64)->Arg(128)->Arg(512);
#endif

}  // namespace

BENCHMARK_MAIN();
