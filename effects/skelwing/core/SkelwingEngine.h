#pragma once
// The pitch-shifting delay: two long circular lines (one per channel) written through feedback, a DC
// blocker and soft saturation, and read back by two heads that drift through the line at the speed the
// pitch ratio sets. The heads sit half a sweep apart and are crossfaded by a triangle window, so each is
// silent at the moment it jumps back. Plain code with no platform calls: the AudioUnit drives it in the
// parameters' own units, the VST effect with 0..1 values (Scaling), and the block and glide rules that
// differ between the two follow that choice.
#include <cstdint>

namespace skw {

constexpr int kNumRatios = 35;
// The names of the ratio steps, in index order: "a:b" is a/b, "Nc" is N cents.
extern const char* const kRatioNames[kNumRatios];
// Pitch class → ratio step, for the two MIDI tunings.
extern const uint8_t kJustSteps[12];
extern const uint8_t kTetSteps[12];

void buildRatioTable(float (&ratio)[kNumRatios]);

// What a note-on asks for: the ratio step of its pitch class and its octave (within the octave
// parameter's range; notes 60..71 → 0).
struct NoteChoice {
    int step;
    int octave;
};
// tuning below 0.5 picks the just steps, anything else the equal-tempered ones.
NoteChoice chooseNote(int note, float tuning);

// A tempo in beats a minute times this is the clock period the engine takes (beats a second).
constexpr float kPerMinute = 0.016666668f;

enum class Scaling {
    natural,     // every value in its unit and range (SkelwingParams.h)
    normalised,  // every value 0..1, read as the table's Scale says
};

// The range and default of one engine value, used to bring host values back into range at block start.
struct ValueRange {
    float min, max, def;
    float clamp(float v) const;  // NaN gives the default
};

struct EngineRanges {
    ValueRange time, pitch, feedback, octave, depth, mix, lock;
};
const EngineRanges& rangesFor(Scaling scaling);

class Engine {
public:
    static constexpr int32_t kLineLength = 1 << 20;
    static constexpr int32_t kLineMask = kLineLength - 1;
    static constexpr int32_t kWindowLength = 1 << 20;

    explicit Engine(Scaling scaling);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    Scaling scaling() const { return scaling_; }

    // Allocates both lines (silent) and the window table, builds the ratios and puts the glides, ramps and
    // heads at their start. Throws std::bad_alloc, leaving the engine released.
    void allocate();
    void release();
    bool ready() const { return line1 && line2 && window; }
    // Silences both lines and the DC blockers; heads, glides and ramps stay where they are.
    void clearAudio();
    // The values in force before the first block: glides start at 0.3 ms (natural) or 0.3 (normalised).
    void startValues();

    // One block. Channel 2 runs when in2 and out2 are both given. clockPeriod is the host tempo ÷ 60
    // (outside 2^-20 .. 2^20, or not a number: no tempo, and the time lock then stays open).
    void process(const float* in1, float* out1, const float* in2, float* out2, int32_t frames, double sampleRate,
                 float clockPeriod);

    // The window table's entry i, from the formula that fills it: both halves are exact in single precision
    // (i / 2^18 has at most 20 significant bits), so the heads' weights come from here without a 4 MiB walk.
    static float windowValue(int32_t i) {
        const float x = float(i) * (1.0f / float(1 << 18));
        return i < kWindowLength / 2 ? x - 1.0f : 3.0f - x;
    }

    // Head increment for the given pitch and octave values (samples per sample).
    float headIncrementFor(float pitchValue, float octaveValue) const;

    // ---- state (plain fields: the wrappers write the targets, tests read the rest)
    float ratio[kNumRatios] = {};
    float* line1 = nullptr;
    float* line2 = nullptr;
    float* window = nullptr;
    float timeTarget = 0, timeCurrent = 0;
    float feedbackTarget = 0, feedbackCurrent = 0;
    float mixTarget = 0, mixCurrent = 0;
    float depthTarget = 0, depthCurrent = 0;
    float pitch = 0, octave = 0, timeLock = 0, midiTuning = 0;
    int32_t writeIndex = 0, readIndex1 = 0, readIndex2 = 0;
    int32_t lineLength = kLineLength, lineMask = kLineMask;
    float timeStep = 0;
    float headIncrement = 0;
    float windowPos1 = 0, windowPos2 = 0;
    float headOffset1 = 0, headOffset2 = 0;
    int32_t windowLength = kWindowLength;
    float dc1Out = 0, dc1In = 0, dc2Out = 0, dc2In = 0;

private:
    template <bool Stereo, Scaling S>
    void run(const float* in1, float* out1, const float* in2, float* out2, int32_t frames, double sampleRate,
             float lockUnit, const float* targets);

    Scaling scaling_;
};

}  // namespace skw
