#include "compand.h"
#include "ProgramNames.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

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
    o.kneeTakesThresholdAsSet = false;
    return o;
}

// Every parameter at its default.
constexpr CompandProgram kDefaultProgram = [] {
    CompandProgram p{};
    for (const P::ParamDef& d : P::kParams)
        if (d.vstIndex >= 0) p.values[P::programSlot(d)] = P::normalisedDefault(d);
    const char name[] = "empty";
    for (std::size_t i = 0; i < sizeof name; ++i) p.name[i] = name[i];
    return p;
}();

// A program's slot for a parameter index that carries one.
float& programSlot(CompandProgram& program, VstInt32 index) {
    return program.values[P::programSlot(*P::vstParam(index))];
}

void copyText(char* out, const char* text) { std::snprintf(out, compand::kTextBytes, "%s", text); }

}  // namespace

compand::compand(audioMasterCallback audioMaster)
    : AudioEffectX(audioMaster, kNumPrograms, kNumParams), core(vstOptions()) {
    programs = new CompandProgram[kNumPrograms];
    for (int i = 0; i < kNumPrograms; ++i) programs[i] = kDefaultProgram;
    // Differ from every value, so the first program applies all of them.
    for (Setting& s : settings) s.mapped = std::numeric_limits<float>::quiet_NaN();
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
    std::uint64_t rows = 0;
    for (int r = 0; r < P::kNumParams; ++r) {
        const auto row = static_cast<P::Param>(r);
        if (P::kParams[row].vstIndex < 0 || !CompandCore::followsSampleRate(row)) continue;
        // Kept whole against a value set meanwhile on another thread.
        std::atomic_ref<Setting> setting(settings[row]);
        Setting was = setting.load(std::memory_order_relaxed);
        while (!setting.compare_exchange_weak(was, {was.mapped, CompandCore::settingFor(row, was.mapped, rate)},
                                              std::memory_order_relaxed)) {
        }
        rows |= rowBit(row);
    }
    handOver(rows);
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
    if (!changed.any() || std::atomic_ref<std::int32_t>(programsChanging).load(std::memory_order_acquire) != 0) return;
    const std::uint64_t rows = changed.take();
    for (int row = 0; row < P::kNumParams; ++row)
        if (rows & (std::uint64_t(1) << row)) core.take(static_cast<P::Param>(row), H::load(settings[row]).core);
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
    if (P::isSwitch(*p)) {
        H::store(programSlot(programs[program], index), x);
        const float on = x >= 0.5f ? 1.0f : 0.0f;
        H::store(settings[row], Setting{on, CompandCore::settingFor(row, on, H::load(sampleRate))});
        handOver(rowBit(row));
        return;
    }
    if (CompandCore::followsSampleRate(row)) ensureSampleRate();
    const double value = P::valueAt(*p, x);
    const float mapped = static_cast<float>(value);
    if (mapped == H::load(settings[row]).mapped) return;
    H::store(programSlot(programs[program], index), x);
    H::store(settings[row], Setting{mapped, CompandCore::settingFor(row, value, H::load(sampleRate))});
    handOver(rowBit(row));
}

float compand::getParameter(VstInt32 index) {
    const int row = rowOf(index);
    if (row < 0) return 0.0f;
    const float mapped = H::load(settings[row]).mapped;
    return P::isSwitch(P::kParams[row]) ? mapped : P::normalised(P::kParams[row], mapped);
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
    CompandProgram p;
    for (int k = 0; k < P::vstParamCount(); ++k) p.values[k] = H::load(programs[program].values[k]);
    // The switches first, then the rest, each in index order.
    for (bool switches : {true, false})
        for (VstInt32 index = P::firstVstIndex(); index <= P::lastVstIndex(); ++index)
            if (const P::ParamDef* d = P::vstParam(index); d && P::isSwitch(*d) == switches)
                setParameter(index, programSlot(p, index));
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
    tamblor::programs::shownName(name, kTextBytes, own, int(program));
}

void compand::getParameterLabel(VstInt32 index, char* label) {
    if (const P::ParamDef* p = P::vstParam(index)) copyText(label, p->label);
}

void compand::getParameterDisplay(VstInt32 index, char* text) {
    const P::ParamDef* p = P::vstParam(index);
    if (!p) return;
    switch (p->display) {
    case P::Display::ratio: {
        const float ratio = H::load(settings[p - P::kParams]).core;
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
