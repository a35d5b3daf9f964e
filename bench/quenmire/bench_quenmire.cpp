// Throughput of the VST spectral effects, stereo at 44.1 kHz, beside their floor: each channel's forward and
// inverse 1024-point transforms every 128 samples. "ns_per_frame" is the cost of one stereo sample frame; the
// goals are the morphing filter within 1.15 times the floor, also with the LFO moving (every target rebuilt
// each hop), and the spectral compander within 1.2 times.
#include <benchmark/benchmark.h>

#include <vector>

#include "dehiss.h"
#include "quenmire.h"

namespace {

std::vector<float> signal(size_t n, uint32_t seed) {
    std::vector<float> v(n);
    uint32_t s = seed;
    for (auto& x : v) {
        s = s * 1664525u + 1013904223u;
        x = (float(s >> 8) / 16777216.0f - 0.5f) * 0.6f;
    }
    return v;
}

void counters(benchmark::State& state, double frames) {
    state.counters["ns_per_frame"] =
        benchmark::Counter(frames * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime"] = benchmark::Counter(frames / 44100.0, benchmark::Counter::kIsRate);
}

// A learned-looking pair of filters, half depth off flat, tilted; with `lfo` the position sweeps at 2 Hz.
void run(benchmark::State& state, bool lfo) {
    const size_t block = size_t(state.range(0));
    quenmire fx(nullptr, 8, quenmire::kNumParams);
    for (int k = 0; k < 8; ++k)
        for (int i = 0; i < quenmire::kBins; ++i) fx.programCurve(k)[i] = (k & 2) ? -float((i * (k + 3)) % 48) : 0.5f;
    fx.setParameter(quenmire::kDepth, 0.6f);
    fx.setParameter(quenmire::kTilt, 0.55f);
    fx.setParameter(quenmire::kFilterNumber, 0.3f);
    if (lfo) fx.setParameter(quenmire::kLfoRate, 0.2f);
    const size_t span = 1 << 16;
    const auto l = signal(span + block, 1), r = signal(span + block, 2);
    std::vector<float> ol(block), orr(block);
    size_t pos = 0;
    for (auto _ : state) {
        float* in[2] = {const_cast<float*>(l.data() + pos), const_cast<float*>(r.data() + pos)};
        float* out[2] = {ol.data(), orr.data()};
        fx.processReplacing(in, out, VstInt32(block));
        benchmark::DoNotOptimize(ol.data());
        pos = (pos + block) % span;
    }
    counters(state, double(state.iterations()) * double(block));
}

// The spectral compander on its "Noise Reduction" program with learned-looking curves: the level table is
// searched for every active bin.
void BM_DehissStereo(benchmark::State& state) {
    const size_t block = size_t(state.range(0));
    dehiss fx(nullptr, 8, dehiss::kNumParams);
    fx.setProgram(0);
    for (int i = 0; i < dehiss::kBins; ++i) fx.tweakL[i] = fx.tweakR[i] = 0.2f + float(i % 17) * 0.1f;
    const size_t span = 1 << 16;
    auto l = signal(span + block, 1), r = signal(span + block, 2);
    for (size_t i = 0; i < l.size(); ++i)
        if ((i / 4096) % 2) l[i] *= 0.01f, r[i] *= 0.01f;  // loud and quiet stretches, both sides of the threshold
    std::vector<float> ol(block), orr(block);
    size_t pos = 0;
    for (auto _ : state) {
        float* in[2] = {l.data() + pos, r.data() + pos};
        float* out[2] = {ol.data(), orr.data()};
        fx.processReplacing(in, out, VstInt32(block));
        benchmark::DoNotOptimize(ol.data());
        pos = (pos + block) % span;
    }
    counters(state, double(state.iterations()) * double(block));
}

void BM_QuenmireStereo(benchmark::State& state) { run(state, false); }
void BM_QuenmireLfoStereo(benchmark::State& state) { run(state, true); }

// The floor: per channel and hop, one forward and one inverse 1024-point transform through the FFT layer.
void BM_TransformFloorStereo(benchmark::State& state) {
    FFTSetup setup = create_fftsetup(10, kFFTRadix2);
    std::vector<float> re(512), im(512);
    const auto x = signal(1024, 3);
    for (auto _ : state) {
        for (int channel = 0; channel < 2; ++channel) {
            for (int k = 0; k < 512; ++k) {
                re[size_t(k)] = x[size_t(2 * k)];
                im[size_t(k)] = x[size_t(2 * k + 1)];
            }
            DSPSplitComplex split{re.data(), im.data()};
            fft_zrip(setup, &split, 1, 10, FFT_FORWARD);
            fft_zrip(setup, &split, 1, 10, FFT_INVERSE);
            benchmark::DoNotOptimize(re.data());
        }
    }
    destroy_fftsetup(setup);
    counters(state, double(state.iterations()) * spect::kHop);
}

BENCHMARK(BM_TransformFloorStereo);
BENCHMARK(BM_QuenmireStereo)->Arg(64)->Arg(128)->Arg(512);
BENCHMARK(BM_QuenmireLfoStereo)->Arg(64)->Arg(128)->Arg(512);
BENCHMARK(BM_DehissStereo)->Arg(64)->Arg(128)->Arg(512);

}  // namespace

BENCHMARK_MAIN();
