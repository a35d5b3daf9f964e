// The morphing filter: parameters, programs and chunks, MIDI controllers, learning, the LFO and the
// per-bin rule.
#include "quenmire.h"
#include "ProgramNames.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <mutex>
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
    std::strcpy(p.name, tamblor::programs::kInitName);
}

void writeText(char* text, const char* s) {
    if (text) std::strcpy(text, s);
}

// The makeup gain of a value: -60..+60 dB.
float makeupGain(float v) { return float(std::pow(10.0, double(v - 0.5f) * 120.0 / 20.0)); }

// A record copied into one the host side may be setting a value of at the same time: the values word by word.
void copyRecord(QuenmireProgram& to, const QuenmireProgram& from) {
    using namespace tamblor::hostthreads;
    for (size_t i = 0; i < std::size(to.r); ++i) store(to.r[i], load(from.r[i]));
    std::memcpy(to.curves, from.curves, sizeof to.curves);
    std::memcpy(to.name, from.name, sizeof to.name);
}

// A program's values in the order they are applied, with their record slots.
struct Applied {
    VstInt32 index;
    int slot;
};
constexpr Applied kProgramOrder[] = {{quenmire::kLearn, -1},   {quenmire::kReset, -1},     {quenmire::kStereoLink, 8},
                                     {quenmire::kLogScale, 3}, {quenmire::kAutoGain, 7},   {quenmire::kFilterNumber, 0},
                                     {quenmire::kTilt, 5},     {quenmire::kDepth, 4},      {quenmire::kMakeup, 6},
                                     {quenmire::kLfoSync, 9},  {quenmire::kLfoDivide, 10}, {quenmire::kLfoRate, 11}};

}  // namespace

quenmire::quenmire(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams)
    : spect(audioMaster, numPrograms, numParams, 2, 0) {
    const int programCount = numPrograms > 0 ? numPrograms : 1;
    allocateCurveStamps(8);  // first: the raw arrays below are freed by hand
    programs = new QuenmireProgram[size_t(programCount)];
    // One record more for the bank's trailer (see spect::chunkOfPrograms).
    chunkCopy = new (std::nothrow) QuenmireProgram[size_t(programCount) + 1];
    binStorage = new (std::nothrow) float[size_t(21 * kBins)]();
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
    engineCurves = b;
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
    takeCurves();
    movePage();
    setProgram(0);
    takeChanges();
    publish();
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
    enginePageL = engineCurves + 4 * page * kBins;
    enginePageR = enginePageL + kBins;
    pageCurveL = programs[engineProgram].curves[4 * page];
    pageCurveR = programs[engineProgram].curves[4 * page + 1];
}

bool quenmire::takeCurves() {
    const float* model = programs[engineProgram].curves[0];
    const size_t bytes = sizeof(float) * 8 * kBins;
    if (std::memcmp(engineCurves, model, bytes) == 0) return false;
    std::memcpy(engineCurves, model, bytes);
    return true;
}

