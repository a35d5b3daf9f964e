// The morphing filter: parameters, programs and chunks, MIDI controllers, learning, the LFO and the
// per-bin rule.
#include "quenmire.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include <emmintrin.h>

namespace {

constexpr int kBins = quenmire::kBins;
constexpr int kN = spect::kFrameSize;
constexpr int32_t kRecordSize = int32_t(sizeof(QuenmireProgram));
// A chunk record is its 12 values, 8 curves of one length and the name: 72 bytes and 32 per curve point.
constexpr int64_t kRecordFixedBytes = 72, kBytesPerPoint = 32;

// The points per curve of a chunk record of `size` bytes, or 0 when no record has that size or its curves
// have no rule onto 513 points (at least 2 points; 512 a multiple of one less, or one less a multiple of 512).
int32_t recordPoints(int64_t size) {
    if (size < kRecordFixedBytes + 2 * kBytesPerPoint || (size - kRecordFixedBytes) % kBytesPerPoint != 0) return 0;
    const int64_t points = (size - kRecordFixedBytes) / kBytesPerPoint, last = kBins - 1;
    if (points < kBins && last % (points - 1) != 0) return 0;
    if (points > kBins && (points - 1) % last != 0) return 0;
    return int32_t(points);
}

// Parameter index to record slot.
constexpr int kSlot[quenmire::kNumParams] = {-1, -1, 4, 5, 0, 1, 2, 3, 6, 7, 8, 9, 10, 11};

const char* const kNames[quenmire::kNumParams] = {
    nullptr,     nullptr,       "filter depth", "tilt",        "filter number",  "learn filter", "reset filter",
    "log scale", "makeup gain", "auto gain",    "stereo link", "midi lfo tempo", "lfo divide",   "filter lfo"};

bool isControl(VstInt32 index) { return index >= quenmire::kDepth && index <= quenmire::kLfoRate; }

float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// The dB value of a linear curve point; points at or below -120 dB (zero, negative, not a number) count as
// -120 dB, so no edit can put an infinity into the curves the gains are built from.
float curveDb(float linear) {
    if (!(linear > 1e-6f)) return -120.0f;
    const float db = 20.0f * std::log10(linear);
    return db < 120.0f ? db : 120.0f;
}

// 2^x for four lanes: the exponent from the integer part, 2^f on the rest by a polynomial centred on 1/2
// (relative error about 3e-7). x is held to ±126, so the result is always finite and positive.
inline __m128 exp2x4(__m128 x) {
    x = _mm_min_ps(_mm_max_ps(x, _mm_set1_ps(-126.0f)), _mm_set1_ps(126.0f));
    // The biased exponent: x + 127 is positive, so truncation is floor (a rounding up by one leaves the
    // fraction a hair below 0, which the polynomial still covers). The fraction is taken from x itself, not
    // from x + 127, whose float has lost the low bits.
    const __m128i n = _mm_cvttps_epi32(_mm_add_ps(x, _mm_set1_ps(127.0f)));
    const __m128 whole = _mm_cvtepi32_ps(_mm_sub_epi32(n, _mm_set1_epi32(127)));
    const __m128 g = _mm_sub_ps(_mm_sub_ps(x, whole), _mm_set1_ps(0.5f));  // -0.5..0.5
    // sqrt(2) * 2^g, Taylor terms of e^(g ln 2) to the sixth.
    const float c0 = 1.41421356f, c1 = 0.980258143f, c2 = 0.339731584f, c3 = 0.0784946632f, c4 = 0.0136020886f,
                c5 = 0.00188564988f, c6 = 0.000217838816f;
    __m128 p = _mm_set1_ps(c6);
    p = _mm_add_ps(_mm_mul_ps(p, g), _mm_set1_ps(c5));
    p = _mm_add_ps(_mm_mul_ps(p, g), _mm_set1_ps(c4));
    p = _mm_add_ps(_mm_mul_ps(p, g), _mm_set1_ps(c3));
    p = _mm_add_ps(_mm_mul_ps(p, g), _mm_set1_ps(c2));
    p = _mm_add_ps(_mm_mul_ps(p, g), _mm_set1_ps(c1));
    p = _mm_add_ps(_mm_mul_ps(p, g), _mm_set1_ps(c0));
    const __m128 scale = _mm_castsi128_ps(_mm_slli_epi32(n, 23));  // 2^(n - 127)
    return _mm_mul_ps(p, scale);
}

// out[i] = 10^(((1 - x)·a[i] + x·b[i])·k) for i = 0..kBins-1, and step[i] = 0.4·out[i]·tilt[i], what the
// smoothing adds each hop.
void morphGains(const float* a, const float* b, float x, float k, const float* tilt, float* out, float* step) {
    const float log2of10 = 3.32192809f;
    const __m128 wa = _mm_set1_ps((1.0f - x) * k * log2of10), wb = _mm_set1_ps(x * k * log2of10);
    int i = 0;
    for (; i + 4 <= kBins; i += 4) {
        const __m128 e = _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(a + i), wa), _mm_mul_ps(_mm_loadu_ps(b + i), wb));
        const __m128 t = exp2x4(e);
        _mm_storeu_ps(out + i, t);
        _mm_storeu_ps(step + i, _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(0.4f), t), _mm_loadu_ps(tilt + i)));
    }
    for (; i < kBins; ++i) {
        alignas(16) float lane[4];
        const float e = ((1.0f - x) * k * log2of10) * a[i] + (x * k * log2of10) * b[i];
        _mm_store_ps(lane, exp2x4(_mm_set1_ps(e)));
        out[i] = lane[0];
        step[i] = 0.4f * out[i] * tilt[i];
    }
}

