// The real FFT layer against a double-precision DFT: scaling, packing, strides and sizes.
#include "vdsp.h"
#include "vdsppack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

#include "testsupport.h"

namespace {

using cd = std::complex<double>;

// Sums the definition directly, which costs n² steps but shares no method with the transform under
// test. Only bins 0 to n/2 are returned: for real input the bins above are conjugates of those
// below and add nothing to compare.
std::vector<cd> dft(const std::vector<double>& x) {
    const size_t n = x.size();
    std::vector<cd> X(n / 2 + 1);
    for (size_t k = 0; k <= n / 2; ++k) {
        cd sum = 0;
        for (size_t t = 0; t < n; ++t) {
            // Reduce the index first so the angle stays exact for large n.
            const double a = -2.0 * std::numbers::pi * double((k * t) % n) / double(n);
            sum += x[t] * cd(std::cos(a), std::sin(a));
        }
        X[k] = sum;
    }
    return X;
}

// N times the inverse DFT of a Hermitian spectrum given by bins 0..N/2.
std::vector<double> idftTimesN(const std::vector<cd>& X, size_t n) {
    std::vector<double> x(n);
    for (size_t t = 0; t < n; ++t) {
        // Bins 0 and N/2 enter once because they have no mirrored partner, and the Nyquist wave at
        // sample t is just +1 or -1. Their imaginary parts are ignored, as a real signal has none
        // there.
        double sum = X[0].real() + X[n / 2].real() * ((t & 1) ? -1.0 : 1.0);
        for (size_t k = 1; k < n / 2; ++k) {
            const double a = 2.0 * std::numbers::pi * double((k * t) % n) / double(n);
            // Bin k and its conjugate at n - k add up to twice the real part of X[k]·e^(ia), so
            // half the spectrum is enough and the sum stays real.
            sum += 2.0 * (X[k].real() * std::cos(a) - X[k].imag() * std::sin(a));
        }
        x[t] = sum;
    }
    return x;
}

// Largest magnitude in the signal, used to make the inverse test's tolerance relative. An empty
// vector gives 0.
double peak(const std::vector<double>& v) {
    double m = 0;
    for (double e : v) m = std::max(m, std::fabs(e));
    return m;
}

// Split arrays with room for a stride, filled with a sentinel so untouched gaps can be checked.
struct Split {
    // Inside the initialisers `stride` is the parameter, not the member, so it does not matter
    // that the member is declared after the vectors. With half = 4 and stride 3 the arrays get 12
    // floats, and bin 3 sits at index 9 with its two gap slots still inside.
    Split(size_t half, size_t stride) : re(half * stride, 777.0f), im(half * stride, 777.0f), stride(stride) {
        // z holds raw pointers into the vectors. Resizing them would leave it dangling, and a
        // copied Split would still point at the buffers of the one it was copied from.
        z = {re.data(), im.data()};
    }
    // Takes a bin number and applies the stride, so checks written with r and i read the same at
    // any spacing.
    float& r(size_t k) { return re[k * stride]; }
    float& i(size_t k) { return im[k * stride]; }
    std::vector<float> re, im;
    size_t stride;
    DSPSplitComplex z;
};

// One run of the parameterised tests: the transform size as a power of two, and the distance in
// floats between neighbouring bins of the split arrays.
struct Case {
    vDSP_Length log2n;
    vDSP_Stride stride;
};

class VdspTransform : public ::testing::TestWithParam<Case> {};

// The real input is handed over as half as many complex pairs, even samples as real parts and odd
// ones as imaginary parts, and transformed in place. The result is then compared with twice the
// reference DFT, bin by bin.
TEST_P(VdspTransform, ForwardIsTwiceTheDftInPackedForm) {
    const auto [log2n, stride] = GetParam();
    const size_t n = size_t(1) << log2n, half = n / 2;
    SCOPED_TRACE(tamblor::test::seedText());
    // Adding log2n gives each size its own noise seed. The other two tests add 100 and 200 as
    // well, and since log2n stays at 12 or below the seeds of the three tests do not meet.
    tamblor::test::Noise noise(tamblor::test::seed() + uint32_t(log2n));
    std::vector<float> x(n);
    noise.fill(x);
    // Widening float to double is exact, so the reference sees precisely the samples the transform
    // gets.
    std::vector<double> xd(x.begin(), x.end());
    const auto X = dft(xd);

    FFTSetup setup = create_fftsetup(12, kFFTRadix2);  // a larger set-up serves every smaller size
    ASSERT_NE(setup, nullptr);
    Split s(half, size_t(stride));
    // The interleaved stride counts floats, not pairs, so 2 means adjacent pairs. The split stride
    // counts slots of the re and im arrays.
    ctoz(reinterpret_cast<const DSPComplex*>(x.data()), 2, &s.z, stride, half);
    fft_zrip(setup, &s.z, stride, log2n, FFT_FORWARD);

    double scale = 0;
    for (const auto& b : X) scale = std::max(scale, std::abs(b));
    // The error allowed is relative to the largest bin and grows with log2n, because rounding adds
    // up over the passes of the transform. For 1024 points it comes to 2e-5 of that bin.
    const double tol = 2e-6 * scale * double(log2n);
    EXPECT_NEAR(s.r(0), 2 * X[0].real(), tol);
    // The Nyquist bin is real for real input, as is bin 0, so the packed form keeps it in the
    // otherwise empty imaginary slot of bin 0. This is why the loop below starts at 1.
    EXPECT_NEAR(s.i(0), 2 * X[half].real(), tol);
    for (size_t k = 1; k < half; ++k) {
        ASSERT_NEAR(s.r(k), 2 * X[k].real(), tol) << "bin " << k;
        ASSERT_NEAR(s.i(k), 2 * X[k].imag(), tol) << "bin " << k;
    }
    // With stride 3, indices 1, 2, 4, 5 and so on must still hold the sentinel after both ctoz and
    // the transform. With stride 1 there are no gaps and the loop checks nothing.
    for (size_t j = 0; j < s.re.size(); ++j) {
        if (j % size_t(stride) != 0) {
            ASSERT_EQ(s.re[j], 777.0f) << "gap " << j << " written";
        }
    }
    destroy_fftsetup(setup);
}

// Starts from a random spectrum packed by hand instead of the output of a forward transform, so a
// matching error in both directions cannot cancel out here.
TEST_P(VdspTransform, InverseIsNTimesTheInverseDft) {
    const auto [log2n, stride] = GetParam();
    const size_t n = size_t(1) << log2n, half = n / 2;
    tamblor::test::Noise noise(tamblor::test::seed() + 100 + uint32_t(log2n));
    std::vector<cd> Y(half + 1);
    for (auto& b : Y) b = cd(noise.next(), noise.next());
    // The imaginary parts of bins 0 and N/2 are dropped because the packed form has no slot for
    // them. The reference then describes the same spectrum as the packed arrays.
    Y[0] = Y[0].real();
    Y[half] = Y[half].real();
    const auto y = idftTimesN(Y, n);

    FFTSetup setup = create_fftsetup(log2n, kFFTRadix2);
    ASSERT_NE(setup, nullptr);
    Split s(half, size_t(stride));
    // Same layout as the forward result: bin 0 in the first real slot, bin N/2 in the first
    // imaginary slot, and the others as ordinary pairs.
    s.r(0) = float(Y[0].real());
    s.i(0) = float(Y[half].real());
    for (size_t k = 1; k < half; ++k) {
        s.r(k) = float(Y[k].real());
        s.i(k) = float(Y[k].imag());
    }
    fft_zrip(setup, &s.z, stride, log2n, FFT_INVERSE);
    std::vector<float> out(n);
    // Unpacks the pairs to consecutive samples: slot k gives samples 2k and 2k + 1.
    ztoc(&s.z, stride, reinterpret_cast<DSPComplex*>(out.data()), 2, half);

    const double tol = 2e-6 * peak(y) * double(log2n);
    for (size_t t = 0; t < n; ++t) ASSERT_NEAR(out[t], y[t], tol) << "sample " << t;
    destroy_fftsetup(setup);
}

// The forward transform contributes a factor of 2 and the inverse a factor of N, so 8 points come
// back 16 times as large. The packed spectrum goes straight from one call to the next, which also
// shows that both directions agree on the layout.
TEST_P(VdspTransform, RoundTripGivesTwoNTimesTheInput) {
    const auto [log2n, stride] = GetParam();
    const size_t n = size_t(1) << log2n, half = n / 2;
    tamblor::test::Noise noise(tamblor::test::seed() + 200 + uint32_t(log2n));
    std::vector<float> x(n), out(n);
    noise.fill(x);
    FFTSetup setup = create_fftsetup(log2n, kFFTRadix2);
    ASSERT_NE(setup, nullptr);
    Split s(half, size_t(stride));
    ctoz(reinterpret_cast<const DSPComplex*>(x.data()), 2, &s.z, stride, half);
    fft_zrip(setup, &s.z, stride, log2n, FFT_FORWARD);
    fft_zrip(setup, &s.z, stride, log2n, FFT_INVERSE);
    ztoc(&s.z, stride, reinterpret_cast<DSPComplex*>(out.data()), 2, half);
    const double twoN = 2.0 * double(n);
    // Dividing by 2N first brings the error back to the scale of the input, so the tolerance needs
    // no peak value, just the factor for the size.
    for (size_t t = 0; t < n; ++t) ASSERT_NEAR(out[t] / twoN, x[t], 2e-6 * double(log2n)) << "sample " << t;
    destroy_fftsetup(setup);
}

// Sizes from 8 to 4096 points at stride 1, then 256 points at stride 2 and 1024 at stride 3. The
// forward test builds its set-up for 2^12, so a larger size here needs that number raised too, or
// the transform would be ignored as too big.
std::vector<Case> cases() {
    std::vector<Case> c;
    for (vDSP_Length l = 3; l <= 12; ++l) c.push_back({l, 1});
    c.push_back({8, 2});
    c.push_back({10, 3});
    return c;
}

// GoogleTest wants unique names made of letters, digits and underscores. The case {8, 2} becomes
// N256_stride2, so two cases with the same size and stride would clash.
INSTANTIATE_TEST_SUITE_P(Sizes, VdspTransform, ::testing::ValuesIn(cases()), [](const auto& info) {
    std::string name = "N";
    name += std::to_string(1u << info.param.log2n);
    name += "_stride";
    name += std::to_string(info.param.stride);
    return name;
});

// A refused set-up is reported as a null pointer: for a size of one point, for a size just past
// the limit and for radices other than 2. Destroying a null set-up must simply return.
TEST(VdspSetup, RefusesWhatItCannotServe) {
    EXPECT_EQ(create_fftsetup(0, kFFTRadix2), nullptr);
    EXPECT_EQ(create_fftsetup(kTamblorFFTMaxLog2 + 1, kFFTRadix2), nullptr);
    EXPECT_EQ(create_fftsetup(8, kFFTRadix3), nullptr);
    EXPECT_EQ(create_fftsetup(8, kFFTRadix5), nullptr);
    destroy_fftsetup(nullptr);
}

TEST(VdspSetup, IgnoresSizesBeyondTheSetupAndBadArguments) {
    FFTSetup setup = create_fftsetup(4, kFFTRadix2);
    ASSERT_NE(setup, nullptr);
    // Larger than the 16 slots a 32-point transform would use, so a call that ran after all would
    // stay inside the arrays and show up as changed values.
    std::vector<float> re(64, 1.0f), im(64, 2.0f);
    DSPSplitComplex z{re.data(), im.data()};
    fft_zrip(setup, &z, 1, 5, FFT_FORWARD);  // larger than the set-up
    // The bad arguments come one at a time, here a size of 2^0, then a zero stride, an unknown
    // direction and a null set-up. The rest of each call is usable, so no second fault can hide a
    // lost check.
    fft_zrip(setup, &z, 1, 0, FFT_FORWARD);
    fft_zrip(setup, &z, 0, 3, FFT_FORWARD);
    fft_zrip(setup, &z, 1, 3, 0);
    fft_zrip(nullptr, &z, 1, 3, FFT_FORWARD);
    for (size_t k = 0; k < 64; ++k) {
        ASSERT_EQ(re[k], 1.0f);
        ASSERT_EQ(im[k], 2.0f);
    }
    destroy_fftsetup(setup);
}

// Two points fill a single split slot, which holds nothing but bin 0 and the Nyquist bin, so no
// ordinary bins are involved. Going back gives 8 + 4 = 12 and 8 - 4 = 4, which is 2N = 4 times the
// input {3, 1}.
TEST(VdspSetup, SmallestSizeIsTwoPoints) {
    FFTSetup setup = create_fftsetup(1, kFFTRadix2);
    ASSERT_NE(setup, nullptr);
    float re = 3.0f, im = 1.0f;  // x = {3, 1}
    DSPSplitComplex z{&re, &im};
    fft_zrip(setup, &z, 1, 1, FFT_FORWARD);
    EXPECT_FLOAT_EQ(re, 8.0f);  // 2·(3 + 1)
    EXPECT_FLOAT_EQ(im, 4.0f);  // 2·(3 − 1)
    fft_zrip(setup, &z, 1, 1, FFT_INVERSE);
    EXPECT_FLOAT_EQ(re, 12.0f);  // 2N·x
    EXPECT_FLOAT_EQ(im, 4.0f);
    destroy_fftsetup(setup);
}

TEST(VdspPacking, CtozAndZtocHonourBothStrides) {
    // Every third interleaved pair into every second split slot and back.
    std::vector<float> c(6 * 4);
    // Each float holds its own index, so a wrong value tells directly where it was read from.
    for (size_t j = 0; j < c.size(); ++j) c[j] = float(j);
    std::vector<float> re(8, -1.0f), im(8, -1.0f);
    DSPSplitComplex z{re.data(), im.data()};
    ctoz(reinterpret_cast<const DSPComplex*>(c.data()), 6, &z, 2, 4);
    // Pair k starts at float 6k and lands in slot 2k: for k = 3, floats 18 and 19 go to re[6] and
    // im[6]. The odd slots must keep their -1.
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(re[2 * k], float(6 * k));
        EXPECT_EQ(im[2 * k], float(6 * k + 1));
        EXPECT_EQ(re[2 * k + 1], -1.0f);
    }
    std::vector<float> back(c.size(), -5.0f);
    ztoc(&z, 2, reinterpret_cast<DSPComplex*>(back.data()), 6, 4);
    // Only the first two floats of each group of six are written back. The other four must keep
    // the -5.
    for (size_t j = 0; j < back.size(); ++j) EXPECT_EQ(back[j], (j % 6) < 2 ? c[j] : -5.0f) << j;
}

