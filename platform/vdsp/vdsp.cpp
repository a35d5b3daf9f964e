// The split-complex real FFT on FFTW's single-precision real transforms.
// Every plan and buffer is made in create_fftsetup; the transforms only repack and execute.
#include "vdsp.h"

#include <fftw3.h>

#include <mutex>
#include <new>

namespace {

// FFTW's planner keeps global state; plan creation and destruction must not overlap. Where FFTW is
// shared with other modules of the process, its own planner lock is switched on as well.
std::mutex& plannerMutex() {
    static std::mutex m;
#ifdef TAMBLOR_FFTW_THREADS
    static std::once_flag once;
    std::call_once(once, [] { fftwf_make_planner_thread_safe(); });
#endif
    return m;
}

struct SizePlans {
    fftwf_plan forward = nullptr;  // real[N] -> complex[N/2+1]
    fftwf_plan inverse = nullptr;  // complex[N/2+1] -> real[N]
};

}  // namespace

struct OpaqueFFTSetup {
    vDSP_Length log2n = 0;
    float* real = nullptr;            // N floats, the time-domain side
    fftwf_complex* bins = nullptr;    // N/2 + 1 bins, the frequency side
    SizePlans plans[kTamblorFFTMaxLog2 + 1];
};

namespace {

int gLiveSetups = 0;  // guarded by plannerMutex

void release(OpaqueFFTSetup* s, bool counted) {
    {
        std::lock_guard<std::mutex> lock(plannerMutex());
        for (auto& p : s->plans) {
            if (p.forward) fftwf_destroy_plan(p.forward);
            if (p.inverse) fftwf_destroy_plan(p.inverse);
        }
#ifdef TAMBLOR_FFTW_PRIVATE
        // This module's own FFTW serves only these set-ups: with the last one gone its caches are
        // released, so unloading the module leaves nothing behind.
        if (counted && --gLiveSetups == 0) fftwf_cleanup();
#else
        (void)counted;
#endif
    }
    fftwf_free(s->real);
    fftwf_free(s->bins);
    delete s;
}

}  // namespace

FFTSetup create_fftsetup(vDSP_Length log2n, FFTRadix radix) {
    if (radix != kFFTRadix2 || log2n < 1 || log2n > kTamblorFFTMaxLog2) return nullptr;
    auto* s = new (std::nothrow) OpaqueFFTSetup;
    if (!s) return nullptr;
    s->log2n = log2n;
    const size_t n = size_t(1) << log2n;
    s->real = fftwf_alloc_real(n);
    s->bins = fftwf_alloc_complex(n / 2 + 1);
    if (!s->real || !s->bins) {
        release(s, false);
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(plannerMutex());
        // Every size shares the same two buffers, so the plans all see the same alignment.
        for (vDSP_Length k = 1; k <= log2n; ++k) {
            const int size = 1 << k;
            s->plans[k].forward = fftwf_plan_dft_r2c_1d(size, s->real, s->bins, FFTW_ESTIMATE);
            s->plans[k].inverse = fftwf_plan_dft_c2r_1d(size, s->bins, s->real, FFTW_ESTIMATE);
            if (!s->plans[k].forward || !s->plans[k].inverse) break;
        }
        ++gLiveSetups;
    }
    for (vDSP_Length k = 1; k <= log2n; ++k) {
        if (!s->plans[k].forward || !s->plans[k].inverse) {
            release(s, true);
            return nullptr;
        }
    }
    return s;
}

void destroy_fftsetup(FFTSetup setup) {
    if (setup) release(setup, true);
}

void ctoz(const DSPComplex* C, vDSP_Stride IC, const DSPSplitComplex* Z, vDSP_Stride IZ, vDSP_Length N) {
    const float* c = reinterpret_cast<const float*>(C);
    float* re = Z->realp;
    float* im = Z->imagp;
    if (IC == 2 && IZ == 1) {
        for (vDSP_Length k = 0; k < N; ++k) {
            re[k] = c[2 * k];
            im[k] = c[2 * k + 1];
        }
        return;
    }
    for (vDSP_Length k = 0; k < N; ++k) {
        re[k * IZ] = c[k * IC];
        im[k * IZ] = c[k * IC + 1];
    }
}

void ztoc(const DSPSplitComplex* Z, vDSP_Stride IZ, DSPComplex* C, vDSP_Stride IC, vDSP_Length N) {
    float* c = reinterpret_cast<float*>(C);
    const float* re = Z->realp;
    const float* im = Z->imagp;
    if (IC == 2 && IZ == 1) {
        for (vDSP_Length k = 0; k < N; ++k) {
            c[2 * k] = re[k];
            c[2 * k + 1] = im[k];
        }
        return;
    }
    for (vDSP_Length k = 0; k < N; ++k) {
        c[k * IC] = re[k * IZ];
        c[k * IC + 1] = im[k * IZ];
    }
}

namespace {

// The repacking between split pairs and FFTW's arrays; the stride is a template argument so the
// common contiguous case compiles to straight vector code.
template <bool Contiguous>
void forward(OpaqueFFTSetup* setup, float* __restrict re, float* __restrict im, size_t st, vDSP_Length log2n) {
    const size_t half = size_t(1) << (log2n - 1);
    if constexpr (Contiguous) st = 1;
    float* __restrict x = setup->real;
    fftwf_complex* __restrict X = setup->bins;
    for (size_t k = 0; k < half; ++k) {
        x[2 * k] = re[k * st];
        x[2 * k + 1] = im[k * st];
    }
    fftwf_execute(setup->plans[log2n].forward);
    const float nyquist = X[half][0];
    for (size_t k = 0; k < half; ++k) {
        re[k * st] = 2.0f * X[k][0];
        im[k * st] = 2.0f * X[k][1];
    }
    im[0] = 2.0f * nyquist;  // bin 0's imaginary part is 0: its word carries the Nyquist value
}

template <bool Contiguous>
void inverse(OpaqueFFTSetup* setup, float* __restrict re, float* __restrict im, size_t st, vDSP_Length log2n) {
    const size_t half = size_t(1) << (log2n - 1);
    if constexpr (Contiguous) st = 1;
    float* __restrict x = setup->real;
    fftwf_complex* __restrict X = setup->bins;
    for (size_t k = 0; k < half; ++k) {
        X[k][0] = re[k * st];
        X[k][1] = im[k * st];
    }
    X[half][0] = im[0];
    X[half][1] = 0.0f;
    X[0][1] = 0.0f;
    // FFTW's unnormalised complex-to-real transform is already N times the inverse.
    fftwf_execute(setup->plans[log2n].inverse);
    for (size_t k = 0; k < half; ++k) {
        re[k * st] = x[2 * k];
        im[k * st] = x[2 * k + 1];
    }
}

}  // namespace

void fft_zrip(FFTSetup setup, const DSPSplitComplex* ioData, vDSP_Stride stride, vDSP_Length log2n,
              FFTDirection direction) {
    if (!setup || !ioData || log2n < 1 || log2n > setup->log2n || stride < 1) return;
    float* re = ioData->realp;
    float* im = ioData->imagp;
    const size_t st = size_t(stride);
    if (direction == FFT_FORWARD) {
        if (st == 1) forward<true>(setup, re, im, 1, log2n);
        else forward<false>(setup, re, im, st, log2n);
    } else if (direction == FFT_INVERSE) {
        if (st == 1) inverse<true>(setup, re, im, 1, log2n);
        else inverse<false>(setup, re, im, st, log2n);
    }
}
