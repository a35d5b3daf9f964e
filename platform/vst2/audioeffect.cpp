/*
 * Turns a host's C calls into virtual calls on an effect object and supplies the text formatting
 * effects use for their parameters. A host calls the function pointers in the AEffect record; each
 * finds the C++ object through the record's object field, turns the call away if the object is
 * absent or still held, and forwards the rest to the dispatcher, the audio methods or the
 * parameter methods. The entry glue brackets construction with begin and end, and the constructor
 * picks up the hold through the shared thread id. Calls in the other direction go through
 * callMaster, which answers 0 without a host callback.
 */
#include "audioeffect.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "aeffeditor.h"
#include "vst2text.h"

using namespace vst2detail;

namespace {

// The thread running an entry, whose next effect is held until the entry returns. No thread_local here:
// some sanitizer runtimes mishandle thread-local storage of modules loaded with dlopen.
std::recursive_mutex gEntryLock;
// Starts as the empty id, which equals no running thread, so an effect constructed outside begin
// and end is usable at once.
std::atomic<std::thread::id> gEntryThread{};

// The constructor stores an AudioEffect pointer in object, so this cast from void* must name that
// same type and not a derived class.
AudioEffect* effectOf(AEffect* e) { return e ? static_cast<AudioEffect*>(e->object) : nullptr; }

}  // namespace

// The previous id goes on the heap because the caller only carries an opaque pointer. Each begin
// needs exactly one end on the same thread: end frees the id and releases one level of the lock.
void* AudioEffectEntry::begin() {
    gEntryLock.lock();  // recursive: a host may call the entry again from inside its callback
    return new std::thread::id(gEntryThread.exchange(std::this_thread::get_id()));
}

// Restoring the saved id lets an outer entry on this thread go on as before a nested one. A null
// effect is allowed, for an entry that produced none, and the hold is lifted before the lock is
// released.
void AudioEffectEntry::end(void* previous, AudioEffect* effect) {
    auto* id = static_cast<std::thread::id*>(previous);
    gEntryThread.store(*id);
    delete id;
    if (effect) effect->underConstruction_ = false;
    gEntryLock.unlock();
}

// The record's C entries. They refuse calls for an effect the entry glue is still constructing and
// keep host values inside the protocol's ranges before any effect code sees them.
struct AudioEffectCalls {
    static bool ready(AudioEffect* a) { return a && !a->underConstruction_; }

    static VstIntPtr dispatch(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
        AudioEffect* a = effectOf(e);
        if (!ready(a)) return 0;
        // The dispatcher runs first, so close() still sees the complete derived object. The record
        // is a member of the effect, so the host's AEffect pointer is dead once this returns.
        if (opcode == effClose) {
            a->dispatcher(opcode, index, value, ptr, opt);
            delete a;
            return 1;
        }
        return a->dispatcher(opcode, index, value, ptr, opt);
    }
    static void process(AEffect* e, float** inputs, float** outputs, VstInt32 frames) {
        AudioEffect* a = effectOf(e);
        if (ready(a) && frames > 0) a->process(inputs, outputs, frames);
    }
    static void processReplacing(AEffect* e, float** inputs, float** outputs, VstInt32 frames) {
        AudioEffect* a = effectOf(e);
        if (ready(a) && frames > 0) a->processReplacing(inputs, outputs, frames);
    }
    static void processDoubleReplacing(AEffect* e, double** inputs, double** outputs, VstInt32 frames) {
        AudioEffect* a = effectOf(e);
        if (ready(a) && frames > 0) a->processDoubleReplacing(inputs, outputs, frames);
    }
    static void setParameter(AEffect* e, VstInt32 index, float value) {
        AudioEffect* a = effectOf(e);
        // NaN has to be rejected by name, because std::clamp compares with it, finds both tests
        // false and would hand it through. Other values are limited: 1.5 reaches the effect as 1.
        if (!ready(a) || index < 0 || index >= a->numParams || std::isnan(value)) return;
        a->setParameter(index, std::clamp(value, 0.0f, 1.0f));
    }
    static float getParameter(AEffect* e, VstInt32 index) {
        AudioEffect* a = effectOf(e);
        if (!ready(a) || index < 0 || index >= a->numParams) return 0;
        return a->getParameter(index);
    }
};