// out[i] = 10^((b[i] - a[i])·k) for i = 0..kBins-1, what one LFO hop multiplies each target by (k is the
// hop's share of the morph times the depth's scale). Exactly 1 where the two curves agree: a target the
// morph does not move stays put.
void morphRatios(const float* a, const float* b, float k, float* out) {
    const __m128 w = _mm_set1_ps(k * 3.32192809f), one = _mm_set1_ps(1.0f);
    auto ratio = [&](__m128 d) {
        const __m128 same = _mm_cmpeq_ps(d, _mm_setzero_ps());
        return _mm_or_ps(_mm_and_ps(same, one), _mm_andnot_ps(same, exp2x4(_mm_mul_ps(d, w))));
    };
    int i = 0;
    for (; i + 4 <= kBins; i += 4) _mm_storeu_ps(out + i, ratio(_mm_sub_ps(_mm_loadu_ps(b + i), _mm_loadu_ps(a + i))));
    for (; i < kBins; ++i) _mm_store_ss(out + i, ratio(_mm_set1_ps(b[i] - a[i])));
}

// Smooths a channel's gains towards target·tilt (step is 0.4 of it); with kAdvance the steps first move by one
// LFO hop, each times its ratio. Answers whether any gain changed (its bits).
template <bool kAdvance>
bool smoothGains(float* gain, float* step, const float* ratio) {
    const __m128 keep = _mm_set1_ps(0.6f);
    __m128i changed = _mm_setzero_si128();
    int k = 0;
    for (; k + 4 <= kBins; k += 4) {
        const __m128 old = _mm_loadu_ps(gain + k);
        __m128 s = _mm_loadu_ps(step + k);
        if (kAdvance) {
            s = _mm_mul_ps(s, _mm_loadu_ps(ratio + k));
            _mm_storeu_ps(step + k, s);
        }
        const __m128 g = _mm_add_ps(_mm_mul_ps(keep, old), s);
        _mm_storeu_ps(gain + k, g);
        if (!kAdvance) changed = _mm_or_si128(changed, _mm_xor_si128(_mm_castps_si128(g), _mm_castps_si128(old)));
    }
    bool lastChanged = false;
    for (; k < kBins; ++k) {
        if (kAdvance) step[k] *= ratio[k];
        const float old = gain[k], g = 0.6f * old + step[k];
        gain[k] = g;
        lastChanged = lastChanged || std::memcmp(&g, &old, sizeof g) != 0;
    }
    return lastChanged || _mm_movemask_epi8(_mm_cmpeq_epi32(changed, _mm_setzero_si128())) != 0xFFFF;
}

