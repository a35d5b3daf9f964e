#pragma once
// Moving the transform's split halves to and from the packed half-complex spectrum of the engines (real
// parts of bins 0..N/2 in order, then the imaginary parts of bins N/2-1 down to 1): the imaginary half is
// reversed on the way, four values at a time.
#include <algorithm>
#include <cstdint>

#include <emmintrin.h>

#include "vdsp.h"

// The forward real transform of 2^log2n samples in time order straight into the packed spectrum: the same
// values, bit for bit, as ctoz, fft_zrip forward and packing, without the copies between them. Does nothing
// when the set-up is null, log2n is 0 or larger than the set-up's, or a pointer is null.
void fft_forward_packed(FFTSetup setup, const float* frame, float* packed, vDSP_Length log2n);
// The reverse: a packed spectrum to 2^log2n samples in time order, as unpacking, fft_zrip inverse and ztoc
// give them (2N times the mathematical inverse). The spectrum is only read.
void fft_inverse_packed(FFTSetup setup, const float* packed, float* frame, vDSP_Length log2n);
// fft_inverse_packed of the packed spectrum with bin k's real and imaginary parts times gains[k] (k = 0..N/2),
// the same floats as scaling a copy first; neither array is written.
void fft_inverse_packed_scaled(FFTSetup setup, const float* packed, const float* gains, float* frame,
                               vDSP_Length log2n);

// dst[k] = src[-k] for k in [0, count).
inline void reverseCopy(float* dst, const float* src, int32_t count) {
    int32_t k = 0;
    for (; k + 4 <= count; k += 4) {
        const __m128 v = _mm_loadu_ps(src - k - 3);
        _mm_storeu_ps(dst + k, _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 1, 2, 3)));
    }
    for (; k < count; ++k) dst[k] = src[-k];
}

// Reverses [first, last) in place.
inline void reverseInPlace(float* first, float* last) {
    while (last - first >= 8) {
        const __m128 a = _mm_loadu_ps(first);
        const __m128 b = _mm_loadu_ps(last - 4);
        _mm_storeu_ps(first, _mm_shuffle_ps(b, b, _MM_SHUFFLE(0, 1, 2, 3)));
        _mm_storeu_ps(last - 4, _mm_shuffle_ps(a, a, _MM_SHUFFLE(0, 1, 2, 3)));
        first += 4;
        last -= 4;
    }
    std::reverse(first, last);
}