// Negative counts become 0, which makes every index check against them fail. The sample rate and
// block size are placeholders until the host sends its own.
AudioEffect::AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams)
    : audioMaster(audioMaster),
      editor(nullptr),
      sampleRate(44100.0f),
      blockSize(1024),
      numPrograms(std::max(numPrograms, 0)),
      numParams(std::max(numParams, 0)),
      curProgram(0),
      underConstruction_(gEntryThread.load() == std::this_thread::get_id()) {
    // Only the effect the entry glue asked for is held; anything it constructs in turn is not.
    if (underConstruction_) gEntryThread.store(std::thread::id());
    // Fields not assigned below, such as the initial delay and the quality values, stay zero until
    // a setter changes them.
    std::memset(&cEffect, 0, sizeof cEffect);
    cEffect.magic = kEffectMagic;
    cEffect.dispatcher = &AudioEffectCalls::dispatch;
    cEffect.process = &AudioEffectCalls::process;
    cEffect.setParameter = &AudioEffectCalls::setParameter;
    cEffect.getParameter = &AudioEffectCalls::getParameter;
    // The parameters hide the members here; this-> picks the limited counts, so the record agrees
    // with the range checks.
    cEffect.numPrograms = this->numPrograms;
    cEffect.numParams = this->numParams;
    cEffect.numInputs = 1;
    cEffect.numOutputs = 2;
    cEffect.ioRatio = 1.0f;
    cEffect.object = this;
    cEffect.uniqueID = CCONST('N', 'o', 'E', 'f');
    cEffect.version = 1;
    cEffect.processReplacing = &AudioEffectCalls::processReplacing;
    // Every 2.4 effect processes replacing: an effect that never says so still offers it.
    cEffect.flags = effFlagsCanReplacing;
    // The pointer is filled in for every effect, but the flag that announces double precision is
    // left clear. An effect that overrides the method also has to call canDoubleReplacing.
    cEffect.processDoubleReplacing = &AudioEffectCalls::processDoubleReplacing;
    std::memset(accumulate_, 0, sizeof accumulate_);
}

// Derived destructors have already run by now, so an editor's destructor must not rely on anything
// in the derived effect.
AudioEffect::~AudioEffect() {
    delete editor;
    editor = nullptr;
}