// values[k] *= ratio[k], `times` times over, for every bin.
void advance(float* values, const float* ratio, int32_t times) {
    for (int32_t t = 0; t < times; ++t)
        for (int k = 0; k < kBins; ++k) values[k] *= ratio[k];
}

void defaultProgram(QuenmireProgram& p) {
    std::memset(&p, 0, sizeof p);
    p.r[3] = 1.0f;
    p.r[4] = 0.75f;
    p.r[5] = 0.5f;
    p.r[6] = 0.5f;
    for (int page = 0; page < 2; ++page)
        for (int c = 0; c < 2; ++c) std::fill_n(p.curves[4 * page + c], kBins, 1.0f);
    std::strcpy(p.name, "Init");
}

void writeText(char* text, const char* s) {
    if (text) std::strcpy(text, s);
}

}  // namespace

quenmire::quenmire(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams)
    : spect(audioMaster, numPrograms, numParams, 2, 0) {
    const int programCount = numPrograms > 0 ? numPrograms : 1;
    programs = new QuenmireProgram[size_t(programCount)];
    // One record more for the bank's trailer (see spect::chunkOfPrograms).
    chunkCopy = new (std::nothrow) QuenmireProgram[size_t(programCount) + 1];
    binStorage = new (std::nothrow) float[size_t(13 * kBins)]();
    if (!chunkCopy || !binStorage) {
        delete[] programs;
        delete[] chunkCopy;
        delete[] binStorage;
        throw std::bad_alloc();
    }
    for (int p = 0; p < programCount; ++p) defaultProgram(programs[p]);
    for (int p = 0; p <= programCount; ++p) defaultProgram(chunkCopy[p]);
    float* b = binStorage;
    for (float** a : {&gainL, &gainR, &powerL, &powerR, &targetL, &targetR, &accL, &accR, &tiltCurve, &stepL, &stepR,
                      &ratioL, &ratioR}) {
        *a = b;
        b += kBins;
    }
    for (float* a : {gainL, gainR, targetL, targetR, accL, accR, tiltCurve}) std::fill_n(a, kBins, 1.0f);
    std::fill_n(stepL, kBins, 0.4f);
    std::fill_n(stepR, kBins, 0.4f);
    scaleL = scaleR = 1.0f;
    lfoDirection = 1.0f;
    depth = 1.0f;
    autoGain = 1;
    // The rule only scales each bin: the engine applies the gains as it resynthesises.
    spectrumGains[0] = gainL;
    spectrumGains[1] = gainR;
    programsAreChunks();
    setUniqueID(CCONST('+', 'q', 'r', 'n'));
    curProgram = 0;
    curves = programs[0].curves[0];
    movePage();
    setProgram(0);
    constructed = 2;
}

quenmire::~quenmire() {
    constructed = 0;
    delete[] programs;
    delete[] chunkCopy;
    delete[] binStorage;
}

bool quenmire::getEffectName(char* name) {
    writeText(name, "+quenmire");
    return true;
}

bool quenmire::getVendorString(char* text) {
    writeText(text, "Tamblor");
    return true;
}

bool quenmire::getProductString(char* text) {
    writeText(text, "Tamblor Quenmire");
    return true;
}

void quenmire::movePage() {
    page = morph >= 0.5f ? 1 : 0;
    pageCurveL = currentProgram().curves[4 * page];
    pageCurveR = currentProgram().curves[4 * page + 1];
}

const float* quenmire::target(int channel) {
    catchUpTargets();
    return channel == 0 ? targetL : targetR;
}

void quenmire::catchUpTargets() {
    advance(targetL, ratioL, targetHops);
    advance(targetR, ratioR, targetHops);
    targetHops = 0;
}