// The packed transforms are the split ones with the copies left out: the same floats, whatever the frame's
// alignment (the transform reads and writes an aligned frame in place of its own buffers) and also for a
// size below the set-up's.
TEST(VdspPacked, SameFloatsAsSplitTransformAndPacking) {
    struct PackedCase {
        vDSP_Length setupLog2, log2n;
        size_t offset;  // floats past a 64-byte boundary
    };
    // The row {1, 1} has no ordinary bins, so the packing loops below do not run. Offsets 1, 3 and
    // 4 put the frame 4, 12 and 16 bytes past the boundary, and {12, 8} and {11, 10} use a set-up
    // larger than the transform.
    const PackedCase table[] = {{1, 1, 0},   {3, 3, 0},   {10, 10, 0}, {10, 10, 1},
                                {10, 10, 4}, {12, 12, 0}, {12, 8, 0},  {11, 10, 3}};
    tamblor::test::Noise noise(tamblor::test::seed());
    SCOPED_TRACE(tamblor::test::seedText());
    for (const auto& [setupLog2, log2n, offset] : table) {
        SCOPED_TRACE("setup 2^" + std::to_string(setupLog2) + ", size 2^" + std::to_string(log2n) + ", offset " +
                     std::to_string(offset));
        const size_t n = size_t(1) << log2n, half = n / 2;
        FFTSetup setup = create_fftsetup(setupLog2, kFFTRadix2);
        ASSERT_NE(setup, nullptr);
        // Reaching the boundary takes at most 15 floats and the largest offset is 4, so 32 spare
        // floats are enough. An offset above 17 in the table would need more.
        std::vector<float> store(n + 32);
        // Counts the floats up to the next 64-byte boundary: an address 4 floats past one needs 12
        // more. The outer % 16 turns a full 16 into 0 when the store is already aligned.
        float* frame = store.data() + (16 - (reinterpret_cast<uintptr_t>(store.data()) / 4) % 16) % 16 + offset;
        std::vector<float> x(n);
        noise.fill(x);
        std::copy(x.begin(), x.end(), frame);

        std::vector<float> re(half), im(half), expected(n);
        DSPSplitComplex z{re.data(), im.data()};
        ctoz(reinterpret_cast<const DSPComplex*>(x.data()), 2, &z, 1, half);
        fft_zrip(setup, &z, 1, log2n, FFT_FORWARD);
        // Packed order is the real parts of bins 0 to half, then the imaginary parts running
        // backwards, bin k at n - k. For n = 8 that is r0 r1 r2 r3 r4 i3 i2 i1.
        std::copy(re.begin(), re.end(), expected.begin());
        expected[half] = im[0];
        for (size_t k = 1; k < half; ++k) expected[n - k] = im[k];
        std::vector<float> packed(n, 777.0f);
        fft_forward_packed(setup, frame, packed.data(), log2n);
        // Compares bits, not values, so even 0 against -0 fails. A change to the arithmetic or its
        // rounding must therefore reach the split and packed transforms alike.
        ASSERT_EQ(std::memcmp(packed.data(), expected.data(), sizeof(float) * n), 0);
        ASSERT_TRUE(std::equal(x.begin(), x.end(), frame)) << "the frame is only read";

        // Fresh noise replaces the forward result, so the inverse is tested on a spectrum of its
        // own. The copy serves to show later that the calls left it alone.
        noise.fill(packed);
        const std::vector<float> spectrum = packed;
        // Undoes the packed order for the split transform, which supplies the expected samples.
        std::copy(packed.begin(), packed.begin() + long(half), re.begin());
        im[0] = packed[half];
        for (size_t k = 1; k < half; ++k) im[k] = packed[n - k];
        fft_zrip(setup, &z, 1, log2n, FFT_INVERSE);
        std::vector<float> time(n);
        ztoc(&z, 1, reinterpret_cast<DSPComplex*>(time.data()), 2, half);
        // Overwrites the input samples still in the frame, so nothing left from the forward step
        // can pass for output.
        std::fill_n(frame, n, 777.0f);
        fft_inverse_packed(setup, packed.data(), frame, log2n);
        ASSERT_EQ(std::memcmp(frame, time.data(), sizeof(float) * n), 0);
        ASSERT_EQ(packed, spectrum) << "the spectrum is only read";

        // Scaled on the way in: as scaling a copy bin by bin (bin k's real part and its imaginary part at
        // n - k alike), then transforming it.
        std::vector<float> gains(half + 1);
        noise.fill(gains);
        std::vector<float> scaled = packed;
        // This loop covers the slots of the real parts, including the Nyquist bin at half. The
        // next one covers the imaginary parts and leaves out k = half, since n - half is the same
        // slot and would be scaled twice.
        for (size_t k = 0; k <= half; ++k) scaled[k] *= gains[k];
        for (size_t k = 1; k < half; ++k) scaled[n - k] *= gains[k];
        // Builds the expected result with the unscaled inverse, which was compared with the split
        // transform just above.
        fft_inverse_packed(setup, scaled.data(), time.data(), log2n);
        std::fill_n(frame, n, 777.0f);
        const std::vector<float> gainsSent = gains;
        fft_inverse_packed_scaled(setup, packed.data(), gains.data(), frame, log2n);
        ASSERT_EQ(std::memcmp(frame, time.data(), sizeof(float) * n), 0);
        ASSERT_EQ(packed, spectrum);
        ASSERT_EQ(gains, gainsSent);
        destroy_fftsetup(setup);
    }
}

