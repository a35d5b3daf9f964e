/*
 * A pitch-shifting delay: sound written to a line is read back by two moving heads, cross-faded by
 * a triangle window, and fed back into the line through a DC blocker and an arctangent. Nothing is
 * processed until allocate has run; after that, process brings the targets into range and turns
 * them into per-sample steps for one block. run carries the sound and the moving values through
 * that block and stores them for the next. The two channels share head positions and gains, but
 * each has its own line and blocker state.
 */
#include "SkelwingEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace skw {

const char* const kRatioNames[kNumRatios] = {
    "1:1",  "100c", "16:15", "10:9", "200c",  "9:8",  "8:7",  "7:6",  "300c", "6:5",  "5:4",  "400c",
    "9:7",  "4:3",  "500c",  "7:5",  "600c",  "10:7", "700c", "3:2",  "14:9", "11:7", "800c", "8:5",
    "5:3",  "900c", "12:7",  "7:4",  "16:9",  "1000c", "9:5", "13:7", "15:8", "1100c", "2:1",
};

// Both tables hold indices into kRatioNames by pitch class, so reordering the names breaks them.
// Pitch class 7 gives 19 here, the ratio 3:2, and 18 in kTetSteps, which is 700c.
const uint8_t kJustSteps[12] = {0, 2, 5, 9, 10, 13, 15, 19, 23, 24, 27, 32};
const uint8_t kTetSteps[12] = {0, 1, 4, 8, 11, 14, 16, 18, 22, 25, 29, 33};

void buildRatioTable(float (&ratio)[kNumRatios]) {
    // The table is made from the names the views show, so the two can never disagree.
    for (int k = 0; k < kNumRatios; ++k) {
        const char* name = kRatioNames[k];
        char* end = nullptr;
        const double a = std::strtod(name, &end);
        // strtod stops at the first character that cannot belong to the number: "16:15" gives 16,
        // then 15 after the colon, so 1.0667. "700c" stops at the c and gives 2^(700/1200), about
        // 1.498.
        if (*end == ':') ratio[k] = float(a / std::strtod(end + 1, nullptr));
        else ratio[k] = float(std::exp2(a / 1200.0));
    }
}

NoteChoice chooseNote(int note, float tuning) {
    // The mask keeps the note in 0..127, so the pitch class is a valid table index even for a
    // negative note.
    note &= 0x7F;
    const int pitchClass = note % 12;
    // Note 60 is octave 0, and note 67 is pitch class 7 in the same octave. The notes would span
    // -5 to 5, so beyond three octaves the same pitches repeat.
    const int octave = std::clamp(note / 12 - 5, -3, 3);
    const int step = tuning < 0.5f ? kJustSteps[pitchClass] : kTetSteps[pitchClass];
    return {step, octave};
}

float ValueRange::clamp(float v) const {
    // NaN fails both comparisons below and would pass through unchanged, so it is caught first.
    // Infinities end up at the nearer limit.
    if (std::isnan(v)) return def;
    return std::min(std::max(v, min), max);
}

const EngineRanges& rangesFor(Scaling scaling) {
    static const EngineRanges natural{{1, 5000, 1000}, {0, 34, 0},   {0, 200, 0}, {-3, 3, 0},
                                      {0, 100, 50},    {0, 100, 100}, {0, 1, 0}};
    static const EngineRanges normalised{{0, 1, 0.3f}, {0, 1, 0},     {0, 1, 0}, {0, 1, 0.5f},
                                         {0, 1, 0.25f}, {0, 1, 0.5f}, {0, 1, 0}};
    return scaling == Scaling::natural ? natural : normalised;
}

Engine::Engine(Scaling scaling) : scaling_(scaling) {
    buildRatioTable(ratio);
    startValues();
}

Engine::~Engine() { release(); }

// free accepts null and the pointers are cleared, so this may run twice, as when allocate releases
// the old buffers before making new ones.
void Engine::release() {
    std::free(line1);
    std::free(line2);
    std::free(window);
    line1 = line2 = window = nullptr;
}

// Starts again from silence and the start values: targets set earlier are overwritten, so set them
// afterwards. If one buffer cannot be had, the others are freed before the throw.
void Engine::allocate() {
    release();
    lineLength = kLineLength;
    lineMask = kLineMask;
    windowLength = kWindowLength;
    writeIndex = readIndex1 = readIndex2 = 0;
    line1 = static_cast<float*>(std::calloc(size_t(kLineLength), sizeof(float)));
    line2 = static_cast<float*>(std::calloc(size_t(kLineLength), sizeof(float)));
    window = static_cast<float*>(std::malloc(size_t(kWindowLength) * sizeof(float)));
    if (!ready()) {
        release();
        throw std::bad_alloc();
    }
    // A triangle from -1 up to 1 at the middle and back.
    const int32_t n = kWindowLength;
    for (int32_t i = 0; i < n / 2; ++i) window[i] = float(double(float(i) / float(n)) * 4.0 - 1.0);
    for (int32_t i = n / 2; i < n; ++i) window[i] = float(double(float(i) / float(n)) * -4.0 + 3.0);
    startValues();
    buildRatioTable(ratio);
}