void quenmire::rebuildTiltCurve() {
    catchUpTargets();
    gainsSettled[0] = gainsSettled[1] = false;
    const double b = 10.0 * std::log10(512.0);
    for (int i = 0; i < kBins; ++i)
        tiltCurve[i] = float(std::pow(10.0, (double(tiltDb) / b) * (20.0 * std::log10(double(i + 1)) - b)));
    for (int i = 0; i < kBins; ++i) {
        stepL[i] = 0.4f * targetL[i] * tiltCurve[i];
        stepR[i] = 0.4f * targetR[i] * tiltCurve[i];
    }
}

void quenmire::rebuildTargets() {
    QuenmireProgram& p = currentProgram();
    const bool linked = paramValue[kStereoLink] > 0.5f;
    if (dbDirty) {
        const int base = 4 * page;
        for (int i = 0; i < kBins; ++i) p.curves[base + 2][i] = curveDb(p.curves[base][i]);
        if (!linked)
            for (int i = 0; i < kBins; ++i) p.curves[base + 3][i] = curveDb(p.curves[base + 1][i]);
        dbDirty = 0;
    }
    lfoRatiosStep = 0;  // the targets moved by something other than the LFO
    targetHops = 0;
    gainsSettled[0] = gainsSettled[1] = false;
    const float k = depth * 0.05f;
    morphGains(p.curves[2], p.curves[6], morph, k, tiltCurve, targetL, stepL);
    if (linked) {
        std::copy_n(targetL, kBins, targetR);
        std::copy_n(stepL, kBins, stepR);
    } else {
        morphGains(p.curves[3], p.curves[7], morph, k, tiltCurve, targetR, stepR);
    }
}

void quenmire::learnStart() {
    for (int i = 0; i < kBins; ++i) {
        pageCurveL[i] = pageCurveR[i] = 1.0f;
        pageCurveL[i + 2 * kBins] = pageCurveR[i + 2 * kBins] = 0.0f;  // the page's dB curves follow
        accL[i] = accR[i] = 0.0f;
    }
    learnFrames = 0;
    learning = 1;
}

void quenmire::resetPage() {
    for (int i = 0; i < kBins; ++i) {
        pageCurveL[i] = pageCurveR[i] = 1.0f;
        pageCurveL[i + 2 * kBins] = pageCurveR[i + 2 * kBins] = 0.0f;
        accL[i] = accR[i] = 0.0f;
    }
    rebuildTargets();
}

void quenmire::learnFinish() {
    if (learnFrames > 0) {
        for (int c = 0; c < 2; ++c) {
            const float* acc = c == 0 ? accL : accR;
            float* linear = c == 0 ? pageCurveL : pageCurveR;
            float* db = linear + 2 * kBins;
            double a[kBins];
            double top = -4.8, bottom = 0.0;
            for (int i = 0; i < kBins; ++i) {
                // Sums too large for a float stay at the top of the float range.
                a[i] = std::min(std::log10(double(acc[i]) / learnFrames + 1e-6), 38.6);
                top = std::max(top, a[i]);
                bottom = std::min(bottom, a[i]);
            }
            const double range = top - bottom;
            for (int i = 0; i < kBins; ++i) {
                const double p = (2.4 / range) * (a[i] - top);
                db[i] = float(20.0 * p);
                linear[i] = float(std::pow(10.0, p));
            }
        }
    }
    learning = 0;
    learnFrames = 0;
    rebuildTargets();
}

