/*
 * Decodes the extended VST 2 opcodes into typed virtual calls and wraps the effect's requests to
 * its host. The dispatcher checks indices and pointers, unpacks arguments from the generic index,
 * value, ptr and opt slots, and passes opcodes it does not know to AudioEffect. The host wrappers
 * go the other way through callMaster, so without a host callback they see 0 and report false,
 * null or zero, or keep the stored setting.
 */
#include "audioeffectx.h"

#include <cmath>

#include "aeffeditor.h"
#include "vst2text.h"

using namespace vst2detail;

AudioEffectX::AudioEffectX(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams)
    : AudioEffect(audioMaster, numPrograms, numParams) {}

AudioEffectX::~AudioEffectX() = default;

// The same slot means different things per opcode, so each case casts it for itself. An effect
// that overrides this should pass on what it does not handle, or it loses the requests answered
// here and in the base.
VstIntPtr AudioEffectX::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    switch (opcode) {
    case effProcessEvents: return ptr ? processEvents(static_cast<VstEvents*>(ptr)) : 0;
    case effCanBeAutomated:
        if (index < 0 || index >= numParams) return 0;
        return canParameterBeAutomated(index) ? 1 : 0;
    case effString2Parameter: {
        if (index < 0 || index >= numParams || !ptr) return 0;
        // string2parameter takes a writable char*, so it works on a local copy that is gone after
        // the call.
        char text[kScratchBytes];
        copyIn(text, sizeof text, ptr);
        return string2parameter(index, text) ? 1 : 0;
    }
    case effGetNumProgramCategories: return getNumCategories();
    case effGetProgramNameIndexed: {
        if (index < 0 || index >= numPrograms) return 0;
        // Two results are combined: answered is what the effect returned, written is what
        // boundedText reported. Starting at false gives 0 if the effect is not asked. The name
        // cases below use the same pattern.
        bool answered = false;
        bool written = boundedText(ptr, kProgramNameBytes,
                                   [&](char* t) { answered = getProgramNameIndexed(VstInt32(value), index, t); });
        return answered && written ? 1 : 0;
    }
    case effCopyProgram:
        if (index < 0 || index >= numPrograms) return 0;
        return copyProgram(index) ? 1 : 0;
    case effGetInputProperties:
        // The limit is the count in the record, so the effect must have set its inputs with
        // setNumInputs before pins beyond the constructor's default can be queried.
        if (!ptr || index < 0 || index >= cEffect.numInputs) return 0;
        return getInputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0;
    case effGetOutputProperties:
        if (!ptr || index < 0 || index >= cEffect.numOutputs) return 0;
        return getOutputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0;
    case effGetPlugCategory: return getPlugCategory();
    case effSetSpeakerArrangement:
        // Both slots carry pointers here, the input arrangement in value and the output
        // arrangement in ptr, so both are tested.
        if (!value || !ptr) return 0;
        return setSpeakerArrangement(reinterpret_cast<VstSpeakerArrangement*>(value),
                                     static_cast<VstSpeakerArrangement*>(ptr))
                   ? 1
                   : 0;
    case effSetBlockSizeAndSampleRate:
        // Both settings must be valid or neither is applied. The default method stores the two
        // fields directly, without calling setBlockSize or setSampleRate, so an effect that does
        // work in those overrides has to override the combined one as well.
        if (value > 0 && value <= 0x7fffffff && std::isfinite(opt) && opt > 0)
            setBlockSizeAndSampleRate(VstInt32(value), opt);
        return 0;
    case effSetBypass: return setBypass(value != 0) ? 1 : 0;
    case effGetEffectName: {
        bool answered = false;
        bool written = boundedText(ptr, kEffectNameBytes, [&](char* t) { answered = getEffectName(t); });
        return answered && written ? 1 : 0;
    }
    case effGetVendorString: {
        bool answered = false;
        bool written = boundedText(ptr, kVendorBytes, [&](char* t) { answered = getVendorString(t); });
        return answered && written ? 1 : 0;
    }
    case effGetProductString: {
        bool answered = false;
        bool written = boundedText(ptr, kProductBytes, [&](char* t) { answered = getProductString(t); });
        return answered && written ? 1 : 0;
    }
    case effGetVendorVersion: return getVendorVersion();
    case effVendorSpecific: return vendorSpecific(index, value, ptr, opt);
    case effCanDo: {
        if (!ptr) return 0;
        char text[kScratchBytes];
        copyIn(text, sizeof text, ptr);
        // Passed on unchanged rather than reduced to 0 or 1, since -1 is a distinct answer.
        return canDo(text);
    }
    case effGetTailSize: return getGetTailSize();
    case effIdle: return fxIdle();
    case effGetParameterProperties:
        if (!ptr || index < 0 || index >= numParams) return 0;
        return getParameterProperties(index, static_cast<VstParameterProperties*>(ptr)) ? 1 : 0;
    case effGetVstVersion: return getVstVersion();
    case effEditKeyDown:
    case effEditKeyUp: {
        if (!editor) return 0;
        // index fills the first field whole; value keeps only its low eight bits, so 0x101 arrives
        // as 1.
        VstKeyCode key{index, static_cast<unsigned char>(value), static_cast<unsigned char>(opt)};
        return (opcode == effEditKeyDown ? editor->onKeyDown(key) : editor->onKeyUp(key)) ? 1 : 0;
    }
    case effSetEditKnobMode: return editor ? (editor->setKnobMode(VstInt32(value)) ? 1 : 0) : 0;
    case effBeginSetProgram: return beginSetProgram() ? 1 : 0;
    case effEndSetProgram: return endSetProgram() ? 1 : 0;
    case effGetSpeakerArrangement:
        // Here the slots point to pointers that the effect fills in, so the arrangements it hands
        // out must outlive the call.
        if (!value || !ptr) return 0;
        return getSpeakerArrangement(reinterpret_cast<VstSpeakerArrangement**>(value),
                                     static_cast<VstSpeakerArrangement**>(ptr))
                   ? 1
                   : 0;
    case effStartProcess: return startProcess();
    case effStopProcess: return stopProcess();
    case effSetTotalSampleToProcess: return setTotalSampleToProcess(VstInt32(value));
    case effSetPanLaw: return setPanLaw(VstInt32(value), opt) ? 1 : 0;
    case effBeginLoadBank: return ptr ? beginLoadBank(static_cast<VstPatchChunkInfo*>(ptr)) : 0;
    case effBeginLoadProgram: return ptr ? beginLoadProgram(static_cast<VstPatchChunkInfo*>(ptr)) : 0;
    case effSetProcessPrecision: return setProcessPrecision(VstInt32(value)) ? 1 : 0;
    case effGetNumMidiInputChannels: return getNumMidiInputChannels();
    case effGetNumMidiOutputChannels: return getNumMidiOutputChannels();
    // Opening, closing, programs, chunks and the basic editor requests are answered there.
    default: return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
    }
}

