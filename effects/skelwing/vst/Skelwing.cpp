#include "Skelwing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// trunc(x) kept within lo..hi, for texts and indexes of values a host may send out of range.
int truncWithin(float x, int lo, int hi) {
    if (!(x > float(lo))) return lo;
    if (x >= float(hi)) return hi;
    return int(x);
}

void copyText(char* to, const char* text) { std::strcpy(to, text); }

static_assert(Skelwing::kMidiTuning - Skelwing::kTime + 1 == skw::kNumParameters);

bool carriesValue(VstInt32 index) { return index >= Skelwing::kTime && index <= Skelwing::kMidiTuning; }

}  // namespace

Skelwing::Skelwing(audioMasterCallback audioMaster) : AudioEffectX(audioMaster, kNumPrograms, kNumParams) {
    engine.allocate();  // the engine's start values: glides from 0.3, octave 0.5
    for (int k = 0; k < skw::kNumRatios; ++k)
        std::snprintf(ratioNames[k], sizeof ratioNames[k], "%s", skw::kRatioNames[k]);
    programs = new SkelwingProgram[kNumPrograms];
    const auto d = [](skw::ParameterID id) { return skw::kParams[id].vst.defaultValue; };
    for (int p = 0; p < kNumPrograms; ++p) {
        programs[p] = SkelwingProgram{d(skw::kTime),     d(skw::kFeedback),   d(skw::kPitchShift),
                                      d(skw::kMix),      d(skw::kLoopDepth),  d(skw::kOctave),
                                      d(skw::kTimeLock), d(skw::kMidiTuning), {}};
        copyText(programs[p].name, "User");
    }
    engine.clearAudio();
    AudioEffectX::resume();
    setProgram(0);
    setNumInputs(2);
    setNumOutputs(2);
    canProcessReplacing();
    setUniqueID(('+' << 24) | ('s' << 16) | ('k' << 8) | 'd');
}

Skelwing::~Skelwing() { delete[] programs; }

void Skelwing::resume() {
    if (!(processingRate >= 44100.0f && processingRate <= 192000.0f)) processingRate = 44100.0f;
    engine.clearAudio();
    AudioEffectX::resume();
}

void Skelwing::processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) {
    const int32_t frames = std::max<VstInt32>(sampleFrames, 0);
    const bool both = stereo == 1;
    engine.process(inputs[0], outputs[0], both ? inputs[1] : nullptr, both ? outputs[1] : nullptr, frames,
                   processingRate, skw::kPerMinute * tempo);
    // A mono instance still owes the host its second output: the same sound on both sides.
    if (!both && frames > 0 && outputs[1] && outputs[1] != outputs[0])
        std::memmove(outputs[1], outputs[0], size_t(frames) * sizeof(float));
}

void Skelwing::setParameter(VstInt32 index, float value) {
    if (!carriesValue(index)) return;
    SkelwingProgram& p = programs[curProgram];
    switch (index) {
    case kTime:
        p.time = value;
        engine.timeTarget = value;
        // A glide towards the new time over half a second, kept until it arrives.
        engine.timeStep = float((double(value) - engine.timeCurrent) / (0.5 * double(processingRate)));
        break;
    case kPitchFactor: p.pitchFactor = engine.pitch = value; break;
    case kFeedback: p.feedback = engine.feedbackTarget = value; break;
    case kOctave: p.octave = engine.octave = value; break;
    case kLoopDepth: p.loopDepth = engine.depthTarget = value; break;
    case kMix: p.mix = engine.mixTarget = value; break;
    case kTimeLock: p.timeLock = engine.timeLock = value; break;
    case kMidiTuning: p.midiTuning = midiTuning = value; break;
    default: break;
    }
}

float Skelwing::getParameter(VstInt32 index) {
    switch (index) {
    case kTime: return engine.timeTarget;
    case kPitchFactor: return engine.pitch;
    case kFeedback: return engine.feedbackTarget;
    case kOctave: return engine.octave;
    case kLoopDepth: return engine.depthTarget;
    case kMix: return engine.mixTarget;
    case kTimeLock: return engine.timeLock;
    case kMidiTuning: return midiTuning;
    default: return 0.0f;
    }
}

