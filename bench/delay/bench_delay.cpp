// Throughput of the modulated delay, stereo at 44.1 kHz with the sine LFO at 3 Hz and at 10 Hz
// (the tables are read at a large stride), beside its floor: a plain stereo delay line (one write,
// one read and the dry/wet mix per sample), and beside the Debian peer ZamDelay (mono, its
// defaults) when it is installed, so that the ratio comes from one run.
// "ns_per_frame" is the cost of one stereo sample frame; "realtime" is seconds of audio per CPU second.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "DelayEngine.h"
#include "delaybench.h"
#if TAMBLOR_BENCH_PEER
#include "vst2plugin.h"
#endif

namespace {

using delaybench::counters;
using delaybench::signal;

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
        engine.process(l.data() + pos, r.data() + pos, ol.data(), orr.data(), static_cast<uint32_t>(block), v.data(),
                       0);
        benchmark::DoNotOptimize(ol.data());
        pos = (pos + block) % span;
    }
    counters(state, block);
}

void BM_DelayLineFloorStereo(benchmark::State& state) { delaybench::floorStereo(state, dly::kLineLength, 882); }

#if TAMBLOR_BENCH_PEER
void BM_ZamDelayPeer(benchmark::State& state) {
    const size_t block = static_cast<size_t>(state.range(0));
    std::string error;
    auto peer = tamblor::host::Vst2Plugin::load("/usr/lib/vst/ZamDelay-vst.so", error);
    if (!peer) {
        state.SkipWithError(("ZamDelay (zam-plugins): " + error).c_str());
        return;
    }
    peer->open();
    peer->setSampleRate(44100.0);
    peer->setBlockSize(static_cast<VstInt32>(block));
    peer->resume();
    const size_t span = 1 << 16;
    auto l = signal(span + block, 1);
    std::vector<float> o(block);
    size_t pos = 0;
    for (auto _ : state) {
        float* in[] = {l.data() + pos};
        float* out[] = {o.data()};
        peer->processReplacing(in, out, static_cast<VstInt32>(block));
        peer->advance(static_cast<VstInt32>(block));
        benchmark::DoNotOptimize(o.data());
        pos = (pos + block) % span;
    }
    counters(state, block);
}
BENCHMARK(BM_ZamDelayPeer)->Arg(64)->Arg(512)->Arg(4096);
#endif

BENCHMARK(BM_DelayStereo)->ArgsProduct({{64, 512, 4096}, {3, 10}});
BENCHMARK(BM_DelayLineFloorStereo)->Arg(64)->Arg(512)->Arg(4096);

}  // namespace

BENCHMARK_MAIN();
