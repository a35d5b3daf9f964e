#pragma once
// The modulated delay: each channel reads its line through the shared cubic at a delay an LFO
// moves (five table shapes or a random slew), the input envelope can shorten and the host tempo
// can lock; a second head half an LFO cycle away, crossfaded by triangles, makes it a pitch
// shifter; freeze loops the line. Plain code: the unit hands it the host's values and tempo.
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>

#include "DelayParams.h"
#include "FeedbackChain.h"

namespace dly {

constexpr int32_t kLineLength = 1 << 20;
constexpr int32_t kLineMask = kLineLength - 1;
constexpr int32_t kTableLength = 1 << 20;
constexpr int32_t kRingLength = 16384;

enum Shape { kSine, kTriangle, kSquare, kRampUp, kRampDown, kNumShapes };

// The five LFO tables, made once for every instance (they never change).
const float* lfoTable(Shape shape);
// Entry i (0 .. N - 1) of a table, worked out where that gives the same value.
float lfoValue(Shape shape, int32_t i);

class DelayEngine {
public:
    using Values = std::array<float, kNumParams>;

    DelayEngine();

    // Allocates cleared lines and ring and starts the running values from the unit's initial
    // set; false when memory runs out.
    bool allocate(uint32_t channels, double sampleRate);
    void release();
    bool allocated() const { return lineL_ != nullptr; }
    // Clears lines, ring and its sum, filters and DC states; keeps the LFO and the indices.
    void reset();

    // In place allowed. inR/outR are used when the engine runs two channels (they may alias the
    // left ones). params: the host's values by id; tempo in beats per minute, 0 without one.
    void process(const float* inL, const float* inR, float* outL, float* outR, uint32_t frames, const float* params,
                 double tempo);

    static Values clampValues(const float* params);
    // Lock rules: a value below the quantum moves up to q / m, a larger one down to m * q.
    static float lock(float value, float quantum);
    // Brings a table phase into [0, N) whatever it was.
    static float wrapPhase(float phase);

    // For tests.
    uint32_t channels() const { return channels_; }
    float running(int id) const { return run_[static_cast<size_t>(id)]; }
    Shape shape() const { return shape_; }
    bool randomShape() const { return random_; }
    float phase(int i) const { return phase_[static_cast<size_t>(i)]; }  // 0 L, 1 R, 2 head-2 L, 3 head-2 R
    float lfo(int i) const { return lfo_[static_cast<size_t>(i)]; }
    float delaySamples(int i) const { return delay_[static_cast<size_t>(i)]; }  // as phase()
    float envelope() const { return env_; }
    float timeQuantum() const { return timeQuantum_; }
    float lfoQuantum() const { return lfoQuantum_; }
    bool dcActive() const { return dcActive_; }
    const delaydsp::FilterCoefficients& filter() const { return coef_; }
    int32_t writeIndex() const { return write_; }
    const float* line(int channel) const { return channel ? lineR_.get() : lineL_.get(); }

private:
    void startBlock(const float* params, double tempo);
    void endBlock();

public:
    struct Chunk;

private:
    struct Modulation;
    void control(Chunk& chunk, uint32_t n, bool stereo);
    void headDelays(Chunk& chunk, uint32_t n, int heads);
    void feedbackStretch(const Chunk& chunk, uint32_t n, int channels, float* const* lines, int32_t w0);

    uint32_t channels_ = 0;
    double rate_ = 44100;
    std::unique_ptr<float[]> lineL_, lineR_, ring_;
    int32_t write_ = 0;
    int32_t ringIndex_ = 0;
    float ringSum_ = 0;
    float env_ = 0;
    Shape shape_ = kSine;
    bool random_ = false;
    std::array<float, 4> phase_{}, lfo_{}, delay_{};
    std::array<float, 2> randomStep_{};
    Values tgt_{}, run_{}, step_{};
    delaydsp::Glide glide_;
    delaydsp::FilterCoefficients coef_;
    delaydsp::FeedbackFilter filterL_, filterR_;
    delaydsp::DCBlocker dcL_, dcR_;
    float pole_ = 0;
    float coefFreq_ = NAN, coefResonance_ = NAN;  // what coef_ was designed for
    float timeQuantum_ = 0, lfoQuantum_ = 0;
    bool dcActive_ = false;
    uint32_t blockLeft_ = 0;
};

}  // namespace dly
