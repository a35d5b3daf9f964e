#include "compand.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

namespace P = compandparams;
namespace H = tamblor::hostthreads;

std::uint64_t rowBit(P::Param row) { return std::uint64_t(1) << row; }

// The parameter row of a VST index; -1 for indices that carry nothing.
int rowOf(VstInt32 index) {
    const P::ParamDef* p = P::vstParam(index);
    return p ? int(p - P::kParams) : -1;
}

CompandCore::Options vstOptions() {
    CompandCore::Options o;
    o.rebuildLimit = false;
    o.stereoLookupScale = 8190;
    return o;
}

// Every parameter at its default.
constexpr CompandProgram kDefaultProgram = {
    P::normalisedDefault(P::kParams[P::kStereoLinked]),
    P::normalisedDefault(P::kParams[P::kRmsOrPeak]),
    P::normalisedDefault(P::kParams[P::kRatio]),
    P::normalisedDefault(P::kParams[P::kThreshold]),
    P::normalisedDefault(P::kParams[P::kAttack]),
    P::normalisedDefault(P::kParams[P::kRelease]),
    P::normalisedDefault(P::kParams[P::kMakeupGain]),
    P::normalisedDefault(P::kParams[P::kSoftKnee]),
    "empty",
};

void copyText(char* out, const char* text) { std::snprintf(out, compand::kTextBytes, "%s", text); }

}  // namespace

compand::compand(audioMasterCallback audioMaster)
    : AudioEffectX(audioMaster, kNumPrograms, kNumParams), core(vstOptions()) {
    programs = new CompandProgram[kNumPrograms];
    for (int i = 0; i < kNumPrograms; ++i) programs[i] = kDefaultProgram;
    // Differ from every default, so the first program applies all of them.
    settings[P::kThreshold].mapped = 1;
    settings[P::kMakeupGain].mapped = 1;
    settings[P::kRatio].mapped = 1;
    try {
        core.CompInit();
    } catch (...) {
        delete[] programs;
        throw;
    }
    setProgram(0);
    setNumInputs(2);
    setNumOutputs(2);
    hasVu();
    canProcessReplacing();
    setUniqueID(('q' << 24) | ('x' << 16) | ('c' << 8) | 'm');
}

compand::~compand() {
    delete[] programs;
    core.CompTerm();
}

void compand::ensureSampleRate() {
    if (H::load(sampleRate) == 0) H::store(sampleRate, 44100.0f);
}

void compand::setSampleRate(float rate) {
    const float before = H::exchange(sampleRate, rate);
    // The RTAS process passes its rate before every block: recompute only on a change.
    if (!(rate > 0) || rate == before) return;
    for (P::Param row : {P::kAttack, P::kRelease}) {
        // Kept whole against a value set meanwhile on another thread.
        std::atomic_ref<Setting> setting(settings[row]);
        Setting was = setting.load(std::memory_order_relaxed);
        while (!setting.compare_exchange_weak(
            was,
            {was.mapped, row == P::kAttack ? CompandCore::attackCoefficient(was.mapped, rate)
                                           : CompandCore::releaseCoefficient(was.mapped, rate)},
            std::memory_order_relaxed)) {
        }
    }
    handOver(rowBit(P::kAttack) | rowBit(P::kRelease));
}

void compand::handOver(std::uint64_t rows) {
    for (int row = 0; row < P::kNumParams; ++row)
        if (rows & (std::uint64_t(1) << row)) changed.mark(row);
    if (!owner.enter()) return;
    takeChanges();
    owner.leave();
}