void Engine::startValues() {
    timeTarget = timeCurrent = 0.3f;
    feedbackTarget = feedbackCurrent = 0.5f;
    mixTarget = mixCurrent = 0.5f;
    depthTarget = depthCurrent = 0.25f;
    dc1Out = dc1In = dc2Out = dc2In = 0;
    timeStep = 0;
    // The normalised octave 0.5 is octave 0.
    octave = scaling_ == Scaling::natural ? 0.0f : 0.5f;
    pitch = 0;
    timeLock = 0;
    headIncrement = 0;
    windowPos1 = windowPos2 = 0;
    headOffset1 = headOffset2 = 0;
}

// Silences the lines and the DC blockers but leaves the write position, the heads and the
// parameter values as they are. The null checks allow a call before allocate.
void Engine::clearAudio() {
    if (line1) std::memset(line1, 0, size_t(kLineLength) * sizeof(float));
    if (line2) std::memset(line2, 0, size_t(kLineLength) * sizeof(float));
    dc1Out = dc1In = dc2Out = dc2In = 0;
}

// Returns how far a head gains on the write position per sample: 0 at unison, 0.5 for 3:2 in
// octave 0, -0.5 for unison an octave down.
float Engine::headIncrementFor(float pitchValue, float octaveValue) const {
    int index;
    int octaves;
    if (scaling_ == Scaling::natural) {
        index = int(std::trunc(pitchValue));
        octaves = int(std::trunc(octaveValue));
    } else {
        // Gives 35 equal slots: 0.56 becomes 19.6, so index 19. A pitch of exactly 1 gives 35,
        // which the clamp below brings back to 34.
        index = int(std::trunc(35.0f * pitchValue));
        const float o = 6.0f * octaveValue - 3.0f;
        // Truncation goes towards zero, so octave 0 covers the values between 1/3 and 2/3, while
        // -3 and 3 are reached only at the very ends.
        octaves = int(std::trunc(o));
    }
    index = std::clamp(index, 0, kNumRatios - 1);
    return float(double(ratio[index]) * std::exp2(double(octaves)) - 1.0);
}

namespace {

// Catmull-Rom between y0 = line[r] and y1 = line[r + 1]; f = 1 gives y1.
inline float readHead(const float* line, int32_t r, float f, int32_t mask) {
    // The mask wraps each neighbour separately, since the four points may straddle the end of the
    // line.
    const float ym1 = line[(r - 1) & mask];
    const float y0 = line[r & mask];
    const float y1 = line[(r + 1) & mask];
    const float y2 = line[(r + 2) & mask];
    const float c1 = 0.5f * (y1 - ym1);
    const float c3 = (y0 - y1) + 0.5f * (y2 - (ym1 - y0) - y1);
    const float c2 = (ym1 - y0) + c1 - c3;
    return ((c3 * f + c2) * f + c1) * f + y0;
}

// One channel's feedback, DC blocker and saturated line write; returns the output sample.
inline float channel(float* line, int32_t w, float x, float wet, float feedbackGain, float mixShare, float r,
                     float& previousIn, float& previousOut) {
    const float s = x + feedbackGain * wet;
    // The blocker works on input plus feedback, before the line, so an offset cannot build up as
    // the sound goes round.
    const float d = s - previousIn + r * previousOut;
    previousIn = s;
    previousOut = d;
    // The arctangent holds the line within about ±1.57, so a feedback gain of up to 2 cannot grow
    // without limit.
    line[w] = float(std::atan(double(d)) + 0.000001);
    return float(double(wet) * double(mixShare) + double(x) * (1.0 - double(mixShare)));
}

}  // namespace

