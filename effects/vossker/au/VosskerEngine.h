#pragma once
// The granular delay: eight grain slots read two long delay lines at their own pitch under fade
// windows; the summed grains feed back through the shared feedback chain. Plain code: the unit
// hands it the host's parameter values and tempo once per render call.
#include <array>
#include <cstdint>
#include <memory>

#include <emmintrin.h>

#include "FeedbackChain.h"
#include "VosskerParams.h"

namespace vsk {

constexpr int32_t kLineLength = 1 << 21;
constexpr int32_t kLineMask = kLineLength - 1;
constexpr int kNumSlots = 8;
constexpr int kNumRatios = 26;

// One slot as a record (the engine keeps its slots field by field, see Slots).
struct Grain {
    float start = 0, length = 0, end = 0, fadeInEnd = 0, fadeOutStart = 0, windowFactor = 0;
    float offset = 0, position = 0, increment = 0;
    uint8_t active = 0;
};

// The eight slots field by field, so four grains are read, windowed and moved in one vector.
struct Slots {
    alignas(16) float start[kNumSlots], length[kNumSlots], end[kNumSlots], fadeInEnd[kNumSlots],
        fadeOutStart[kNumSlots], windowFactor[kNumSlots], offset[kNumSlots], position[kNumSlots], increment[kNumSlots];
    alignas(16) int32_t active[kNumSlots];  // all bits set while the slot is in use
    // The window as a recurrence: q0 and q1 are -cos(2 pi x) / 4 at the next two samples, turn is
    // 2 cos(2 pi w); half the gain is 1/4 + q0. It starts again from the cosine at the sample count
    // `until` (where the slot starts, fades in or out, or holds).
    alignas(16) double q0[kNumSlots], q1[kNumSlots], turn[kNumSlots];
    alignas(16) int32_t until[kNumSlots];
    Slots() { clear(); }
    void clear();
    Grain grain(int i) const;
};

// The ratio table: 0..11 equal-tempered, 12 an octave, 13..24 just intonation, 25 an octave.
const std::array<float, kNumRatios>& ratioTable();

class VosskerEngine {
public:
    using Values = std::array<float, kNumParams>;

    VosskerEngine();

    // Allocates cleared lines and slots and starts the running values from the unit's initial
    // set; false when memory runs out.
    bool allocate(uint32_t channels, double sampleRate);
    void release();
    bool allocated() const { return lines_ != nullptr; }
    // Clears lines, slots, filters and counters; keeps running values, write index and generator.
    void reset();

    // inR/outR are used when the engine runs two channels (they may alias the left ones).
    // params: the host's values by id; tempo in beats per minute, 0 when the host gives none.
    void process(const float* inL, const float* inR, float* outL, float* outR, uint32_t frames, const float* params,
                 double tempo);

    // The generator: state x -> x * 196314165 + 907633515 (mod 2^32).
    static uint32_t randomULong(uint32_t x) { return x * 196314165u + 907633515u; }
    void setSeed(uint32_t state) { rng_ = state; }
    uint32_t seed() const { return rng_; }

    // The host values as the engine plays them: inside their ranges, NaN as the default.
    static Values clampValues(const float* params);

    // For tests and the view of the engine's state.
    uint32_t channels() const { return channels_; }
    Grain slot(int i) const { return slots_.grain(i); }
    int activeGrains() const;
    float delaySamples() const { return delay_; }
    float running(int id) const { return run_[static_cast<size_t>(id)]; }
    const delaydsp::FilterCoefficients& filter() const { return coef_; }
    int32_t now() const { return now_; }
    int32_t lastSpawn() const { return lastSpawn_; }
    // The window gain a slot plays at the present sample count.
    double gain(int slot) const;
    // Every window sample from the cosine itself instead of the recurrence (for tests).
    void setExactWindows(bool exact) { exactWindows_ = exact; }
    int32_t writeIndex() const { return write_; }
    float lineSample(int channel, int32_t index) const {
        return lines_[2 * static_cast<size_t>(index & kLineMask) + (channel ? 1 : 0)];
    }

    // The line array holds the first kLinePad frames once more after its end, so the four taps
    // of a read starting anywhere in the line are contiguous.
    static constexpr int32_t kLinePad = 3;