void compand::takeChanges() {
    core.bypass = H::load(bypass);
    // Half a program is never taken: the rest of it follows at a later block.
    if (!changed.any() || std::atomic_ref<std::int32_t>(programsChanging).load(std::memory_order_acquire) != 0)
        return;
    const std::uint64_t rows = changed.take();
    for (int row = 0; row < P::kNumParams; ++row) {
        if (!(rows & (std::uint64_t(1) << row))) continue;
        const float v = H::load(settings[row]).core;
        switch (row) {
        case P::kRmsOrPeak: core.detectorMode = v != 0.0f ? 1 : 0; break;
        case P::kStereoLinked: core.linked = v != 0.0f ? 1 : 0; break;
        case P::kRatio:
            core.ratio = v;
            core.tablePending = true;
            break;
        case P::kThreshold:
            core.threshold = v;
            core.thresholdPending = true;
            break;
        case P::kAttack: core.attackCoef = v; break;
        case P::kRelease: core.releaseCoef = v; break;
        case P::kMakeupGain: core.makeup = v; break;
        case P::kSoftKnee:
            core.softKnee = v;
            core.thresholdPending = true;
            break;
        default: break;
        }
    }
}

float& compand::programSlot(VstInt32 program, VstInt32 index) {
    CompandProgram& p = programs[program];
    switch (index) {
    case kRatio: return p.ratio;
    case kThreshold: return p.threshold;
    case kAttack: return p.attack;
    case kRelease: return p.release;
    case kMakeupGain: return p.makeup;
    case kSoftKnee: return p.softKnee;
    case kRmsOrPeak: return p.detector;
    default: return p.linked;
    }
}

void compand::setParameter(VstInt32 index, float x) {
    const VstInt32 program = H::load(curProgram);
    const P::ParamDef* p = P::vstParam(index);
    if (!p || program < 0 || program >= kNumPrograms) return;
    // A value that is no number would count as a change and lock into the gain or the envelope;
    // values outside 0..1 map outside every range.
    if (std::isnan(x)) return;
    x = x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
    const auto row = static_cast<P::Param>(p - P::kParams);
    if (p->display == P::Display::onOff) {
        H::store(programSlot(program, index), x);
        const float setting = x >= 0.5f ? 1.0f : 0.0f;
        H::store(settings[row], Setting{setting, setting});
        handOver(rowBit(row));
        return;
    }
    if (index == kAttack || index == kRelease) ensureSampleRate();
    const double value = P::valueAt(*p, x);
    const float mapped = static_cast<float>(value);
    if (mapped == H::load(settings[row]).mapped) return;
    H::store(programSlot(program, index), x);
    float taken = mapped;  // threshold and knee as they are
    switch (index) {
    case kRatio: taken = CompandCore::ratioFromParameter(value); break;
    case kAttack: taken = CompandCore::attackCoefficient(mapped, H::load(sampleRate)); break;
    case kRelease: taken = CompandCore::releaseCoefficient(mapped, H::load(sampleRate)); break;
    case kMakeupGain: taken = CompandCore::makeupFromDb(mapped); break;
    default: break;
    }
    H::store(settings[row], Setting{mapped, taken});
    handOver(rowBit(row));
}

float compand::getParameter(VstInt32 index) {
    const int row = rowOf(index);
    if (row < 0) return 0.0f;
    const float mapped = H::load(settings[row]).mapped;
    return P::kParams[row].display == P::Display::onOff ? mapped : P::normalised(P::kParams[row], mapped);
}

void compand::setProgram(VstInt32 program) {
    if (program < 0 || program >= kNumPrograms) return;
    // On the blocks' thread each value reaches the core as it is set; elsewhere the core waits until
    // the whole program is set.
    const bool direct = owner.enter();
    std::atomic_ref<std::int32_t> changing(programsChanging);
    if (!direct) changing.fetch_add(1, std::memory_order_acq_rel);
    H::store(curProgram, program);
    // Each value whole: automation may be writing the record.
    const CompandProgram& record = programs[program];
    CompandProgram p;
    for (float CompandProgram::*field :
         {&CompandProgram::linked, &CompandProgram::detector, &CompandProgram::ratio, &CompandProgram::threshold,
          &CompandProgram::attack, &CompandProgram::release, &CompandProgram::makeup, &CompandProgram::softKnee})
        p.*field = H::load(record.*field);
    setParameter(kRmsOrPeak, p.detector);
    setParameter(kStereoLinked, p.linked);
    setParameter(kRatio, p.ratio);
    setParameter(kThreshold, p.threshold);
    setParameter(kAttack, p.attack);
    setParameter(kRelease, p.release);
    setParameter(kMakeupGain, p.makeup);
    setParameter(kSoftKnee, p.softKnee);
    if (direct)
        owner.leave();
    else
        changing.fetch_sub(1, std::memory_order_acq_rel);
}