// Values are tested at their full width before being narrowed to VstInt32, and out-of-range
// requests are dropped without reaching the virtual method. Opcodes not listed return 0.
VstIntPtr AudioEffect::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    switch (opcode) {
    case effOpen: open(); return 0;
    case effClose: close(); return 1;
    case effSetProgram:
        if (value >= 0 && value < numPrograms) setProgram(VstInt32(value));
        return 0;
    case effGetProgram: return getProgram();
    case effSetProgramName:
        if (ptr) {
            // The effect gets a pointer to this local buffer, so an override must copy the name to
            // keep it.
            char name[kProgramNameBytes];
            copyIn(name, sizeof name, ptr);
            setProgramName(name);
        }
        return 0;
    case effGetProgramName: return boundedText(ptr, kProgramNameBytes, [&](char* t) { getProgramName(t); }) ? 1 : 0;
    case effGetParamLabel:
    case effGetParamDisplay:
    case effGetParamName:
        if (index < 0 || index >= numParams) return 0;
        boundedText(ptr, kParamTextBytes, [&](char* t) {
            if (opcode == effGetParamLabel)
                getParameterLabel(index, t);
            else if (opcode == effGetParamDisplay)
                getParameterDisplay(index, t);
            else
                getParameterName(index, t);
        });
        return 0;
    case effGetVu: {
        float vu = getVu();
        if (!std::isfinite(vu)) return 0;
        // 1.0 becomes 32767. The upper limit gives 65536 * 32767 = 2147418112, which still fits a
        // signed 32-bit integer.
        return VstIntPtr(std::clamp(vu, 0.0f, 65536.0f) * 32767.0f);
    }
    case effSetSampleRate:
        // Hz2string and ms2string calculate with the stored rate, so zero, negative and non-finite
        // rates are kept out.
        if (std::isfinite(opt) && opt > 0) setSampleRate(opt);
        return 0;
    case effSetBlockSize:
        if (value > 0 && value <= 0x7fffffff) setBlockSize(VstInt32(value));
        return 0;
    case effMainsChanged:
        if (value)
            resume();
        else
            suspend();
        return 0;
    case effEditGetRect:
        if (editor && ptr) return editor->getRect(static_cast<ERect**>(ptr)) ? 1 : 0;
        return 0;
    case effEditOpen: return editor ? (editor->open(ptr) ? 1 : 0) : 0;
    case effEditClose:
        if (editor) editor->close();
        return 0;
    case effEditDraw:
        if (editor) editor->draw(static_cast<ERect*>(ptr));
        return 0;
    // The x coordinate travels in index and y in value.
    case effEditMouse: return editor ? editor->mouse(index, VstInt32(value)) : 0;
    case effEditKey: return editor ? editor->key(VstInt32(value)) : 0;
    case effEditIdle:
        if (editor) editor->idle();
        return 0;
    case effEditTop:
        if (editor) editor->top();
        return 0;
    case effEditSleep:
        if (editor) editor->sleep();
        return 0;
    case effIdentify: return CCONST('N', 'v', 'E', 'f');
    case effGetChunk: {
        if (!ptr) return 0;
        // The effect stores the address of its data through ptr and returns the size; nothing is
        // copied here, so the data must outlive the call. A nonzero index asks for a single
        // preset.
        VstInt32 size = getChunk(static_cast<void**>(ptr), index != 0);
        return size > 0 ? size : 0;
    }
    case effSetChunk:
        if (!ptr || value <= 0 || value > 0x7fffffff) return 0;
        return setChunk(ptr, VstInt32(value), index != 0);
    default: return 0;
    }
}

// Splits the block into slices of at most 256 frames, so 600 frames make calls of 256, 256 and 88.
// An effect using this default must therefore accept several processReplacing calls per host
// block. With more than eight inputs or outputs it returns with the outputs untouched, so such an
// effect needs its own process.
void AudioEffect::process(float** inputs, float** outputs, VstInt32 sampleFrames) {
    const VstInt32 nIn = cEffect.numInputs, nOut = cEffect.numOutputs;
    if (nIn > kAccumulateChannels || nOut > kAccumulateChannels || nIn < 0 || nOut < 0) return;
    float* in[kAccumulateChannels];
    float* out[kAccumulateChannels];
    // The scratch is not cleared between slices: processReplacing has to write every sample of
    // every output, or old ones are added again.
    for (VstInt32 c = 0; c < nOut; ++c) out[c] = accumulate_[c];
    for (VstInt32 off = 0; off < sampleFrames;) {
        const VstInt32 n = std::min(kAccumulateFrames, sampleFrames - off);
        for (VstInt32 c = 0; c < nIn; ++c) in[c] = inputs[c] + off;
        processReplacing(in, out, n);
        for (VstInt32 c = 0; c < nOut; ++c) {
            float* dst = outputs[c] + off;
            for (VstInt32 i = 0; i < n; ++i) dst[i] += accumulate_[c][i];
        }
        off += n;
    }
}

// This path skips the checks of the record's setParameter entry, so the caller must pass a valid
// index and a value in 0..1. The effect holds the new value before the host is told.
void AudioEffect::setParameterAutomated(VstInt32 index, float value) {
    setParameter(index, value);
    callMaster(audioMasterAutomate, index, 0, nullptr, value);
}

VstInt32 AudioEffect::getMasterVersion() {
    VstInt32 version = VstInt32(callMaster(audioMasterVersion));
    // An answer of 0, which is also what a missing callback gives, counts as version 1.
    return version ? version : 1;
}

VstInt32 AudioEffect::getCurrentUniqueId() { return VstInt32(callMaster(audioMasterCurrentId)); }

void AudioEffect::masterIdle() { callMaster(audioMasterIdle); }

bool AudioEffect::beginEdit(VstInt32 index) { return callMaster(audioMasterBeginEdit, index) != 0; }

