// The split-complex real FFT on FFTW 3 single precision.
// A real transform of N points is done as one complex transform of the N/2 pairs (the split form is
// exactly that complex signal) plus a twiddle pass that separates the even and odd halves; FFTW's
// estimated plans for complex transforms are close to its measured ones, so set-up stays cheap and
// deterministic. Every plan and buffer is made in create_fftsetup; the transforms only repack and execute.
#include "vdsp.h"

#include <fftw3.h>

#include <xmmintrin.h>

#include <cmath>
#include <cstring>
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
    fftwf_plan forward = nullptr;  // N/2 complex points, pairs -> spectrum, sign -1
    fftwf_plan inverse = nullptr;  // N/2 complex points, spectrum -> pairs, sign +1
};

}  // namespace

struct OpaqueFFTSetup {
    vDSP_Length log2n = 0;
    fftwf_complex* in = nullptr;  // N/2 points each; every plan reads `in` and writes `out`
    fftwf_complex* out = nullptr;
    // e^(-2πik/N) at the set-up's own size, k = 0..N/4; smaller sizes read every m-th entry.
    float* twiddleRe = nullptr;
    float* twiddleIm = nullptr;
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
    fftwf_free(s->in);
    fftwf_free(s->out);
    fftwf_free(s->twiddleRe);
    fftwf_free(s->twiddleIm);
    delete s;
}

}  // namespace

FFTSetup create_fftsetup(vDSP_Length log2n, FFTRadix radix) {
    if (radix != kFFTRadix2 || log2n < 1 || log2n > kTamblorFFTMaxLog2) return nullptr;
    auto* s = new (std::nothrow) OpaqueFFTSetup;
    if (!s) return nullptr;
    s->log2n = log2n;
    const size_t n = size_t(1) << log2n;
    const size_t quarter = n / 4 + 1;
    s->in = fftwf_alloc_complex(n / 2);
    s->out = fftwf_alloc_complex(n / 2);
    s->twiddleRe = fftwf_alloc_real(quarter);
    s->twiddleIm = fftwf_alloc_real(quarter);
    if (!s->in || !s->out || !s->twiddleRe || !s->twiddleIm) {
        release(s, false);
        return nullptr;
    }
    for (size_t k = 0; k < quarter; ++k) {
        const double a = -2.0 * 3.14159265358979323846 * double(k) / double(n);
        s->twiddleRe[k] = float(std::cos(a));
        s->twiddleIm[k] = float(std::sin(a));
    }
    {
        std::lock_guard<std::mutex> lock(plannerMutex());
        // Every size shares the same two buffers, so the plans all see the same alignment.
        for (vDSP_Length k = 1; k <= log2n; ++k) {
            const int points = 1 << (k - 1);
            s->plans[k].forward = fftwf_plan_dft_1d(points, s->in, s->out, FFTW_FORWARD, FFTW_ESTIMATE);
            s->plans[k].inverse = fftwf_plan_dft_1d(points, s->in, s->out, FFTW_BACKWARD, FFTW_ESTIMATE);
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

// Four complex values z[0..3] from interleaved floats, as real and imaginary lanes.
inline void loadPairs(const float* z, __m128& r, __m128& i) {
    const __m128 lo = _mm_loadu_ps(z), hi = _mm_loadu_ps(z + 4);
    r = _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0));
    i = _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1));
}

inline void storePairs(float* z, __m128 r, __m128 i) {
    _mm_storeu_ps(z, _mm_unpacklo_ps(r, i));
    _mm_storeu_ps(z + 4, _mm_unpackhi_ps(r, i));
}

inline __m128 reversed(__m128 v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 1, 2, 3)); }

// Two bins of a separation pass: bin k (lo) and bin N/2 - k (hi), real and imaginary parts. In the vector
// form lane i holds bin k + i and bin N/2 - k - i.
struct BinPair {
    float loRe, loIm, hiRe, hiIm;
};
struct BinPairs {
    __m128 loRe, loIm, hiRe, hiIm;
};

// The terms both passes share, for bins a and b and the twiddle c + id: E = a + conj(b), O = a - conj(b) and
// t = i·(c + id)·O.
struct Terms {
    float er, ei, tr, ti;
};
struct TermsOf4 {
    __m128 er, ei, tr, ti;
};

inline Terms terms(float ar, float ai, float br, float bi, float c, float d) {
    const float er = ar + br, ei = ai - bi, orr = ar - br, oi = ai + bi;
    return {er, ei, -(c * oi + d * orr), c * orr - d * oi};
}