void compand::setProgramName(char* name) {
    const VstInt32 program = H::load(curProgram);
    if (!name || program < 0 || program >= kNumPrograms) return;
    std::snprintf(programs[program].name, sizeof programs[program].name, "%s", name);
}

void compand::getProgramName(char* name) {
    if (!name) return;
    const VstInt32 program = H::load(curProgram);
    if (program < 0 || program >= kNumPrograms) {
        *name = 0;
        return;
    }
    const char* own = programs[program].name;
    if (std::strcmp(own, "Init") == 0)
        std::snprintf(name, kTextBytes, "Init %d", int(program) + 1);
    else
        std::snprintf(name, kTextBytes, "%.23s", own);
}

void compand::getParameterLabel(VstInt32 index, char* label) {
    if (const P::ParamDef* p = P::vstParam(index)) copyText(label, p->label);
}

void compand::getParameterDisplay(VstInt32 index, char* text) {
    const P::ParamDef* p = P::vstParam(index);
    if (!p) return;
    switch (p->display) {
    case P::Display::ratio: {
        const float ratio = H::load(settings[P::kRatio]).core;
        if (ratio >= 1.0f)
            std::snprintf(text, kTextBytes, "%1.*f : 1", p->places, double(ratio));
        else
            std::snprintf(text, kTextBytes, "1 : %1.*f", p->places, 1.0 / double(ratio));
        break;
    }
    case P::Display::onOff: {
        copyText(text, H::load(settings[p - P::kParams]).mapped != 0.0f ? "on" : "off");
        break;
    }
    case P::Display::number: {
        const float value = H::load(settings[p - P::kParams]).mapped;
        if (p->places == P::kFloat2String)
            float2string(value, text, kTextBytes - 1);
        else
            std::snprintf(text, kTextBytes, "%.*f", p->places, double(value));
        break;
    }
    }
}

void compand::getParameterName(VstInt32 index, char* text) {
    if (const P::ParamDef* p = P::vstParam(index)) copyText(text, p->name);
}

float compand::getVu() { return (H::load(shownMeters[kOutPeakL]) + H::load(shownMeters[kOutPeakR])) * 0.5f; }

bool compand::setBypass(bool onOff) {
    H::store(bypass, onOff);
    handOver(0);
    return true;
}

bool compand::getVendorString(char* text) {
    copyText(text, "Tamblor");
    return true;
}

bool compand::getProductString(char* text) {
    copyText(text, "+compand");
    return true;
}

float compand::getMeter(int index) const {
    return index >= kInPeakL && index <= kGainR ? H::load(shownMeters[index]) : 0.0f;
}

void compand::processReplacing(float** inputs, float** outputs, VstInt32 frames) {
    if (frames <= 0 || !inputs || !outputs) return;
    if (!owner.claim()) {
        // Another thread is still writing the core as it hands it over to this one: silence, once.
        std::memset(outputs[0], 0, sizeof(float) * size_t(frames));
        if (stereo == 1) std::memset(outputs[1], 0, sizeof(float) * size_t(frames));
        return;
    }
    takeChanges();
    core.rebuildIfPending();
    if (stereo == 1)
        core.processStereoWithPeaks(inputs[0], inputs[1], outputs[0], outputs[1], frames, meters.peaks);
    else
        core.processMonoWithPeaks(inputs[0], outputs[0], frames, meters.peaks);
    // A fixed window of a tenth of a second.
    if (meters.windowPassed(std::uint32_t(frames), double(H::load(sampleRate) * 0.1f))) meters.fall();
    const float* peaks = meters.peaks;
    const float shown[6] = {peaks[0], peaks[1], peaks[2], peaks[3], core.gain[0], core.gain[1]};
    for (int k = 0; k < 6; ++k) H::store(shownMeters[k], shown[k]);
}
