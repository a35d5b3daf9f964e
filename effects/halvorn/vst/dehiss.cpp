// The spectral compander's VST effect: parameters, programs and chunks, MIDI controllers and the per-hop rule.
#include "dehiss.h"
#include "ProgramNames.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <mutex>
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
    std::strcpy(p.name, tamblor::programs::kInitName);
}

void writeText(char* text, const char* s) {
    if (text) std::strcpy(text, s);
}

// A record copied into one the host side may be setting a slot of at the same time: the slots word by word.
void copyRecord(DehissProgram& to, const DehissProgram& from) {
    using namespace tamblor::hostthreads;
    for (size_t i = 0; i < std::size(to.slot); ++i) store(to.slot[i], load(from.slot[i]));
    std::memcpy(to.curves, from.curves, sizeof to.curves);
    std::memcpy(to.name, from.name, sizeof to.name);
}

// The order in which a program's values are applied, and the engine rebuilt from the model.
constexpr VstInt32 kProgramOrder[] = {dehiss::kThreshold, dehiss::kAttack, dehiss::kRelease,
                                      dehiss::kRatio,     dehiss::kTilt,   dehiss::kLogScale,
                                      dehiss::kInvert,    dehiss::kGain,   dehiss::kStereoLink};

}  // namespace

dehiss::dehiss(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams)
    : spect(audioMaster, numPrograms, numParams, 2, 0) {
    const int count = numPrograms > 0 ? numPrograms : 1;
    allocateCurveStamps(2);  // first: the raw arrays below are freed by hand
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
    std::copy_n(programs[0].curves[0], kBins, curveL);
    std::copy_n(programs[0].curves[1], kBins, curveR);
    // Every coefficient has its value before the first program is applied.
    engineRate = getSampleRate();
    modelRate.store(engineRate, std::memory_order_relaxed);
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
    takeChanges();
    publish();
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
    rule.riseFactor = rule.attackFactor(attack, hop, engineRate);
    rule.fallFactor = rule.releaseFactor(release, hop, engineRate);
}

// A rate that is not positive runs as 44.1 kHz.
void dehiss::setSampleRate(float rate) {
    const float before = getSampleRate();
    spect::setSampleRate(rate);
    if (getSampleRate() == before) return;
    if (!(getSampleRate() > 0.0f)) AudioEffect::setSampleRate(44100.0f);
    modelRate.store(getSampleRate(), std::memory_order_relaxed);
    post(kEventRate, 0, getSampleRate());
}

void dehiss::learningSwitch(float v) {
    float* const tweak[2] = {curveL, curveR};
    float* const learned[2] = {learnedL, learnedR};
    rule.learningSwitch(v, tweak, learned);
}

// The model's side: the value, its slot in the current program and what the host reads of it at once; the
// engine's side follows at the next block.
void dehiss::setParameter(VstInt32 index, float v) {
    using namespace tamblor::hostthreads;
    if (!isControl(index) || std::isnan(v)) return;
    v = clamp01(v);
    const uint64_t stamp = nextStamp();
    store(value[index], v);
    if (kSlot[index] >= 0) store(currentProgram().slot[kSlot[index]], v);
    if (index == kLogScale) store(logScale, int32_t(v >= 0.5f ? 1 : 0));
    if (index == kLearnPeak || index == kLearnAverage) {
        // As the pass will switch: on when none runs, off below the middle.
        if (v > 0.5f && !isLearning())
            learningShown.set(1.0f, stamp);
        else if (v < 0.5f)
            learningShown.set(0.0f, stamp);
    }
    post(stamp, kEventSet, index, v);
}

// The engine's side of a set, as a set once ran it directly.
void dehiss::apply(VstInt32 index, float v, uint64_t stamp) {
    engineValue[index] = v;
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
    case kLearnAverage: {
        // A pass that gathered frames finishes into the curves.
        const bool finishes = v < 0.5f && rule.learnCount > 0;
        learningSwitch(v);
        if (finishes) writeBackCurves(stamp);
        break;
    }
    case kReset:
        if (v > 0.5f) {
            std::fill_n(curveL, kBins, 1.0f);
            std::fill_n(curveR, kBins, 1.0f);
            std::fill_n(learnedL, kBins, 0.0f);
            std::fill_n(learnedR, kBins, 0.0f);
            writeBackCurves(stamp);
        }
        break;
    case kInvert: invert = v > 0.5f ? 1 : 0; break;
    case kGain: gain = rule.amplitude(halvik::gainDb(v)); break;
    case kLogScale: break;  // shown only
    case kStereoLink: break;
    case kTilt:
        tiltDb = halvik::tiltDb(v);
        rule.buildTilt(tiltDb, halfSize);
        break;
    default: break;
    }
}

void dehiss::takeCurves() {
    const DehissProgram& p = programs[engineProgram];
    std::copy_n(p.curves[0], kBins, curveL);
    std::copy_n(p.curves[1], kBins, curveR);
}

void dehiss::writeBackCurves(uint64_t stamp) {
    const float* const curve[2] = {curveL, curveR};
    for (int c = 0; c < 2; ++c) {
        if (curveWritable(engineProgram, c, stamp))
            std::copy_n(curve[c], kBins, programs[engineProgram].curves[c]);
        else
            curvesBehind = true;
    }
}

// An edit of the curves in place (the editor) has no event of its own.
bool dehiss::changesWaiting() { return tamblor::hostthreads::load(curvesEdited) != 0; }

void dehiss::beginChanges() {
    // The curves in use afresh, with any edit made in place.
    tamblor::hostthreads::store(curvesEdited, int32_t(0));
    takeCurves();
    curvesBehind = false;
}

