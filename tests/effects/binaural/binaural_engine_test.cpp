// The block engine against an independent double-precision convolution, and its block, crossfade,
// slew, LFO, bypass and meter behaviour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <span>
#include <vector>

#include "binaural.h"
#include "testsupport.h"

namespace {

using tamblor::test::forEachBlock;
using tamblor::test::Noise;

// Both channels are as long as the input, so out.left[n] lines up with in[n] and the effect's
// latency shows as an index offset of 128.
struct Stereo {
    std::vector<float> left, right;
};

// Feeds the input through in host buffers cut by the pattern. All state stays in fx, so successive
// calls continue one stream. The outputs start at zero, so accumulating into them gives the plain
// signal too.
Stereo run(binaural& fx, const std::vector<float>& in, const std::vector<size_t>& pattern, bool replace = true) {
    Stereo out{std::vector<float>(in.size()), std::vector<float>(in.size())};
    forEachBlock(in.size(), pattern, [&](size_t off, size_t n) {
        // The host interface takes non-const pointers. Callers compare against the input
        // afterwards, so the effect must only read it here.
        float* ins[1] = {const_cast<float*>(in.data()) + off};
        float* outs[2] = {out.left.data() + off, out.right.data() + off};
        if (replace)
            fx.processReplacing(ins, outs, VstInt32(n));
        else
            fx.process(ins, outs, VstInt32(n));
    });
    return out;
}

// The salt gives each use its own sequence, while the shared seed lets a failing run be repeated.
std::vector<float> noise(size_t n, uint32_t salt) {
    std::vector<float> v(n);
    Noise(tamblor::test::seed() + salt, 0.5f).fill(v);
    return v;
}

// Settles the engine at a fixed angle: the LFO stopped and enough silent blocks for any slew.
void settle(binaural& fx, float azimuth) {
    // A running LFO would overwrite the azimuth set on the next line at each block.
    fx.lfoSpeed = 0;
    fx.azimuth = azimuth;
    // At one degree per block the longest slew, half a circle, takes 180 blocks. The 20 left over
    // let the crossfade start and end on the same pair, and the silence empties the input history.
    run(fx, std::vector<float>(200 * 128), {128});
}

struct ConvolutionCase {
    int filterSet;
    float azimuth;
    float gainParameter;
};

class BinauralEngineConvolution : public ::testing::TestWithParam<ConvolutionCase> {};

// The engine's own interpolated pair feeds a plain time-domain sum, so this checks the block
// convolution and its scaling, not the table lookup.
TEST_P(BinauralEngineConvolution, EqualsDirectConvolutionOneBlockLate) {
    const auto c = GetParam();
    SCOPED_TRACE(tamblor::test::seedText());
    binaural fx(nullptr);
    // The set number doubles as the parameter value: 0 falls below the switch point of one half
    // and 1 above it.
    fx.setParameter(binaural::kFilterNumber, float(c.filterSet));
    fx.setParameter(binaural::kGain, c.gainParameter);
    settle(fx, c.azimuth);

    // The pair the engine renders, as 128-tap responses in double precision.
    std::vector<float> hl(256), hr(256);
    // The pair is taken at the angle actually rendered, which is kept in 0 to 360: an azimuth of
    // -135 is rendered at 225.
    interpolateImpulseResponses(c.filterSet ? fx.tableTwo : fx.tableOne, fx.renderAngle, hl.data(), hr.data());
    const double scale = 8.0 * double(c.filterSet ? fx.tableTwo.inputGain : fx.tableOne.inputGain) * double(fx.gain);

    const auto x = noise(24 * 128, 1);
    // Since 333 is not a multiple of 128, engine blocks begin and end inside host buffers.
    const auto out = run(fx, x, {333});
    double peak = 0;
    std::vector<double> el(x.size()), er(x.size());
    for (size_t n = 128; n < x.size(); ++n) {
        double l = 0, r = 0;
        const size_t m = n - 128;
        // The sum stops at the start of x because settle left only silence before it. For n = 130,
        // m is 2 and just taps 0 to 2 contribute.
        for (size_t k = 0; k < 128 && k <= m; ++k) {
            l += double(x[m - k]) * hl[k];
            r += double(x[m - k]) * hr[k];
        }
        el[n] = scale * l;
        er[n] = scale * r;
        // One peak over both ears sets the tolerance, so quiet samples and the quieter ear are
        // judged against the loudest expected value.
        peak = std::max({peak, std::fabs(el[n]), std::fabs(er[n])});
    }
    // The first block out still belongs to the silence from settle, so it must be exactly zero,
    // not merely small.
    for (size_t n = 0; n < 128; ++n) {
        ASSERT_EQ(out.left[n], 0.0f);
        ASSERT_EQ(out.right[n], 0.0f);
    }
    for (size_t n = 128; n < x.size(); ++n) {
        ASSERT_NEAR(out.left[n], el[n], 2e-5 * peak) << "sample " << n;
        ASSERT_NEAR(out.right[n], er[n], 2e-5 * peak) << "sample " << n;
    }
}

// The cases mix both filter sets, several gains, negative azimuths that wrap, and 92.5, which the
// slew can reach only with a last step shorter than a degree.
INSTANTIATE_TEST_SUITE_P(Angles, BinauralEngineConvolution,
                         ::testing::Values(ConvolutionCase{0, 0.0f, 0.5f}, ConvolutionCase{0, 92.5f, 0.75f},
                                           ConvolutionCase{0, -135.0f, 0.25f}, ConvolutionCase{1, 15.0f, 0.5f},
                                           ConvolutionCase{1, -100.0f, 1.0f}));

// A unit impulse makes the second output block the impulse response itself, so no settling and no
// reference convolution are needed.
TEST(BinauralEngine, FirstBlocksAfterConstructionAreAlreadyExact) {
    // Construction leaves the pair for 0 degrees in slot A and fades to the same pair in slot B.
    binaural fx(nullptr);
    std::vector<float> x(512, 0.0f);
    x[0] = 1.0f;
    const auto out = run(fx, x, {512});
    std::vector<float> hl(256), hr(256);
    interpolateImpulseResponses(fx.tableOne, 0.0f, hl.data(), hr.data());
    // The gain factor is left out because the default gain is 0 dB, a factor of one.
    const float scale = 8.0f * fx.tableOne.inputGain;
    for (size_t n = 0; n < 128; ++n) ASSERT_EQ(out.left[n], 0.0f);
    for (size_t n = 0; n < 128; ++n) {
        ASSERT_NEAR(out.left[128 + n], scale * hl[n], 1e-6f) << n;
        ASSERT_NEAR(out.right[128 + n], scale * hr[n], 1e-6f) << n;
    }
    // The response has 128 taps, so it ends with sample 255. A tail wrapped round by the block
    // transform would show up here.
    for (size_t n = 256; n < 512; ++n) ASSERT_NEAR(out.left[n], 0.0f, 1e-6f);
}

// The angle must advance per engine block and not per host call; otherwise a moving LFO would make
// the output depend on the buffer sizes. That is why the comparison is exact.
TEST(BinauralEngine, HostBufferSizesDoNotChangeTheOutput) {
    const auto x = noise(40 * 128, 2);
    auto make = [] {
        auto fx = std::make_unique<binaural>(nullptr);
        fx->setParameter(binaural::kLfoSpeed, 0.95f);  // the angle moves every block
        fx->setParameter(binaural::kPointValue1 + 3, 0.9f);
        return fx;
    };
    auto ref = make();
    const auto whole = run(*ref, x, {x.size()});
    // The patterns cover single samples, sizes just either side of a block, and a large call
    // followed by a shorter one: 4096 of the 5120 samples leave 1024.
    for (const std::vector<size_t>& pattern :
         std::vector<std::vector<size_t>>{{1}, {13, 137}, {1000}, {127, 129}, {4096}}) {
        auto fx = make();
        const auto out = run(*fx, x, pattern);
        ASSERT_EQ(out.left, whole.left) << "pattern starting " << pattern[0];
        ASSERT_EQ(out.right, whole.right) << "pattern starting " << pattern[0];
    }
}

// Three instances with the same settings and input must stay in step, so any difference comes from
// the way the output is written.
TEST(BinauralEngine, AccumulatingAddsWhereReplacingOverwrites) {
    const auto x = noise(10 * 128, 3);
    const auto prefill = noise(10 * 128, 4);
    binaural a(nullptr), b(nullptr), c(nullptr);
    for (binaural* fx : {&a, &b, &c}) fx->setParameter(binaural::kLfoSpeed, 0.7f);
    const auto replaced = run(a, x, {200});

    Stereo acc{prefill, prefill};
    forEachBlock(x.size(), {200}, [&](size_t off, size_t n) {
        float* ins[1] = {const_cast<float*>(x.data()) + off};
        float* outs[2] = {acc.left.data() + off, acc.right.data() + off};
        b.process(ins, outs, VstInt32(n));
    });
    for (size_t n = 0; n < x.size(); ++n) {
        // Exact equality holds because the effect and the test do the same single float addition
        // on the same two values.
        ASSERT_EQ(acc.left[n], prefill[n] + replaced.left[n]);
        ASSERT_EQ(acc.right[n], prefill[n] + replaced.right[n]);
    }

    // In place: the input buffer is also the left output.
    std::vector<float> io = x, right(x.size());
    // Each input sample has to be read before the output written to the same address replaces it.
    forEachBlock(x.size(), {200}, [&](size_t off, size_t n) {
        float* ins[1] = {io.data() + off};
        float* outs[2] = {io.data() + off, right.data() + off};
        c.processReplacing(ins, outs, VstInt32(n));
    });
    EXPECT_EQ(io, replaced.left);
    EXPECT_EQ(right, replaced.right);
}

TEST(BinauralEngine, BypassDelaysTheDryInputAndFreezesTheLfo) {
    binaural fx(nullptr);
    // The LFO is set to full speed so that a position still advancing under bypass would be
    // noticed.
    fx.setParameter(binaural::kLfoSpeed, 1.0f);
    fx.setBypass(true);
    const float azimuth = fx.azimuth, position = fx.lfoPosition;
    const auto x = noise(6 * 128, 5);
    const auto out = run(fx, x, {77});
    for (size_t n = 0; n < 128; ++n) ASSERT_EQ(out.left[n], 0.0f);
    // The dry signal comes out with the same 128 samples of delay as the filtered one, bit for bit
    // and equal in both ears, so the reported latency holds in bypass too.
    for (size_t n = 128; n < x.size(); ++n) {
        ASSERT_EQ(out.left[n], x[n - 128]);
        ASSERT_EQ(out.right[n], x[n - 128]);
    }
    EXPECT_EQ(fx.azimuth, azimuth);
    EXPECT_EQ(fx.lfoPosition, position);
}

TEST(BinauralEngine, SlewsOneDegreePerBlockTheShortWay) {
    // The target is the azimuth wrapped into 0 to 360, as -170 becomes 190. An exact half circle
    // turns downward: from 0 to 180 the first step gives 359. From 10.5 to 10 less than a degree
    // is left, so one step lands on the target.
    struct Case {
        float from, azimuth, target;
        int blocks;
        float secondStep;  // where the angle is after one block
    } cases[] = {
        {0, 90, 90, 90, 1},      {170, -170, 190, 20, 171}, {350, 10, 10, 20, 351},
        {0, 180, 180, 180, 359}, {10.5f, 10, 10, 1, 10},    {90, 90, 90, 0, 90},
    };
    for (const auto& c : cases) {
        binaural fx(nullptr);
        fx.lfoSpeed = 0;
        // Writing the fields directly starts the slew anywhere, and calling updatePosition alone
        // steps one block without audio.
        fx.renderAngle = c.from;
        fx.azimuth = c.azimuth;
        int blocks = 0;
        // The limit of 400 turns a slew that overshoots or circles for ever into a failed count
        // instead of a hang. The case that starts on its target skips the loop, so its secondStep
        // is not checked.
        while (fx.renderAngle != c.target && blocks < 400) {
            fx.updatePosition();
            if (blocks == 0) {
                EXPECT_EQ(fx.renderAngle, c.secondStep) << c.from << " -> " << c.azimuth;
            }
            ++blocks;
            // The upper end is open: going from 350 to 10, the tenth step must give 0 and not 360.
            ASSERT_TRUE(fx.renderAngle >= 0 && fx.renderAngle < 360);
        }
        EXPECT_EQ(blocks, c.blocks) << c.from << " -> " << c.azimuth;
    }
}

TEST(BinauralEngine, CrossfadeRunsFromThePreviousPairToTheNew) {
    binaural fx(nullptr);
    settle(fx, 0);
    fx.azimuth = 90;  // the rendered angle now moves one degree per block
    std::vector<float> x(256, 0.0f);
    // Only the first block carries sound. Its output fills the second block, so that block shows a
    // single crossfade.
    Noise(11, 0.5f).fill(std::span<float>(x.data(), 128));
    const auto out = run(fx, x, {256});
    // Two blocks were processed. The noise was rendered in the first, at 1 degree; the second
    // moved on to 2.
    ASSERT_EQ(fx.renderAngle, 2.0f);

    // The block's own pair (1 degree) fades in over the block's pair before it (0 degrees).
    std::vector<float> oldL(256), oldR(256), newL(256), newR(256);
    interpolateImpulseResponses(fx.tableOne, 0.0f, oldL.data(), oldR.data());
    interpolateImpulseResponses(fx.tableOne, 1.0f, newL.data(), newR.data());
    const double scale = 8.0 * double(fx.tableOne.inputGain);
    double peak = 0;
    std::vector<double> el(128), er(128);
    for (size_t h = 0; h < 128; ++h) {
        double ol = 0, orr = 0, nl = 0, nr = 0;
        // Silence came before the noise, so taps beyond h have nothing to multiply and the sum can
        // stop there.
        for (size_t k = 0; k <= h; ++k) {
            ol += double(x[h - k]) * oldL[k];
            orr += double(x[h - k]) * oldR[k];
            nl += double(x[h - k]) * newL[k];
            nr += double(x[h - k]) * newR[k];
        }
        // The weight starts at 0 and ends at 127/128, so the first sample is purely the old pair
        // and the last is not yet quite the new one. At h = 64 both count half.
        const double c = double(h) / 128.0;
        el[h] = scale * (ol + (nl - ol) * c);
        er[h] = scale * (orr + (nr - orr) * c);
        peak = std::max({peak, std::fabs(el[h]), std::fabs(er[h])});
    }
    for (size_t h = 0; h < 128; ++h) {
        ASSERT_NEAR(out.left[128 + h], el[h], 2e-5 * peak) << h;
        ASSERT_NEAR(out.right[128 + h], er[h], 2e-5 * peak) << h;
    }
}

TEST(BinauralEngine, LfoRunsAlongItsSegmentAndSnapsToThePointItPasses) {
    // Points 3 and 4 hold 0.2 and 0.95: the short way between them runs down through 0, a quarter turn
    // over a seventh of the time axis.
    const float values[8] = {0.05f, 0.3f, 0.2f, 0.95f, 0.1f, 0.6f, 0.65f, 0.4f};
    // The value falls a quarter turn in a seventh of the axis, which is 1.75 turns or 630 degrees
    // per unit of time. At 128/44100 per block that is about -1.829 degrees.
    const double rate = -0.25 * 7.0 * 360.0 * 128.0 / 44100.0;  // degrees per block at speed 1
    const double step = 128.0 / 44100.0;                        // time per block at speed 1
    // The last two cases start 0.0005 short of a point, well under the step of 0.0029. The first
    // block runs past the point and the second must bring the LFO back exactly onto it.
    struct Case {
        const char* what;
        float position, speed, divide;
        int blocks;
        double azimuth, expectPosition;
    } cases[] = {
        {"forward, divide 2", 2.5f / 7, 1.0f, 0.1f, 1, -153.0 + 0.5 * rate, 2.5 / 7 + 0.5 * step},
        {"backward", 2.5f / 7, 0.0f, 0.0f, 1, -153.0 - rate, 2.5 / 7 - step},
        {"forward past point 4", 3.0f / 7 - 0.0005f, 1.0f, 0.0f, 2, 0.95 * 360 - 180, 3.0 / 7},
        {"backward past point 3", 2.0f / 7 + 0.0005f, 0.0f, 0.0f, 2, 0.2 * 360 - 180, 2.0 / 7},
    };
    for (const auto& c : cases) {
        binaural fx(nullptr);
        // The order matters: the position derives the azimuth from the envelope, so the points
        // come first, and setting the position stops the LFO, so the speed comes last.
        for (int k = 0; k < 8; ++k) fx.setParameter(binaural::kPointValue1 + k, values[k]);
        fx.setParameter(binaural::kLfoDivide, c.divide);
        fx.setParameter(binaural::kLfoPosition, c.position);
        fx.setParameter(binaural::kLfoSpeed, c.speed);
        if (c.blocks == 1) {
            EXPECT_NEAR(fx.azimuth, -153.0, 1e-3) << c.what;  // 1.075 turns from the envelope
        }
        for (int b = 0; b < c.blocks; ++b) fx.updatePosition();
        EXPECT_NEAR(fx.azimuth, c.azimuth, 1e-3) << c.what;
        EXPECT_NEAR(fx.lfoPosition, c.expectPosition, 1e-6) << c.what;
    }
}

TEST(BinauralEngine, TempoLockFromTheLastSegmentKeepsTheLfoOnTheEnvelope) {
    binaural fx(nullptr);
    fx.setParameter(binaural::kLfoTempo, 1.0f);
    fx.hostTempo = 120;
    fx.setParameter(binaural::kLfoPosition, 0.9f);  // derived at speed 0: from point 8 to point 7
    EXPECT_EQ(fx.segmentFrom, 7);
    fx.updatePosition();  // the lock makes the speed positive: the LFO wraps to point 1
    EXPECT_EQ(fx.segmentFrom, 0);
    EXPECT_EQ(fx.segmentTo, 1);
    EXPECT_EQ(fx.lfoPosition, 0.0f);
    EXPECT_EQ(fx.azimuth, -180.0f);
    float last = fx.lfoPosition;
    // At 120 beats per minute a block advances 2 * 128/44100, about 0.0058, so 2000 blocks run
    // through the envelope about eleven times and wrap again and again.
    for (int b = 0; b < 2000; ++b) {
        fx.updatePosition();
        ASSERT_TRUE(fx.segmentFrom >= 0 && fx.segmentFrom <= 7 && fx.segmentTo >= 0 && fx.segmentTo <= 7);
        // The position may pass 1 by one step before the next block wraps it, hence the limit
        // slightly above 1.
        ASSERT_TRUE(fx.lfoPosition >= 0 && fx.lfoPosition <= 1.01f);
        // Twenty steps of 0.0058 come to 0.116, still short of point 2 at 0.143, so no snap or
        // wrap can interrupt the steady rise.
        if (b < 20) {
            EXPECT_GT(fx.lfoPosition, last);
        }
        last = fx.lfoPosition;
    }
    // Running backward from point 1 with the pair left as the other direction set it.
    fx.lfoSpeed = -1;
    fx.segmentFrom = 0;
    fx.segmentTo = 1;
    fx.lfoPosition = 0.05f;
    fx.updatePosition();
    EXPECT_EQ(fx.segmentFrom, 7);
    EXPECT_EQ(fx.segmentTo, 6);
    EXPECT_EQ(fx.lfoPosition, 1.0f);
}

TEST(BinauralEngine, TempoLockRunsAtBeatsPerSecondOverTheDivide) {
    for (int divide : {1, 3}) {
        binaural fx(nullptr);
        fx.setParameter(binaural::kLfoSpeed, 0.25f);  // backward
        // The extra 0.01 keeps the truncation away from a boundary: for a divide of 3, 0.21 * 10
        // truncates to 2, plus 1.
        fx.setParameter(binaural::kLfoDivide, float(divide - 1) / 10.0f + 0.01f);
        ASSERT_EQ(fx.lfoDivide, divide);
        fx.setParameter(binaural::kLfoTempo, 1.0f);
        fx.hostTempo = 120;
        // Set as a field, because the parameter would stop the LFO and lose the backward sign this
        // test depends on.
        fx.lfoPosition = 0.5f;
        fx.segmentFrom = 4;  // between points 4 and 5, moving down
        fx.segmentTo = 3;
        fx.updatePosition();
        // 120 beats per minute are 2 per second, with the sign of the earlier speed kept. The
        // divide is not part of lfoSpeed but shortens the step: for 3 the position falls by about
        // 0.00194.
        EXPECT_EQ(fx.lfoSpeed, -2.0f);
        EXPECT_NEAR(fx.lfoPosition, 0.5f - 2.0f * 128.0f / 44100.0f / float(divide), 1e-6f);
    }
}

// A host callback is a plain function without a context of its own, so the time it hands out lives
// in a global that the tests change between calls.
VstTimeInfo gTime{};
VstIntPtr timeHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    if (opcode == audioMasterVersion) return 2400;
    if (opcode == audioMasterGetTime) return reinterpret_cast<VstIntPtr>(&gTime);
    return 0;
}
// As the RTAS shell answers: every request goes back to the effect's own dispatcher.
VstIntPtr reflectingHost(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    // Without an effect there is no dispatcher to pass the request to, so the answer is 0.
    return e ? e->dispatcher(e, opcode, index, value, ptr, opt) : 0;
}

