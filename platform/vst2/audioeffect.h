#pragma once
// AudioEffect: the C++ side of a VST 2 plug-in. It owns the AEffect record a host sees and turns the host's
// dispatcher calls into virtual operations an effect overrides.
#include "aeffectx.h"

class AEffEditor;

class AudioEffect {
public:
    AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams);
    virtual ~AudioEffect();  // deletes the editor registered with setEditor

    // Host requests arrive here from the record's dispatcher.
    virtual VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);

    // Lifecycle.
    virtual void open() {}
    virtual void close() {}
    virtual void suspend() {}
    virtual void resume() {}
    virtual void setSampleRate(float sampleRate) { this->sampleRate = sampleRate; }
    virtual void setBlockSize(VstInt32 blockSize) { this->blockSize = blockSize; }

    // Audio. processReplacing overwrites the outputs; process adds to them. The default process runs
    // processReplacing in slices into a scratch buffer and adds the result.
    virtual void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) = 0;
    virtual void process(float** inputs, float** outputs, VstInt32 sampleFrames);
    virtual void processDoubleReplacing(double** /*inputs*/, double** /*outputs*/, VstInt32 /*sampleFrames*/) {}

    // Parameters: values 0..1.
    virtual void setParameter(VstInt32 /*index*/, float /*value*/) {}
    virtual float getParameter(VstInt32 /*index*/) { return 0; }
    // Sets the parameter and tells the host, as an edit of the user would (audioMasterAutomate).
    virtual void setParameterAutomated(VstInt32 index, float value);

    // Programs.
    virtual VstInt32 getProgram() { return curProgram; }
    virtual void setProgram(VstInt32 program) { curProgram = program; }
    virtual void setProgramName(char* /*name*/) {}
    virtual void getProgramName(char* name) { *name = 0; }

    // Texts. Buffers are kVstMaxParamStrLen by the book; hosts give more, and the dispatcher bounds
    // whatever is written before it reaches the host.
    virtual void getParameterLabel(VstInt32 /*index*/, char* label) { *label = 0; }
    virtual void getParameterDisplay(VstInt32 /*index*/, char* text) { *text = 0; }
    virtual void getParameterName(VstInt32 /*index*/, char* text) { *text = 0; }
    virtual float getVu() { return 0; }

    // State: a chunk of the effect's own format when programsAreChunks is set.
    virtual VstInt32 getChunk(void** /*data*/, bool /*isPreset*/ = false) { return 0; }
    virtual VstInt32 setChunk(void* /*data*/, VstInt32 /*byteSize*/, bool /*isPreset*/ = false) { return 0; }

    // Set-up, usually from the constructor.
    virtual void setUniqueID(VstInt32 iD) { cEffect.uniqueID = iD; }
    virtual void setNumInputs(VstInt32 inputs) { cEffect.numInputs = inputs; }
    virtual void setNumOutputs(VstInt32 outputs) { cEffect.numOutputs = outputs; }
    virtual void hasVu(bool state = true) { setFlag(effFlagsHasVu, state); }
    virtual void hasClip(bool state = true) { setFlag(effFlagsHasClip, state); }
    virtual void canMono(bool state = true) { setFlag(effFlagsCanMono, state); }
    virtual void canProcessReplacing(bool state = true) { setFlag(effFlagsCanReplacing, state); }
    virtual void canDoubleReplacing(bool state = true) { setFlag(effFlagsCanDoubleReplacing, state); }
    virtual void programsAreChunks(bool state = true) { setFlag(effFlagsProgramChunks, state); }
    virtual void setRealtimeQualities(VstInt32 qualities) { cEffect.realQualities = qualities; }
    virtual void setOfflineQualities(VstInt32 qualities) { cEffect.offQualities = qualities; }
    virtual void setInitialDelay(VstInt32 delay) { cEffect.initialDelay = delay; }

    // Host queries.
    virtual float getSampleRate() { return sampleRate; }
    virtual VstInt32 getBlockSize() { return blockSize; }
    virtual VstInt32 getMasterVersion();     // audioMasterVersion
    virtual VstInt32 getCurrentUniqueId();   // audioMasterCurrentId
    virtual void masterIdle();               // audioMasterIdle
    virtual bool beginEdit(VstInt32 index);  // audioMasterBeginEdit
    virtual bool endEdit(VstInt32 index);    // audioMasterEndEdit

    // The editor, owned once registered.
    virtual AEffEditor* getEditor() { return editor; }
    virtual void setEditor(AEffEditor* editor);
    virtual AEffect* getAeffect() { return &cEffect; }

    // Value texts. Each writes at most maxLen characters and a terminating zero.
    virtual void dB2string(float value, char* text, VstInt32 maxLen);
    virtual void Hz2string(float samples, char* text, VstInt32 maxLen);
    virtual void ms2string(float samples, char* text, VstInt32 maxLen);
    virtual void float2string(float value, char* text, VstInt32 maxLen);
    virtual void int2string(VstInt32 value, char* text, VstInt32 maxLen);

    VstInt32 getNumPrograms() const { return numPrograms; }
    VstInt32 getNumParams() const { return numParams; }

protected:
    void setFlag(VstInt32 flag, bool state) {
        if (state)
            cEffect.flags |= flag;
        else
            cEffect.flags &= ~flag;
    }
    VstIntPtr callMaster(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0) {
        return audioMaster ? audioMaster(&cEffect, opcode, index, value, ptr, opt) : 0;
    }

    audioMasterCallback audioMaster;
    AEffEditor* editor;
    float sampleRate;
    VstInt32 blockSize;
    VstInt32 numPrograms;
    VstInt32 numParams;
    VstInt32 curProgram;
    AEffect cEffect;

private:
    friend struct AudioEffectEntry;
    friend struct AudioEffectCalls;
    // Set while the entry glue is still constructing the effect: the record refuses host calls until
    // the constructor has finished.
    bool underConstruction_;
    // Scratch of the default accumulating process.
    static constexpr VstInt32 kAccumulateFrames = 256;
    static constexpr VstInt32 kAccumulateChannels = 8;
    float accumulate_[kAccumulateChannels][kAccumulateFrames];
};

// The entry glue's hold on an effect under construction (see VSTPluginMain). Entries run one at a time;
// begin returns what end needs to restore.
struct AudioEffectEntry {
    static void* begin();
    static void end(void* previous, AudioEffect* effect);
};

// Copies at most maxLen characters and always terminates (maxLen + 1 bytes at most).
void vst_strncpy(char* dst, const char* src, VstInt32 maxLen);
// Appends to dst so that it holds at most maxLen characters and a terminating zero.
void vst_strncat(char* dst, const char* src, VstInt32 maxLen);