// Follows the flag set by isSynth; an effect of another category has to override this.
VstPlugCategory AudioEffectX::getPlugCategory() {
    return (cEffect.flags & effFlagsIsSynth) ? kPlugCategSynth : kPlugCategUnknown;
}

void AudioEffectX::wantEvents(VstInt32 filter) { callMaster(audioMasterWantMidi, 0, filter); }

bool AudioEffectX::needIdle() { return callMaster(audioMasterNeedIdle) != 0; }

// The host returns an address as an integer, and 0 becomes a null pointer, so callers must test
// the result before reading it.
VstTimeInfo* AudioEffectX::getTimeInfo(VstInt32 filter) {
    return reinterpret_cast<VstTimeInfo*>(callMaster(audioMasterGetTime, 0, filter));
}

bool AudioEffectX::sendVstEventsToHost(VstEvents* events) {
    // Only an answer of exactly 1 counts as success, whereas the requests below accept any nonzero
    // value.
    return callMaster(audioMasterProcessEvents, 0, 0, events) == 1;
}

bool AudioEffectX::ioChanged() { return callMaster(audioMasterIOChanged) != 0; }

bool AudioEffectX::updateDisplay() { return callMaster(audioMasterUpdateDisplay) != 0; }

bool AudioEffectX::sizeWindow(VstInt32 width, VstInt32 height) {
    // Width goes in the index slot and height in value.
    return callMaster(audioMasterSizeWindow, width, height) != 0;
}

// The host's answer is an integer, so a fractional rate cannot come through. A positive answer
// goes through the virtual setSampleRate, so overrides take notice; otherwise the stored rate
// stays and is returned.
double AudioEffectX::updateSampleRate() {
    VstIntPtr rate = callMaster(audioMasterGetSampleRate);
    if (rate > 0) setSampleRate(float(rate));
    return sampleRate;
}

VstInt32 AudioEffectX::updateBlockSize() {
    VstIntPtr size = callMaster(audioMasterGetBlockSize);
    // The upper bound keeps a 64-bit answer from being cut to a wrong size; a refused one leaves
    // the current block size.
    if (size > 0 && size <= 0x7fffffff) setBlockSize(VstInt32(size));
    return blockSize;
}

// For these queries 0 may be a real answer or simply mean there is no host callback.
VstInt32 AudioEffectX::getInputLatency() { return VstInt32(callMaster(audioMasterGetInputLatency)); }
VstInt32 AudioEffectX::getOutputLatency() { return VstInt32(callMaster(audioMasterGetOutputLatency)); }
VstInt32 AudioEffectX::getCurrentProcessLevel() { return VstInt32(callMaster(audioMasterGetCurrentProcessLevel)); }
VstInt32 AudioEffectX::getAutomationState() { return VstInt32(callMaster(audioMasterGetAutomationState)); }

bool AudioEffectX::getHostVendorString(char* text) {
    // Cleared first, so a host that writes nothing leaves an empty text and not old contents. The
    // host writes straight into the caller's buffer with no bound applied here, so the caller must
    // provide enough room.
    if (text) *text = 0;
    return callMaster(audioMasterGetVendorString, 0, 0, text) != 0;
}

bool AudioEffectX::getHostProductString(char* text) {
    if (text) *text = 0;
    return callMaster(audioMasterGetProductString, 0, 0, text) != 0;
}

VstInt32 AudioEffectX::getHostVendorVersion() { return VstInt32(callMaster(audioMasterGetVendorVersion)); }

// Returned as a number and not a bool, so a negative answer stays distinct from 0.
VstInt32 AudioEffectX::canHostDo(char* text) { return VstInt32(callMaster(audioMasterCanDo, 0, 0, text)); }

VstInt32 AudioEffectX::getHostLanguage() { return VstInt32(callMaster(audioMasterGetLanguage)); }
