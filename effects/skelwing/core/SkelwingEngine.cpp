#include "SkelwingEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include <emmintrin.h>
#include <xmmintrin.h>

#include "FeedbackChain.h"
#include "SkelwingParams.h"

namespace skw {

const char* const kRatioNames[kNumRatios] = {
    "1:1", "100c", "16:15", "10:9", "200c", "9:8",   "8:7",  "7:6",  "300c", "6:5",   "5:4",  "400c",
    "9:7", "4:3",  "500c",  "7:5",  "600c", "10:7",  "700c", "3:2",  "14:9", "11:7",  "800c", "8:5",
    "5:3", "900c", "12:7",  "7:4",  "16:9", "1000c", "9:5",  "13:7", "15:8", "1100c", "2:1",
};

const uint8_t kJustSteps[12] = {0, 2, 5, 9, 10, 13, 15, 19, 23, 24, 27, 32};
const uint8_t kTetSteps[12] = {0, 1, 4, 8, 11, 14, 16, 18, 22, 25, 29, 33};

void buildRatioTable(float (&ratio)[kNumRatios]) {
    // The table is made from the names the views show, so the two can never disagree.
    for (int k = 0; k < kNumRatios; ++k) {
        const char* name = kRatioNames[k];
        char* end = nullptr;
        const double a = std::strtod(name, &end);
        if (*end == ':')
            ratio[k] = float(a / std::strtod(end + 1, nullptr));
        else
            ratio[k] = float(std::exp2(a / 1200.0));
    }
}

NoteChoice chooseNote(int note, float tuning) {
    note &= 0x7F;
    const int pitchClass = note % 12;
    const ParamDef& octaves = kParams[kOctave];
    const int octave = std::clamp(note / 12 - 5, int(octaves.minValue), int(octaves.maxValue));
    const int step = tuning < 0.5f ? kJustSteps[pitchClass] : kTetSteps[pitchClass];
    return {step, octave};
}

float ValueRange::clamp(float v) const {
    if (std::isnan(v)) return def;
    return std::min(std::max(v, min), max);
}

namespace {

// The AudioUnit's range and default of a parameter, or 0..1 with the VST build's default.
constexpr ValueRange naturalRange(ParameterID id) {
    return {kParams[id].minValue, kParams[id].maxValue, kParams[id].au.defaultValue};
}
constexpr ValueRange normalisedRange(ParameterID id) { return {0, 1, kParams[id].vst.defaultValue}; }

template <ValueRange (*Range)(ParameterID)>
constexpr EngineRanges rangesOf() {
    return {Range(kTime),      Range(kPitchShift), Range(kFeedback), Range(kOctave),
            Range(kLoopDepth), Range(kMix),        Range(kTimeLock)};
}

}  // namespace

const EngineRanges& rangesFor(Scaling scaling) {
    static constexpr EngineRanges natural = rangesOf<naturalRange>();
    static constexpr EngineRanges normalised = rangesOf<normalisedRange>();
    return scaling == Scaling::natural ? natural : normalised;
}

Engine::Engine(Scaling scaling) : scaling_(scaling) {
    buildRatioTable(ratio);
    startValues();
}

Engine::~Engine() { release(); }

void Engine::release() {
    std::free(line1);
    std::free(line2);
    std::free(window);
    line1 = line2 = window = nullptr;
}

void Engine::allocate() {
    release();
    lineLength = kLineLength;
    lineMask = kLineMask;
    windowLength = kWindowLength;
    writeIndex = readIndex1 = readIndex2 = 0;
    line1 = static_cast<float*>(std::malloc(size_t(kLineLength) * sizeof(float)));
    line2 = static_cast<float*>(std::malloc(size_t(kLineLength) * sizeof(float)));
    window = static_cast<float*>(std::malloc(size_t(kWindowLength) * sizeof(float)));
    if (!ready()) {
        release();
        throw std::bad_alloc();
    }
    // Every page written here, not left to the system's lazily zeroed pages (which a plain zero fill of new
    // memory may still leave untouched): the render thread would otherwise take a page fault every 1024
    // samples of each line for the first 2^20 samples.
    for (float* line : {line1, line2}) {
        volatile float* page = line;
        for (int32_t i = 0; i < kLineLength; i += 1024) page[i] = 1.0f;
    }
    clearAudio();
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

void Engine::clearAudio() {
    if (line1) std::memset(line1, 0, size_t(kLineLength) * sizeof(float));
    if (line2) std::memset(line2, 0, size_t(kLineLength) * sizeof(float));
    dc1Out = dc1In = dc2Out = dc2In = 0;
}

float Engine::headIncrementFor(float pitchValue, float octaveValue) const {
    int index;
    int octaves;
    if (scaling_ == Scaling::natural) {
        index = int(std::trunc(pitchValue));
        octaves = int(std::trunc(octaveValue));
    } else {
        index = int(std::trunc(ratioSteps(pitchValue)));
        const float o = wholeValue(kParams[kOctave], octaveValue);
        octaves = int(std::trunc(o));
    }
    index = std::clamp(index, 0, kNumRatios - 1);
    return float(double(ratio[index]) * std::exp2(double(octaves)) - 1.0);
}

namespace {

// The input as the feedback path takes it: the delays' rule, so that every delay line treats a burst alike.
using delaydsp::usableInput;
// What the lines are written with.
using delaydsp::saturatePolynomial2;

// Both heads of both channels crossfaded: wet = 0.5 (h1 (1 + w1) + h2 (1 + w2)) per channel, with g = 1 + w.
// The four Catmull-Rom reads run side by side, each between y0 = line[r] and y1 = line[r + 1] (f = 1 gives
// y1): c1 = (y1 - ym1) / 2, c3 = (y0 - y1) + (y2 - (ym1 - y0) - y1) / 2, c2 = (ym1 - y0) + c1 - c3, and
// h = ((c3 f + c2) f + c1) f + y0.
template <bool Stereo>
inline void readHeads(const float* l1, const float* l2, int32_t r1, int32_t r2, float f1, float f2, float g1, float g2,
                      int32_t mask, float& wet1, float& wet2) {
    auto taps = [mask](const float* line, int32_t r) {
        const int32_t start = (r - 1) & mask;
        if (start <= mask - 3) return _mm_loadu_ps(line + start);
        return _mm_setr_ps(line[start], line[r & mask], line[(r + 1) & mask], line[(r + 2) & mask]);
    };
    __m128 ym1 = taps(l1, r1), y0 = taps(l1, r2);
    __m128 y1 = Stereo ? taps(l2, r1) : ym1, y2 = Stereo ? taps(l2, r2) : y0;
    _MM_TRANSPOSE4_PS(ym1, y0, y1, y2);  // lanes: channel 1 head 1, head 2, channel 2 head 1, head 2
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 f = _mm_setr_ps(f1, f2, f1, f2);
    const __m128 c1 = _mm_mul_ps(half, _mm_sub_ps(y1, ym1));
    const __m128 c3 =
        _mm_add_ps(_mm_sub_ps(y0, y1), _mm_mul_ps(half, _mm_sub_ps(_mm_sub_ps(y2, _mm_sub_ps(ym1, y0)), y1)));
    const __m128 c2 = _mm_sub_ps(_mm_add_ps(_mm_sub_ps(ym1, y0), c1), c3);
    __m128 h = _mm_add_ps(_mm_mul_ps(c3, f), c2);
    h = _mm_add_ps(_mm_mul_ps(h, f), c1);
    h = _mm_add_ps(_mm_mul_ps(h, f), y0);
    alignas(16) float weighted[4];
    _mm_store_ps(weighted, _mm_mul_ps(h, _mm_setr_ps(g1, g2, g1, g2)));
    wet1 = 0.5f * (weighted[0] + weighted[1]);
    if constexpr (Stereo) wet2 = 0.5f * (weighted[2] + weighted[3]);
}

// One head through a run at rest, four samples at a time, from its offsets (count of them, the array
// padded to a multiple of four): the read slot, the fraction and the window gain, with the same operations
// as the sample-by-sample form. Returns the last sample's window position.
inline float headAtRest(const float* offsets, int32_t count, float u, float c, float n, float toWindow, int32_t w,
                        int32_t mask, int32_t windowMask, int32_t* read, float* frac, float* gain) {
    const __m128 uu = _mm_set1_ps(u), cc = _mm_set1_ps(c), nn = _mm_set1_ps(n), tw = _mm_set1_ps(toWindow);
    const __m128 one = _mm_set1_ps(1.0f), two = _mm_set1_ps(2.0f), three = _mm_set1_ps(3.0f), zero = _mm_setzero_ps();
    const __m128 step = _mm_set1_ps(1.0f / float(1 << 18));
    const __m128i lineMask = _mm_set1_epi32(mask), winMask = _mm_set1_epi32(windowMask);
    const __m128i half = _mm_set1_epi32((windowMask + 1) / 2);
    auto pick = [](__m128 m, __m128 yes, __m128 no) { return _mm_or_ps(_mm_and_ps(m, yes), _mm_andnot_ps(m, no)); };
    alignas(16) float pos[4] = {};
    for (int32_t j = 0; j < count; j += 4) {
        const __m128 o = _mm_load_ps(offsets + j);
        const __m128 len = _mm_add_ps(_mm_sub_ps(uu, o), two);
        const __m128i i = _mm_cvttps_epi32(len);
        _mm_store_ps(frac + j, _mm_sub_ps(one, _mm_sub_ps(len, _mm_cvtepi32_ps(i))));
        const __m128i at = _mm_add_epi32(_mm_set1_epi32(w + j), _mm_setr_epi32(0, 1, 2, 3));
        _mm_store_si128(reinterpret_cast<__m128i*>(read + j), _mm_and_si128(_mm_sub_epi32(at, i), lineMask));
        __m128 wp = _mm_mul_ps(_mm_mul_ps(_mm_add_ps(cc, o), nn), tw);
        // One step of each wrap; lanes that need more take the sample-by-sample loops.
        const __m128 wrapped = pick(_mm_cmpge_ps(wp, nn), _mm_sub_ps(wp, nn), wp);
        __m128 p = pick(_mm_cmplt_ps(wrapped, zero), _mm_add_ps(wrapped, nn), wrapped);
        if (_mm_movemask_ps(_mm_or_ps(_mm_cmpge_ps(wrapped, nn), _mm_cmplt_ps(p, zero)))) {
            alignas(16) float lanes[4];
            _mm_store_ps(lanes, wp);
            for (float& x : lanes) {
                while (x >= n) x -= n;
                while (x < 0) x += n;
            }
            p = _mm_load_ps(lanes);
        }
        _mm_store_ps(pos, p);
        const __m128i k = _mm_and_si128(_mm_cvttps_epi32(p), winMask);
        const __m128 x = _mm_mul_ps(_mm_cvtepi32_ps(k), step);
        const __m128 rising = _mm_castsi128_ps(_mm_cmplt_epi32(k, half));
        _mm_store_ps(gain + j, _mm_add_ps(one, pick(rising, _mm_sub_ps(x, one), _mm_sub_ps(three, x))));
    }
    return pos[(count - 1) & 3];
}

// Samples are worked in runs of up to kRun, one stage at a time over the whole run (head positions,
// head reads, feedback and DC blocker, line writes), so the long chain from a read to its write no
// longer holds up the next sample. A run ends early where a head would read a slot written within it.
constexpr int32_t kRun = 64;

// Percentages as fractions: 0.01 a percent, or a 0..1 value times its range's top percentage.
constexpr float fractionPerUnit(Scaling s, ParameterID id) {
    return s == Scaling::natural ? 0.01f : kParams[id].maxValue * 0.01f;
}

// Where each sample of a run reads: both heads' offsets, line slots, fractions and window gains.
struct HeadTaps {
    alignas(16) float offsets1[kRun], offsets2[kRun];
    alignas(16) int32_t read1[kRun], read2[kRun];
    alignas(16) float frac1[kRun], frac2[kRun], gain1[kRun], gain2[kRun];
};

// The heads' sweep through a block: the delay and its span for the time and loop depth in force, the
// head offsets and window positions, and the time glide and depth move that change them.
template <Scaling S>
struct Sweep {
    static constexpr float kDepthScale = fractionPerUnit(S, kLoopDepth);
    static constexpr float kDepthFloor = 0.01f / kDepthScale;  // 1 percent

    // Fixed for the block.
    double sampleRate;
    float lockUnit, inc, timeGoal, depthStep, n;
    int32_t mask, windowMask, lineLength;
    // Carried from sample to sample.
    float tc, ts, depth, off1, off2, wp1, wp2;
    int32_t r1, r2;
    // The delay in samples, and the sweep span from it, only change while the time glides or the loop
    // depth moves: both are worked out again only then.
    float uTime = std::nanf(""), u = 0;
    float spanU = std::nanf(""), spanDepth = std::nanf(""), c = 0, twoC = 0, toWindow = 0;

    // steps: as Engine::run takes them.
    Sweep(const Engine& e, double rate, float lock, const float* steps)
        : sampleRate(rate),
          lockUnit(lock),
          inc(e.headIncrement),
          timeGoal(steps[3]),
          depthStep(steps[2]),
          n(float(e.windowLength)),
          mask(e.lineMask),
          windowMask(e.windowLength - 1),
          lineLength(e.lineLength),
          tc(e.timeCurrent),
          ts(e.timeStep),
          depth(e.depthCurrent),
          off1(e.headOffset1),
          off2(e.headOffset2),
          wp1(e.windowPos1),
          wp2(e.windowPos2),
          r1(e.readIndex1),
          r2(e.readIndex2) {}

    // Where the next block goes on from.
    void keep(Engine& e) const {
        e.timeCurrent = tc;
        e.timeStep = ts;
        e.depthCurrent = depth;
        e.headOffset1 = off1;
        e.headOffset2 = off2;
        e.windowPos1 = wp1;
        e.windowPos2 = wp2;
        e.readIndex1 = r1;
        e.readIndex2 = r2;
    }

    // The delay and span for the time and depth in force.
    void follow() {
        if (tc != uTime) {
            uTime = tc;
            if constexpr (S == Scaling::natural)
                u = float(double(tc) * sampleRate * 0.001);
            else
                u = float(sampleRate * std::exp2(double(float(timeExponent(double(tc))))));
            if (lockUnit > 0) {
                // The delay becomes the lock unit divided or multiplied by a whole number.
                if (u < lockUnit)
                    u = lockUnit / std::trunc(lockUnit / u);
                else
                    u = std::trunc(u / lockUnit) * lockUnit;
            }
        }
        if (depth < kDepthFloor) depth = kDepthFloor;
        if (u != spanU || depth != spanDepth) {
            spanU = u;
            spanDepth = depth;
            c = u * depth * kDepthScale;
            twoC = 2.0f * c;
            toWindow = 1.0f / twoC;
        }
    }

    // The head offsets one sample on, each kept within (-c, c]; the second half a sweep from the first.
    void stepOffsets(float& o1, float& o2) const {
        o1 = off1 + inc;
        o2 = o1 + c;
        while (o1 > c) o1 -= twoC;
        while (o2 > c) o2 -= twoC;
        while (o1 <= -c) o1 += twoC;
        while (o2 <= -c) o2 += twoC;
    }

    // At rest (a glide too small to move the time, or none; no depth move) the delay and span hold
    // through the run and the heads stay far enough behind the write: only the offsets step sample by
    // sample, the rest goes four at a time. Returns how many samples of the run it placed (none when
    // the heads are not at rest).
    int32_t placeAtRest(int32_t w, int32_t limit, HeadTaps& t) {
        const float glided = tc + ts;
        const bool lands = (timeGoal - glided) * ts <= 0.0f;
        if ((lands ? timeGoal : glided) != tc || depthStep != 0.0f) return 0;
        if (lands) {
            tc = timeGoal;
            ts = 0.0f;
        }
        follow();
        // Offsets lie in (-c, c], so every distance lies between these two.
        const int32_t nearest = int32_t((u - c) + 2.0f), farthest = int32_t((u + c) + 2.0f);
        if (nearest < kRun + 2 || farthest > lineLength - kRun - 2) return 0;
        int32_t m = 0;
        for (; m < limit; ++m) {
            float o1, o2;
            stepOffsets(o1, o2);
            t.offsets1[m] = off1 = o1;
            t.offsets2[m] = off2 = o2;
        }
        for (int32_t k = m; k % 4; ++k) t.offsets1[k] = off1, t.offsets2[k] = off2;
        wp1 = headAtRest(t.offsets1, m, u, c, n, toWindow, w, mask, windowMask, t.read1, t.frac1, t.gain1);
        wp2 = headAtRest(t.offsets2, m, u, c, n, toWindow, w, mask, windowMask, t.read2, t.frac2, t.gain2);
        r1 = t.read1[m - 1];
        r2 = t.read2[m - 1];
        return m;
    }

    // The heads sample by sample from sample m of the run. Sample m may join the run only if no tap of its
    // heads lies in the slots the run writes before it: a distance of at least m + 3, and short of the line
    // length. Returns where the run ends.
    int32_t placeBySample(int32_t w, int32_t m, int32_t limit, HeadTaps& t) {
        for (; m < limit; ++m) {
            follow();
            float o1, o2;
            stepOffsets(o1, o2);
            const float len1 = u - o1 + 2.0f, len2 = u - o2 + 2.0f;
            const int32_t i1 = int32_t(len1), i2 = int32_t(len2);
            if (m > 0 && (std::min(i1, i2) < m + 3 || std::max(i1, i2) > lineLength - kRun - 2)) break;
            off1 = o1;
            off2 = o2;

            wp1 = (c + off1) * n * toWindow;
            wp2 = (c + off2) * n * toWindow;
            while (wp1 >= n) wp1 -= n;
            while (wp1 < 0) wp1 += n;
            while (wp2 >= n) wp2 -= n;
            while (wp2 < 0) wp2 += n;

            const int32_t wm = (w + m) & mask;
            t.read1[m] = r1 = (wm - i1) & mask;
            t.read2[m] = r2 = (wm - i2) & mask;
            t.frac1[m] = 1.0f - (len1 - float(i1));
            t.frac2[m] = 1.0f - (len2 - float(i2));
            t.gain1[m] = 1.0f + Engine::windowValue(int32_t(wp1) & windowMask);
            t.gain2[m] = 1.0f + Engine::windowValue(int32_t(wp2) & windowMask);

            depth += depthStep;
            // The glide stops on reaching or passing its goal, and at once if the step points away from it.
            const float next = tc + ts;
            if ((timeGoal - next) * ts <= 0.0f) {
                tc = timeGoal;
                ts = 0.0f;
            } else {
                tc = next;
            }
        }
        return m;
    }
};

// What the heads read goes back into the lines: the input (only usable input) plus the feedback through
// the DC blocker, saturated into the line, and the mix of the wet signal with the input as it came.
template <Scaling S>
struct FeedbackPath {
    static constexpr float kFeedbackScale = fractionPerUnit(S, kFeedback);
    static constexpr float kMixScale = fractionPerUnit(S, kMix);

    float pole, feedbackStep, mixStep;
    float fb, mix;             // ramp across the block
    float d1i, d1o, d2i, d2o;  // DC blockers: last input and output of each channel

    // The DC blocker's pole 1 - 126/S reaches -1 at 63 Hz; at such rates (an RTAS host may set any from
    // 1 Hz) the blocker's memory would run away to infinity, so its pole is kept just inside.
    FeedbackPath(const Engine& e, double sampleRate, const float* steps)
        : pole(std::max(float(1.0 - 126.0 / sampleRate), std::nextafter(-1.0f, 0.0f))),
          feedbackStep(steps[0]),
          mixStep(steps[1]),
          fb(e.feedbackCurrent),
          mix(e.mixCurrent),
          d1i(e.dc1In),
          d1o(e.dc1Out),
          d2i(e.dc2In),
          d2o(e.dc2Out) {}

    void keep(Engine& e) const {
        e.feedbackCurrent = fb;
        e.mixCurrent = mix;
        e.dc1In = d1i;
        e.dc1Out = d1o;
        e.dc2In = d2i;
        e.dc2Out = d2o;
    }

    // Both channels side by side, sample by sample.
    void stereo(const float* in1, const float* in2, float* out1, float* out2, const float* wet1, const float* wet2,
                int32_t m, float* l1, float* l2, int32_t w, int32_t mask) {
        const __m128 r = _mm_set1_ps(pole);
        const __m128d oneD = _mm_set1_pd(1.0);
        __m128 dIn = _mm_setr_ps(d1i, d2i, 0, 0), dOut = _mm_setr_ps(d1o, d2o, 0, 0);
        for (int32_t j = 0; j < m; ++j) {
            const __m128 x = _mm_unpacklo_ps(_mm_load_ss(in1 + j), _mm_load_ss(in2 + j));
            const __m128 wet = _mm_unpacklo_ps(_mm_load_ss(wet1 + j), _mm_load_ss(wet2 + j));
            const __m128 usable = delaydsp::usableInput(x);
            const __m128 s = _mm_add_ps(usable, _mm_mul_ps(_mm_set1_ps(kFeedbackScale * fb), wet));
            const __m128 d = _mm_add_ps(_mm_sub_ps(s, dIn), _mm_mul_ps(r, dOut));
            dIn = s;
            dOut = d;
            const __m128d share = _mm_set1_pd(double(mix * kMixScale));
            const __m128 o = _mm_cvtpd_ps(
                _mm_add_pd(_mm_mul_pd(_mm_cvtps_pd(wet), share), _mm_mul_pd(_mm_cvtps_pd(x), _mm_sub_pd(oneD, share))));
            _mm_store_ss(out1 + j, o);
            _mm_store_ss(out2 + j, _mm_shuffle_ps(o, o, 1));
            const __m128 a = saturatePolynomial2(_mm_cvtps_pd(d));
            const int32_t at = (w + j) & mask;
            _mm_store_ss(l1 + at, a);
            _mm_store_ss(l2 + at, _mm_shuffle_ps(a, a, 1));
            fb += feedbackStep;
            mix += mixStep;
        }
        d1i = _mm_cvtss_f32(dIn);
        d2i = _mm_cvtss_f32(_mm_shuffle_ps(dIn, dIn, 1));
        d1o = _mm_cvtss_f32(dOut);
        d2o = _mm_cvtss_f32(_mm_shuffle_ps(dOut, dOut, 1));
    }

    // The one channel: feedback and mix sample by sample, then the line writes two samples at a time.
    void mono(const float* in1, float* out1, const float* wet1, int32_t m, float* l1, int32_t w, int32_t mask) {
        alignas(16) float dc[kRun];
        float di = d1i, dout = d1o;
        for (int32_t j = 0; j < m; ++j) {
            const float x = in1[j];
            const float s = usableInput(x) + kFeedbackScale * fb * wet1[j];
            const float d = s - di + pole * dout;
            di = s;
            dout = dc[j] = d;
            const double mixShare = double(mix * kMixScale);
            out1[j] = float(double(wet1[j]) * mixShare + double(x) * (1.0 - mixShare));
            fb += feedbackStep;
            mix += mixStep;
        }
        d1i = di;
        d1o = dout;
        int32_t j = 0;
        for (; j + 1 < m; j += 2) {
            const __m128 a = saturatePolynomial2(_mm_setr_pd(double(dc[j]), double(dc[j + 1])));
            _mm_store_ss(l1 + ((w + j) & mask), a);
            _mm_store_ss(l1 + ((w + j + 1) & mask), _mm_shuffle_ps(a, a, 1));
        }
        if (j < m) _mm_store_ss(l1 + ((w + j) & mask), saturatePolynomial2(_mm_setr_pd(double(dc[j]), 0.0)));
    }
};

}  // namespace

// One block in runs: where the heads read, what they read, and what goes back into the lines. steps: the
// feedback, mix and loop-depth steps per sample and the time goal.
template <bool Stereo, Scaling S>
void Engine::run(const float* in1, float* out1, const float* in2, float* out2, int32_t frames, double sampleRate,
                 float lockUnit, const float* steps) {
    Sweep<S> sweep(*this, sampleRate, lockUnit, steps);
    FeedbackPath<S> path(*this, sampleRate, steps);
    HeadTaps taps;
    alignas(16) float wet1[kRun], wet2[kRun] = {};
    int32_t w = writeIndex;
    for (int32_t start = 0; start < frames;) {
        const int32_t limit = std::min(kRun, frames - start);
        const int32_t m = sweep.placeBySample(w, sweep.placeAtRest(w, limit, taps), limit, taps);
        for (int32_t j = 0; j < m; ++j)
            readHeads<Stereo>(line1, line2, taps.read1[j], taps.read2[j], taps.frac1[j], taps.frac2[j], taps.gain1[j],
                              taps.gain2[j], lineMask, wet1[j], wet2[j]);
        if constexpr (Stereo)
            path.stereo(in1 + start, in2 + start, out1 + start, out2 + start, wet1, wet2, m, line1, line2, w, lineMask);
        else
            path.mono(in1 + start, out1 + start, wet1, m, line1, w, lineMask);
        w = (w + m) & lineMask;
        start += m;
    }
    writeIndex = w;
    sweep.keep(*this);
    path.keep(*this);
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

    headIncrement = headIncrementFor(range.pitch.clamp(pitch), range.octave.clamp(octave));
    // The lock unit is tempo ÷ 60 × S samples. Without a usable tempo there is no unit and the lock stays
    // open (a zero unit would make the delay zero or not a number). Beyond 2^-20 .. 2^20 beats a second
    // (no music's tempo) the lock's quotients would overflow to an infinite delay: no tempo either.
    float lockUnit = 0;
    if (range.lock.clamp(timeLock) >= 0.5f && clockPeriod >= 0x1p-20f && clockPeriod <= 0x1p20f) {
        const float unit = float(double(clockPeriod) * sampleRate);
        if (std::isfinite(unit) && unit > 0) lockUnit = unit;
    }

    if (frames > 0) {
        const bool stereo = in2 && out2;
        if (scaling_ == Scaling::natural) {
            if (stereo)
                run<true, Scaling::natural>(in1, out1, in2, out2, frames, sampleRate, lockUnit, steps);
            else
                run<false, Scaling::natural>(in1, out1, in2, out2, frames, sampleRate, lockUnit, steps);
        } else {
            if (stereo)
                run<true, Scaling::normalised>(in1, out1, in2, out2, frames, sampleRate, lockUnit, steps);
            else
                run<false, Scaling::normalised>(in1, out1, in2, out2, frames, sampleRate, lockUnit, steps);
        }
    }
    depthCurrent = depthGoal;
    feedbackCurrent = feedbackGoal;
    mixCurrent = mixGoal;
}

}  // namespace skw