void dehiss::applyEvent(const HostEvent& e) {
    switch (e.kind) {
    case kEventSet: apply(e.index, e.value, e.stamp); break;
    case kEventProgram:
        engineProgram = e.index;
        takeCurves();
        break;
    case kEventCurves:
        if (e.index == engineProgram) takeCurves();
        break;
    case kEventRate:
        engineRate = e.value;
        updateFactors();
        break;
    default: break;
    }
}

// The current program and every value the model holds; the switches are edges and keep what they did.
void dehiss::rebuildFromModel() {
    engineProgram = getProgram();
    takeCurves();
    engineRate = modelRate.load(std::memory_order_relaxed);
    updateFactors();
    for (VstInt32 index : kProgramOrder) apply(index, tamblor::hostthreads::load(value[index]), appliedStamp);
}

void dehiss::endChanges() {
    // A later write of the host took the place of a write-back: the curves in use follow the model.
    if (curvesBehind) takeCurves();
}

void dehiss::publish() { learningShown.publish(rule.learning ? 1.0f : 0.0f, appliedStamp); }

float dehiss::getParameter(VstInt32 index) {
    return isControl(index) ? tamblor::hostthreads::load(value[index]) : 0.0f;
}

// The values in their order, the curves of the new program, then the switches: a pass that gathered frames
// finishes into the new program's curves.
void dehiss::setProgram(VstInt32 program) {
    using namespace tamblor::hostthreads;
    if (program < 0 || program >= numPrograms) return;
    store(curProgram, program);
    float s[12];
    loadEach(programs[program].slot, s, 12);
    static_assert(std::size(kProgramOrder) == 9);
    const int slotOf[] = {8, 0, 4, 3, 10, 11, 1, 2, 9};
    for (size_t i = 0; i < std::size(kProgramOrder); ++i) setParameter(kProgramOrder[i], s[slotOf[i]]);
    tweakL = programs[program].curves[0];
    tweakR = programs[program].curves[1];
    post(kEventProgram, program, 0.0f);
    setParameter(kReset, 0);
    setParameter(kLearnAverage, 0);
    setParameter(kLearnPeak, 0);
}

void dehiss::setProgramName(char* name) {
    if (!name) return;
    std::lock_guard<tamblor::hostthreads::SpinLock> hold(programLock);
    std::snprintf(currentProgram().name, sizeof currentProgram().name, "%s", name);
}

void dehiss::getProgramName(char* name) {
    if (!name) return;
    const VstInt32 program = getProgram();
    showProgramName(name, program, programs[program].name, sizeof DehissProgram::name);
}

void dehiss::readCurve(int c, float* curve) {
    std::lock_guard<tamblor::hostthreads::SpinLock> hold(programLock);
    std::copy_n(currentProgram().curves[c & 1], kBins, curve);
}

void dehiss::writeCurve(int c, const float* curve) {
    const VstInt32 program = getProgram();
    {
        std::lock_guard<tamblor::hostthreads::SpinLock> hold(programLock);
        std::copy_n(curve, kBins, programs[program].curves[c & 1]);
        stampCurve(program, c & 1);
    }
    post(kEventCurves, program, 0.0f);
}

void dehiss::getParameterLabel(VstInt32 index, char* label) {
    if (label) writeText(label, isControl(index) ? halvik::label(param(index).unit) : "");
}

// From the model's values, by the functions the engine maps them with, as the parameter's row says.
void dehiss::getParameterDisplay(VstInt32 index, char* text) {
    using halvik::VstText;
    if (!text || !isControl(index)) return;
    const float v = tamblor::hostthreads::load(value[index]);
    const halvik::ParamDef& p = param(index);
    switch (p.vstText.text) {
    case VstText::Natural: std::snprintf(text, 24, "%3.*f", p.digits, p.vstText.natural(v)); break;
    case VstText::Ratio: {
        const float s = p.vstText.natural(v);
        if (s >= 1.0f)
            std::snprintf(text, 24, "1 : %3.*f", p.digits, s);
        else
            std::snprintf(text, 24, "%3.*f : 1", p.digits, 1.0f / s);
        break;
    }
    case VstText::OnOff: writeText(text, v > 0.5f ? "on" : "off"); break;
    case VstText::LogAxis: writeText(text, tamblor::hostthreads::load(logScale) ? "on" : "off"); break;
    case VstText::Raw: float2string(v, text, 24); break;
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

VstInt32 dehiss::getChunk(void** data, bool isPreset) {
    std::lock_guard<tamblor::hostthreads::SpinLock> hold(programLock);
    return chunkOfPrograms(programs, chunkCopy, data, isPreset, copyRecord);
}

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
    // The records are built in full above; here they replace the model's, and the program switch hands them
    // to the engine at its next block.
    const int32_t first = isPreset ? getProgram() : 0;
    {
        std::lock_guard<tamblor::hostthreads::SpinLock> hold(programLock);
        for (int32_t n = 0; n < count; ++n) {
            copyRecord(programs[first + n], read[size_t(n)]);
            for (int c = 0; c < 2; ++c) stampCurve(first + n, c);
        }
    }
    if (isPreset) {
        setProgram(first);
        return byteSize;
    }
    const int32_t named = bankProgram(data, byteSize, kRecordSize);
    setProgram(named >= 0 ? named : 0);
    return byteSize;
}

void dehiss::processSpect() {
    const bool peak = engineValue[kLearnPeak] == 1.0f;
    rule.channel(inSpectrum[0], outSpectrum[0], fftSize, powerL, learnedL, curveL, gainL, rule.lastTargetL, true, peak,
                 invert != 0);
    if (stereoMode == 1)
        rule.channel(inSpectrum[1], outSpectrum[1], fftSize, powerR, learnedR,
                     engineValue[kStereoLink] > 0.5f ? curveL : curveR, gainR, rule.lastTargetR, false, peak,
                     invert != 0);
}
