#include "HalvikCore.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include <emmintrin.h>

namespace halvik {

const ParameterDef kParameters[kNumParams] = {
    {"threshold", kUnitDecibels, -120.0f, 0.0f, -60.0f},
    {"attack", kUnitSeconds, 0.0f, 1.0f, 0.5f},
    {"release", kUnitSeconds, 0.0f, 1.0f, 0.5f},
    {"ratio", kUnitGeneric, -4.0f, 4.0f, 0.0f},
    {"learn peak", kUnitBoolean, 0.0f, 1.0f, 0.0f},
    {"learn avg.", kUnitBoolean, 0.0f, 1.0f, 0.0f},
    {"reset", kUnitBoolean, 0.0f, 1.0f, 0.0f},
    {"invert", kUnitBoolean, 0.0f, 1.0f, 0.0f},
    {"gain", kUnitDecibels, -24.0f, 24.0f, 0.0f},
    {"log scale", kUnitBoolean, 0.0f, 1.0f, 1.0f},
    {"tilt", kUnitDecibels, -3.0f, 3.0f, 0.0f},
    {"stereolink", kUnitBoolean, 0.0f, 1.0f, 0.0f},
    {"analysis window", kUnitMilliseconds, 30.0f, 1000.0f, 100.0f},
};

const Preset kPresets[kNumPresets] = {
    {"Noise Reduction", 0.0f, 1.2f, 0.2f, -30.0f, 1.0f},
    {"Spectral Flatten", 12.0f, -1.2f, 0.1f, -48.0f, 0.0f},
    {"Spectral Reshape", 12.0f, -1.2f, 0.1f, -48.0f, 1.0f},
};

namespace {

// 10 to a single-precision exponent, the power taken in double precision.
float tenTo(float exponent) { return static_cast<float>(std::pow(10.0, static_cast<double>(exponent))); }

// Finite, positive, or nothing: a curve point must stay a usable level factor.
bool usable(float v) { return std::isfinite(v) && v > 0.0f; }

float mean(const std::array<float, kBins>& a) {
    double sum = 0.0;
    for (float v : a) sum += v;
    return static_cast<float>(sum / kBins);
}

}  // namespace

bool resampleCurve(const void* data, size_t bytes, float* curve) {
    const size_t stored = bytes / sizeof(float);
    if (!data || stored == 0) return false;
    const auto* src = static_cast<const unsigned char*>(data);
    auto at = [src](size_t i) {
        float v;
        std::memcpy(&v, src + i * sizeof(float), sizeof v);
        return v;
    };
    const size_t points = kBins;
    if (stored >= points) {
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
        for (size_t i = 0; i < points; ++i) curve[i] = at(std::min(i / k, stored - 1));
    }
    return true;
}

HalvikCore::HalvikCore(SpectEngine& engine) : engine_(engine) {
    tweakL.fill(1.0f);
    tweakR.fill(1.0f);
    gainL.fill(1.0f);
    gainR.fill(1.0f);
    tiltCurve.fill(1.0f);
    for (int i = 0; i < kLevels; ++i) levelTable_[i] = tenTo(static_cast<float>(i - kLevels) * 0.1f);
    // Nothing compares at or above the sentinel, not even an infinite level: the index stops at kLevels.
    levelTable_[kLevels] = std::numeric_limits<float>::quiet_NaN();
    gainTable_.fill(1.0f);
    // Bucket b of the coarse index holds the levels whose bit pattern starts with b (exponent and
    // three mantissa bits, a span of 0.38 dB): at most one table step falls inside one bucket.
    // Bucket 0 lies wholly below the first step and takes everything smaller, negatives included.
    coarseBase_ = static_cast<int32_t>(std::bit_cast<uint32_t>(levelTable_[0]) >> 20) - 1;
    for (size_t b = 0; b < coarse_.size(); ++b) {
        const float low = std::bit_cast<float>(static_cast<uint32_t>((coarseBase_ + static_cast<int32_t>(b)) << 20));
        const auto it = std::upper_bound(levelTable_.begin(), levelTable_.begin() + kLevels, low);
        const auto index = static_cast<int32_t>(it - levelTable_.begin());
        coarse_[b] = Bucket{levelTable_[static_cast<size_t>(index)], index};
    }
    buildSteps();
}

void HalvikCore::buildSteps() {
    for (size_t b = 0; b < coarse_.size(); ++b) {
        const auto index = static_cast<size_t>(coarse_[b].index);
        // A bucket at the sentinel never compares above it, so its upper gain is never read.
        steps_[b] = Step{coarse_[b].level, gainTable_[index], gainTable_[std::min<size_t>(index + 1, kLevels)], 0.0f};
    }
}

int HalvikCore::levelIndex(float level) const {
    int32_t b = (std::bit_cast<int32_t>(level) >> 20) - coarseBase_;
    b = b < 0 ? 0 : b;
    b = b > 511 ? 511 : b;
    const Bucket& bucket = coarse_[static_cast<size_t>(b)];
    const int i = bucket.index + (level >= bucket.level);
    return level == level ? i : kLevels;
}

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
        if (std::isnan(values[id])) values[id] = kParameters[id].defaultValue;
    current_ = values;
    for (int id : {kAttack, kRelease, kThreshold, kRatio, kTilt, kGain, kAnalysisWindow})
        applied_[id] = values[id] + 0.0001f;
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
    ready_ = true;
    return parameterUpdate(values);
}