void quenmire::setParameter(VstInt32 index, float value) {
    if (!isControl(index) || std::isnan(value)) return;
    const float v = clamp01(value);
    currentProgram().r[kSlot[index]] = v;
    paramValue[index] = v;
    switch (index) {
    case kDepth:
        depth = (v - 0.5f) * 4.0f;
        rebuildTargets();
        break;
    case kTilt:
        tiltDb = 6.0f * v - 3.0f;
        rebuildTiltCurve();
        break;
    case kFilterNumber:
        morph = v;
        movePage();
        lfoRate = 0;
        rebuildTargets();
        break;
    case kLearn:
        if (v > 0.5f && !learning)
            learnStart();
        else if (v < 0.5f && learning)
            learnFinish();
        break;
    case kReset:
        if (v > 0.5f) resetPage();
        break;
    case kLogScale: logScale = v >= 0.5f ? 1 : 0; break;
    case kMakeup: gain = float(std::pow(10.0, double(v - 0.5f) * 120.0 / 20.0)); break;
    case kAutoGain: autoGain = v >= 0.5f ? 1 : 0; break;
    case kStereoLink: rebuildTargets(); break;
    case kLfoSync:
        syncValue = v;
        if (v < 0.5f) lfoRate = 0;
        break;
    case kLfoDivide: lfoDivisor = int32_t(10.0f * v) + 1; break;
    case kLfoRate: lfoRate = 10.0f * v; break;
    default: break;
    }
}

float quenmire::getParameter(VstInt32 index) {
    if (!isControl(index)) return 0.0f;
    float v = paramValue[index];
    switch (index) {
    case kDepth: v = 0.25f * depth + 0.5f; break;
    case kFilterNumber: v = morph; break;
    case kMakeup:
        // The live gain (the auto-gain moves it) goes into the program, held to the range a set accepts.
        v = clamp01(float(20.0 * std::log10(double(gain)) / 120.0 + 0.5));
        currentProgram().r[kSlot[kMakeup]] = v;
        break;
    case kLfoDivide: v = float(lfoDivisor - 1) * 0.1f; break;
    case kLfoRate: v = 0.1f * lfoRate; break;
    default: return v;
    }
    paramValue[index] = v;
    return v;
}

void quenmire::applyProgram() {
    const QuenmireProgram& p = currentProgram();
    // A copy: each set below writes the record it reads from.
    const float r[12] = {p.r[0], p.r[1], p.r[2], p.r[3], p.r[4],  p.r[5],
                         p.r[6], p.r[7], p.r[8], p.r[9], p.r[10], p.r[11]};
    setParameter(kLearn, 0);
    setParameter(kReset, 0);
    setParameter(kStereoLink, r[8]);
    setParameter(kLogScale, r[3]);
    setParameter(kAutoGain, r[7]);
    setParameter(kFilterNumber, r[0]);
    setParameter(kTilt, r[5]);
    setParameter(kDepth, r[4]);
    setParameter(kMakeup, r[6]);
    setParameter(kLfoSync, r[9]);
    setParameter(kLfoDivide, r[10]);
    setParameter(kLfoRate, r[11]);
}

void quenmire::setProgram(VstInt32 program) {
    if (program < 0 || program >= numPrograms) return;
    curProgram = program;
    curves = programs[program].curves[0];
    // A learn in progress ends into the new program's page.
    movePage();
    applyProgram();
}

void quenmire::setProgramName(char* name) {
    if (name) std::snprintf(currentProgram().name, sizeof currentProgram().name, "%s", name);
}

void quenmire::getProgramName(char* name) {
    if (!name) return;
    const QuenmireProgram& p = currentProgram();
    char field[sizeof p.name + 1] = {};
    std::memcpy(field, p.name, sizeof p.name);  // the field may come from a chunk without its terminator
    if (std::strcmp(field, "Init") == 0)
        std::snprintf(name, 32, "%s %d", field, int(curProgram + 1));
    else
        std::snprintf(name, 32, "%s", field);
}

void quenmire::getParameterLabel(VstInt32 index, char* label) {
    if (!label) return;
    writeText(label, index == kTilt || index == kMakeup ? "dB" : index == kLfoRate ? " Hz" : "");
}