    // Lock rule: a delay below the quantum q moves up to q / m, a longer one down to m * q.
    static float lockDelay(float d, float q);

    // The sample counter is moved back by this much whenever it reaches twice it, with every
    // grain time, so times keep whole-sample precision however long the unit runs.
    static constexpr int32_t kRebase = 1 << 19;

private:
    float unitDraw();
    float bipolarDraw();
    void startBlock(const float* params, double tempo);
    void endBlock();
    void spawn(float d, float grainLength, float interval);
    void rebase();
    struct WindowStart {
        double q0, q1, turn;
        int32_t until;
    };
    WindowStart windowStart(int slot, int32_t now) const;
    void restartWindows(int group, int32_t now);
    void freeEnded(float nowf);
    int32_t nextEnd() const;
    void readStretch(int group, uint32_t from, uint32_t frames, int32_t now);
    void readCarefully(uint32_t from, uint32_t to, int32_t nowFrom);
    void readFrames(uint32_t from, uint32_t to, int32_t nowFrom);
    bool readsPending(uint32_t k, int32_t pendingFrom, uint32_t pending) const;
    void runSpan(const float* inL, const float* inR, float* outL, float* outR, uint32_t frames);
    void feedBack(uint32_t from, uint32_t to);
    // The feedback filter: in the path, running aside (its output unused), or off at the Nyquist limit.
    enum { kFilterInPath, kFilterAside, kFilterOff };
    template <bool kStereo, int kFilter>
    void feedBackRun(uint32_t from, uint32_t to);

    uint32_t channels_ = 0;
    double rate_ = 44100;
    float fade_ = 2205;  // 50 ms in samples
    // Both lines in one array, left and right of each index side by side, so a grain reads both
    // channels' four taps in two vector loads.
    std::unique_ptr<float[]> lines_;
    int32_t write_ = 0;
    int32_t now_ = 0;
    int32_t lastSpawn_ = 0;
    uint32_t rng_ = 0;
    int pitchCount_ = 0;
    std::array<int, 12> pitchList_{};
    Slots slots_;
    Values tgt_{}, run_{}, step_{};
    delaydsp::Glide glide_;
    delaydsp::FilterCoefficients coef_;
    std::array<float, 2> coefFor_{NAN, NAN};  // the frequency and resonance coef_ was worked out for
    delaydsp::FeedbackFilter filterL_, filterR_;
    delaydsp::DCBlocker dcL_, dcR_;
    float pole_ = 0;
    float quantum_ = 0;
    float delay_ = 0;
    uint32_t blockLeft_ = 0;
    int32_t nextEnd_ = INT32_MAX;  // the sample count at which the next slot is freed
    bool exactWindows_ = false;
    bool rampsStill_ = false;  // no ramped value moves in this control block
    // The span under way: its input and output, the line index of its first frame, and how many of
    // its frames are fed back and written.
    const float *inL_ = nullptr, *inR_ = nullptr;
    float *outL_ = nullptr, *outR_ = nullptr;
    int32_t spanWrite_ = 0;
    uint32_t written_ = 0;
    // Steady control blocks (nothing ramping or gliding) within one call run as one span of up to
    // this many frames: their bookkeeping would be the same block after block.
    static constexpr uint32_t kMaxSpan = 4 * delaydsp::kControlBlock;
    bool steady() const { return rampsStill_ && glide_.step == 0 && run_[kTime] == tgt_[kTime]; }
    // One span's grain reads (per frame and slot, for reads close to the write point: first tap,
    // all bits set when the grain plays), wet sums, the mix and feedback they go out with, and the
    // filtered feedback values, until they are written to the lines together.
    struct Span {
        alignas(16) int32_t at[kMaxSpan][kNumSlots], live[kMaxSpan][kNumSlots];
        // Each group of four grains' part of the wet sums: left, right, left, right.
        alignas(16) float wet[kMaxSpan][kNumSlots / 4][4];
        alignas(16) float mix[kMaxSpan], feedback[kMaxSpan];
        alignas(16) float z[2 * kMaxSpan + 2];  // left and right of each frame, one spare
    } span_{};
};

}  // namespace vsk