void HalvikCore::cleanup() {
    record_.valid = 0;
    ready_ = false;
}

void HalvikCore::buildTilt(float tilt) {
    const float u = 10.0f * std::log10(static_cast<float>(engine_.halfSize));
    const float slope = tilt / u;
    for (int i = 1; i < kBins; ++i) tiltCurve[i] = tenTo(slope * (20.0f * std::log10(static_cast<float>(i)) - u));
    // The level axis has no value at DC; it shares the weight of the lowest bin.
    tiltCurve[0] = tiltCurve[1];
}

void HalvikCore::buildGainTable() {
    const float t = applied_[kThreshold];
    const float s = ratioSlope;
    for (int i = 0; i < kLevels; ++i) {
        const float b = static_cast<float>(i - kLevels);
        const float amp = tenTo(b * 0.05f);
        if (s >= 1.0f)
            gainTable_[i] = thresholdAmp <= amp ? 1.0f : tenTo((b - t) * (s - 1.0f) * 0.05f);
        else
            gainTable_[i] = thresholdAmp < amp ? tenTo((t - b) * (1.0f / s - 1.0f) * 0.05f) : 1.0f;
    }
    // Levels at or above the top step take its gain: the loudest entry is the nearest.
    gainTable_[kLevels] = gainTable_[kLevels - 1];
    buildSteps();
}

void HalvikCore::setAttackTime() {
    const float a = applied_[kAttack];
    riseFactor = a == 0.0f ? 999.99994f
                           : static_cast<float>(std::pow(10.0, engine_.hopSize / (static_cast<double>(a) * sampleRate_)));
}

void HalvikCore::setReleaseTime() {
    const float r = applied_[kRelease];
    fallFactor = r == 0.0f ? 0.001f
                           : static_cast<float>(std::pow(0.1, engine_.hopSize / (static_cast<double>(r) * sampleRate_)));
}

