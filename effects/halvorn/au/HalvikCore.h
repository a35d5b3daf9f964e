#pragma once
// The spectral compander's signal processing, without the AudioUnit around it: per-bin levels
// weighted by the tweak and tilt curves, the threshold and ratio tables, attack and release,
// learning of the tweak curves, and the display record. It works on the spectra of a SpectEngine.
#include <array>
#include <cstddef>
#include <cstdint>

#include "HalvikIds.h"
#include "SpectDisplayRecord.h"
#include "SpectEngine.h"

namespace halvik {


// Unit codes as the AudioUnit parameter info carries them.
enum Unit : uint32_t { kUnitGeneric = 0, kUnitBoolean = 2, kUnitSeconds = 4, kUnitDecibels = 13, kUnitMilliseconds = 24 };

struct ParameterDef {
    const char* name;
    Unit unit;
    float minValue;
    float maxValue;
    float defaultValue;
};
extern const ParameterDef kParameters[kNumParams];

struct Preset {
    const char* name;
    float gain;
    float ratio;
    float release;
    float threshold;
    float learnPeak;
};
constexpr int kNumPresets = 3;
extern const Preset kPresets[kNumPresets];

constexpr int kBins = SpectEngine::kBins;             // 513, DC to Nyquist
constexpr size_t kCurveBytes = sizeof(float) * kBins;  // 2052
constexpr int kLevels = 120;

using Values = std::array<float, kNumParams>;

// Resamples stored curve data of any length onto the 513 curve points. Pairs of stored points
// (or more) are averaged, fewer stored points are repeated; trailing bytes that do not make a
// whole float are ignored, and points past the end of short data hold the last stored value.
// Returns false, leaving `curve` untouched, when the data holds not even one float.
bool resampleCurve(const void* data, size_t bytes, float* curve);

class HalvikCore {
public:
    explicit HalvikCore(SpectEngine& engine);

    // After the engine is initialised: every parameter counts as changed, so the closing update
    // builds every table. The tweak curves are kept: they outlive re-initialisation.
    // Returns the number of display announcements due.
    int initialize(const Values& values, double sampleRate);
    void cleanup();
    bool ready() const { return ready_; }

    // Acts on the parameters that changed since they were last applied.
    int parameterUpdate(const Values& values);
    // The per-hop hook; returns the number of display announcements due.
    int processSpect(const Values& values);
    void updateGUIData();

    // Which curve the second channel reads and writes (the first when linked or mono).
    float* curveR() { return (linked() || !engine_.stereo) ? tweakL.data() : tweakR.data(); }
    bool linked() const { return applied_[kStereoLink] > 0.5f; }
    bool inverting() const { return applied_[kInvert] > 0.5f; }
    float lastAppliedLearnPeak() const { return applied_[kLearnPeak]; }

    const SpectDisplayRecord& displayRecord() const { return record_; }
    const float* gainTable() const { return gainTable_.data(); }
    const float* levelTable() const { return levelTable_.data(); }
    // First table index whose level lies above `level`, or kLevels when none does.
    int levelIndex(float level) const;

    double sampleRate() const { return sampleRate_; }

    float riseFactor = 1.0f;
    float fallFactor = 1.0f;
    float thresholdPower = 0.0f;
    float lastTargetL = 1.0f;
    float lastTargetR = 1.0f;
    float ratioSlope = 1.0f;
    float thresholdAmp = 0.0f;

    std::array<float, kBins> gainL{}, gainR{};
    std::array<float, kBins> powerL{}, powerR{};
    std::array<float, kBins> tweakL{}, tweakR{};
    std::array<float, kBins> learnedL{}, learnedR{};
    std::array<float, kBins> tiltCurve{};
    int32_t learning = 0;
    int32_t learnCount = 0;

private:
    bool changed(int id) const;
    void buildTilt(float tilt);
    void buildGainTable();
    void learningSwitch(float value);
    void setAttackTime();
    void setReleaseTime();
    void channel(const float* in, float* out, float* power, float* learned, const float* curve, float* gains,
                 float& lastTarget, bool countFrames);
    template <bool Compress>
    float binGains(const float* power, const float* curve, float* gains, float last);

    SpectEngine& engine_;
    bool ready_ = false;
    double sampleRate_ = 44100.0;
    Values current_{};
    Values applied_{};
    // One entry past each table: a level nothing reaches, and the target for levels above the top step.
    std::array<float, kLevels + 1> levelTable_{};
    std::array<float, kLevels + 1> gainTable_{};
    // Coarse index into levelTable_ by the level's exponent and top mantissa bits, so a look-up is
    // one table read and one comparison: each bucket holds the first step above its lowest level
    // and that step's level.
    struct Bucket {
        float level;
        int32_t index;
    };
    std::array<Bucket, 512> coarse_{};
    // The same buckets with the gains on either side of their step, so the per-bin pass reads one
    // record a bin and chooses with a vector compare; rebuilt with the gain table.
    struct alignas(16) Step {
        float level;
        float below;
        float above;
        float unused;
    };
    std::array<Step, 512> steps_{};
    void buildSteps();
    // Work space of the per-bin passes.
    alignas(16) std::array<float, kBins> scratchLevel_{};
    alignas(16) std::array<float, kBins> scratchTarget_{};
    alignas(16) std::array<int32_t, kBins> scratchActive_{};
    int32_t coarseBase_ = 0;
    SpectDisplayRecord record_{};
};

}  // namespace halvik