TEST(VdspPacked, IgnoresSizesBeyondTheSetupAndNullArguments) {
    FFTSetup setup = create_fftsetup(4, kFFTRadix2);
    ASSERT_NE(setup, nullptr);
    // Long enough for the refused 32-point size, and filled with two different values so that a
    // write to either array, or a copy between them, is noticed at the end.
    std::vector<float> a(32, 1.0f), b(32, 2.0f);
    for (vDSP_Length log2n : {vDSP_Length(0), vDSP_Length(5)}) {
        fft_forward_packed(setup, a.data(), b.data(), log2n);
        fft_inverse_packed(setup, a.data(), b.data(), log2n);
    }
    fft_forward_packed(nullptr, a.data(), b.data(), 3);
    fft_inverse_packed(nullptr, a.data(), b.data(), 3);
    fft_forward_packed(setup, nullptr, b.data(), 3);
    fft_inverse_packed(setup, a.data(), nullptr, 3);
    for (vDSP_Length log2n : {vDSP_Length(0), vDSP_Length(5)})
        fft_inverse_packed_scaled(setup, a.data(), a.data(), b.data(), log2n);
    fft_inverse_packed_scaled(nullptr, a.data(), a.data(), b.data(), 3);
    // Gains are required: without them the call does nothing and does not fall back to an unscaled
    // transform.
    fft_inverse_packed_scaled(setup, a.data(), nullptr, b.data(), 3);
    fft_inverse_packed_scaled(setup, a.data(), a.data(), nullptr, 3);
    EXPECT_EQ(a, std::vector<float>(32, 1.0f));
    EXPECT_EQ(b, std::vector<float>(32, 2.0f));
    destroy_fftsetup(setup);
}

}  // namespace