inline TermsOf4 terms(__m128 ar, __m128 ai, __m128 br, __m128 bi, __m128 c, __m128 d) {
    const __m128 er = _mm_add_ps(ar, br), ei = _mm_sub_ps(ai, bi);
    const __m128 orr = _mm_sub_ps(ar, br), oi = _mm_add_ps(ai, bi);
    return {er, ei, _mm_sub_ps(_mm_setzero_ps(), _mm_add_ps(_mm_mul_ps(c, oi), _mm_mul_ps(d, orr))),
            _mm_sub_ps(_mm_mul_ps(c, orr), _mm_mul_ps(d, oi))};
}

// The forward separation of Z[k] = a and Z[N/2-k] = b with c + id = W^k (see separationPass):
// 2X[k] in lo, 2X[N/2-k] in hi.
inline BinPair separate(float ar, float ai, float br, float bi, float c, float d) {
    const Terms t = terms(ar, ai, br, bi, c, d);
    return {t.er - t.tr, t.ei - t.ti, t.er + t.tr, -(t.ei + t.ti)};
}

inline BinPairs separate(__m128 ar, __m128 ai, __m128 br, __m128 bi, __m128 c, __m128 d) {
    const TermsOf4 t = terms(ar, ai, br, bi, c, d);
    return {_mm_sub_ps(t.er, t.tr), _mm_sub_ps(t.ei, t.ti), _mm_add_ps(t.er, t.tr),
            _mm_sub_ps(_mm_setzero_ps(), _mm_add_ps(t.ei, t.ti))};
}

// The inverse's joining of spectrum bins k = a and N/2 - k = b with c + id = W^-k (see joinPass):
// Z[k] in lo, Z[N/2-k] in hi.
inline BinPair join(float ar, float ai, float br, float bi, float c, float d) {
    const Terms t = terms(ar, ai, br, bi, c, d);
    return {t.er + t.tr, t.ei + t.ti, t.er - t.tr, -(t.ei - t.ti)};
}

inline BinPairs join(__m128 ar, __m128 ai, __m128 br, __m128 bi, __m128 c, __m128 d) {
    const TermsOf4 t = terms(ar, ai, br, bi, c, d);
    return {_mm_add_ps(t.er, t.tr), _mm_add_ps(t.ei, t.ti), _mm_sub_ps(t.er, t.tr),
            _mm_sub_ps(_mm_setzero_ps(), _mm_sub_ps(t.ei, t.ti))};
}

// The separation pass of the forward transform over Z, the N/2-point transform of the pairs: bins k = 1..N/4
// with their partners N/2 - k, written through `sink` (four bins in order at a time, or one). With W =
// e^(-2πi/N), E = Z[k] + conj(Z[N/2-k]) and O = Z[k] - conj(Z[N/2-k]): 2X[k] = E - iW^k·O and
// 2X[N/2-k] = conj(E + iW^k·O).
template <class Sink>
void separationPass(const float* __restrict Z, const float* __restrict wr, const float* __restrict wi, size_t half,
                    size_t step, bool fours, Sink sink) {
    const size_t quarter = half / 2;
    size_t k = 1;
    if (fours) {
        // Four bins from each end at a time; where the two runs meet, the upper one is written last,
        // as in the scalar pass below.
        for (; k + 3 <= quarter; k += 4) {
            const size_t j = half - k - 3;
            __m128 ar, ai, br, bi;
            loadPairs(Z + 2 * k, ar, ai);
            loadPairs(Z + 2 * j, br, bi);
            const auto b = separate(ar, ai, reversed(br), reversed(bi), _mm_loadu_ps(wr + k), _mm_loadu_ps(wi + k));
            sink.four(k, b.loRe, b.loIm);
            sink.four(j, reversed(b.hiRe), reversed(b.hiIm));
        }
    }
    for (; k <= quarter; ++k) {
        const size_t j = half - k;
        const auto b = separate(Z[2 * k], Z[2 * k + 1], Z[2 * j], Z[2 * j + 1], wr[k * step], wi[k * step]);
        sink.one(k, b.loRe, b.loIm);
        sink.one(j, b.hiRe, b.hiIm);
    }
}

