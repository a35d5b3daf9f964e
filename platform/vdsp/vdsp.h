#pragma once
// The split-complex real FFT the engines are written against.
//
// Conventions (the engines' unity-gain scaling relies on them):
//  - the N real samples are held as N/2 complex pairs: x[2k] in realp[k], x[2k+1] in imagp[k];
//  - the forward transform leaves twice the DFT in place: realp[0] = 2·X[0] (DC), imagp[0] = 2·X[N/2]
//    (the Nyquist value, itself real), realp[k] + i·imagp[k] = 2·X[k] for k = 1..N/2−1,
//    with X[k] = Σ x[n]·e^(−2πikn/N);
//  - the inverse takes that packing back to the pairs at N times the mathematical inverse,
//    so forward then inverse gives 2N·x.
// A set-up made for log2n serves every size from 2 up to 2^log2n. A set-up holds work buffers, so one
// set-up must be used by one thread at a time; separate set-ups may run on separate threads.
// Within a module the layer owns FFTW: when its last set-up is destroyed it releases FFTW's caches, so
// nothing else in the module may hold FFTW plans of its own across that moment.
#include <cstddef>

typedef unsigned long vDSP_Length;
typedef long vDSP_Stride;

struct DSPComplex {
    float real;
    float imag;
};

struct DSPSplitComplex {
    float* realp;
    float* imagp;
};

typedef int FFTDirection;
enum { FFT_FORWARD = 1, FFT_INVERSE = -1 };

typedef int FFTRadix;
enum { kFFTRadix2 = 0, kFFTRadix3 = 1, kFFTRadix5 = 2 };

typedef struct OpaqueFFTSetup* FFTSetup;

// Largest log2 size a set-up accepts.
constexpr vDSP_Length kTamblorFFTMaxLog2 = 24;

// Plans every size up to 2^log2n (radix 2 only). Returns null when log2n is 0 or too large, the radix is
// not radix 2, or memory runs out.
FFTSetup create_fftsetup(vDSP_Length log2n, FFTRadix radix);
// Accepts null.
void destroy_fftsetup(FFTSetup setup);

// Interleaved pairs to split form: Z.realp[k·IZ] = ((float*)C)[k·IC], Z.imagp[k·IZ] = ((float*)C)[k·IC + 1],
// k = 0..N−1. IC counts floats (2 = contiguous pairs).
void ctoz(const DSPComplex* C, vDSP_Stride IC, const DSPSplitComplex* Z, vDSP_Stride IZ, vDSP_Length N);
// The reverse of ctoz.
void ztoc(const DSPSplitComplex* Z, vDSP_Stride IZ, DSPComplex* C, vDSP_Stride IC, vDSP_Length N);

// In-place real FFT of 2^log2n samples held as 2^(log2n−1) split pairs, element k at index k·stride.
// Does nothing when the set-up is null, log2n is 0 or larger than the set-up's, the stride is below 1
// or the direction is neither forward nor inverse.
void fft_zrip(FFTSetup setup, const DSPSplitComplex* ioData, vDSP_Stride stride, vDSP_Length log2n,
              FFTDirection direction);
