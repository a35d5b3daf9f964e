/*
 * Works by comparing two arrays: current_ holds the values last asked for, applied_ those last
 * acted on, and a table or factor is rebuilt where they differ. initialize skews applied_ so that
 * its closing parameterUpdate sees changes; after that processSpect runs once per hop, first
 * bringing settings up to date and then shaping each channel's spectrum. updateGUIData copies
 * engine state into the display record. The core notifies nobody itself: it returns how many
 * announcements are due, and its caller makes them.
 */
#include "HalvikCore.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include <emmintrin.h>

namespace halvik {

bool resampleCurve(const void* data, size_t bytes, float* curve) {
    const size_t stored = bytes / sizeof(float);
    if (!data || stored == 0) return false;
    const auto* src = static_cast<const unsigned char*>(data);
    // Stored bytes need not be aligned for float, so each value is copied out rather than read
    // through a cast pointer.
    auto at = [src](size_t i) {
        float v;
        std::memcpy(&v, src + i * sizeof(float), sizeof v);
        return v;
    };
    const size_t points = kBins;
    if (stored >= points) {
        // Whole division drops the remainder: 1500 stored floats over 513 points give k = 2, so
        // floats 0 to 1025 are averaged in pairs and the rest go unused.
        const size_t k = stored / points;
        for (size_t j = 0; j < points; ++j) {
            double sum = 0.0;
            for (size_t m = 0; m < k; ++m) sum += at(j * k + m);
            curve[j] = static_cast<float>(sum / static_cast<double>(k));
        }
    } else {
        // The repeat count comes from the stored length in bytes, so data with a partial float at its end
        // spreads over the curve as it always has; points it cannot fill hold its last whole value.
        const size_t k = kCurveBytes / bytes;
        // With a 2052-byte curve, 256 stored floats (1024 bytes) give k = 2: points 0 and 1 take
        // value 0, points 510 and 511 take value 255, and point 512 is held at 255 by the min.
        // Fewer than 513 whole floats means fewer than 2052 bytes, so k is at least 1.
        for (size_t i = 0; i < points; ++i) curve[i] = at(std::min(i / k, stored - 1));
    }
    return true;
}

HalvikCore::HalvikCore(SpectEngine& engine) : HalvikRule(kAudioUnit.precision, kAudioUnit.nanLevel), engine_(engine) {
    tweakL.fill(1.0f);
    tweakR.fill(1.0f);
    gainL.fill(1.0f);
    gainR.fill(1.0f);
}

// The self-comparison is false only for NaN, which therefore never counts as a change; without it
// NaN would differ from everything and trigger a rebuild on each call.
bool HalvikCore::changed(int id) const {
    const float v = current_[id];
    return v == v && v != applied_[id];
}

int HalvikCore::initialize(const Values& live, double sampleRate) {
    sampleRate_ = sampleRate;
    // A value that is not a number is never acted on, so the first build, which must act on
    // every parameter, takes the default in its place.
    Values values = live;
    for (int id = 0; id < kNumParams; ++id)
        if (std::isnan(values[id])) values[id] = kParams[id].defaultValue.au;
    current_ = values;
    // The small offset makes applied_ differ from the value so that changed() reports it. It needs
    // values below 2048: from there on neighbouring floats are about 0.00024 apart and the sum
    // would round back to the value itself.
    for (int id : {kAttack, kRelease, kThreshold, kRatio, kTilt, kGain, kAnalysisWindow})
        applied_[id] = values[id] + 0.0001f;
    // For a switch at 0 or 1 this yields the opposite state, which again reads as a change.
    for (int id : {kLogScale, kLearnPeak, kLearnAvg, kReset}) applied_[id] = 1.0f - values[id];
    // The link decides which curve the second channel's property reads and writes, so it holds
    // from the start rather than from the first hop.
    applied_[kStereoLink] = values[kStereoLink] > 0.5f ? 1.0f : 0.0f;
    learnedL.fill(0.0f);
    learnedR.fill(0.0f);
    powerL.fill(0.0f);
    powerR.fill(0.0f);
    gainL.fill(1.0f);
    gainR.fill(1.0f);
    lastTargetL = lastTargetR = 1.0f;
    applied_[kInvert] = 0.0f;
    record_ = SpectDisplayRecord{};
    updateGUIData();
    learnCount = 0;
    learning = 0;
    // Must be set before the closing parameterUpdate, which otherwise returns 0 without building
    // anything. Gain, attack, release and analysis window are not handled there; their skewed
    // entries make the first processSpect apply them.
    ready_ = true;
    return parameterUpdate(values);
}

void HalvikCore::cleanup() {
    record_.valid = 0;
    ready_ = false;
}

// Reads applied_, not current_, so callers store the new time there first. The hop size enters
// because the factor is used once per hop, not once per sample.
void HalvikCore::setAttackTime() { riseFactor = attackFactor(applied_[kAttack], engine_.hopSize, sampleRate_); }

void HalvikCore::setReleaseTime() { fallFactor = releaseFactor(applied_[kRelease], engine_.hopSize, sampleRate_); }

void HalvikCore::learningSwitch(float value) {
    float* const tweak[2] = {tweakL.data(), tweakR.data()};
    float* const learned[2] = {learnedL.data(), learnedR.data()};
    HalvikRule::learningSwitch(value, tweak, learned);
}

int HalvikCore::parameterUpdate(const Values& values) {
    for (int id : {kThreshold, kRatio, kLearnPeak, kLearnAvg, kReset, kLogScale, kTilt}) current_[id] = values[id];
    if (!ready_) return 0;
    int announce = 0;
    if (changed(kTilt)) {
        applied_[kTilt] = current_[kTilt];
        buildTilt(applied_[kTilt], engine_.halfSize);
        updateGUIData();
        ++announce;
    }
    if (changed(kLogScale)) {
        engine_.logScale = current_[kLogScale] >= 0.5f ? 1 : 0;
        applied_[kLogScale] = current_[kLogScale];
        updateGUIData();
        ++announce;
    }
    // Both edges of the switch count as a change and are announced, but only the move to on clears
    // the curves; the return to 0 leaves them alone.
    if (changed(kReset)) {
        applied_[kReset] = current_[kReset];
        if (applied_[kReset] > 0.5f) {
            tweakL.fill(1.0f);
            tweakR.fill(1.0f);
            learnedL.fill(0.0f);
            learnedR.fill(0.0f);
        }
        updateGUIData();
        ++announce;
    }
    for (int id : {kLearnAvg, kLearnPeak}) {
        if (!changed(id)) continue;
        applied_[id] = current_[id];
        learningSwitch(applied_[id]);
        updateGUIData();
        ++announce;
    }
    // A new ratio rebuilds the gain table at the threshold already applied; a threshold that
    // changed in the same call is handled just below. A ratio change alone adds no announcement.
    if (changed(kRatio)) {
        applied_[kRatio] = current_[kRatio];
        ratioSlope = ratioSlopeAt(ratioPosition(applied_[kRatio]));
        buildGainTable(applied_[kThreshold]);
        setAttackTime();
        setReleaseTime();
    }
    if (changed(kThreshold)) {
        applied_[kThreshold] = current_[kThreshold];
        setThreshold(applied_[kThreshold]);
        updateGUIData();
        ++announce;
    }
    return announce;
}

// Each call also lets the engine's peak fall by a tenth, so a peak of 1.0 with no new signal is
// recorded as 1.0, 0.9, 0.81. An extra call therefore makes the meter drop faster.
void HalvikCore::updateGUIData() {
    record_.outputPeak = engine_.outputPeak;
    engine_.outputPeak *= 0.9f;
    record_.learning = learning;
    record_.channels = engine_.stereo ? 2 : 1;
    record_.bins = engine_.halfSize;
    record_.thresholdPower = thresholdPower;
    record_.reserved = 0;
    record_.logScale = engine_.logScale;
    record_.sampleRate = static_cast<float>(sampleRate_);
    record_.valid = 1;
}

int HalvikCore::processSpect(const Values& values) {
    current_ = values;
    applied_[kInvert] = values[kInvert] > 0.5f ? 1.0f : 0.0f;
    if (changed(kGain)) {
        applied_[kGain] = current_[kGain];
        engine_.gain = amplitude(applied_[kGain]);
    }
    if (changed(kAttack)) {
        applied_[kAttack] = current_[kAttack];
        setAttackTime();
    }
    if (changed(kRelease)) {
        applied_[kRelease] = current_[kRelease];
        setReleaseTime();
    }
    if (changed(kAnalysisWindow)) {
        applied_[kAnalysisWindow] = current_[kAnalysisWindow];
        const double interval = static_cast<double>(applied_[kAnalysisWindow]) * sampleRate_ * 0.001;
        // Converting a double outside the target's range is undefined in C++, so both ends are
        // clamped first. At 44100 Hz, 69 ms gives 3042.9, which is cut to 3042 samples.
        engine_.displayInterval = interval <= 0.0            ? 0u
                                  : interval >= 4294967295.0 ? std::numeric_limits<uint32_t>::max()
                                                             : static_cast<uint32_t>(interval);
    }
    applied_[kStereoLink] = values[kStereoLink] > 0.5f ? 1.0f : 0.0f;
    const int announce = parameterUpdate(values);

    // While linked, the second channel is weighted by the first one's curve and tweakR is left as
    // it was, so unlinking brings it back. The choice has to match curveR(), and follows
    // parameterUpdate, which may have just reset the curves.
    const float* curve2 = (linked() && engine_.stereo) ? tweakL.data() : tweakR.data();
    const bool peak = applied_[kLearnPeak] == 1.0f;
    channel(engine_.spectrumInL, engine_.spectrumOutL, engine_.frameSize, powerL.data(), learnedL.data(), tweakL.data(),
            gainL.data(), lastTargetL, true, peak, inverting());
    if (engine_.stereo)
        channel(engine_.spectrumInR, engine_.spectrumOutR, engine_.frameSize, powerR.data(), learnedR.data(), curve2,
                gainR.data(), lastTargetR, false, peak, inverting());
    return announce;
}

}  // namespace halvik