TEST(BinauralEngine, TempoLockAsksTheHostForItsTempo) {
    gTime = {};
    gTime.tempo = 135;
    gTime.flags = kVstTempoValid;
    std::vector<float> x(64), l(64), r(64);
    float* ins[1] = {x.data()};
    float* outs[2] = {l.data(), r.data()};
    {
        binaural fx(timeHost);
        fx.processReplacing(ins, outs, 64);
        EXPECT_EQ(fx.hostTempo, 0.0f);  // not asked while the lock is off
        fx.setParameter(binaural::kLfoTempo, 1.0f);
        fx.processReplacing(ins, outs, 64);
        EXPECT_EQ(fx.hostTempo, 135.0f);
        gTime.flags = 0;  // a tempo the host does not vouch for is not taken
        gTime.tempo = 60;
        fx.process(ins, outs, 64);
        EXPECT_EQ(fx.hostTempo, 135.0f);
    }
    {
        // The request for the time comes back through the effect's dispatcher, where its number is
        // read as an effect opcode. The reply is no time record, and the tempo already in
        // hostTempo must survive.
        binaural fx(reflectingHost);
        fx.resume();
        fx.setParameter(binaural::kLfoTempo, 1.0f);
        fx.hostTempo = 90;  // written by the shell before each render
        fx.processReplacing(ins, outs, 64);
        EXPECT_EQ(fx.hostTempo, 90.0f);
    }
}