void quenmire::getParameterDisplay(VstInt32 index, char* text) {
    if (!text || !isControl(index)) return;
    const float v = paramValue[index];
    switch (index) {
    case kDepth: std::snprintf(text, 24, "%3.2f", depth); break;
    case kTilt: std::snprintf(text, 24, "%3.2f", tiltDb); break;
    case kFilterNumber: std::snprintf(text, 24, "%3.2f", morph); break;
    case kLearn: writeText(text, learning ? "on" : "off"); break;
    case kReset: break;
    case kLogScale: writeText(text, logScale ? "on" : "off"); break;
    case kMakeup: std::snprintf(text, 24, "%3.1f", (v - 0.5f) * 120.0f); break;
    case kAutoGain: writeText(text, v >= 0.5f ? "On" : "Off"); break;
    case kStereoLink: writeText(text, v > 0.5f ? "on" : "off"); break;
    case kLfoSync: std::snprintf(text, 24, "%3.2f", v); break;
    case kLfoDivide: int2string(lfoDivisor, text, 24); break;
    case kLfoRate: std::snprintf(text, 24, "%3.2f", lfoRate); break;
    default: break;
    }
}

void quenmire::getParameterName(VstInt32 index, char* text) {
    if (text && isControl(index)) writeText(text, kNames[index]);
}

VstInt32 quenmire::processEvents(VstEvents* events) {
    static const ControllerParameter kMap[] = {
        {7, kMakeup}, {75, kDepth}, {76, kTilt}, {77, kFilterNumber}, {78, kLfoRate}};
    return controllersToParameters(events, kMap, 5);
}

VstInt32 quenmire::getChunk(void** data, bool isPreset) { return chunkOfPrograms(programs, chunkCopy, data, isPreset); }

// One program block of `size` bytes: its values, its curves resampled to 513 points, its name. Refuses the
// block when its curve length has no resampling rule or a value is not finite.
bool quenmire::readChunkBlock(const uint8_t* block, int32_t size, QuenmireProgram& out) const {
    const int32_t points = recordPoints(size);
    const int32_t last = kBins - 1;
    if (points == 0) return false;
    float r[12];
    std::memcpy(r, block, sizeof r);
    for (float& v : r) {
        if (!std::isfinite(v)) return false;
        v = clamp01(v);
    }
    std::memcpy(out.r, r, sizeof r);
    std::vector<float> source(size_t(points), 0.0f);
    for (int k = 0; k < 8; ++k) {
        std::memcpy(source.data(), block + 48 + size_t(4) * size_t(k) * size_t(points), sizeof(float) * size_t(points));
        for (float& v : source) {
            if (!std::isfinite(v)) return false;
            // dB points beyond ±120 dB would take the gains, and then the output, past the float range.
            if (k & 2) v = std::clamp(v, -120.0f, 120.0f);
        }
        float* curve = out.curves[k];
        if (points == kBins) {
            std::copy_n(source.data(), kBins, curve);
        } else if (points < kBins) {
            const int32_t repeat = last / (points - 1);
            for (int j = 0; j < kBins; ++j) curve[j] = source[size_t(j / repeat)];
        } else {
            const int32_t group = (points - 1) / last;
            for (int p = 0; p < last; ++p) {
                float sum = 0;
                for (int g = 0; g < group; ++g) sum += source[size_t(p * group + g)];
                curve[p] = sum / float(group);
            }
            curve[last] = source[size_t(points - 1)];
        }
    }
    std::memcpy(out.name, block + size - 24, sizeof out.name);
    out.name[sizeof out.name - 1] = 0;
    return true;
}

// A chunk is whole records of one size (its curve length), a bank one per program and the trailer that names
// the program to select (spect::chunkOfPrograms) or nothing, and then program 0 is selected. Anything else is
// refused; so is a record with a value that is not finite. Answers the bytes read.
VstInt32 quenmire::setChunk(void* data, VstInt32 byteSize, bool isPreset) {
    if (!data || byteSize <= 0) return 0;
    const auto* bytes = static_cast<const uint8_t*>(data);
    const int32_t count = isPreset ? 1 : numPrograms;
    const int64_t size = chunkRecordBytes(byteSize, isPreset, [](int64_t s) { return recordPoints(s) > 0; });
    if (size < 0) return 0;
    // Everything is read and checked before any program changes: a refused chunk changes nothing.
    std::vector<QuenmireProgram> blocks(static_cast<size_t>(count));
    for (int32_t n = 0; n < count; ++n)
        if (!readChunkBlock(bytes + size_t(n) * size_t(size), int32_t(size), blocks[size_t(n)])) return 0;
    if (isPreset) {
        programs[curProgram] = blocks[0];
        setProgram(curProgram);
        return byteSize;
    }
    const int32_t named = bankProgram(bytes, byteSize, size);
    std::copy(blocks.begin(), blocks.end(), programs);
    setProgram(named >= 0 ? named : 0);
    return byteSize;
}