bool AudioEffect::endEdit(VstInt32 index) { return callMaster(audioMasterEndEdit, index) != 0; }

// The destructor deletes the registered editor, so it must come from new. Passing null also
// withdraws the editor flag from the record.
void AudioEffect::setEditor(AEffEditor* newEditor) {
    editor = newEditor;
    setFlag(effFlagsHasEditor, newEditor != nullptr);
}

// --- Texts ----------------------------------------------------------------------------------------------

void vst_strncpy(char* dst, const char* src, VstInt32 maxLen) {
    if (!dst) return;
    VstInt32 n = 0;
    if (src)
        while (n < maxLen && src[n]) {
            dst[n] = src[n];
            ++n;
        }
    // n is at most maxLen, so this may write dst[maxLen]: "Huge!" with maxLen 5 needs six bytes. A
    // null source leaves an empty text.
    dst[n] = 0;
}

void vst_strncat(char* dst, const char* src, VstInt32 maxLen) {
    if (!dst) return;
    // Unlike the C library's strncat, maxLen limits the whole text: with 8 and "Gain" already
    // there, four more characters fit.
    VstInt32 n = 0;
    while (n < maxLen && dst[n]) ++n;
    vst_strncpy(dst + n, src, maxLen - n);
}

// Eight places in all (sign and point included), the fraction truncated: 0.5 -> "0.500000",
// -12 -> "-12.0000", 1234567.8 -> "1234567.".
void AudioEffect::float2string(float value, char* text, VstInt32 maxLen) {
    // NaN would fail the comparisons below, so it is handled first.
    if (std::isnan(value)) {
        vst_strncpy(text, "NaN", maxLen);
        return;
    }
    const bool negative = value < 0;
    double v = negative ? -double(value) : double(value);
    // Infinity ends here too. What passes has at most seven integral digits, which with the point
    // fill the eight places.
    if (v > 9999999.0) {
        vst_strncpy(text, negative ? "-Huge!" : "Huge!", maxLen);
        return;
    }
    double integral = std::floor(v);
    char buf[32];
    int len = std::snprintf(buf, sizeof buf, "%s%.0f.", negative ? "-" : "", integral);
    int fractionDigits = 8 - len;
    if (fractionDigits > 0) {
        // Zero padding keeps the leading zeros of the fraction: 1.0625 leaves six digits, scales
        // to 62500 and prints as "1.062500". Rounding down also stops a fraction near 1 from
        // growing an extra digit.
        double scaled = std::floor((v - integral) * std::pow(10.0, fractionDigits));
        std::snprintf(buf + len, sizeof buf - size_t(len), "%0*.0f", fractionDigits, scaled);
    }
    vst_strncpy(text, buf, maxLen);
}

void AudioEffect::int2string(VstInt32 value, char* text, VstInt32 maxLen) {
    // Eight digits are the most shown: 99999999 prints, 100000000 does not.
    if (value >= 100000000 || value <= -100000000) {
        vst_strncpy(text, value < 0 ? "-Huge!" : "Huge!", maxLen);
        return;
    }
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d", int(value));
    vst_strncpy(text, buf, maxLen);
}

void AudioEffect::dB2string(float value, char* text, VstInt32 maxLen) {
    // Written as a negation so that NaN joins zero and negative values, none of which has a
    // logarithm to show. A value of 10 gives 20 dB, "20.00000".
    if (!(value > 0))
        vst_strncpy(text, "-oo", maxLen);
    else
        float2string(float(20.0 * std::log10(double(value))), text, maxLen);
}

// Takes a period in samples: at 44100, 100 samples give "441.0000". A zero period shows as 0
// instead of dividing.
void AudioEffect::Hz2string(float samples, char* text, VstInt32 maxLen) {
    if (samples == 0)
        float2string(0, text, maxLen);
    else
        float2string(sampleRate / samples, text, maxLen);
}

// At a rate of 44100, 441 samples give "10.00000".
void AudioEffect::ms2string(float samples, char* text, VstInt32 maxLen) {
    if (sampleRate <= 0)
        float2string(0, text, maxLen);
    else
        float2string(float(samples * 1000.0 / sampleRate), text, maxLen);
}
