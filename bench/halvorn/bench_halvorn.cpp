// Throughput of the spectral compander: engine plus per-bin rule, stereo, 44.1 kHz.
// "ns_per_frame" is the cost of one stereo sample frame; "realtime" is seconds of audio per CPU second.
#include <benchmark/benchmark.h>

#include <vector>

#include "HalvikCore.h"

namespace {

// Lets the engine call the compander's rule for its spectra. It holds references only, so the core
// and values must outlive it.
struct Hook : SpectEngine::Client {
    Hook(halvik::HalvikCore& c, halvik::Values& v) : core(c), values(v) {}
    void processSpect() override { core.processSpect(values); }
    halvik::HalvikCore& core;
    halvik::Values& values;
};

// Copies the spectra through unchanged, so a run with it costs the engine without the rule.
struct PassThrough : SpectEngine::Client {
    explicit PassThrough(SpectEngine& e) : engine(e) {}
    void processSpect() override { engine.copyThrough(); }
    SpectEngine& engine;
};

// Starts from the AU default of each parameter, then overrides four, so every benchmark of the
// compander works on the same settings.
halvik::Values noiseReduction() {
    halvik::Values v{};
    for (int i = 0; i < halvik::kNumParams; ++i) v[i] = halvik::kParams[i].defaultValue.au;
    v[halvik::kThreshold] = -30.0f;
    v[halvik::kRatio] = 1.2f;
    v[halvik::kRelease] = 0.2f;
    v[halvik::kAttack] = 0.0f;
    return v;
}

// A linear congruential generator with wrapping unsigned arithmetic: the same seed gives the same
// samples. The top 24 bits become a value from -0.5 up to 0.5. Two further bits choose the level:
// about three samples in four stay within 0.01, the others reach 0.3.
std::vector<float> signal(size_t n, uint32_t seed) {
    std::vector<float> v(n);
    uint32_t s = seed;
    for (auto& x : v) {
        s = s * 1664525u + 1013904223u;
        // Noise over a wide range of levels, so bins land on both sides of the threshold.
        x = (float(s >> 8) / 16777216.0f - 0.5f) * ((s & 0x3000) ? 0.02f : 0.6f);
    }
    return v;
}

// Both variants build the same engine, core and clients, and differ just in the client handed to
// render.
template <bool kCompander>
void run(benchmark::State& state) {
    const size_t block = static_cast<size_t>(state.range(0));
    SpectEngine engine;
    engine.initialize(2);
    halvik::HalvikCore core(engine);
    halvik::Values values = noiseReduction();
    core.initialize(values, 44100.0);
    Hook hook(core, values);
    PassThrough pass(engine);
    // The cast gives both branches the base type, so the reference binds to the chosen object
    // itself.
    SpectEngine::Client& client = kCompander ? static_cast<SpectEngine::Client&>(hook) : pass;
    const size_t span = 1 << 16;
    // One block longer than span, because pos stays below span and a read from there may run up to
    // a block past it.
    const auto l = signal(span + block, 1), r = signal(span + block, 2);
    std::vector<float> bl(block), br(block);
    size_t pos = 0;
    for (auto _ : state) {
        // render works in place, so fresh input is copied in every time; otherwise the engine
        // would process its own output again. The copy is part of the measured time.
        std::copy(l.begin() + pos, l.begin() + pos + block, bl.begin());
        std::copy(r.begin() + pos, r.begin() + pos + block, br.begin());
        float* io[2] = {bl.data(), br.data()};
        engine.render(io, io, static_cast<uint32_t>(block), client);
        benchmark::DoNotOptimize(bl.data());
        pos = (pos + block) % span;
    }
    const double frames = double(state.iterations()) * double(block);
    // An inverted rate is time divided by value: 512000 frames in 5.12 ms give 10 ns per frame.
    state.counters["ns_per_frame"] =
        benchmark::Counter(frames * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime"] = benchmark::Counter(frames / 44100.0, benchmark::Counter::kIsRate);
}

// The transforms alone: one forward and one inverse 1024-point transform per channel and hop,
// reported per frame like the others.
void BM_TransformFloorStereo(benchmark::State& state) {
    // 10 is the base-2 logarithm of the 1024 points. The setup is made outside the timed loop.
    FFTSetup setup = create_fftsetup(10, kFFTRadix2);
    std::vector<float> re(512), im(512);
    const auto x = signal(1024, 3);
    for (auto _ : state) {
        for (int channel = 0; channel < 2; ++channel) {
            // fft_zrip takes real input packed as 512 complex pairs, even samples in re and odd
            // ones in im. It works in place and does not normalise, so without this reload the
            // values would grow with every pass.
            for (int k = 0; k < 512; ++k) {
                re[k] = x[2 * k];
                im[k] = x[2 * k + 1];
            }
            DSPSplitComplex split{re.data(), im.data()};
            fft_zrip(setup, &split, 1, 10, FFT_FORWARD);
            fft_zrip(setup, &split, 1, 10, FFT_INVERSE);
            benchmark::DoNotOptimize(re.data());
        }
    }
    destroy_fftsetup(setup);
    // One iteration stands for one hop of both channels.
    const double frames = double(state.iterations()) * SpectEngine::kHopSize;
    state.counters["ns_per_frame"] =
        benchmark::Counter(frames * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The per-bin rule alone, on the spectra of a running engine, reported per frame of its hop.
void BM_RuleOnlyStereo(benchmark::State& state) {
    SpectEngine engine;
    engine.initialize(2);
    halvik::HalvikCore core(engine);
    halvik::Values values = noiseReduction();
    core.initialize(values, 44100.0);
    Hook hook(core, values);
    auto l = signal(4096, 1), r = signal(4096, 2);
    float* io[2] = {l.data(), r.data()};
    // Rendering 4096 frames first leaves real spectra in the engine. The timed loop then calls the
    // rule directly, with no transform in the figure.
    engine.render(io, io, 4096, hook);
    for (auto _ : state) {
        core.processSpect(values);
        benchmark::DoNotOptimize(engine.spectrumOutL);
    }
    const double frames = double(state.iterations()) * SpectEngine::kHopSize;
    state.counters["ns_per_frame"] =
        benchmark::Counter(frames * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_HalvikStereo(benchmark::State& state) { run<true>(state); }
void BM_SpectPassThroughStereo(benchmark::State& state) { run<false>(state); }

// The argument is the block size that run reads from state.range(0). The last two benchmarks take
// none, since they count in hops.
BENCHMARK(BM_HalvikStereo)->Arg(64)->Arg(256)->Arg(512)->Arg(4096);
BENCHMARK(BM_SpectPassThroughStereo)->Arg(256);
BENCHMARK(BM_TransformFloorStereo);
BENCHMARK(BM_RuleOnlyStereo);

}  // namespace

BENCHMARK_MAIN();