void quenmire::processSpect() {
    // LFO: a triangle between 0 and 1 at lfoRate / lfoDivisor sweeps a second (counted at 44.1 kHz).
    if (syncValue > 0.5f) lfoRate = std::isfinite(tempo) && tempo > 0.0f ? tempo / 60.0f : 0.0f;
    const float step = lfoDirection * lfoRate * (1.0f / float(lfoDivisor)) * 128.0f / 44100.0f;
    bool lfoAdvance = false;
    if (step != 0.0f) {
        float position = paramValue[kFilterNumber] + step;
        if (position > 1.0f) {
            lfoDirection = -1.0f;
            position = 2.0f - position;
        }
        if (position < 0.0f) {
            lfoDirection = 1.0f;
            position = -position;
        }
        const bool straight = position == paramValue[kFilterNumber] + step;
        position = clamp01(position);  // a step of more than a sweep per hop
        paramValue[kFilterNumber] = position;
        morph = position;
        // A straight hop moves every target by the same ratio as the hop before it; the targets are computed
        // afresh every kLfoExactHops hops, at the ends of a sweep and whenever anything else moved them.
        if (straight && !dbDirty && step == lfoRatiosStep && lfoHops < kLfoExactHops) {
            ++lfoHops;
            lfoAdvance = true;
        } else {
            rebuildTargets();
            if (straight) {
                const QuenmireProgram& p = currentProgram();
                const float k = depth * 0.05f * step;
                morphRatios(p.curves[2], p.curves[6], k, ratioL);
                if (paramValue[kStereoLink] > 0.5f)
                    std::copy_n(ratioL, kBins, ratioR);
                else
                    morphRatios(p.curves[3], p.curves[7], k, ratioR);
                lfoRatiosStep = step;
                lfoHops = 0;
            }
        }
        movePage();
    }

    const bool both = stereoMode == 1;
    if (learning == 1 && paramValue[kLearn] != 0.0f) {
        for (int c = 0; c < (both ? 2 : 1); ++c) {
            const float* s = inSpectrum[c];
            float* acc = c == 0 ? accL : accR;
            // A broken input sample must not reach the learned curves.
            auto add = [&](int k, float power) { acc[k] += std::isfinite(power) ? power : 0.0f; };
            add(0, s[0] * s[0]);
            for (int k = 1; k < kBins - 1; ++k) add(k, s[k] * s[k] + s[kN - k] * s[kN - k]);
        }
        if (++learnFrames > kLearnLimit) paramValue[kLearn] = 0.0f;
    }
    if (dbDirty) {
        rebuildTargets();
        lfoAdvance = false;
    }
    if (lfoAdvance) {
        ++targetHops;
        gainsSettled[0] = gainsSettled[1] = false;
        smoothGains<true>(gainL, stepL, ratioL);
        if (both)
            smoothGains<true>(gainR, stepR, ratioR);
        else
            advance(stepR, ratioR, 1);
        return;
    }
    // Gains at the smoothing's fixed point stay there until a step moves: a smoothing that changed none of a
    // channel's gains is the last one until then. The engine applies the gains as it resynthesises.
    for (int c = 0; c < (both ? 2 : 1); ++c)
        if (!gainsSettled[c])
            gainsSettled[c] = !smoothGains<false>(c == 0 ? gainL : gainR, c == 0 ? stepL : stepR, nullptr);
}
