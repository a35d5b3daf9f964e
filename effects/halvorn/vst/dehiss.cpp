// The spectral compander's VST effect: parameters, programs and chunks, MIDI controllers and the per-hop rule.
#include "dehiss.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>
#include <vector>

namespace {

constexpr int32_t kRecordSize = int32_t(sizeof(DehissProgram));

// Parameter index to program slot; -1 for the switches that are not kept.
constexpr int kSlot[dehiss::kNumParams] = {-1, -1, 8, 0, 4, 3, -1, -1, -1, 1, 2, 11, 9, 10};

const halvik::ParamDef& param(VstInt32 index) { return halvik::kParams[dehiss::kControl[index]]; }

bool isControl(VstInt32 index) { return index >= dehiss::kThreshold && index <= dehiss::kTilt; }

float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// Every kept parameter at its default; the reserved slots 0.
void defaultProgram(DehissProgram& p) {
    std::memset(&p, 0, sizeof p);
    for (VstInt32 index = 0; index < dehiss::kNumParams; ++index)
        if (kSlot[index] >= 0) p.slot[kSlot[index]] = halvik::vstDefault(dehiss::kControl[index]);
    for (auto& c : p.curves) std::fill_n(c, halvik::kBins, 1.0f);
    std::strcpy(p.name, "Init");
}

void writeText(char* text, const char* s) {
    if (text) std::strcpy(text, s);
}

}  // namespace

dehiss::dehiss(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams)
    : spect(audioMaster, numPrograms, numParams, 2, 0) {
    const int count = numPrograms > 0 ? numPrograms : 1;
    programs = new DehissProgram[size_t(count)];
    // One record more for the bank's trailer (see spect::chunkOfPrograms).
    chunkCopy = new (std::nothrow) DehissProgram[size_t(count) + 1];
    if (!chunkCopy) {
        delete[] programs;
        throw std::bad_alloc();
    }
    for (int p = 0; p < count; ++p) defaultProgram(programs[p]);
    for (int p = 0; p <= count; ++p) defaultProgram(chunkCopy[p]);
    std::fill_n(gainL, kBins, 1.0f);
    std::fill_n(gainR, kBins, 1.0f);
    // Every coefficient has its value before the first program is applied.
    rule.ratioSlope = 1.0f;
    rule.setThreshold(thresholdDb);
    updateFactors();
    rule.buildTilt(tiltDb, halfSize);
    tweakL = programs[0].curves[0];
    tweakR = programs[0].curves[1];
    programsAreChunks();
    setUniqueID(CCONST('+', 'h', 'v', 'x'));
    for (int p = 0; p < halvik::kNumFactory && p < count; ++p) {
        std::copy(std::begin(halvik::kFactory[p].vst), std::end(halvik::kFactory[p].vst), programs[p].slot);
        std::snprintf(programs[p].name, sizeof programs[p].name, "%s", halvik::kFactory[p].name);
    }
    curProgram = 0;
    setProgram(std::min(3, count - 1));
    constructed += 1;
}

dehiss::~dehiss() {
    constructed = 0;
    delete[] programs;
    delete[] chunkCopy;
}

bool dehiss::getEffectName(char* name) {
    writeText(name, "+halvorn");
    return true;
}

bool dehiss::getVendorString(char* text) {
    writeText(text, "Tamblor");
    return true;
}

bool dehiss::getProductString(char* text) {
    writeText(text, "Tamblor Halvorn");
    return true;
}

// The attack and release factors follow the rate the effect runs at.
void dehiss::updateFactors() {
    if (!(getSampleRate() > 0.0f)) AudioEffect::setSampleRate(44100.0f);
    rule.riseFactor = rule.attackFactor(attack, hop, getSampleRate());
    rule.fallFactor = rule.releaseFactor(release, hop, getSampleRate());
}

void dehiss::setSampleRate(float rate) {
    const float before = getSampleRate();
    spect::setSampleRate(rate);
    if (getSampleRate() != before) updateFactors();
}

void dehiss::learningSwitch(float v) {
    float* const tweak[2] = {tweakL, tweakR};
    float* const learned[2] = {learnedL, learnedR};
    rule.learningSwitch(v, tweak, learned);
}

void dehiss::setParameter(VstInt32 index, float v) {
    if (!isControl(index) || std::isnan(v)) return;
    v = clamp01(v);
    value[index] = v;
    if (kSlot[index] >= 0) currentProgram().slot[kSlot[index]] = v;
    switch (index) {
    case kThreshold:
        thresholdDb = halvik::thresholdDb(v);
        rule.setThreshold(thresholdDb);
        break;
    case kAttack:
        attack = halvik::attackSeconds(v);
        updateFactors();
        break;
    case kRelease:
        release = halvik::releaseSeconds(v);
        updateFactors();
        break;
    case kRatio:
        rule.ratioSlope = halvik::ratioSlopeAt(v);
        rule.buildGainTable(thresholdDb);
        updateFactors();
        break;
    case kLearnPeak:
    case kLearnAverage: learningSwitch(v); break;
    case kReset:
        if (v > 0.5f) {
            std::fill_n(tweakL, kBins, 1.0f);
            std::fill_n(tweakR, kBins, 1.0f);
            std::fill_n(learnedL, kBins, 0.0f);
            std::fill_n(learnedR, kBins, 0.0f);
        }
        break;
    case kInvert: invert = v > 0.5f ? 1 : 0; break;
    case kGain: gain = rule.amplitude(halvik::gainDb(v)); break;
    case kLogScale: logScale = v >= 0.5f ? 1 : 0; break;
    case kStereoLink: break;
    case kTilt:
        tiltDb = halvik::tiltDb(v);
        rule.buildTilt(tiltDb, halfSize);
        break;
    default: break;
    }
}

