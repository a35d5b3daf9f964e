#pragma once
// The spectral compander's signal processing, without the AudioUnit around it: per-bin levels
// weighted by the tweak and tilt curves, the threshold and ratio tables, attack and release,
// learning of the tweak curves, and the display record. It works on the spectra of a SpectEngine.
#include <array>
#include <cstddef>
#include <cstdint>

#include "HalvikIds.h"
#include "HalvikRule.h"
#include "SpectDisplayRecord.h"
#include "SpectEngine.h"

namespace halvik {

static_assert(kBins == SpectEngine::kBins);

using Values = std::array<float, kNumParams>;

// Resamples stored curve data of any length onto the 513 curve points. Pairs of stored points
// (or more) are averaged, fewer stored points are repeated; trailing bytes that do not make a
// whole float are ignored, and points past the end of short data hold the last stored value.
// Returns false, leaving `curve` untouched, when the data holds not even one float.
bool resampleCurve(const void* data, size_t bytes, float* curve);

class HalvikCore : public HalvikRule {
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

    double sampleRate() const { return sampleRate_; }

    std::array<float, kBins> gainL{}, gainR{};
    std::array<float, kBins> powerL{}, powerR{};
    std::array<float, kBins> tweakL{}, tweakR{};
    std::array<float, kBins> learnedL{}, learnedR{};

private:
    bool changed(int id) const;
    void learningSwitch(float value);
    void setAttackTime();
    void setReleaseTime();

    SpectEngine& engine_;
    bool ready_ = false;
    double sampleRate_ = 44100.0;
    Values current_{};
    Values applied_{};
    SpectDisplayRecord record_{};
};

}  // namespace halvik
