#pragma once
// The phase scope's measurements, shared by both builds: the last 512 samples of each channel, a
// decaying signed peak per channel, and how often each of the 24 upper bits of the 32-bit integer
// form of the samples toggles from one sample to the next. Plain code, no platform calls.
#include <cstdint>

class OrvaneAnalysis {
public:
    static constexpr int kHistory = 512;
    static constexpr int kBits = 24;
    static constexpr int kLowestBit = 8;

    OrvaneAnalysis() { reset(); }
    // The history pointers point into the object itself.
    OrvaneAnalysis(const OrvaneAnalysis&) = delete;
    OrvaneAnalysis& operator=(const OrvaneAnalysis&) = delete;

    // Everything to zero: histories, levels, peaks and the previous samples' integer forms.
    void reset();

    // One block of n frames. `decay` multiplies both peaks first. A block of 0 frames keeps the
    // levels as they were (there is nothing to measure a rate over). With output buffers the input
    // is passed through to them on the way (they may be the input buffers).
    void process(const float* left, const float* right, uint32_t n, float decay, float* outLeft = nullptr,
                 float* outRight = nullptr) {
        measureBlock(left, right, n, decay, outLeft, outRight);
        settleLevels();
    }

    // The same, but the block's counts become bit levels only when settleLevels() is called: the
    // levels are read far less often than blocks arrive (a display's idle, a property read), and
    // turning counts into levels is a quarter of a short block's work. Histories, peaks and the
    // previous integers are up to date at once.
    void measureBlock(const float* left, const float* right, uint32_t n, float decay, float* outLeft = nullptr,
                      float* outRight = nullptr);
    // Brings bitLevelsL/R up to date with the last measured block (the same values process() gives).
    void settleLevels() const {
        if (unsettled_) settleNow();
    }

    // The per-block peak factor: 60 dB down in 0.1666 s whatever the block length. The unit takes
    // the constant 0.001 in single precision, the VST effect in double. 1 (no decay) unless the
    // sample rate is a positive number: a zero rate would zero the peaks, or with n = 0 make them NaN
    // for good.
    static float unitDecay(uint32_t n, double sampleRate);
    static float effectDecay(uint32_t n, double sampleRate);

    // One of the two above, worked out again only when the block length or the rate changes (a
    // host's blocks are mostly of one length).
    float decayFor(uint32_t n, double sampleRate, float (*formula)(uint32_t, double));

    // The measurement uses 128-bit vectors on every processor, whatever is asked here (callers
    // that pick a width keep working).
    static void allowWideVectors(bool allowed);

    // trunc(x * 2^31); every |x| >= 1 gives -2^31 (so +1.0 and -1.0 agree), and so does NaN.
    static int32_t toInteger(float x);

    // The histories, 512 samples each, oldest first. They slide along storage of their own as
    // blocks arrive (so a block costs what its own samples cost, not a move of all 512), and move
    // back to its start when they reach its end: read them through these pointers as they are now,
    // not through a copy of one taken earlier.
    float* historyL;
    float* historyR;
    // Up to date after process() or settleLevels().
    mutable float bitLevelsL[kBits];
    mutable float bitLevelsR[kBits];
    float peakL;
    float peakR;
    int32_t prevL;
    int32_t prevR;

private:
    static constexpr int kStorage = 4 * kHistory;

    // One channel's counts from the last block, as measure() leaves them: 32-bit counts of bit
    // 8 + k, byte counters and the last group's planes not yet added in (the layouts the source's
    // foldBytes and planesToBytes read).
    struct Counts {
        alignas(16) uint32_t wide[kBits];
        alignas(16) uint8_t bytes[8 * 16];
        alignas(16) uint32_t planes[5 * 4];  // the last group's adder planes, when planed_
        uint32_t n;
        bool wide_;  // whether `wide` holds counts (else they are all 0)
        bool planed_;
        bool bytes_;  // whether `bytes` holds counters (else they are all 0)
    };
    Counts countsL_{};
    Counts countsR_{};
    mutable bool unsettled_ = false;
    void settleNow() const;
    static void levelsFrom(const Counts& counts, float* levels);

    uint32_t decayFrames_ = 0;
    double decayRate_ = 0.0;
    float (*decayFormula_)(uint32_t, double) = nullptr;
    float decay_ = 1.f;
    alignas(16) float storageL_[kStorage];
    alignas(16) float storageR_[kStorage];

    // Moves the history on by n frames (n <= 512) and answers where the block's samples go.
    static float* advance(float* storage, float*& history, uint32_t n);
    // One channel's block: peak, the bit levels, the previous integer; the samples are also written
    // to `history` and `out` where those are given.
    static float measure(const float* in, uint32_t n, float peak, int32_t& prev, Counts& counts, float* history,
                         float* out);
};
