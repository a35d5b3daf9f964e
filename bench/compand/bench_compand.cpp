// Throughput of the compander, stereo, 44.1 kHz: the AudioUnit build's core with its meters, the
// VST effect, and the floor (the per-sample recursions alone). "ns_per_frame" is the cost of one
// stereo sample frame; "realtime" is seconds of audio per CPU second. The threshold sweeps change
// the threshold before every block: the AudioUnit build rebuilds at most once per 100 ms, the VST
// build at every block.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "CompandCore.h"
#include "compand.h"
#ifdef COMPAND_BENCH_PEER
#include <filesystem>

#include "vst2plugin.h"
#endif

namespace {

std::vector<float> signal(size_t n, uint32_t seed) {
    std::vector<float> v(n);
    uint32_t s = seed;
    for (size_t i = 0; i < n; ++i) {
        s = s * 1664525u + 1013904223u;
        // Noise whose level moves above and below the threshold, so the envelope works both ways.
        const float level = (i / 4096) % 2 ? 0.5f : 0.005f;
        v[i] = (float(s >> 8) / 16777216.0f - 0.5f) * level;
    }
    return v;
}

void counters(benchmark::State& state, size_t block) {
    const double frames = double(state.iterations()) * double(block);
    state.counters["ns_per_frame"] =
        benchmark::Counter(frames * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime"] = benchmark::Counter(frames / 44100.0, benchmark::Counter::kIsRate);
}

struct Source {
    explicit Source(size_t block)
        : block(block), l(signal(span + block, 1)), r(signal(span + block, 2)), bl(block), br(block) {}
    void next() {
        std::copy(l.begin() + pos, l.begin() + pos + block, bl.begin());
        std::copy(r.begin() + pos, r.begin() + pos + block, br.begin());
        pos = (pos + block) % span;
    }
    static constexpr size_t span = 1 << 16;
    size_t block, pos = 0;
    std::vector<float> l, r, bl, br;
};

// The unit's render: parameters already read, rebuild when due, peaks in, core, peaks out.
void auBlock(CompandCore& core, Source& s, float peaks[4]) {
    core.rebuildIfPending();
    peaks[0] = CompandCore::raisePeak(peaks[0], s.bl.data(), s.block);
    peaks[1] = CompandCore::raisePeak(peaks[1], s.br.data(), s.block);
    core.CompProcess(s.bl.data(), s.br.data(), s.bl.data(), s.br.data(), long(s.block), 2);
    peaks[2] = CompandCore::raisePeak(peaks[2], s.bl.data(), s.block);
    peaks[3] = CompandCore::raisePeak(peaks[3], s.br.data(), s.block);
}

void setupAU(CompandCore& core, int detector, int linked) {
    core.CompInit();
    core.ratio = CompandCore::ratioFromParameter(-9);
    core.threshold = -30;
    core.softKnee = 0.5f;
    core.attackCoef = CompandCore::attackCoefficient(5, 44100);
    core.releaseCoef = CompandCore::releaseCoefficient(0.2, 44100);
    core.makeup = CompandCore::makeupFromDb(6);
    core.detectorMode = detector;
    core.linked = linked;
    core.thresholdPending = true;
}

template <int kDetector, int kLinked>
void BM_CompandAUStereo(benchmark::State& state) {
    Source s(size_t(state.range(0)));
    CompandCore core;
    setupAU(core, kDetector, kLinked);
    float peaks[4] = {};
    for (auto _ : state) {
        s.next();
        auBlock(core, s, peaks);
        benchmark::DoNotOptimize(s.bl.data());
    }
    counters(state, s.block);
}

void BM_CompandAUThresholdSweep(benchmark::State& state) {
    Source s(size_t(state.range(0)));
    CompandCore core;
    setupAU(core, 0, 0);
    float peaks[4] = {};
    float t = -60;
    for (auto _ : state) {
        s.next();
        t = t >= 0 ? -60 : t + 0.1f;
        core.threshold = t;
        core.thresholdPending = true;
        auBlock(core, s, peaks);
        benchmark::DoNotOptimize(s.bl.data());
    }
    counters(state, s.block);
}

VstIntPtr silentHost(AEffect*, VstInt32, VstInt32, VstIntPtr, void*, float) { return 0; }

void BM_CompandVSTStereo(benchmark::State& state) {
    Source s(size_t(state.range(0)));
    compand fx(&silentHost);
    fx.setParameter(compand::kRatio, 0.7f);
    fx.setParameter(compand::kThreshold, 0.5f);
    std::vector<float> ol(s.block), orr(s.block);
    for (auto _ : state) {
        s.next();
        float* in[2] = {s.bl.data(), s.br.data()};
        float* out[2] = {ol.data(), orr.data()};
        fx.processReplacing(in, out, VstInt32(s.block));
        benchmark::DoNotOptimize(ol.data());
    }
    counters(state, s.block);
}

void BM_CompandVSTThresholdAutomation(benchmark::State& state) {
    Source s(size_t(state.range(0)));
    compand fx(&silentHost);
    fx.setParameter(compand::kRatio, 0.7f);
    std::vector<float> ol(s.block), orr(s.block);
    float x = 0;
    for (auto _ : state) {
        s.next();
        x = x >= 1 ? 0 : x + 0.001f;
        fx.setParameter(compand::kThreshold, x);
        float* in[2] = {s.bl.data(), s.br.data()};
        float* out[2] = {ol.data(), orr.data()};
        fx.processReplacing(in, out, VstInt32(s.block));
        benchmark::DoNotOptimize(ol.data());
    }
    counters(state, s.block);
}

// The floor: what any compander of this shape pays per sample and channel, the envelope decay, the
// ramp growth, the one-pole gain smoother and the gain itself, with no detector and no table.
void BM_RecursionFloorStereo(benchmark::State& state) {
    Source s(size_t(state.range(0)));
    float E[2] = {0, 0}, A[2] = {1, 1}, G[2] = {1, 1};
    const float rel = 0.9999f, att = 1.0001f;
    for (auto _ : state) {
        s.next();
        float* ch[2] = {s.bl.data(), s.br.data()};
        for (size_t i = 0; i < s.block; ++i)
            for (int c = 0; c < 2; ++c) {
                E[c] *= rel;
                A[c] *= att;
                const float x = ch[c][i];
                const float a = std::fabs(x);
                E[c] = std::max(E[c], std::min(a, A[c]));
                G[c] = (1.0f - E[c] + G[c]) * 0.5f;
                ch[c][i] = x * G[c];
            }
        benchmark::DoNotOptimize(s.bl.data());
    }
    counters(state, s.block);
}

#ifdef COMPAND_BENCH_PEER
// The Debian peer, LSP Compressor Stereo, at its defaults, for the ratio in the same run.
void BM_PeerLSPCompressorStereo(benchmark::State& state) {
    const char* path = "/usr/lib/vst/lsp-plugins/compressor-stereo.so";
    if (!std::filesystem::exists(path)) {
        state.SkipWithError("lsp-plugins-vst is not installed");
        return;
    }
    Source s(size_t(state.range(0)));
    std::string error;
    tamblor::host::Vst2HostSettings settings;
    settings.blockSize = VstInt32(s.block);
    auto peer = tamblor::host::Vst2Plugin::load(path, error, settings);
    if (!peer) {
        state.SkipWithError(error.c_str());
        return;
    }
    peer->open();
    peer->setSampleRate(44100);
    peer->setBlockSize(VstInt32(s.block));
    peer->resume();
    std::vector<float> ol(s.block), orr(s.block);
    for (auto _ : state) {
        s.next();
        float* in[2] = {s.bl.data(), s.br.data()};
        float* out[2] = {ol.data(), orr.data()};
        peer->processReplacing(in, out, VstInt32(s.block));
        benchmark::DoNotOptimize(ol.data());
    }
    counters(state, s.block);
}
BENCHMARK(BM_PeerLSPCompressorStereo)->Arg(64)->Arg(128)->Arg(512)->Arg(4096);
#endif

BENCHMARK(BM_CompandAUStereo<0, 0>)->Name("BM_CompandAUStereo/peak")->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_CompandAUStereo<1, 1>)->Name("BM_CompandAUStereo/rms_linked")->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_CompandVSTStereo)->Arg(64)->Arg(128)->Arg(512);
BENCHMARK(BM_RecursionFloorStereo)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_CompandAUThresholdSweep)->Arg(512);
BENCHMARK(BM_CompandVSTThresholdAutomation)->Arg(64)->Arg(512);

}  // namespace

BENCHMARK_MAIN();