// The reverse, before the inverse transform: with E = S[k] + conj(S[N/2-k]) and O = S[k] - conj(S[N/2-k]) of
// the spectrum read through `source`, Z[k] = E + iW^-k·O and Z[N/2-k] = conj(E - iW^-k·O); the N/2-point
// inverse of Z is then the pairs at N times the inverse.
template <class Source>
void joinPass(float* __restrict Z, const float* __restrict wr, const float* __restrict wi, size_t half, size_t step,
              bool fours, Source source) {
    const size_t quarter = half / 2;
    size_t k = 1;
    if (fours) {
        for (; k + 3 <= quarter; k += 4) {
            const size_t j = half - k - 3;
            __m128 ar, ai, br, bi;
            source.four(k, ar, ai);
            source.four(j, br, bi);
            const auto b = join(ar, ai, reversed(br), reversed(bi), _mm_loadu_ps(wr + k),
                                _mm_sub_ps(_mm_setzero_ps(), _mm_loadu_ps(wi + k)));
            storePairs(Z + 2 * k, b.loRe, b.loIm);
            storePairs(Z + 2 * j, reversed(b.hiRe), reversed(b.hiIm));
        }
    }
    for (; k <= quarter; ++k) {
        const size_t j = half - k;
        float ar, ai, br, bi;
        source.one(k, ar, ai);
        source.one(j, br, bi);
        const auto b = join(ar, ai, br, bi, wr[k * step], -wi[k * step]);
        Z[2 * k] = b.loRe;
        Z[2 * k + 1] = b.loIm;
        Z[2 * j] = b.hiRe;
        Z[2 * j + 1] = b.hiIm;
    }
}

// Bins in split form (real and imaginary halves, every st-th element), and in the packed form (real parts of
// bins 0..N/2, then the imaginary parts of bins N/2-1 down to 1).
struct SplitBins {
    float* re;
    float* im;
    size_t st;
    void four(size_t k, __m128 r, __m128 i) const {
        _mm_storeu_ps(re + k, r);
        _mm_storeu_ps(im + k, i);
    }
    void one(size_t k, float r, float i) const {
        re[k * st] = r;
        im[k * st] = i;
    }
    void four(size_t k, __m128& r, __m128& i) {
        r = _mm_loadu_ps(re + k);
        i = _mm_loadu_ps(im + k);
    }
    void one(size_t k, float& r, float& i) {
        r = re[k * st];
        i = im[k * st];
    }
};

struct PackedBins {
    float* s;
    size_t n;
    void four(size_t k, __m128 r, __m128 i) const {
        _mm_storeu_ps(s + k, r);
        _mm_storeu_ps(s + n - k - 3, reversed(i));
    }
    void one(size_t k, float r, float i) const {
        s[k] = r;
        s[n - k] = i;
    }
    void four(size_t k, __m128& r, __m128& i) {
        r = _mm_loadu_ps(s + k);
        i = reversed(_mm_loadu_ps(s + n - k - 3));
    }
    void one(size_t k, float& r, float& i) {
        r = s[k];
        i = s[n - k];
    }
    float real(size_t k) const { return s[k]; }
};

// The repacking between split pairs and FFTW's arrays around the separation passes; the stride is a
// template argument so the common contiguous case compiles to straight vector code.
template <bool Contiguous>
void forward(OpaqueFFTSetup* setup, float* __restrict re, float* __restrict im, size_t st, vDSP_Length log2n) {
    const size_t half = size_t(1) << (log2n - 1);
    if constexpr (Contiguous) st = 1;
    float* __restrict in = &setup->in[0][0];
    for (size_t k = 0; k < half; ++k) {
        in[2 * k] = re[k * st];
        in[2 * k + 1] = im[k * st];
    }
    fftwf_execute(setup->plans[log2n].forward);
    const float* __restrict Z = &setup->out[0][0];
    const size_t step = size_t(1) << (setup->log2n - log2n);
    re[0] = 2.0f * (Z[0] + Z[1]);
    im[0] = 2.0f * (Z[0] - Z[1]);  // bin 0's imaginary part is 0: its word carries the Nyquist value
    separationPass(Z, setup->twiddleRe, setup->twiddleIm, half, step, Contiguous && step == 1, SplitBins{re, im, st});
}

template <bool Contiguous>
void inverse(OpaqueFFTSetup* setup, float* __restrict re, float* __restrict im, size_t st, vDSP_Length log2n) {
    const size_t half = size_t(1) << (log2n - 1);
    if constexpr (Contiguous) st = 1;
    float* __restrict Z = &setup->in[0][0];
    const size_t step = size_t(1) << (setup->log2n - log2n);
    Z[0] = re[0] + im[0];
    Z[1] = re[0] - im[0];
    joinPass(Z, setup->twiddleRe, setup->twiddleIm, half, step, Contiguous && step == 1, SplitBins{re, im, st});
    fftwf_execute(setup->plans[log2n].inverse);
    const float* __restrict out = &setup->out[0][0];
    for (size_t k = 0; k < half; ++k) {
        re[k * st] = out[2 * k];
        im[k * st] = out[2 * k + 1];
    }
}

