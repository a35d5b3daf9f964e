// Forward plus inverse real FFT through the split-complex layer, and FFTW's own r2c/c2r pair beside
// it for the cost of the packing.
#include "vdsp.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <vector>

namespace {

void BM_SplitForwardInverse(benchmark::State& state) {
    const vDSP_Length log2n = vDSP_Length(state.range(0));
    const size_t half = size_t(1) << (log2n - 1);
    FFTSetup setup = create_fftsetup(log2n, kFFTRadix2);
    std::vector<float> re(half), im(half), src(2 * half);
    for (size_t k = 0; k < src.size(); ++k) src[k] = float(k % 7) * 0.1f;
    DSPSplitComplex z{re.data(), im.data()};
    for (auto _ : state) {
        // Fresh input every round, as an engine has (a round trip grows the values 2N-fold).
        ctoz(reinterpret_cast<const DSPComplex*>(src.data()), 2, &z, 1, half);
        fft_zrip(setup, &z, 1, log2n, FFT_FORWARD);
        fft_zrip(setup, &z, 1, log2n, FFT_INVERSE);
        benchmark::DoNotOptimize(re.data());
        benchmark::ClobberMemory();
    }
    destroy_fftsetup(setup);
}
BENCHMARK(BM_SplitForwardInverse)->Arg(8)->Arg(10);

void BM_FftwR2cC2r(benchmark::State& state) {
    const int n = 1 << state.range(0);
    float* x = fftwf_alloc_real(size_t(n));
    fftwf_complex* X = fftwf_alloc_complex(size_t(n / 2 + 1));
    fftwf_plan f = fftwf_plan_dft_r2c_1d(n, x, X, FFTW_ESTIMATE);
    fftwf_plan b = fftwf_plan_dft_c2r_1d(n, X, x, FFTW_ESTIMATE);
    std::vector<float> src(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) src[size_t(i)] = float(i % 7) * 0.1f;
    for (auto _ : state) {
        std::copy(src.begin(), src.end(), x);
        fftwf_execute(f);
        fftwf_execute(b);
        benchmark::DoNotOptimize(x);
        benchmark::ClobberMemory();
    }
    fftwf_destroy_plan(f);
    fftwf_destroy_plan(b);
    fftwf_free(x);
    fftwf_free(X);
}
BENCHMARK(BM_FftwR2cC2r)->Arg(8)->Arg(10);

}  // namespace

BENCHMARK_MAIN();
