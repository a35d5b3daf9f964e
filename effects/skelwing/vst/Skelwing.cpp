#include "Skelwing.h"
#include "ProgramNames.h"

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

namespace H = tamblor::hostthreads;

// A program's field for a parameter index from kTime to kMidiTuning.
float& programField(SkelwingProgram& p, VstInt32 index) { return p.*kSkelwingProgramFields[index - Skelwing::kTime]; }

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
    const float rate = H::load(processingRate);
    if (!(rate >= 44100.0f && rate <= 192000.0f)) H::store(processingRate, 44100.0f);
    H::store(clearPending, true);
    handOver(-1);
    AudioEffectX::resume();
}

void Skelwing::handOver(int row) {
    changed.mark(row);
    if (!owner.enter()) return;
    takeChanges();
    owner.leave();
}

void Skelwing::takeChanges() {
    if (H::load(clearPending) && H::exchange(clearPending, false)) engine.clearAudio();
    // Half a program is never taken: the rest of it follows at a later block.
    if (!changed.any() || std::atomic_ref<int32_t>(programsChanging).load(std::memory_order_acquire) != 0) return;
    const uint64_t rows = changed.take();
    for (int row = 0; row < int(skw::kNumParameters); ++row) {
        if (!(rows & (uint64_t(1) << row))) continue;
        const float value = H::load(values[row]);
        switch (kTime + row) {
        case kTime:
            engine.timeTarget = value;
            // A glide towards the new time over half a second, kept until it arrives.
            engine.timeStep = float((double(value) - engine.timeCurrent) / (0.5 * double(H::load(processingRate))));
            break;
        case kPitchFactor: engine.pitch = value; break;
        case kFeedback: engine.feedbackTarget = value; break;
        case kOctave: engine.octave = value; break;
        case kLoopDepth: engine.depthTarget = value; break;
        case kMix: engine.mixTarget = value; break;
        case kTimeLock: engine.timeLock = value; break;
        default: break;  // the MIDI tuning is the note-ons', not the engine's
        }
    }
}

void Skelwing::processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) {
    const int32_t frames = std::max<VstInt32>(sampleFrames, 0);
    const bool both = stereo == 1;
    if (!owner.claim()) {
        // Another thread is still writing the engine as it hands it over to this one: silence, once.
        for (float* out : {outputs[0], outputs[1]})
            if (out) std::memset(out, 0, size_t(frames) * sizeof(float));
        return;
    }
    takeChanges();
    engine.process(inputs[0], outputs[0], both ? inputs[1] : nullptr, both ? outputs[1] : nullptr, frames,
                   H::load(processingRate), skw::kPerMinute * tempo);
    // A mono instance still owes the host its second output: the same sound on both sides.
    if (!both && frames > 0 && outputs[1] && outputs[1] != outputs[0])
        std::memmove(outputs[1], outputs[0], size_t(frames) * sizeof(float));
}

void Skelwing::setParameter(VstInt32 index, float value) {
    if (!carriesValue(index)) return;
    H::store(programField(programs[H::load(curProgram)], index), value);
    H::store(values[index - kTime], value);
    if (index == kMidiTuning) H::store(midiTuning, value);
    handOver(index - kTime);
}

float Skelwing::getParameter(VstInt32 index) {
    if (index == kMidiTuning) return H::load(midiTuning);
    return carriesValue(index) ? H::load(values[index - kTime]) : 0.0f;
}

void Skelwing::setProgram(VstInt32 program) {
    if (program < 0 || program >= kNumPrograms) return;
    // On the blocks' thread each value reaches the engine as it is set; elsewhere the engine waits until
    // the whole program is set.
    const bool direct = owner.enter();
    std::atomic_ref<int32_t> changing(programsChanging);
    if (!direct) changing.fetch_add(1, std::memory_order_acq_rel);
    H::store(curProgram, program);
    // setParameter writes into the record as it goes; automation may be writing it too: each value whole.
    SkelwingProgram p = {};
    for (VstInt32 index = kTime; index <= kMidiTuning; ++index)
        programField(p, index) = H::load(programField(programs[program], index));
    setParameter(kTime, p.time);
    setParameter(kFeedback, p.feedback);
    setParameter(kMix, p.mix);
    setParameter(kLoopDepth, p.loopDepth);
    setParameter(kOctave, p.octave);
    setParameter(kPitchFactor, p.pitchFactor);
    setParameter(kTimeLock, p.timeLock);
    setParameter(kMidiTuning, p.midiTuning);
    if (direct)
        owner.leave();
    else
        changing.fetch_sub(1, std::memory_order_acq_rel);
}

void Skelwing::setProgramName(char* name) {
    char* to = programs[H::load(curProgram)].name;
    std::strncpy(to, name, 23);
    to[23] = 0;
}

void Skelwing::getProgramName(char* name) {
    const VstInt32 curProgram = H::load(this->curProgram);
    const SkelwingProgram& p = programs[curProgram];
    tamblor::programs::shownName(name, 24, p.name, int(curProgram));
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
        const skw::NoteChoice note = skw::chooseNote(m->midiData[1] & 0x7F, H::load(midiTuning));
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