// The packed half-complex spectrum straight from and to a frame in time order. The frame in time order is
// the pairs interleaved, which is the complex signal the N/2-point transform takes, so FFTW reads or writes
// the caller's frame itself when its alignment is the plan's; the separation passes are those of forward
// and inverse. Results are those of ctoz, fft_zrip and packing, bit for bit.
void forwardPacked(OpaqueFFTSetup* setup, const float* frame, float* __restrict packed, vDSP_Length log2n) {
    const size_t n = size_t(1) << log2n, half = n / 2;
    float* in = const_cast<float*>(frame);
    if (fftwf_alignment_of(in) != fftwf_alignment_of(&setup->in[0][0])) {
        std::memcpy(&setup->in[0][0], frame, sizeof(float) * n);
        in = &setup->in[0][0];
    }
    // An out-of-place complex transform leaves its input as it was.
    fftwf_execute_dft(setup->plans[log2n].forward, reinterpret_cast<fftwf_complex*>(in), setup->out);
    const float* __restrict Z = &setup->out[0][0];
    const size_t step = size_t(1) << (setup->log2n - log2n);
    packed[0] = 2.0f * (Z[0] + Z[1]);
    packed[half] = 2.0f * (Z[0] - Z[1]);
    separationPass(Z, setup->twiddleRe, setup->twiddleIm, half, step, step == 1, PackedBins{packed, n});
}

// The packed spectrum with bin k's real and imaginary parts times gain[k], read as such: the same floats as
// a scaled copy.
struct ScaledPackedBins {
    const float* s;
    const float* g;
    size_t n;
    void four(size_t k, __m128& r, __m128& i) {
        const __m128 gk = _mm_loadu_ps(g + k);
        r = _mm_mul_ps(_mm_loadu_ps(s + k), gk);
        i = _mm_mul_ps(reversed(_mm_loadu_ps(s + n - k - 3)), gk);
    }
    void one(size_t k, float& r, float& i) {
        r = s[k] * g[k];
        i = s[n - k] * g[k];
    }
    float real(size_t k) const { return s[k] * g[k]; }
};

// The inverse of the packed spectrum `source` reads (bins 0 and N/2, real only, through real()).
template <class Source>
void inversePacked(OpaqueFFTSetup* setup, Source source, float* frame, vDSP_Length log2n) {
    const size_t n = size_t(1) << log2n, half = n / 2;
    float* __restrict Z = &setup->in[0][0];
    const size_t step = size_t(1) << (setup->log2n - log2n);
    Z[0] = source.real(0) + source.real(half);
    Z[1] = source.real(0) - source.real(half);
    joinPass(Z, setup->twiddleRe, setup->twiddleIm, half, step, step == 1, source);
    if (fftwf_alignment_of(frame) == fftwf_alignment_of(&setup->out[0][0])) {
        fftwf_execute_dft(setup->plans[log2n].inverse, setup->in, reinterpret_cast<fftwf_complex*>(frame));
    } else {
        fftwf_execute(setup->plans[log2n].inverse);
        std::memcpy(frame, &setup->out[0][0], sizeof(float) * n);
    }
}

}  // namespace

void fft_forward_packed(FFTSetup setup, const float* frame, float* packed, vDSP_Length log2n) {
    if (!setup || !frame || !packed || log2n < 1 || log2n > setup->log2n) return;
    forwardPacked(setup, frame, packed, log2n);
}

void fft_inverse_packed(FFTSetup setup, const float* packed, float* frame, vDSP_Length log2n) {
    if (!setup || !frame || !packed || log2n < 1 || log2n > setup->log2n) return;
    inversePacked(setup, PackedBins{const_cast<float*>(packed), size_t(1) << log2n}, frame, log2n);
}

void fft_inverse_packed_scaled(FFTSetup setup, const float* packed, const float* gains, float* frame,
                               vDSP_Length log2n) {
    if (!setup || !frame || !packed || !gains || log2n < 1 || log2n > setup->log2n) return;
    inversePacked(setup, ScaledPackedBins{packed, gains, size_t(1) << log2n}, frame, log2n);
}

void fft_zrip(FFTSetup setup, const DSPSplitComplex* ioData, vDSP_Stride stride, vDSP_Length log2n,
              FFTDirection direction) {
    if (!setup || !ioData || log2n < 1 || log2n > setup->log2n || stride < 1) return;
    float* re = ioData->realp;
    float* im = ioData->imagp;
    const size_t st = size_t(stride);
    if (direction == FFT_FORWARD) {
        if (st == 1)
            forward<true>(setup, re, im, 1, log2n);
        else
            forward<false>(setup, re, im, st, log2n);
    } else if (direction == FFT_INVERSE) {
        if (st == 1)
            inverse<true>(setup, re, im, 1, log2n);
        else
            inverse<false>(setup, re, im, st, log2n);
    }
}