void Skelwing::setProgram(VstInt32 program) {
    if (program < 0 || program >= kNumPrograms) return;
    curProgram = program;
    const SkelwingProgram p = programs[program];  // setParameter writes into the record as it goes
    setParameter(kTime, p.time);
    setParameter(kFeedback, p.feedback);
    setParameter(kMix, p.mix);
    setParameter(kLoopDepth, p.loopDepth);
    setParameter(kOctave, p.octave);
    setParameter(kPitchFactor, p.pitchFactor);
    setParameter(kTimeLock, p.timeLock);
    setParameter(kMidiTuning, p.midiTuning);
}

void Skelwing::setProgramName(char* name) {
    char* to = programs[curProgram].name;
    std::strncpy(to, name, 23);
    to[23] = 0;
}

void Skelwing::getProgramName(char* name) {
    const SkelwingProgram& p = programs[curProgram];
    if (std::strcmp(p.name, "Init") == 0)
        std::snprintf(name, 24, "Init %d", int(curProgram) + 1);
    else
        std::snprintf(name, 24, "%s", p.name);
}

bool Skelwing::getProgramNameIndexed(VstInt32, VstInt32 index, char* text) {
    if (index < 0 || index >= kNumPrograms) return false;
    std::snprintf(text, 24, "%s", programs[index].name);
    return true;
}

void Skelwing::getParameterLabel(VstInt32 index, char* label) {
    if (carriesValue(index)) copyText(label, skw::unitSymbol(paramDef(index).unit));
}

void Skelwing::getParameterName(VstInt32 index, char* text) {
    if (carriesValue(index)) copyText(text, paramDef(index).vst.name);
}

void Skelwing::getParameterDisplay(VstInt32 index, char* text) {
    if (!carriesValue(index)) return;
    const skw::ParamDef& p = paramDef(index);
    const float v = getParameter(index);
    // Values a host sends outside 0..1 still give short texts: numbers are shown within their ranges.
    const float unit = std::isnan(v) ? 0.0f : std::clamp(v, -1.0f, 2.0f);
    switch (p.scale) {
    case skw::Scale::logTime: {
        const double exponent = skw::timeExponent(double(std::clamp(unit, 0.0f, 1.0f)));
        std::snprintf(text, 16, p.vst.format, 1000.0 * std::exp2(exponent));  // seconds in ms
        break;
    }
    case skw::Scale::ratioStep:
        copyText(text, ratioNames[truncWithin(skw::ratioSteps(v), 0, skw::kNumRatios - 1)]);
        break;
    case skw::Scale::share: std::snprintf(text, 16, p.vst.format, double(p.maxValue) * double(unit)); break;
    case skw::Scale::whole:
        std::snprintf(text, 16, p.vst.format, truncWithin(skw::wholeValue(p, v), int(p.minValue), int(p.maxValue)));
        break;
    case skw::Scale::onOff: copyText(text, v >= 0.5f ? p.vst.on : p.vst.off); break;
    }
}

VstInt32 Skelwing::processEvents(VstEvents* events) {
    if (!events) return 1;
    for (VstInt32 i = 0; i < events->numEvents; ++i) {
        const VstEvent* e = events->events[i];
        if (!e || e->type != kVstMidiType) continue;
        const auto* m = reinterpret_cast<const VstMidiEvent*>(e);
        const int status = m->midiData[0] & 0xF0;
        const int velocity = m->midiData[2] & 0x7F;
        if (status != 0x90 || velocity == 0) continue;
        const skw::NoteChoice note = skw::chooseNote(m->midiData[1] & 0x7F, midiTuning);
        // Both just off the whole number, on the side truncation toward zero keeps.
        setParameter(kPitchFactor, float(skw::normalisedStep(skw::offWhole<double>(note.step))));
        const double octave = skw::offWhole<double>(note.octave);
        setParameter(kOctave, float(skw::normalisedWhole(skw::kParams[skw::kOctave], octave)));
    }
    return 1;
}

bool Skelwing::getEffectName(char* name) {
    copyText(name, "+skelwing");
    return true;
}

bool Skelwing::getVendorString(char* text) {
    copyText(text, "Tamblor");
    return true;
}

bool Skelwing::getProductString(char* text) {
    copyText(text, "+skelwing");
    return true;
}

VstInt32 Skelwing::canDo(char* text) {
    if (!text) return -1;
    if (!std::strcmp(text, "receiveVstEvents") || !std::strcmp(text, "receiveVstMidiEvent")) return 1;
    return -1;
}
