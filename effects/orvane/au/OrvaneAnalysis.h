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

    // Everything to zero: histories, levels, peaks and the previous samples' integer forms.
    void reset();

    // One block of n frames. `decay` multiplies both peaks first. A block of 0 frames keeps the
    // levels as they were (there is nothing to measure a rate over).
    void process(const float* left, const float* right, uint32_t n, float decay);

    // The per-block peak factor: 60 dB down in 0.1666 s whatever the block length. The unit takes
    // the constant 0.001 in single precision, the VST effect in double. 1 (no decay) unless the
    // sample rate is a positive number: a zero rate would zero the peaks, or with n = 0 make them NaN
    // for good.
    static float unitDecay(uint32_t n, double sampleRate);
    static float effectDecay(uint32_t n, double sampleRate);

    // One of the two above, worked out again only when the block length or the rate changes (a
    // host's blocks are mostly of one length).
    float decayFor(uint32_t n, double sampleRate, float (*formula)(uint32_t, double));

    // Whether the measurement may use 256-bit vectors where the processor has them (it does by
    // default); tests turn it off to run the 128-bit path on such processors too.
    static void allowWideVectors(bool allowed);

    // trunc(x * 2^31); every |x| >= 1 gives -2^31 (so +1.0 and -1.0 agree), and so does NaN.
    static int32_t toInteger(float x);

    float historyL[kHistory];
    float historyR[kHistory];
    float bitLevelsL[kBits];
    float bitLevelsR[kBits];
    float peakL;
    float peakR;
    int32_t prevL;
    int32_t prevR;

private:
    uint32_t decayFrames_ = 0;
    double decayRate_ = 0.0;
    float (*decayFormula_)(uint32_t, double) = nullptr;
    float decay_ = 1.f;

    static void shiftHistory(float* history, const float* in, uint32_t n);
    // Peak, toggle counts of bits 8..31 and the last integer of one channel's block.
    static float measure(const float* in, uint32_t n, float peak, int32_t& prev, uint32_t* counts);
};
