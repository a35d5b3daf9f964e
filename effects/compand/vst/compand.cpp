#include "compand.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

CompandCore::Options vstOptions() {
    CompandCore::Options o;
    o.rebuildLimit = false;
    o.stereoLookupScale = 8190;
    return o;
}

constexpr CompandProgram kDefaultProgram = {
    0.0f, 0.0f, 0.9285714f, 0.33333334f, 0.19191919f, 0.21052632f, 0.0f, 0.0f, "empty",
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
    const double v = x;
    float* last = nullptr;
    float mapped = 0;
    switch (index) {
    case kRatio: last = &ratioParam; mapped = static_cast<float>(42.0 * v - 39.0); break;
    case kThreshold: last = &thresholdDb; mapped = static_cast<float>(60.0 * v - 60.0); break;
    case kAttack: last = &attackMs; mapped = static_cast<float>(99.0 * v + 1.0); break;
    case kRelease: last = &releaseS; mapped = static_cast<float>(1.9 * v + 0.1); break;
    case kMakeupGain: last = &makeupDb; mapped = static_cast<float>(60.0 * v); break;
    default: last = &softKnee; mapped = x; break;
    }
    if (mapped == *last) return;
    programSlot(index) = x;
    *last = mapped;
    switch (index) {
    case kRatio:
        core.ratio = CompandCore::ratioFromParameter(42.0 * v - 39.0);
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
    switch (index) {
    case kRatio: return (39.0f + ratioParam) / 42.0f;
    case kThreshold: return (thresholdDb + 60.0f) / 60.0f;
    case kAttack: return (attackMs - 1.0f) / 99.0f;
    case kRelease: return (releaseS - 0.1f) / 1.9f;
    case kMakeupGain: return makeupDb / 60.0f;
    case kSoftKnee: return softKnee;
    case kRmsOrPeak: return detectorSetting;
    case kStereoLinked: return linkedSetting;
    default: return 0.0f;
    }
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
    if (std::strcmp(own, "Init") == 0) std::snprintf(name, kTextBytes, "Init %d", int(curProgram) + 1);
    else std::snprintf(name, kTextBytes, "%.23s", own);
}

void compand::getParameterLabel(VstInt32 index, char* label) {
    switch (index) {
    case kThreshold:
    case kMakeupGain: copyText(label, " dB"); break;
    case kAttack: copyText(label, " ms"); break;
    case kRelease: copyText(label, " s"); break;
    case kRatio:
    case kSoftKnee:
    case kRmsOrPeak:
    case kStereoLinked: copyText(label, ""); break;
    default: break;
    }
}

void compand::getParameterDisplay(VstInt32 index, char* text) {
    switch (index) {
    case kRatio:
        if (core.ratio >= 1.0f) std::snprintf(text, kTextBytes, "%1.1f : 1", double(core.ratio));
        else std::snprintf(text, kTextBytes, "1 : %1.1f", 1.0 / double(core.ratio));
        break;
    case kThreshold: float2string(thresholdDb, text, kTextBytes - 1); break;
    case kAttack: float2string(attackMs, text, kTextBytes - 1); break;
    case kRelease: float2string(releaseS, text, kTextBytes - 1); break;
    case kMakeupGain: float2string(makeupDb, text, kTextBytes - 1); break;
    case kSoftKnee: float2string(softKnee, text, kTextBytes - 1); break;
    case kRmsOrPeak: copyText(text, detectorSetting != 0.0f ? "on" : "off"); break;
    case kStereoLinked: copyText(text, linkedSetting != 0.0f ? "on" : "off"); break;
    default: break;
    }
}

void compand::getParameterName(VstInt32 index, char* text) {
    static const char* const names[] = {"ratio",       "threshold", "attack",           "release",
                                        "makeup gain", "soft knee", "rms or peak level", "stereo linked"};
    if (index >= kRatio && index <= kStereoLinked) copyText(text, names[index - kRatio]);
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
