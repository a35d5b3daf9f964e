#pragma once
// The soft limit of the delays' feedback paths: a line is written with the arctangent of the value plus
// 1e-6, as a float, so what goes round the loop never passes +-(pi/2 + 1e-6). The arctangent in double
// comes as a scalar form and a two-lane form that gives the same doubles; two more forms, one in double
// and one in single precision, stand beside them for the units that write their lines with those.
#include <cmath>

#include <emmintrin.h>

namespace delaydsp {

// What every form adds to the arctangent before the line write.
inline constexpr double kLineLift = 1e-6;

// ---- The arctangent in double: the modulated delay's line writes, and what the others are held to.

// atan(k/8) for k = 0..8, padded to 16 so that the two-lane form may read the index a NaN gives.
alignas(16) inline constexpr double kAtanEighths[16] = {0.0,
                                                        0.12435499454676144,
                                                        0.24497866312686414,
                                                        0.35877067027057225,
                                                        0.4636476090008061,
                                                        0.5585993153435624,
                                                        0.6435011087932844,
                                                        0.7188299996216245,
                                                        0.7853981633974483};

// The arctangent in double, to within 1e-14: atan(k/8) from a table plus
// a short odd series around it (|t| <= 1/16), and pi/2 - atan(1/x) above 1. Two of these run per
// stereo frame, where the C library's would cost as much as the rest of a plain delay.
inline double arctan(double x) {
    if (std::isnan(x)) return x;
    const bool negative = x < 0;
    double a = negative ? -x : x;
    const bool inverted = a > 1;
    if (inverted) a = 1 / a;
    const int k = static_cast<int>(a * 8 + 0.5);
    const double c = k * 0.125;
    const double t = (a - c) / (1 + a * c);
    const double t2 = t * t;
    const double series = t * (1 - t2 * (1.0 / 3 - t2 * (1.0 / 5 - t2 * (1.0 / 7 - t2 * (1.0 / 9)))));
    double r = kAtanEighths[k] + series;
    if (inverted) r = 1.5707963267948966 - r;
    return negative ? -r : r;
}

// The same on two lanes: the same operations in the same order, so the same doubles (a NaN stays NaN;
// -0 gives -0), but without its branches: audio changes sign every few samples, and each mispredicted
// sign would cost as much as the arithmetic.
inline __m128d arctan(__m128d x) {
    auto pick = [](__m128d mask, __m128d yes, __m128d no) {
        return _mm_or_pd(_mm_and_pd(mask, yes), _mm_andnot_pd(mask, no));
    };
    const __m128d sign = _mm_set1_pd(-0.0);
    const __m128d one = _mm_set1_pd(1.0);
    __m128d a = _mm_andnot_pd(sign, x);
    const __m128d inverted = _mm_cmpgt_pd(a, one);
    const bool anyInverted = _mm_movemask_pd(inverted) != 0;
    if (anyInverted) a = pick(inverted, _mm_div_pd(one, a), a);
    const __m128i k = _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(a, _mm_set1_pd(8.0)), _mm_set1_pd(0.5)));
    const __m128d c = _mm_mul_pd(_mm_cvtepi32_pd(k), _mm_set1_pd(0.125));
    const __m128d t = _mm_div_pd(_mm_sub_pd(a, c), _mm_add_pd(one, _mm_mul_pd(a, c)));
    const __m128d t2 = _mm_mul_pd(t, t);
    __m128d s = _mm_mul_pd(t2, _mm_set1_pd(1.0 / 9));
    s = _mm_mul_pd(t2, _mm_sub_pd(_mm_set1_pd(1.0 / 7), s));
    s = _mm_mul_pd(t2, _mm_sub_pd(_mm_set1_pd(1.0 / 5), s));
    s = _mm_mul_pd(t2, _mm_sub_pd(_mm_set1_pd(1.0 / 3), s));
    s = _mm_mul_pd(t, _mm_sub_pd(one, s));
    const int k0 = _mm_cvtsi128_si32(k) & 15, k1 = _mm_cvtsi128_si32(_mm_shuffle_epi32(k, 1)) & 15;
    __m128d r = _mm_add_pd(_mm_loadh_pd(_mm_load_sd(&kAtanEighths[k0]), &kAtanEighths[k1]), s);
    if (anyInverted) r = pick(inverted, _mm_sub_pd(_mm_set1_pd(1.5707963267948966), r), r);
    // r is never below +0 here, so the negative's sign can be set rather than flipped.
    return _mm_or_pd(r, _mm_and_pd(x, sign));
}

// What a line is written with: float(atan(v) + 1e-6).
inline float saturate(float v) { return static_cast<float>(arctan(static_cast<double>(v)) + kLineLift); }

// Two values at once (both channels of a frame), in the two low lanes: the same floats as saturate.
inline __m128 saturate2(__m128d v) { return _mm_cvtpd_ps(_mm_add_pd(arctan(v), _mm_set1_pd(kLineLift))); }

// ---- The pitch-shifting delay's form, in double.
// A reduction to |t| <= tan(pi/8) and a polynomial good to 1e-12 relative, with no branch and no table.
// It writes the float saturate writes but on some ten thousand of the 2^32 inputs, where it is one unit
// in the last place off. Both builds of that delay have always written their lines with it, and a saved
// session must render as it did, so it stays a form of its own rather than becoming the one above.
inline constexpr double kAtanCoefficients[8] = {0.9999999999992447,   -0.33333333276922494, 0.19999993053555815,
                                                -0.14285386553752139, 0.11103456908947464,  -0.08992552906150912,
                                                0.06974197686595265,  -0.03765510601291402};

