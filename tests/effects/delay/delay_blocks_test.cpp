// The engine works a control block in stages (control values, reads, filters, writes); here it is
// held to the plain sample-by-sample form of the same algorithm, bit for bit, across the modes that
// take different paths: long and short delays, two heads, random shape, freeze, locks, mono.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "DelayEngine.h"
#include "delayrig.h"
#include "testsupport.h"

namespace {

using namespace dly;
using Values = DelayEngine::Values;

// One sample at a time, every step in the order of the algorithm.
class SampleDelay {
public:
    SampleDelay(uint32_t channels, double rate)
        : channels_(channels),
          rate_(rate),
          lineL_(new float[kLineLength]()),
          lineR_(new float[kLineLength]()),
          ring_(new float[kRingLength]()) {
        // These starting values take part in the bit-for-bit comparison, because the first control
        // block ramps from them to the targets. Depth and auto time start from the zeros of
        // run_{}.
        run_[kTime] = 0.3f;
        run_[kLfoFreq] = 0.2f;
        run_[kFeedback] = 0.5f;
        run_[kMix] = 0.5f;
        run_[kLfoPhase] = 0.75f;
        run_[kResonance] = 0.5f;
        run_[kFilterFreq] = 1.0f;
    }

    // Control blocks are counted by left_ and not by the length of the call, so any slicing of the
    // input gives the same output. A parameter or tempo change inside a block waits for the next
    // start().
    void process(const float* inL, const float* inR, float* outL, float* outR, uint32_t frames, const float* params,
                 double tempo) {
        const bool stereo = channels_ == 2;
        for (uint32_t i = 0; i < frames; ++i) {
            if (left_ == 0) start(params, tempo);
            // In mono the right input pointer is never read. The left sample stands in for it, so
            // x below is twice the input and the envelope has the same scale as for two equal
            // channels.
            const float xL = inL[i], xR = stereo ? inR[i] : xL;
            const float x = xL + xR;
            if (ringIndex_ >= kRingLength) ringIndex_ = 0;
            // The sum of |x| over the ring is kept running: the oldest entry has to come out
            // before its slot is overwritten on the next line. The rounding left in the sum
            // depends on this order too.
            ringSum_ = ringSum_ - ring_[ringIndex_] + std::fabs(x);
            ring_[ringIndex_++] = std::fabs(x);
            // Capped at 1, since the delay below is scaled by 1 - env. A ring sum of 8192 with
            // auto time at 20 gives 0.5 * 20 * 0.06 = 0.6.
            const float env = std::min(1.0f, ringSum_ / 16384.0f * run_[kAutoTime] * 0.06f);

            float f = run_[kLfoFreq];
            // The locked rate is written back, so for the rest of the block the ramp continues
            // from the locked value and each sample locks again.
            if (tgt_[kLfoLock] >= 0.5f && lfoQuantum_ > 0) run_[kLfoFreq] = f = DelayEngine::lock(f, lfoQuantum_);
            const float n = static_cast<float>(kTableLength);
            // Table entries per sample: at 1 Hz and 44100 this is 1048576 / 44100, about 23.8.
            const float inc = static_cast<float>(f / rate_) * n;
            const float depth = run_[kLfoDepth] * 0.01f;
            const float* table = lfoTable(shape_);
            if (!random_) {
                lfo_[0] = table[static_cast<int32_t>(phase_[0])] * depth;
                lfo_[1] = table[static_cast<int32_t>(phase_[1])] * depth;
            } else {
                // The random shape reads no table. Each side moves in a straight line, by a step
                // worked out when its phase last wrapped.
                lfo_[0] += step_[0];
                lfo_[1] += step_[1];
            }
            const float oldRight = phase_[1];
            phase_[0] += inc;
            if (phase_[0] >= n) {
                phase_[0] = DelayEngine::wrapPhase(phase_[0]);
                // The step spreads the way to a new random target over one LFO period, rate / f
                // samples: 8820 of them at 5 Hz and 44100. It is drawn for the table shapes as
                // well, so every wrap uses up a rand() value whatever the shape.
                step_[0] = static_cast<float>((target() - lfo_[0]) * f / rate_);
            }
            // The right phase is always derived from the left one, never advanced by itself. At 90
            // degrees it leads by 262144 entries, a quarter of the table.
            phase_[1] = DelayEngine::wrapPhase(phase_[0] + n * run_[kLfoPhase] / 360.0f);
            // With no increment of its own, the right phase shows its wrap as a drop below its old
            // value. The left draw comes first and mono makes no right draw; another order would
            // give the two sides other rand() values.
            if (stereo && phase_[1] < oldRight) step_[1] = static_cast<float>((target() - lfo_[1]) * f / rate_);
            const bool twoHead = tgt_[kTwoHead] > 0.5f;
            if (twoHead && !random_) {
                for (int h = 2; h < 4; ++h) {
                    // The second head of each channel runs half a table from the first, which is
                    // what makes the two weights in channel() add up to a constant.
                    phase_[h] = DelayEngine::wrapPhase(phase_[h - 2] + n / 2);
                    lfo_[h] = table[static_cast<int32_t>(phase_[h])] * depth;
                }
            } else if (twoHead) {
                for (int h = 2; h < (stereo ? 4 : 3); ++h) {
                    // Without a table the second heads step by the whole depth per sample and fold
                    // back into -depth to depth. From 0 with depth 1 they give 1, then 2 folded to
                    // 0, then 1 again.
                    lfo_[h] += depth;
                    if (lfo_[h] > depth) lfo_[h] -= 2 * depth;
                    if (lfo_[h] < -depth) lfo_[h] += 2 * depth;
                }
            }
            const float span = static_cast<float>(0.001 * run_[kTime] * rate_);
            float d[4];
            for (int h = 0; h < 4; ++h) {
                const float moved = span * lfo_[h] + span;
                // At 10 ms and 44100 span is 441, so with no modulation and no envelope d is 443.
                // An envelope of 1 cancels all but the 2 samples. The sum is formed in double and
                // rounded once, which matters to an exact comparison.
                d[h] = static_cast<float>(static_cast<double>(moved) + 2 - static_cast<double>(moved) * env);
                if (tgt_[kTimeLock] >= 0.5f && timeQuantum_ > 0) d[h] = DelayEngine::lock(d[h], timeQuantum_);
            }
            // Polarity off inverts the feedback: 200 percent gives -2 with it off and 2 with it
            // on.
            const float fb = (tgt_[kPolarity] < 0.5f ? -0.01f : 0.01f) * run_[kFeedback];
            const double mix = run_[kMix];
            for (int c = 0; c < (stereo ? 2 : 1); ++c) {
                float* line = c ? lineR_.get() : lineL_.get();
                const float in = c ? xR : xL;
                const float wet =
                    channel(line, in, fb, d[c], d[c + 2], phase_[c], phase_[c + 2], twoHead, filter_[c], dc_[c]);
                (c ? outR : outL)[i] =
                    static_cast<float>(wet * mix * 0.01 + static_cast<double>(in) * (1 - 0.01 * mix));
            }
            // Both lines share one write position, so it moves only after both channels have read
            // and written.
            write_ = (write_ + 1) & kLineMask;
            for (int id : {kFeedback, kMix, kLfoFreq, kLfoDepth, kAutoTime, kLfoPhase}) run_[id] += ramp_[id];
            run_[kTime] = glide_.advance(run_[kTime], tgt_[kTime]);
            if (--left_ == 0)
                for (int id : {kFeedback, kMix, kLfoFreq, kLfoDepth, kAutoTime, kLfoPhase}) run_[id] = tgt_[id];
        }
    }

private:
    // Takes the parameters for the next 64 samples. Filter coefficients, shape and lock quanta
    // hold still within the block, while the ramped values move towards their targets sample by
    // sample.
    void start(const float* params, double tempo) {
        tgt_ = DelayEngine::clampValues(params);
        for (int id : {kFeedback, kMix, kLfoFreq, kLfoDepth, kAutoTime, kLfoPhase})
            ramp_[id] = (tgt_[id] - run_[id]) * (1.0f / 64);
        glide_.aim(run_[kTime], tgt_[kTime], rate_);
        const float s = tgt_[kLfoShape];
        // The shape is the whole part of the value, so 4.9 picks entry 4. From 5 up the previous
        // table stays selected, and exactly 5 is not yet random.
        if (s < 5) shape_ = static_cast<Shape>(static_cast<int>(s));
        random_ = s > 5;
        const float b = delaydsp::beatsPerSecond(tempo);
        // At 120 beats per minute b is 2, so at 44100 the time quantum is 88200 samples and the
        // LFO quantum 0.5 Hz. A quantum of 0 switches its lock off.
        timeQuantum_ = static_cast<float>(static_cast<double>(b) * rate_);
        lfoQuantum_ = b > 0 ? 1.0f / b : 0.0f;
        coef_ = delaydsp::filterCoefficients(tgt_[kFilterFreq], tgt_[kResonance], rate_);
        left_ = 64;
    }
    // With rand() running from 0 to 2^31 - 1 the bracket lies in -1 up to just under 1, and a draw
    // of 2^30 gives 0. The depth is the ramped one at the moment of the draw.
    float target() const { return static_cast<float>((std::rand() * 0x1p-31 * 2 - 1) * run_[kLfoDepth] * 0.01); }
    // Reads the line, then writes the new sample at write_, and returns the wet signal as read,
    // before filter and saturation.
    float channel(float* line, float in, float fb, float d1, float d2, float ph1, float ph2, bool twoHead,
                  delaydsp::FeedbackFilter& filter, delaydsp::DCBlocker& dc) {
        const int32_t k1 = static_cast<int32_t>(d1);
        const int32_t idx1 = (write_ - k1) & kLineMask;
        // Frozen, the stored sample is copied forward unfiltered and without interpolation, so the
        // last k1 samples repeat without loss and the input reaches only the dry part of the mix.
        if (tgt_[kFreeze] >= 0.5f) return line[write_] = line[idx1];
        // The fraction counts from the older sample towards the newer. A d1 of exactly 443 gives
        // fraction 1, which lands on the sample written 442 steps ago.
        float wet = delaydsp::readCubic(line, kLineMask, idx1, 1.0f - (d1 - static_cast<float>(k1)));
        if (twoHead) {
            const int32_t k2 = static_cast<int32_t>(d2);
            const float wet2 =
                delaydsp::readCubic(line, kLineMask, (write_ - k2) & kLineMask, 1.0f - (d2 - static_cast<float>(k2)));
            const float* tri = lfoTable(kTriangle);
            // Half a table apart the triangle values are opposite, so the weights add up to 2 and
            // the factor 0.5 restores unity. At phase 0 the first head has weight 0 and the second
            // has 2.
            wet = 0.5f * (wet * (1 + tri[static_cast<int32_t>(ph1)]) + wet2 * (1 + tri[static_cast<int32_t>(ph2)]));
        }
        float v = filter.run(coef_, fb * wet + in);
        if (fb > 1.0f) v = dc.run(v, delaydsp::dcPole(rate_));
        line[write_] = delaydsp::saturate(v);
        return wet;
    }