TEST(BinauralEngine, PeaksAreSignedAndDecayPerBlock) {
    binaural fx(nullptr);
    // The peak follows the largest signed value, not the magnitude, so a wholly negative block
    // leaves the meter at 0.
    std::vector<float> x(128, -0.5f);
    run(fx, x, {128});
    EXPECT_EQ(fx.getMeterLevel(0), 0.0f);
    x.assign(128, 0.0f);
    x[5] = 0.8f;
    // The split into 100 and 28 makes one engine block of two host calls, and the peak must decay
    // once: 0.8 * 0.99555 = 0.79644.
    run(fx, x, {100, 28});
    EXPECT_EQ(fx.inputPeak, 0.8f * 0.99555f);
    run(fx, std::vector<float>(128), {128});
    EXPECT_EQ(fx.inputPeak, 0.8f * 0.99555f * 0.99555f);
    EXPECT_GT(fx.leftPeak, 0.0f);
    EXPECT_EQ(fx.getVu(), std::max(fx.leftPeak, fx.rightPeak));
    EXPECT_EQ(fx.vu, fx.getVu());
    EXPECT_EQ(fx.getMeterLevel(1), fx.leftPeak);
    EXPECT_EQ(fx.getMeterLevel(2), fx.rightPeak);
}

TEST(BinauralEngine, SuspendClearsTheDisplayButKeepsTheAudio) {
    const auto x = noise(1000, 6);
    binaural a(nullptr), b(nullptr);
    const auto ref = run(a, x, {1000});
    // 300 samples are two blocks and 44 more, so suspend arrives with a block partly filled. Those
    // 44 samples must survive for the continuation to match the uninterrupted run.
    auto first = std::vector<float>(x.begin(), x.begin() + 300);
    auto rest = std::vector<float>(x.begin() + 300, x.end());
    const auto o1 = run(b, first, {300});
    b.suspend();
    EXPECT_EQ(b.inputPeak, 0.0f);
    EXPECT_EQ(b.getVu(), 0.0f);
    for (int k = 0; k < 256; ++k) ASSERT_EQ(b.inputSpectrum[k], 0.0f);
    b.resume();
    const auto o2 = run(b, rest, {700});
    for (size_t n = 0; n < 700; ++n) ASSERT_EQ(o2.left[n], ref.left[300 + n]);
}