inline __m128d arctanPolynomial(__m128d x) {
    const double* c = kAtanCoefficients;
    const __m128d signMask = _mm_set1_pd(-0.0);
    // Beyond 2^52 every arctangent rounds to the same float as at 2^52; the bound keeps a + 1 exact.
    const __m128d a = _mm_min_pd(_mm_set1_pd(0x1p52), _mm_andnot_pd(signMask, x));
    const __m128d one = _mm_set1_pd(1.0), quarter = _mm_set1_pd(0.7853981633974483);
    const __m128d above = _mm_cmpgt_pd(a, _mm_set1_pd(0.41421356237309503));  // tan(pi/8)
    const __m128d big = _mm_cmpgt_pd(a, _mm_set1_pd(2.414213562373095));      // tan(3 pi/8)
    // big: -1/a around pi/2, as (a - (a + 1)) / a; mid: (a - 1)/(a + 1) around pi/4; else a / 1. Sums of
    // masked terms in place of selects: every sum is exact, so each case gets its own quotient and base.
    const __m128d num = _mm_sub_pd(a, _mm_add_pd(_mm_and_pd(above, one), _mm_and_pd(big, a)));
    const __m128d den = _mm_add_pd(_mm_and_pd(above, a), _mm_andnot_pd(big, one));
    const __m128d base = _mm_add_pd(_mm_and_pd(above, quarter), _mm_and_pd(big, quarter));
    const __m128d t = _mm_div_pd(num, den);
    const __m128d z = _mm_mul_pd(t, t);
    // Estrin's scheme: a short chain of dependent steps, so neighbouring samples overlap.
    auto pair = [&](int k) { return _mm_add_pd(_mm_set1_pd(c[k]), _mm_mul_pd(_mm_set1_pd(c[k + 1]), z)); };
    const __m128d z2 = _mm_mul_pd(z, z);
    const __m128d low = _mm_add_pd(pair(0), _mm_mul_pd(z2, pair(2)));
    const __m128d high = _mm_add_pd(pair(4), _mm_mul_pd(z2, pair(6)));
    const __m128d p = _mm_add_pd(low, _mm_mul_pd(_mm_mul_pd(z2, z2), high));
    return _mm_or_pd(_mm_add_pd(base, _mm_mul_pd(t, p)), _mm_and_pd(signMask, x));
}

// Two values at once (both channels of a frame, or two frames of one channel), in the two low lanes.
inline __m128 saturatePolynomial2(__m128d v) {
    return _mm_cvtpd_ps(_mm_add_pd(arctanPolynomial(v), _mm_set1_pd(kLineLift)));
}

// ---- The granular delay's form, in single precision on four lanes (two frames of both channels).
// The same reduction with a short odd series, and the lift added in float: within 3 units in the last
// place of saturate (a unit of 2^-20 at least, where the arctangent all but cancels the lift), and apart
// from it on about a quarter of all inputs. The granular delay has always written its lines with it, and
// a saved session must render as it did, so it too stays a form of its own.
// Inlined where the lines are written, so its constants stay in registers.
[[gnu::always_inline]] inline __m128 saturateSingle4(__m128 v) {
    const __m128 sign = _mm_set1_ps(-0.0f), one = _mm_set1_ps(1.0f);
    const __m128 a = _mm_andnot_ps(sign, v);
    // Above tan(3 pi / 8): pi/2 - atan(1/a); above tan(pi/8): pi/4 + atan((a - 1) / (a + 1)).
    // Numerator and denominator from masks alone, each exactly what it stands for (no product
    // with infinity).
    const __m128 high = _mm_cmpgt_ps(a, _mm_set1_ps(2.414213562373095f));
    const __m128 above = _mm_cmpgt_ps(a, _mm_set1_ps(0.4142135623730950f));         // middle or high
    const __m128 num = _mm_sub_ps(_mm_andnot_ps(high, a), _mm_and_ps(above, one));  // a, a - 1, -1
    const __m128 den = _mm_add_ps(_mm_and_ps(above, a), _mm_andnot_ps(high, one));  // 1, a + 1, a
    const __m128 x = _mm_div_ps(num, den);
    const __m128 quarter = _mm_set1_ps(0.7853981633974483f);
    const __m128 base = _mm_add_ps(_mm_and_ps(above, quarter), _mm_and_ps(high, quarter));  // 0, pi/4, pi/2
    const __m128 z = _mm_mul_ps(x, x);
    __m128 p = _mm_set1_ps(8.05374449538e-2f);
    p = _mm_add_ps(_mm_mul_ps(p, z), _mm_set1_ps(-1.38776856032e-1f));
    p = _mm_add_ps(_mm_mul_ps(p, z), _mm_set1_ps(1.99777106478e-1f));
    p = _mm_add_ps(_mm_mul_ps(p, z), _mm_set1_ps(-3.33329491539e-1f));
    const __m128 r = _mm_add_ps(base, _mm_add_ps(_mm_mul_ps(_mm_mul_ps(p, z), x), x));
    return _mm_add_ps(_mm_xor_ps(r, _mm_and_ps(sign, v)), _mm_set1_ps(static_cast<float>(kLineLift)));
}
static_assert(static_cast<float>(kLineLift) == 1e-6f);

}  // namespace delaydsp