void quenmire::writeBackPage(uint64_t stamp) {
    for (int k = 4 * page; k < 4 * page + 4; ++k) {
        if (curveWritable(engineProgram, k, stamp))
            std::copy_n(engineCurves + k * kBins, kBins, programs[engineProgram].curves[k]);
        else
            curvesBehind = true;
    }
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

// The edited linear curves of the current page, from the model, and their dB curves, into both.
void quenmire::refreshDb(bool locked) {
    using namespace tamblor::hostthreads;
    if (!load(dbDirty) || (!locked && !programLock.try_lock())) return;
    QuenmireProgram& p = programs[engineProgram];
    const bool linked = engineValue[kStereoLink] > 0.5f;
    const int base = 4 * page;
    for (int c = 0; c < (linked ? 1 : 2); ++c) {
        float* linear = engineCurves + (base + c) * kBins;
        float* db = engineCurves + (base + 2 + c) * kBins;
        std::copy_n(p.curves[base + c], kBins, linear);
        for (int i = 0; i < kBins; ++i) db[i] = curveDb(linear[i]);
        std::copy_n(db, kBins, p.curves[base + 2 + c]);
    }
    store(dbDirty, int32_t(0));
    if (!locked) programLock.unlock();
}

void quenmire::rebuildTargets() {
    const VstInt32 program = getProgram();
    {
        std::lock_guard<tamblor::hostthreads::SpinLock> hold(programLock);
        for (int k = 0; k < 8; ++k) stampCurve(program, k);
    }
    post(kEventCurves, program, 0.0f);
}

void quenmire::rebuildTargetsNow(bool locked) {
    const bool linked = engineValue[kStereoLink] > 0.5f;
    refreshDb(locked);
    lfoRatiosStep = 0;  // the targets moved by something other than the LFO
    targetHops = 0;
    gainsSettled[0] = gainsSettled[1] = false;
    const float k = depth * 0.05f;
    const float* c = engineCurves;
    morphGains(c + 2 * kBins, c + 6 * kBins, morph, k, tiltCurve, targetL, stepL);
    if (linked) {
        std::copy_n(targetL, kBins, targetR);
        std::copy_n(stepL, kBins, stepR);
    } else {
        morphGains(c + 3 * kBins, c + 7 * kBins, morph, k, tiltCurve, targetR, stepR);
    }
}

void quenmire::learnStart(uint64_t stamp) {
    for (int i = 0; i < kBins; ++i) {
        enginePageL[i] = enginePageR[i] = 1.0f;
        enginePageL[i + 2 * kBins] = enginePageR[i + 2 * kBins] = 0.0f;  // the page's dB curves follow
        accL[i] = accR[i] = 0.0f;
    }
    writeBackPage(stamp);
    learnFrames = 0;
    learning = 1;
}

void quenmire::resetPage(uint64_t stamp) {
    for (int i = 0; i < kBins; ++i) {
        enginePageL[i] = enginePageR[i] = 1.0f;
        enginePageL[i + 2 * kBins] = enginePageR[i + 2 * kBins] = 0.0f;
        accL[i] = accR[i] = 0.0f;
    }
    writeBackPage(stamp);
    rebuildTargetsNow(true);
}

void quenmire::learnFinish(uint64_t stamp) {
    if (learnFrames > 0) {
        for (int c = 0; c < 2; ++c) {
            const float* acc = c == 0 ? accL : accR;
            float* linear = c == 0 ? enginePageL : enginePageR;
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
        writeBackPage(stamp);
    }
    learning = 0;
    learnFrames = 0;
    rebuildTargetsNow(true);
}

// The model's side: the value, its slot in the current program and what the host reads of it at once, by the
// formulas the engine maps it with; the engine's side follows at the next block.
void quenmire::setParameter(VstInt32 index, float value) {
    using namespace tamblor::hostthreads;
    if (!isControl(index) || std::isnan(value)) return;
    const float v = clamp01(value);
    const uint64_t stamp = nextStamp();
    store(currentProgram().r[kSlot[index]], v);
    store(paramValue[index], v);
    switch (index) {
    case kDepth: store(shownDepth, (v - 0.5f) * 4.0f); break;
    case kTilt: store(shownTiltDb, 6.0f * v - 3.0f); break;
    case kFilterNumber:
        morphShown.set(v, stamp);
        rateShown.set(0.0f, stamp);
        break;
    case kLearn:
        learnShown.set(v, stamp);
        if (v > 0.5f && !isLearning())
            learningShown.set(1.0f, stamp);
        else if (v < 0.5f && isLearning())
            learningShown.set(0.0f, stamp);
        break;
    case kLogScale: store(logScale, int32_t(v >= 0.5f ? 1 : 0)); break;
    case kMakeup: gainShown.set(makeupGain(v), stamp); break;
    case kLfoSync:
        if (v < 0.5f) rateShown.set(0.0f, stamp);
        break;
    case kLfoDivide: store(shownDivisor, int32_t(10.0f * v) + 1); break;
    case kLfoRate: rateShown.set(10.0f * v, stamp); break;
    default: break;
    }
    post(stamp, kEventSet, index, v);
}

void quenmire::apply(VstInt32 index, float v, uint64_t stamp) {
    engineValue[index] = v;
    switch (index) {
    case kDepth:
        depth = (v - 0.5f) * 4.0f;
        rebuildTargetsNow(true);
        break;
    case kTilt:
        tiltDb = 6.0f * v - 3.0f;
        rebuildTiltCurve();
        break;
    case kFilterNumber:
        morph = v;
        movePage();
        lfoRate = 0;
        rebuildTargetsNow(true);
        break;
    case kLearn:
        if (v > 0.5f && !learning)
            learnStart(stamp);
        else if (v < 0.5f && learning)
            learnFinish(stamp);
        break;
    case kReset:
        if (v > 0.5f) resetPage(stamp);
        break;
    case kLogScale: break;  // shown only
    case kMakeup: gain = makeupGain(v); break;
    case kAutoGain: autoGain = v >= 0.5f ? 1 : 0; break;
    case kStereoLink: rebuildTargetsNow(true); break;
    case kLfoSync:
        syncValue = v;
        if (v < 0.5f) lfoRate = 0;
        break;
    case kLfoDivide: lfoDivisor = int32_t(10.0f * v) + 1; break;
    case kLfoRate: lfoRate = 10.0f * v; break;
    default: break;
    }
}

// The values of 2, 4, 8, 12 and 13 are read back from what the engine maps or moves, and kept as the value.
float quenmire::getParameter(VstInt32 index) {
    using namespace tamblor::hostthreads;
    if (!isControl(index)) return 0.0f;
    float v;
    switch (index) {
    case kDepth: v = 0.25f * load(shownDepth) + 0.5f; break;
    case kFilterNumber: v = morphShown.get(); break;
    case kLearn: return learnShown.get();  // 0 once the frame limit has ended the pass
    case kMakeup:
        // The live gain (the auto-gain moves it) goes into the program, held to the range a set accepts.
        v = clamp01(float(20.0 * std::log10(double(gainShown.get())) / 120.0 + 0.5));
        store(currentProgram().r[kSlot[kMakeup]], v);
        break;
    case kLfoDivide: v = float(load(shownDivisor) - 1) * 0.1f; break;
    case kLfoRate: v = 0.1f * rateShown.get(); break;
    default: return load(paramValue[index]);
    }
    store(paramValue[index], v);
    return v;
}

// Its curves, then its values in their order (learn and reset off first: a learn in progress ends into the new
// program's page).
void quenmire::setProgram(VstInt32 program) {
    using namespace tamblor::hostthreads;
    if (program < 0 || program >= numPrograms) return;
    store(curProgram, program);
    curves = programs[program].curves[0];
    post(kEventProgram, program, 0.0f);
    float r[12];
    loadEach(programs[program].r, r, 12);  // each set below writes the record it reads from
    for (const Applied& a : kProgramOrder) setParameter(a.index, a.slot < 0 ? 0.0f : r[a.slot]);
}

void quenmire::setProgramName(char* name) {
    if (!name) return;
    std::lock_guard<tamblor::hostthreads::SpinLock> hold(programLock);
    std::snprintf(currentProgram().name, sizeof currentProgram().name, "%s", name);
}

void quenmire::getProgramName(char* name) {
    if (!name) return;
    const VstInt32 program = getProgram();
    showProgramName(name, program, programs[program].name, sizeof QuenmireProgram::name);
}

void quenmire::readProgramCurve(int k, float* curve) {
    std::lock_guard<tamblor::hostthreads::SpinLock> hold(programLock);
    std::copy_n(currentProgram().curves[k & 7], kBins, curve);
}

void quenmire::writeProgramCurve(int k, const float* curve) {
    const VstInt32 program = getProgram();
    {
        std::lock_guard<tamblor::hostthreads::SpinLock> hold(programLock);
        std::copy_n(curve, kBins, programs[program].curves[k & 7]);
        stampCurve(program, k & 7);
    }
    post(kEventCurves, program, 0.0f);
}

void quenmire::beginChanges() {
    // Curves written in place since the engine last took them (with no event of their own) come with it.
    takeCurves();
    curvesBehind = false;
}

void quenmire::applyEvent(const HostEvent& e) {
    switch (e.kind) {
    case kEventSet: apply(e.index, e.value, e.stamp); break;
    case kEventProgram:
        engineProgram = e.index;
        takeCurves();
        movePage();
        break;
    case kEventCurves:
        if (e.index != engineProgram) break;
        takeCurves();
        rebuildTargetsNow(true);
        break;
    default: break;
    }
}

// The current program and every value the model holds, in the program's order; a reset is an edge and is not
// done again, a learn switch counts by its value.
void quenmire::rebuildFromModel() {
    engineProgram = getProgram();
    takeCurves();
    movePage();
    for (const Applied& a : kProgramOrder) {
        if (a.index == kReset) continue;
        const float v = a.index == kLearn ? learnShown.get() : tamblor::hostthreads::load(paramValue[a.index]);
        apply(a.index, v, appliedStamp);
    }
}

void quenmire::endChanges() {
    // A later write of the host took the place of a write-back: the curves in use follow the model.
    if (curvesBehind && takeCurves()) rebuildTargetsNow(true);
}

void quenmire::publish() {
    morphShown.publish(morph, appliedStamp);
    gainShown.publish(gain, appliedStamp);
    rateShown.publish(lfoRate, appliedStamp);
    learningShown.publish(learning ? 1.0f : 0.0f, appliedStamp);
    learnShown.publish(engineValue[kLearn], appliedStamp);
}

void quenmire::getParameterLabel(VstInt32 index, char* label) {
    if (!label) return;
    writeText(label, index == kTilt || index == kMakeup ? "dB" : index == kLfoRate ? " Hz" : "");
}

// From the model's values, by the formulas the engine maps them with.
void quenmire::getParameterDisplay(VstInt32 index, char* text) {
    using namespace tamblor::hostthreads;
    if (!text || !isControl(index)) return;
    const float v = load(paramValue[index]);
    switch (index) {
    case kDepth: std::snprintf(text, 24, "%3.2f", load(shownDepth)); break;
    case kTilt: std::snprintf(text, 24, "%3.2f", load(shownTiltDb)); break;
    case kFilterNumber: std::snprintf(text, 24, "%3.2f", morphShown.get()); break;
    case kLearn: writeText(text, isLearning() ? "on" : "off"); break;
    case kReset: break;
    case kLogScale: writeText(text, load(logScale) ? "on" : "off"); break;
    case kMakeup: std::snprintf(text, 24, "%3.1f", (v - 0.5f) * 120.0f); break;
    case kAutoGain: writeText(text, v >= 0.5f ? "On" : "Off"); break;
    case kStereoLink: writeText(text, v > 0.5f ? "on" : "off"); break;
    case kLfoSync: std::snprintf(text, 24, "%3.2f", v); break;
    case kLfoDivide: int2string(load(shownDivisor), text, 24); break;
    case kLfoRate: std::snprintf(text, 24, "%3.2f", rateShown.get()); break;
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

VstInt32 quenmire::getChunk(void** data, bool isPreset) {
    std::lock_guard<tamblor::hostthreads::SpinLock> hold(programLock);
    return chunkOfPrograms(programs, chunkCopy, data, isPreset, copyRecord);
}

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
    // Built in full above; here the records replace the model's, and the program switch hands them to the
    // engine at its next block.
    const int32_t first = isPreset ? getProgram() : 0;
    {
        std::lock_guard<tamblor::hostthreads::SpinLock> hold(programLock);
        for (int32_t n = 0; n < count; ++n) {
            copyRecord(programs[first + n], blocks[size_t(n)]);
            for (int k = 0; k < 8; ++k) stampCurve(first + n, k);
        }
    }
    if (isPreset) {
        setProgram(first);
        return byteSize;
    }
    const int32_t named = bankProgram(bytes, byteSize, size);
    setProgram(named >= 0 ? named : 0);
    return byteSize;
}

void quenmire::processSpect() {
    // LFO: a triangle between 0 and 1 at lfoRate / lfoDivisor sweeps a second (counted at 44.1 kHz).
    if (syncValue > 0.5f) lfoRate = std::isfinite(tempo) && tempo > 0.0f ? tempo / 60.0f : 0.0f;
    const float step = lfoDirection * lfoRate * (1.0f / float(lfoDivisor)) * 128.0f / 44100.0f;
    bool lfoAdvance = false;
    if (step != 0.0f) {
        float position = engineValue[kFilterNumber] + step;
        if (position > 1.0f) {
            lfoDirection = -1.0f;
            position = 2.0f - position;
        }
        if (position < 0.0f) {
            lfoDirection = 1.0f;
            position = -position;
        }
        const bool straight = position == engineValue[kFilterNumber] + step;
        position = clamp01(position);  // a step of more than a sweep per hop
        engineValue[kFilterNumber] = position;
        morph = position;
        // A straight hop moves every target by the same ratio as the hop before it; the targets are computed
        // afresh every kLfoExactHops hops, at the ends of a sweep and whenever anything else moved them.
        if (straight && !tamblor::hostthreads::load(dbDirty) && step == lfoRatiosStep && lfoHops < kLfoExactHops) {
            ++lfoHops;
            lfoAdvance = true;
        } else {
            rebuildTargetsNow(false);
            if (straight) {
                const float* c = engineCurves;
                const float k = depth * 0.05f * step;
                morphRatios(c + 2 * kBins, c + 6 * kBins, k, ratioL);
                if (engineValue[kStereoLink] > 0.5f)
                    std::copy_n(ratioL, kBins, ratioR);
                else
                    morphRatios(c + 3 * kBins, c + 7 * kBins, k, ratioR);
                lfoRatiosStep = step;
                lfoHops = 0;
            }
        }
        movePage();
    }

    const bool both = stereoMode == 1;
    if (learning == 1 && engineValue[kLearn] != 0.0f) {
        for (int c = 0; c < (both ? 2 : 1); ++c) {
            const float* s = inSpectrum[c];
            float* acc = c == 0 ? accL : accR;
            // A broken input sample must not reach the learned curves.
            auto add = [&](int k, float power) { acc[k] += std::isfinite(power) ? power : 0.0f; };
            add(0, s[0] * s[0]);
            for (int k = 1; k < kBins - 1; ++k) add(k, s[k] * s[k] + s[kN - k] * s[kN - k]);
        }
        if (++learnFrames > kLearnLimit) engineValue[kLearn] = 0.0f;
    }
    if (tamblor::hostthreads::load(dbDirty)) {
        rebuildTargetsNow(false);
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