TEST(BinauralEngine, SpectraAreTwiceTheTransformInHalfComplexForm) {
    binaural fx(nullptr);
    std::vector<float> x(128, 0.0f);
    x[0] = 0.5f;
    run(fx, x, {128});
    // An impulse at sample 0 has the same real value in every bin, so this one number is expected
    // right across the spectrum.
    const float dc = 2.0f * 0.5f * fx.inputScale * fx.tableOne.inputGain;
    for (int k = 0; k <= 128; ++k) ASSERT_NEAR(fx.inputSpectrum[k], dc, 1e-7f) << k;
    // Half-complex order keeps the real parts at 0 to 128 and the imaginary part of bin k at 256 -
    // k. An impulse at sample 0 has no imaginary part.
    for (int k = 129; k < 256; ++k) ASSERT_NEAR(fx.inputSpectrum[k], 0.0f, 1e-7f) << k;
    // The display holds the input spectrum times slot A's left filter.
    const float* hs = fx.filterSpectrum[0];
    // The input spectrum is real here, so the complex product reduces to scaling both parts by dc.
    // Bins 0 and 128 have no imaginary partner and are left out.
    for (int k = 1; k < 128; ++k) {
        ASSERT_NEAR(fx.displayLeft[k], hs[k] * dc, 1e-6f);
        ASSERT_NEAR(fx.displayLeft[256 - k], hs[256 - k] * dc, 1e-6f);
    }
}