float dehiss::getParameter(VstInt32 index) { return isControl(index) ? value[index] : 0.0f; }

void dehiss::setProgram(VstInt32 program) {
    if (program < 0 || program >= numPrograms) return;
    curProgram = program;
    const DehissProgram& p = programs[program];
    const float s[12] = {p.slot[0], p.slot[1], p.slot[2], p.slot[3], p.slot[4],  p.slot[5],
                         p.slot[6], p.slot[7], p.slot[8], p.slot[9], p.slot[10], p.slot[11]};
    setParameter(kThreshold, s[8]);
    setParameter(kAttack, s[0]);
    setParameter(kRelease, s[4]);
    setParameter(kRatio, s[3]);
    setParameter(kTilt, s[10]);
    setParameter(kLogScale, s[11]);
    setParameter(kInvert, s[1]);
    setParameter(kGain, s[2]);
    setParameter(kStereoLink, s[9]);
    // A pass that gathered frames finishes into the new program's curves.
    tweakL = programs[program].curves[0];
    tweakR = programs[program].curves[1];
    setParameter(kReset, 0);
    setParameter(kLearnAverage, 0);
    setParameter(kLearnPeak, 0);
}

void dehiss::setProgramName(char* name) {
    if (name) std::snprintf(currentProgram().name, sizeof currentProgram().name, "%s", name);
}

void dehiss::getProgramName(char* name) {
    if (!name) return;
    const DehissProgram& p = currentProgram();
    char field[sizeof p.name + 1] = {};
    std::memcpy(field, p.name, sizeof p.name);  // the field may come from a chunk without its terminator
    if (std::strcmp(field, "Init") == 0)
        std::snprintf(name, 32, "%s %d", field, int(curProgram + 1));
    else
        std::snprintf(name, 32, "%s", field);
}

void dehiss::getParameterLabel(VstInt32 index, char* label) {
    if (label) writeText(label, isControl(index) ? halvik::label(param(index).unit) : "");
}

void dehiss::getParameterDisplay(VstInt32 index, char* text) {
    if (!text || !isControl(index)) return;
    const float v = value[index];
    const int digits = param(index).digits;
    switch (index) {
    case kThreshold: std::snprintf(text, 24, "%3.*f", digits, thresholdDb); break;
    case kAttack: std::snprintf(text, 24, "%3.*f", digits, attack); break;
    case kRelease: std::snprintf(text, 24, "%3.*f", digits, release); break;
    case kRatio: {
        const float s = rule.ratioSlope;
        if (s >= 1.0f)
            std::snprintf(text, 24, "1 : %3.*f", digits, s);
        else
            std::snprintf(text, 24, "%3.*f : 1", digits, 1.0f / s);
        break;
    }
    case kGain: std::snprintf(text, 24, "%3.*f", digits, halvik::gainDb(v)); break;
    case kLogScale: writeText(text, logScale ? "on" : "off"); break;
    case kStereoLink: writeText(text, v > 0.5f ? "on" : "off"); break;
    case kTilt: std::snprintf(text, 24, "%3.*f", digits, tiltDb); break;
    default: float2string(v, text, 24); break;
    }
}

void dehiss::getParameterName(VstInt32 index, char* text) {
    if (text && isControl(index)) writeText(text, param(index).name.vst);
}

VstInt32 dehiss::processEvents(VstEvents* events) {
    static const ControllerParameter kMap[] = {{7, kGain},       {72, kRelease}, {73, kAttack},
                                               {75, kThreshold}, {76, kRatio},   {77, kTilt}};
    return controllersToParameters(events, kMap, 6);
}

VstInt32 dehiss::getChunk(void** data, bool isPreset) { return chunkOfPrograms(programs, chunkCopy, data, isPreset); }

// A chunk that is not whole records (a bank: and the trailer) is refused; so is a record with a value that is
// not a number or a curve point that is not finite. Slot values outside 0..1 are held to it. Nothing changes
// unless all is read. A bank selects the program its trailer names (spect::chunkOfPrograms), or program 0
// when it names none. Answers the bytes read.
VstInt32 dehiss::setChunk(void* data, VstInt32 byteSize, bool isPreset) {
    const int32_t count = isPreset ? 1 : numPrograms;
    if (!data || chunkRecordBytes(byteSize, isPreset, [](int64_t s) { return s == kRecordSize; }) < 0) return 0;
    std::vector<DehissProgram> read(static_cast<size_t>(count));
    for (int32_t n = 0; n < count; ++n) {
        DehissProgram& p = read[size_t(n)];
        std::memcpy(&p, static_cast<const uint8_t*>(data) + size_t(n) * size_t(kRecordSize), sizeof p);
        for (float& v : p.slot) {
            if (std::isnan(v)) return 0;
            v = clamp01(v);
        }
        for (const auto& c : p.curves)
            for (float v : c)
                if (!std::isfinite(v)) return 0;
        p.name[sizeof p.name - 1] = 0;
    }
    if (isPreset) {
        programs[curProgram] = read[0];
        setProgram(curProgram);
        return byteSize;
    }
    const int32_t named = bankProgram(data, byteSize, kRecordSize);
    std::copy(read.begin(), read.end(), programs);
    setProgram(named >= 0 ? named : 0);
    return byteSize;
}

void dehiss::processSpect() {
    const bool peak = value[kLearnPeak] == 1.0f;
    rule.channel(inSpectrum[0], outSpectrum[0], fftSize, powerL, learnedL, tweakL, gainL, rule.lastTargetL, true, peak,
                 invert != 0);
    if (stereoMode == 1)
        rule.channel(inSpectrum[1], outSpectrum[1], fftSize, powerR, learnedR, linked() ? tweakL : tweakR, gainR,
                     rule.lastTargetR, false, peak, invert != 0);
}
