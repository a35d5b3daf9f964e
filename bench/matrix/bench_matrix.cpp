// Throughput of the mid/side matrix, stereo: the shared conversions as the AudioUnit calls them and the
// VST effect's processReplacing, each way, beside the floor of the block loop.
#include "MatrixDSP.h"
#include "matrix.h"
#include "stereoblock.h"

namespace {

template <bool kDecode>
void BM_MatrixAUStereo(benchmark::State& state) {
    const float gm = matrix_dsp::gainFromDecibels(-3.0f), gs = matrix_dsp::gainFromDecibels(2.0f);
    stereoblock::run(state, [&](float* l, float* r, uint32_t n) {
        if (kDecode)
            matrix_dsp::decode(l, r, l, r, n, gm, gs);
        else
            matrix_dsp::encode(l, r, l, r, n, gm, gs);
    });
}

template <bool kDecode>
void BM_MatrixVSTStereo(benchmark::State& state) {
    matrix fx(nullptr);
    fx.setParameter(matrix::kMidGain, 0.4f);
    fx.setParameter(matrix::kSideGain, 0.6f);
    fx.setParameter(matrix::kEncode, kDecode ? 1.0f : 0.0f);
    stereoblock::run(state, [&](float* l, float* r, uint32_t n) {
        float* io[2] = {l, r};
        fx.processReplacing(io, io, VstInt32(n));
    });
}

void BM_FloorStereo(benchmark::State& state) { stereoblock::floor(state); }

BENCHMARK(BM_MatrixAUStereo<false>)->Name("BM_MatrixAUEncodeStereo")->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_MatrixAUStereo<true>)->Name("BM_MatrixAUDecodeStereo")->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_MatrixVSTStereo<false>)->Name("BM_MatrixVSTEncodeStereo")->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_MatrixVSTStereo<true>)->Name("BM_MatrixVSTDecodeStereo")->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_FloorStereo)->Arg(64)->Arg(512)->Arg(4096);

}  // namespace

BENCHMARK_MAIN();