void HalvikCore::learningSwitch(float value) {
    if (value > 0.5f && !learning) {
        for (auto* learned : {&learnedL, &learnedR}) {
            const auto& tweak = learned == &learnedL ? tweakL : tweakR;
            const float m = mean(*learned);
            for (int k = 0; k < kBins; ++k) {
                const float seed = m / tweak[k];
                (*learned)[k] = std::isfinite(seed) ? seed : 0.0f;
            }
        }
        learning = 1;
    } else if (value < 0.5f) {
        if (learnCount > 0) {
            for (auto* learned : {&learnedL, &learnedR}) {
                auto& tweak = learned == &learnedL ? tweakL : tweakR;
                const float m = mean(*learned);
                // A bin that gathered nothing has no ratio: it keeps the curve it had.
                for (int k = 0; k < kBins; ++k) {
                    const float v = m / (*learned)[k];
                    if (usable(v)) tweak[k] = v;
                }
            }
        }
        learning = 0;
        learnCount = 0;
    }
}

int HalvikCore::parameterUpdate(const Values& values) {
    for (int id : {kThreshold, kRatio, kLearnPeak, kLearnAvg, kReset, kLogScale, kTilt}) current_[id] = values[id];
    if (!ready_) return 0;
    int announce = 0;
    if (changed(kTilt)) {
        applied_[kTilt] = current_[kTilt];
        buildTilt(applied_[kTilt]);
        updateGUIData();
        ++announce;
    }
    if (changed(kLogScale)) {
        engine_.logScale = current_[kLogScale] >= 0.5f ? 1 : 0;
        applied_[kLogScale] = current_[kLogScale];
        updateGUIData();
        ++announce;
    }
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
    if (changed(kRatio)) {
        applied_[kRatio] = current_[kRatio];
        const float u = (applied_[kRatio] + 4.0f) * 0.125f;
        ratioSlope = u >= 0.5f ? (u - 0.5f) * 8.0f + 1.0f : 1.0f / ((0.5f - u) * 8.0f + 1.0f);
        buildGainTable();
        setAttackTime();
        setReleaseTime();
    }
    if (changed(kThreshold)) {
        applied_[kThreshold] = current_[kThreshold];
        thresholdAmp = tenTo(applied_[kThreshold] * 0.05f);
        thresholdPower = thresholdAmp * thresholdAmp;
        buildGainTable();
        updateGUIData();
        ++announce;
    }
    return announce;
}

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
        engine_.gain = tenTo(applied_[kGain] * 0.05f);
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
        engine_.displayInterval = interval <= 0.0 ? 0u
                                  : interval >= 4294967295.0 ? std::numeric_limits<uint32_t>::max()
                                                             : static_cast<uint32_t>(interval);
    }
    applied_[kStereoLink] = values[kStereoLink] > 0.5f ? 1.0f : 0.0f;
    const int announce = parameterUpdate(values);

    const float* curve2 = (linked() && engine_.stereo) ? tweakL.data() : tweakR.data();
    channel(engine_.spectrumInL, engine_.spectrumOutL, powerL.data(), learnedL.data(), tweakL.data(), gainL.data(),
            lastTargetL, true);
    if (engine_.stereo)
        channel(engine_.spectrumInR, engine_.spectrumOutR, powerR.data(), learnedR.data(), curve2, gainR.data(),
                lastTargetR, false);
    return announce;
}