template <bool Stereo, Scaling S>
void Engine::run(const float* in1, float* out1, const float* in2, float* out2, int32_t frames, double sampleRate,
                 float lockUnit, const float* steps) {
    constexpr bool kNatural = S == Scaling::natural;
    constexpr float kDepthFloor = kNatural ? 1.0f : 0.01f;
    constexpr float kDepthScale = kNatural ? 0.01f : 1.0f;
    constexpr float kFeedbackScale = kNatural ? 0.01f : 2.0f;
    constexpr float kMixScale = kNatural ? 0.01f : 1.0f;

    const float feedbackStep = steps[0], mixStep = steps[1], depthStep = steps[2], timeGoal = steps[3];
    const float n = float(windowLength);
    const int32_t mask = lineMask;
    const int32_t windowMask = windowLength - 1;
    // At 48000 Hz this is 0.997375, which puts the blocker's corner near 20 Hz; the division keeps
    // it there at other rates.
    const float r = float(1.0 - 126.0 / sampleRate);
    const float inc = headIncrement;
    const float* win = window;
    float* l1 = line1;
    float* l2 = line2;

    float tc = timeCurrent, ts = timeStep;
    float fb = feedbackCurrent, mix = mixCurrent, depth = depthCurrent;
    float off1 = headOffset1, off2 = headOffset2, wp1 = windowPos1, wp2 = windowPos2;
    int32_t w = writeIndex, r1 = readIndex1, r2 = readIndex2;
    float d1o = dc1Out, d1i = dc1In, d2o = dc2Out, d2i = dc2In;
    // The delay in samples only changes while the time glides.
    float uTime = std::nanf(""), uPlain = 0;

    for (int32_t i = 0; i < frames; ++i) {
        // Both inputs are read before either output is written, so processing in place works.
        const float x1 = in1[i];
        const float x2 = Stereo ? in2[i] : 0.0f;
        // uTime starts as NaN, which equals nothing, so the first sample computes the delay. The
        // normalised curve is exponential: 0 gives 1 ms, 0.3 about 12.9 ms and 1 gives 5 s.
        if (tc != uTime) {
            uTime = tc;
            if constexpr (kNatural) uPlain = float(double(tc) * sampleRate * 0.001);
            else uPlain = float(sampleRate * std::exp2(double(float(12.28771 * double(tc) - 9.965784))));
        }
        float u = uPlain;
        // With a unit of 12000 samples, a delay of 30000 becomes 24000 and one of 5000 becomes
        // 12000 / 2 = 6000.
        if (lockUnit > 0) {
            // The delay becomes the lock unit divided or multiplied by a whole number.
            if (u < lockUnit) u = lockUnit / std::trunc(lockUnit / u);
            else u = std::trunc(u / lockUnit) * lockUnit;
        }
        // A depth of zero would make the span below zero wide, and the wrapping loops would never
        // end.
        if (depth < kDepthFloor) depth = kDepthFloor;
        const float c = u * depth * kDepthScale;
        const float twoC = 2.0f * c;

        off1 += inc;
        // The second head is derived from the first at each sample, so they stay half a span apart
        // even while the span changes.
        off2 = off1 + c;
        while (off1 > c) off1 -= twoC;
        while (off2 > c) off2 -= twoC;
        while (off1 <= -c) off1 += twoC;
        while (off2 <= -c) off2 += twoC;

        const float toWindow = 1.0f / twoC;
        // Maps an offset from -c to c onto the window from 0 to n. The gain is zero at both ends,
        // which hides the jump when a head wraps.
        wp1 = (c + off1) * n * toWindow;
        wp2 = (c + off2) * n * toWindow;
        while (wp1 >= n) wp1 -= n;
        while (wp1 < 0) wp1 += n;
        while (wp2 >= n) wp2 -= n;
        while (wp2 < 0) wp2 += n;

        // The 2 keeps the point after r at or before w - 1, the last sample written, as an offset
        // never exceeds u. With u = 100 and an offset of 0.25, the length is 101.75, r is w - 101
        // and the fraction 0.25.
        const float len1 = u - off1 + 2.0f, len2 = u - off2 + 2.0f;
        const int32_t i1 = int32_t(len1), i2 = int32_t(len2);
        const float f1 = 1.0f - (len1 - float(i1)), f2 = 1.0f - (len2 - float(i2));
        r1 = (w - i1) & mask;
        r2 = (w - i2) & mask;
        // Half a window apart, the two triangle values cancel, so the gains add up to about 2 and
        // the factor 0.5 below restores unity.
        const float g1 = 1.0f + win[int32_t(wp1) & windowMask];
        const float g2 = 1.0f + win[int32_t(wp2) & windowMask];

        const float feedbackGain = kFeedbackScale * fb;
        const float mixShare = mix * kMixScale;
        const float wet1 = 0.5f * (readHead(l1, r1, f1, mask) * g1 + readHead(l1, r2, f2, mask) * g2);
        out1[i] = channel(l1, w, x1, wet1, feedbackGain, mixShare, r, d1i, d1o);
        if constexpr (Stereo) {
            const float wet2 = 0.5f * (readHead(l2, r1, f1, mask) * g1 + readHead(l2, r2, f2, mask) * g2);
            out2[i] = channel(l2, w, x2, wet2, feedbackGain, mixShare, r, d2i, d2o);
        }

        // Advances only after both channels have written, because they share w and the read
        // positions.
        w = (w + 1) & mask;
        fb += feedbackStep;
        mix += mixStep;
        depth += depthStep;
        // The glide stops on reaching or passing its goal, and at once if the step points away from it.
        const float next = tc + ts;
        // A zero step also lands here, so the time then takes its goal after one sample. process
        // computes a step only for natural scaling.
        if ((timeGoal - next) * ts <= 0.0f) {
            tc = timeGoal;
            ts = 0.0f;
        } else {
            tc = next;
        }
    }

    timeCurrent = tc;
    timeStep = ts;
    feedbackCurrent = fb;
    mixCurrent = mix;
    depthCurrent = depth;
    headOffset1 = off1;
    headOffset2 = off2;
    windowPos1 = wp1;
    windowPos2 = wp2;
    writeIndex = w;
    readIndex1 = r1;
    readIndex2 = r2;
    dc1Out = d1o;
    dc1In = d1i;
    dc2Out = d2o;
    dc2In = d2i;
}