TEST(BinauralEngine, HostileParametersAndTempoKeepTheOutputFinite) {
    SCOPED_TRACE(tamblor::test::seedText());
    Noise rnd(tamblor::test::seed() + 7);
    binaural fx(nullptr);
    const float values[] = {std::nanf(""), INFINITY, -INFINITY, -1.0f, -0.15f, 1.5f, 0.0f, 1.0f, 0.5f, 0.93f};
    const float tempi[] = {std::nanf(""), INFINITY, -120.0f, 1e30f, 0.0f, 120.0f, 3000.0f};
    std::vector<float> in(4096), l(4096), r(4096);
    for (int round = 0; round < 300; ++round) {
        // The range -2 to 27 reaches past both ends of the parameter list, so calls with unknown
        // indices are mixed in.
        const VstInt32 index = VstInt32(rnd.nextInt() % 30) - 2;
        fx.setParameter(index, values[rnd.nextInt() % 10]);
        if (round % 7 == 0) fx.hostTempo = tempi[rnd.nextInt() % 7];
        const int n = 1 + int(rnd.nextInt() % 700);
        Noise(round + 1u).fill(std::span<float>(in.data(), size_t(n)));
        float* ins[1] = {in.data()};
        float* outs[2] = {l.data(), r.data()};
        fx.processReplacing(ins, outs, n);
        ASSERT_TRUE(tamblor::test::countValues({l.data(), size_t(n)}).finite()) << "round " << round;
        ASSERT_TRUE(tamblor::test::countValues({r.data(), size_t(n)}).finite()) << "round " << round;
        // Both numbers select one of the eight points, so they must stay within 0 to 7 even after
        // a tempo or speed that is not finite.
        ASSERT_TRUE(fx.segmentFrom >= 0 && fx.segmentFrom <= 7 && fx.segmentTo >= 0 && fx.segmentTo <= 7);
    }
}

}  // namespace
