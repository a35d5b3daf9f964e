#include "compand.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

namespace P = compandparams;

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
    thresholdDb = 1;
    makeupDb = 1;
    ratioParam = 1;
    attackMs = 0;
    releaseS = 0;
    softKnee = 0;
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
    if (sampleRate == 0) sampleRate = 44100;
}

void compand::setSampleRate(float rate) {
    const float before = sampleRate;
    AudioEffectX::setSampleRate(rate);
    // The RTAS process passes its rate before every block: recompute only on a change.
    if (!(sampleRate > 0) || sampleRate == before) return;
    core.attackCoef = CompandCore::attackCoefficient(attackMs, sampleRate);
    core.releaseCoef = CompandCore::releaseCoefficient(releaseS, sampleRate);
}

float& compand::programSlot(VstInt32 index) {
    CompandProgram& p = programs[curProgram];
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

float* compand::mappedSlot(VstInt32 index) {
    switch (index) {
    case kRatio: return &ratioParam;
    case kThreshold: return &thresholdDb;
    case kAttack: return &attackMs;
    case kRelease: return &releaseS;
    case kMakeupGain: return &makeupDb;
    case kSoftKnee: return &softKnee;
    default: return nullptr;
    }
}

void compand::setParameter(VstInt32 index, float x) {
    if (index < kRatio || index > kStereoLinked || curProgram < 0 || curProgram >= kNumPrograms) return;
    // A value that is no number would count as a change and lock into the gain or the envelope;
    // values outside 0..1 map outside every range.
    if (std::isnan(x)) return;
    x = x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
    if (index == kRmsOrPeak || index == kStereoLinked) {
        programSlot(index) = x;
        const float setting = x >= 0.5f ? 1.0f : 0.0f;
        if (index == kRmsOrPeak) {
            detectorSetting = setting;
            core.detectorMode = setting != 0.0f ? 1 : 0;
        } else {
            linkedSetting = setting;
            core.linked = setting != 0.0f ? 1 : 0;
        }
        return;
    }
    if (index == kAttack || index == kRelease) ensureSampleRate();
    const double value = P::valueAt(*P::vstParam(index), x);
    const float mapped = static_cast<float>(value);
    float* last = mappedSlot(index);
    if (mapped == *last) return;
    programSlot(index) = x;
    *last = mapped;
    switch (index) {
    case kRatio:
        core.ratio = CompandCore::ratioFromParameter(value);
        core.tablePending = true;
        break;
    case kThreshold:
        core.threshold = mapped;
        core.thresholdPending = true;
        break;
    case kAttack: core.attackCoef = CompandCore::attackCoefficient(mapped, sampleRate); break;
    case kRelease: core.releaseCoef = CompandCore::releaseCoefficient(mapped, sampleRate); break;
    case kMakeupGain: core.makeup = CompandCore::makeupFromDb(mapped); break;
    default:
        core.softKnee = mapped;
        core.thresholdPending = true;
        break;
    }
}

float compand::getParameter(VstInt32 index) {
    if (index == kRmsOrPeak) return detectorSetting;
    if (index == kStereoLinked) return linkedSetting;
    const float* last = mappedSlot(index);
    return last ? P::normalised(*P::vstParam(index), *last) : 0.0f;
}

void compand::setProgram(VstInt32 program) {
    if (program < 0 || program >= kNumPrograms) return;
    curProgram = program;
    const CompandProgram p = programs[program];
    setParameter(kRmsOrPeak, p.detector);
    setParameter(kStereoLinked, p.linked);
    setParameter(kRatio, p.ratio);
    setParameter(kThreshold, p.threshold);
    setParameter(kAttack, p.attack);
    setParameter(kRelease, p.release);
    setParameter(kMakeupGain, p.makeup);
    setParameter(kSoftKnee, p.softKnee);
}

void compand::setProgramName(char* name) {
    if (!name || curProgram < 0 || curProgram >= kNumPrograms) return;
    std::snprintf(programs[curProgram].name, sizeof programs[curProgram].name, "%s", name);
}

void compand::getProgramName(char* name) {
    if (!name) return;
    if (curProgram < 0 || curProgram >= kNumPrograms) {
        *name = 0;
        return;
    }
    const char* own = programs[curProgram].name;
    if (std::strcmp(own, "Init") == 0)
        std::snprintf(name, kTextBytes, "Init %d", int(curProgram) + 1);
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
    case P::Display::ratio:
        if (core.ratio >= 1.0f)
            std::snprintf(text, kTextBytes, "%1.*f : 1", p->places, double(core.ratio));
        else
            std::snprintf(text, kTextBytes, "1 : %1.*f", p->places, 1.0 / double(core.ratio));
        break;
    case P::Display::onOff: {
        const float setting = index == kRmsOrPeak ? detectorSetting : linkedSetting;
        copyText(text, setting != 0.0f ? "on" : "off");
        break;
    }
    case P::Display::number: {
        const float value = *mappedSlot(index);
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

float compand::getVu() { return (outPeakL + outPeakR) * 0.5f; }

bool compand::setBypass(bool onOff) {
    bypass = onOff;
    core.bypass = onOff;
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
    switch (index) {
    case kInPeakL: return inPeakL;
    case kInPeakR: return inPeakR;
    case kOutPeakL: return outPeakL;
    case kOutPeakR: return outPeakR;
    case kGainL: return core.gain[0];
    case kGainR: return core.gain[1];
    default: return 0.0f;
    }
}

void compand::processReplacing(float** inputs, float** outputs, VstInt32 frames) {
    if (frames <= 0 || !inputs || !outputs) return;
    core.rebuildIfPending();
    if (stereo == 1) {
        float peaks[4] = {inPeakL, inPeakR, outPeakL, outPeakR};
        core.processStereoWithPeaks(inputs[0], inputs[1], outputs[0], outputs[1], frames, peaks);
        inPeakL = peaks[0];
        inPeakR = peaks[1];
        outPeakL = peaks[2];
        outPeakR = peaks[3];
    } else {
        inPeakL = CompandCore::raisePeak(inPeakL, inputs[0], frames);
        inPeakR = CompandCore::raisePeak(inPeakR, inputs[0], frames);
        core.CompProcess(inputs[0], nullptr, outputs[0], nullptr, frames, 1);
        outPeakL = CompandCore::raisePeak(outPeakL, outputs[0], frames);
        outPeakR = CompandCore::raisePeak(outPeakR, outputs[0], frames);
    }
    meterCounter += frames;
    if (meterCounter > static_cast<std::int32_t>(sampleRate * 0.1f)) {
        meterCounter = 0;
        inPeakL *= 0.7f;
        inPeakR *= 0.7f;
        outPeakL *= 0.7f;
        outPeakR *= 0.7f;
    }
}