void Engine::process(const float* in1, float* out1, const float* in2, float* out2, int32_t frames, double sampleRate,
                     float clockPeriod) {
    if (!ready()) return;
    const EngineRanges& range = rangesFor(scaling_);
    // Host values outside the ranges would stall the head wrap (no span) or read past the window: every
    // value is brought back into its range here, and a value that is not a number counts as its default.
    const float timeGoal = range.time.clamp(timeTarget);
    const float feedbackGoal = range.feedback.clamp(feedbackTarget);
    const float mixGoal = range.mix.clamp(mixTarget);
    const float depthGoal = range.depth.clamp(depthTarget);
    // The clamps above cover only the targets. A running value that is not finite would stay so
    // however many steps were added, and would spread into the line through the feedback.
    if (!std::isfinite(timeCurrent)) timeCurrent = timeGoal;
    if (!std::isfinite(timeStep)) timeStep = 0;
    if (!std::isfinite(feedbackCurrent)) feedbackCurrent = feedbackGoal;
    if (!std::isfinite(mixCurrent)) mixCurrent = mixGoal;
    if (!std::isfinite(depthCurrent)) depthCurrent = depthGoal;

    const double k = frames > 0 ? 1.0 / double(frames) : 0.0;
    float steps[4];
    steps[0] = float((double(feedbackGoal) - feedbackCurrent) * k);
    steps[1] = float((double(mixGoal) - mixCurrent) * k);
    if (scaling_ == Scaling::natural) {
        // A glide that would reach the goal in 0.1 s, and a loop-depth move over 0.5 s, both measured afresh
        // from what is left at every block.
        timeStep = float((double(timeGoal) - timeCurrent) / (0.1 * sampleRate));
        steps[2] = float((double(depthGoal) - depthCurrent) / (0.5 * sampleRate));
    } else {
        steps[2] = float((double(depthGoal) - depthCurrent) * k);
    }
    steps[3] = timeGoal;

    // Clamping comes first because converting NaN or a huge float to int is undefined. The
    // increment then holds for the whole block.
    headIncrement = headIncrementFor(range.pitch.clamp(pitch), range.octave.clamp(octave));
    // The lock unit is tempo ÷ 60 × S samples. Without a usable tempo there is no unit and the lock stays
    // open (a zero unit would make the delay zero or not a number).
    float lockUnit = 0;
    if (range.lock.clamp(timeLock) >= 0.5f) {
        // A clock period of 0.25 at 48000 Hz gives a unit of 12000 samples.
        const float unit = float(double(clockPeriod) * sampleRate);
        if (std::isfinite(unit) && unit > 0) lockUnit = unit;
    }

    if (frames > 0) {
        // Without both second-channel buffers the block runs as mono, and line2 is neither read
        // nor written.
        const bool stereo = in2 && out2;
        if (scaling_ == Scaling::natural) {
            if (stereo) run<true, Scaling::natural>(in1, out1, in2, out2, frames, sampleRate, lockUnit, steps);
            else run<false, Scaling::natural>(in1, out1, in2, out2, frames, sampleRate, lockUnit, steps);
        } else {
            if (stereo) run<true, Scaling::normalised>(in1, out1, in2, out2, frames, sampleRate, lockUnit, steps);
            else run<false, Scaling::normalised>(in1, out1, in2, out2, frames, sampleRate, lockUnit, steps);
        }
    }
    depthCurrent = depthGoal;
    // Adding the steps leaves a rounding error, so the exact goal is stored. With zero frames the
    // value moves straight to it.
    feedbackCurrent = feedbackGoal;
    mixCurrent = mixGoal;
}

}  // namespace skw