    uint32_t channels_;
    double rate_;
    std::unique_ptr<float[]> lineL_, lineR_, ring_;
    int32_t write_ = 0, ringIndex_ = 0;
    // Samples left in the current control block, carried over from one process() call to the next.
    uint32_t left_ = 0;
    float ringSum_ = 0;
    Shape shape_ = kSine;
    bool random_ = false;
    // Index 0 and 1 are the left and right first heads, 2 and 3 their second heads. Phases are in
    // table entries and must stay below kTableLength, as they are used as indices.
    float phase_[4] = {}, lfo_[4] = {}, step_[2] = {};
    Values tgt_{}, run_{}, ramp_{};
    delaydsp::Glide glide_;
    delaydsp::FilterCoefficients coef_;
    delaydsp::FeedbackFilter filter_[2];
    delaydsp::DCBlocker dc_[2];
    float timeQuantum_ = 0, lfoQuantum_ = 0;
};

Values defaults() { return tamblor::test::defaultValues<Values>(kParams); }

TEST(DelayStages, SameAsSampleBySample) {
    struct Case {
        const char* name;
        float time, feedback, lfoFreq, depth, shape, autoTime, twoHead, freeze, polarity, locks;
        uint32_t channels;
        double rate, tempo;
        float filter;
    } cases[] = {
        // name          time  fb    lfo  depth shape auto 2head frz  pol lock ch rate    tempo filter
        {"long sine", 20, 60, 10, 30, 0, 0, 0, 0, 0, 0, 2, 44100, 0, 20000},
        {"short delay", 1, 90, 3, 80, 1, 50, 0, 0, 1, 0, 2, 44100, 0, 6000},
        {"two heads", 70, 40, 3.5f, 100, 4.9f, 0, 1, 0, 0, 0, 2, 44100, 0, 6000},
        {"two heads mono", 12, 65, 5, 100, 3.9f, 20, 1, 0, 0, 0, 1, 48000, 0, 6000},
        {"random", 30, 150, 5, 60, 5.9f, 10, 0, 0, 1, 0, 2, 44100, 0, 6000},
        {"random two heads", 2, 120, 9, 100, 6, 0, 1, 0, 1, 0, 2, 96000, 0, 20000},
        {"freeze", 10, 50, 1, 20, 2.5f, 0, 0, 1, 0, 0, 2, 44100, 0, 6000},
        {"locks", 400, 70, 0.7f, 40, 0, 30, 0, 0, 0, 1, 2, 44100, 133, 6000},
        {"envelope to 2", 5, 100, 2, 50, 0, 100, 1, 0, 1, 0, 2, 44100, 0, 6000},
        {"dc blocker", 3, 200, 0.3f, 10, 3, 0, 0, 0, 1, 0, 1, 32000, 0, 20000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Values v = defaults();
        v[kTime] = c.time;
        v[kFeedback] = c.feedback;
        v[kLfoFreq] = c.lfoFreq;
        v[kLfoDepth] = c.depth;
        v[kLfoShape] = c.shape;
        v[kAutoTime] = c.autoTime;
        v[kTwoHead] = c.twoHead;
        v[kPolarity] = c.polarity;
        v[kTimeLock] = v[kLfoLock] = c.locks;
        // Sets the right LFO a quarter turn from the left, so that mixing up the channels would
        // show in the output.
        v[kLfoPhase] = 90;
        v[kFilterFreq] = c.filter;  // 20000: out of the path at 44.1 and 96 kHz, at Nyquist at 32 kHz
        const size_t frames = 40000;
        tamblor::test::Noise noise(tamblor::test::seed(), 0.7f);
        std::vector<float> inL(frames), inR(frames);
        noise.fill(inL);
        noise.fill(inR);
        std::vector<float> outL(frames), outR(frames), refL(frames), refR(frames);

        DelayEngine engine;
        ASSERT_TRUE(engine.allocate(c.channels, c.rate));
        SampleDelay ref(c.channels, c.rate);
        // Changing values every few slices, slices of every length, the same rand() sequence.
        auto drive = [&](auto& unit, std::vector<float>& oL, std::vector<float>& oR) {
            // Both units draw from the one global rand() sequence, so it restarts for each run.
            // They agree only if they also make their draws in the same order.
            std::srand(17);
            tamblor::test::Noise slices(5);
            Values p = v;
            for (size_t pos = 0, k = 0; pos < frames; ++k) {
                // From 1 to 700 frames, cut to what remains. The fixed seed of slices gives both
                // units the same lengths and the same parameter changes.
                const uint32_t n = std::min<uint32_t>(1 + slices.nextInt() % 700, static_cast<uint32_t>(frames - pos));
                if (k % 7 == 3) p[kMix] = static_cast<float>(slices.nextInt() % 101);
                if (k % 11 == 5) p[kTime] = c.time * (1 + static_cast<float>(slices.nextInt() % 3));
                // Freeze is on in every odd slice and off in the even ones, so entering and
                // leaving it are both covered.
                if (c.freeze > 0) p[kFreeze] = k % 2 ? 1.0f : 0.0f;
                unit.process(&inL[pos], &inR[pos], &oL[pos], &oR[pos], n, p.data(), c.tempo);
                pos += n;
            }
        };
        drive(engine, outL, outR);
        drive(ref, refL, refR);
        for (size_t i = 0; i < frames; ++i) {
            ASSERT_EQ(outL[i], refL[i]) << i;
            // In mono the reference leaves its right output untouched, so there is nothing to
            // compare.
            if (c.channels == 2) {
                ASSERT_EQ(outR[i], refR[i]) << i;
            }
        }
    }
}

// Entry i of each shape, worked in single precision from q = i / N as the shapes are defined.
float shapeAt(Shape shape, int32_t i) {
    constexpr int32_t n = 1 << 20;
    const float q = static_cast<float>(i) / static_cast<float>(n);
    const bool firstHalf = i < n / 2;
    switch (shape) {
    case kSine: return std::sin(6.2831855f * q);
    // The halves meet at q = 0.5, where the second gives -2 + 3 = 1, the peak.
    case kTriangle: return firstHalf ? 4 * q - 1 : -4 * q + 3;
    case kSquare: return firstHalf ? 1.0f : -1.0f;
    case kRampUp: return 2 * q - 1;
    case kRampDown: return -2 * q + 1;
    // NAN differs from everything, itself included, so a shape without a definition here would
    // count as wrong in every entry.
    default: return NAN;
    }
}

// Every entry of every table, and the value the render takes in its place (worked out for the
// straight shapes, read for the sine), against the shape's definition.
TEST(DelayStages, LfoTablesAndValuesFollowTheirShapes) {
    ASSERT_EQ(kTableLength, 1 << 20);
    for (Shape shape : {kSine, kTriangle, kSquare, kRampUp, kRampDown}) {
        const float* table = lfoTable(shape);
        int32_t tableDiffers = 0, valueDiffers = 0;
        for (int32_t i = 0; i < kTableLength; ++i) {
            const float want = shapeAt(shape, i);
            // Counted and checked once per shape, so a wrong table gives one failure message and
            // not a million.
            tableDiffers += table[i] != want;
            valueDiffers += lfoValue(shape, i) != want;
        }
        EXPECT_EQ(tableDiffers, 0) << shape;
        EXPECT_EQ(valueDiffers, 0) << shape;
    }
}

// The line write, in the two-lane form the engine writes with: the float of the double arctangent
// plus 1e-6, over the values a feedback path meets and its limits.
TEST(DelayStages, SaturateIsTheArctangentsFloat) {
    auto saturate = [](float v) { return _mm_cvtss_f32(delaydsp::saturate2(_mm_set1_pd(static_cast<double>(v)))); };
    tamblor::test::Noise noise(tamblor::test::seed(), 4.0f);
    int differ = 0;
    for (int i = 0; i < 200000; ++i) {
        // Every other value is scaled to a tenth, which adds many small inputs where the
        // arctangent is almost linear.
        const float v = noise.next() * (i % 2 ? 1.0f : 0.1f);
        differ += saturate(v) != static_cast<float>(std::atan(double(v)) + 1e-6);
    }
    EXPECT_EQ(differ, 0);
    for (float v : {0.0f, -0.0f, 1.0f, -1.0f, 0.0625f, -0.9375f, 1e-30f, 3e38f, -3e38f, INFINITY, -INFINITY})
        EXPECT_EQ(saturate(v), static_cast<float>(std::atan(double(v)) + 1e-6)) << v;
    // NAN never compares equal, so it cannot go into the list above.
    EXPECT_TRUE(std::isnan(saturate(NAN)));
}

}  // namespace
