// skelwing throughput, stereo at 44.1 kHz: the engine as the AudioUnit drives it (blocks of 64, 512 and
// 4096) and the VST effect (blocks of 64, 128 and 512), pitch shifted with feedback, beside two floors:
// the plain arithmetic of a stereo frame and the double-precision arctangent the line write needs.
// "per_frame" is the time per stereo frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Skelwing.h"
#include "SkelwingEngine.h"

namespace {

constexpr size_t kLength = 1 << 16;

std::vector<float> signal(size_t n, float phase) {
    std::vector<float> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = 0.5f * std::sin(0.01f * float(i) + phase) + 0.1f * std::sin(0.37f * float(i));
    return v;
}

template <typename Process>
void drive(benchmark::State& state, Process process) {
    const auto frames = size_t(state.range(0));
    const auto l = signal(kLength + frames, 0), r = signal(kLength + frames, 1);
    std::vector<float> outL(frames), outR(frames);
    size_t pos = 0;
    for (auto _ : state) {
        process(l.data() + pos, r.data() + pos, outL.data(), outR.data(), int32_t(frames));
        benchmark::DoNotOptimize(outL.data());
        benchmark::DoNotOptimize(outR.data());
        pos = (pos + frames) % kLength;
    }
    state.counters["per_frame"] = benchmark::Counter(double(state.iterations()) * double(frames),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_SkelwingEngine(benchmark::State& state) {
    skw::Engine e(skw::Scaling::natural);
    e.allocate();
    e.timeTarget = e.timeCurrent = 250;
    e.pitch = 19;
    e.octave = 0;
    e.feedbackTarget = e.feedbackCurrent = 60;
    e.mixTarget = e.mixCurrent = 50;
    e.depthTarget = e.depthCurrent = 50;
    drive(state, [&](const float* l, const float* r, float* ol, float* orr, int32_t n) {
        e.process(l, ol, r, orr, n, 44100.0, 2.0f);
    });
}
BENCHMARK(BM_SkelwingEngine)->Arg(64)->Arg(512)->Arg(4096);

void BM_SkelwingVst(benchmark::State& state) {
    auto fx = std::make_unique<Skelwing>(nullptr);
    fx->stereo = 1;
    fx->setParameter(Skelwing::kPitchFactor, 19.1f / 35);
    fx->setParameter(Skelwing::kFeedback, 0.3f);
    drive(state, [&](const float* l, const float* r, float* ol, float* orr, int32_t n) {
        float* in[2] = {const_cast<float*>(l), const_cast<float*>(r)};
        float* out[2] = {ol, orr};
        fx->processReplacing(in, out, n);
    });
}
BENCHMARK(BM_SkelwingVst)->Arg(64)->Arg(128)->Arg(512);

// The floor: a stereo frame's plain arithmetic (a one-pole filter per channel, kept from vectorising).
void BM_FloorArithmetic(benchmark::State& state) {
    float zl = 0, zr = 0;
    drive(state, [&](const float* l, const float* r, float* ol, float* orr, int32_t n) {
        for (int32_t i = 0; i < n; ++i) {
            zl = l[i] + 0.99f * zl;
            zr = r[i] + 0.99f * zr;
            ol[i] = zl;
            orr[i] = zr;
        }
    });
}
BENCHMARK(BM_FloorArithmetic)->Arg(64)->Arg(512)->Arg(4096);

// The floor of the saturation alone: libm's double arctangent on both channels.
void BM_FloorAtan(benchmark::State& state) {
    drive(state, [&](const float* l, const float* r, float* ol, float* orr, int32_t n) {
        for (int32_t i = 0; i < n; ++i) {
            ol[i] = float(std::atan(double(l[i])) + 0.000001);
            orr[i] = float(std::atan(double(r[i])) + 0.000001);
        }
    });
}
BENCHMARK(BM_FloorAtan)->Arg(64)->Arg(512)->Arg(4096);

}  // namespace

BENCHMARK_MAIN();