// In three passes of vector code, the level look-up four bins at a time; nothing branches on the signal.
template <bool Compress>
float HalvikCore::binGains(const float* power, const float* curve, float* gains, float last) {
    const float threshold = thresholdPower;
    const float rise = riseFactor, fall = fallFactor;
    const float* tilt = tiltCurve.data();
    float* lvl = scratchLevel_.data();
    int32_t* active = scratchActive_.data();
    for (int k = 0; k < kBins; ++k) {
        lvl[k] = power[k] * curve[k];
        const float cmp = tilt[k] * tilt[k] * lvl[k];
        active[k] = (Compress ? cmp > threshold : !(cmp >= threshold)) ? -1 : 0;
    }
    const float* table = gainTable_.data();
    float* target = scratchTarget_.data();
    // target[k] = table[levelIndex(lvl[k])], four bins at a time.
    const __m128i base = _mm_set1_epi32(coarseBase_);
    const __m128i top = _mm_set1_epi32(static_cast<int32_t>(coarse_.size()) - 1);
    const __m128 sentinelGain = _mm_set1_ps(table[kLevels]);
    int k = 0;
    for (; k + 4 <= kBins; k += 4) {
        const __m128 level = _mm_loadu_ps(lvl + k);
        __m128i b = _mm_sub_epi32(_mm_srai_epi32(_mm_castps_si128(level), 20), base);
        b = _mm_and_si128(b, _mm_cmpgt_epi32(b, _mm_set1_epi32(-1)));
        const __m128i over = _mm_cmpgt_epi32(b, top);
        b = _mm_or_si128(_mm_andnot_si128(over, b), _mm_and_si128(over, top));
        alignas(16) int32_t at[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(at), b);
        __m128 s0 = _mm_load_ps(&steps_[static_cast<size_t>(at[0])].level);
        __m128 s1 = _mm_load_ps(&steps_[static_cast<size_t>(at[1])].level);
        __m128 s2 = _mm_load_ps(&steps_[static_cast<size_t>(at[2])].level);
        __m128 s3 = _mm_load_ps(&steps_[static_cast<size_t>(at[3])].level);
        _MM_TRANSPOSE4_PS(s0, s1, s2, s3);  // s0: step levels, s1: gains below, s2: gains above
        const __m128 reached = _mm_cmpge_ps(level, s0);
        const __m128 gain = _mm_or_ps(_mm_andnot_ps(reached, s1), _mm_and_ps(reached, s2));
        const __m128 number = _mm_cmpord_ps(level, level);
        _mm_storeu_ps(target + k, _mm_or_ps(_mm_and_ps(number, gain), _mm_andnot_ps(number, sentinelGain)));
    }
    for (; k < kBins; ++k) target[k] = table[levelIndex(lvl[k])];
    for (k = 0; k < kBins; ++k) {
        const float g = gains[k];
        const float fell = g * fall, rose = g * rise;
        const float down = fell < target[k] ? target[k] : fell;
        const float up = rose > 1.0f ? 1.0f : rose;
        gains[k] = active[k] ? down : up;
    }
    // The target remembered is that of the last active bin that found a step.
    for (k = kBins - 1; k >= 0; --k) {
        if (active[k] && levelIndex(lvl[k]) < kLevels) return target[k];
    }
    return last;
}

void HalvikCore::channel(const float* in, float* out, float* power, float* learned, const float* curve, float* gains,
                         float& lastTarget, bool countFrames) {
    const int n = engine_.frameSize, half = engine_.halfSize;
    power[0] = in[0] * in[0];
    power[half] = in[half] * in[half];
    for (int k = 1; k < half; ++k) power[k] = in[k] * in[k] + in[n - k] * in[n - k];

    if (learning) {
        if (applied_[kLearnPeak] == 1.0f) {
            for (int k = 0; k < kBins; ++k) learned[k] = std::max(learned[k], power[k]);
        } else {
            for (int k = 0; k < kBins; ++k) learned[k] += 0.05f * power[k];
        }
        if (countFrames && ++learnCount > 40) learning = 0;
    }

    lastTarget = ratioSlope < 1.0f ? binGains<true>(power, curve, gains, lastTarget)
                                   : binGains<false>(power, curve, gains, lastTarget);

    if (inverting()) {
        out[0] = (1.0f - gains[0]) * in[0];
        out[half] = (1.0f - gains[half]) * in[half];
        for (int k = 1; k < half; ++k) {
            const float f = 1.0f - gains[k];
            out[k] = f * in[k];
            out[n - k] = f * in[n - k];
        }
    } else {
        out[0] = gains[0] * in[0];
        out[half] = gains[half] * in[half];
        for (int k = 1; k < half; ++k) {
            out[k] = gains[k] * in[k];
            out[n - k] = gains[k] * in[n - k];
        }
    }
}

}  // namespace halvik
