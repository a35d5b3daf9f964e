#pragma once
// AudioEffectX: the extended VST 2 effect (events, pins, names, host queries). Effects derive from it.
#include "audioeffect.h"

class AudioEffectX : public AudioEffect {
public:
    AudioEffectX(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams);
    ~AudioEffectX() override;

    VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) override;

    // Events (MIDI) reach the effect before the block they belong to. Returns 1 when they were taken.
    virtual VstInt32 processEvents(VstEvents* /*events*/) { return 0; }

    // Parameters.
    virtual bool canParameterBeAutomated(VstInt32 /*index*/) { return true; }
    virtual bool string2parameter(VstInt32 /*index*/, char* /*text*/) { return false; }
    virtual bool getParameterProperties(VstInt32 /*index*/, VstParameterProperties* /*p*/) { return false; }

    // Programs.
    virtual VstInt32 getNumCategories() { return 1; }
    virtual bool getProgramNameIndexed(VstInt32 /*category*/, VstInt32 /*index*/, char* /*text*/) { return false; }
    virtual bool copyProgram(VstInt32 /*destination*/) { return false; }
    virtual bool beginSetProgram() { return false; }
    virtual bool endSetProgram() { return false; }
    virtual VstInt32 beginLoadBank(VstPatchChunkInfo* /*ptr*/) { return 0; }
    virtual VstInt32 beginLoadProgram(VstPatchChunkInfo* /*ptr*/) { return 0; }

    // Connections and layout.
    virtual bool getInputProperties(VstInt32 /*index*/, VstPinProperties* /*properties*/) { return false; }
    virtual bool getOutputProperties(VstInt32 /*index*/, VstPinProperties* /*properties*/) { return false; }
    virtual bool setSpeakerArrangement(VstSpeakerArrangement* /*in*/, VstSpeakerArrangement* /*out*/) { return false; }
    virtual bool getSpeakerArrangement(VstSpeakerArrangement** /*in*/, VstSpeakerArrangement** /*out*/) {
        return false;
    }
    virtual bool setBypass(bool /*onOff*/) { return false; }
    virtual bool setPanLaw(VstInt32 /*type*/, float /*value*/) { return false; }
    virtual bool setProcessPrecision(VstInt32 /*precision*/) { return false; }
    virtual VstInt32 getNumMidiInputChannels() { return 0; }
    virtual VstInt32 getNumMidiOutputChannels() { return 0; }
    virtual VstInt32 startProcess() { return 0; }
    virtual VstInt32 stopProcess() { return 0; }
    virtual VstInt32 setTotalSampleToProcess(VstInt32 value) { return value; }
    virtual void setBlockSizeAndSampleRate(VstInt32 blockSize, float sampleRate) {
        this->blockSize = blockSize;
        this->sampleRate = sampleRate;
    }
    virtual VstInt32 fxIdle() { return 0; }

    // Identity.
    virtual bool getEffectName(char* /*name*/) { return false; }
    virtual bool getVendorString(char* /*text*/) { return false; }
    virtual bool getProductString(char* /*text*/) { return false; }
    virtual VstInt32 getVendorVersion() { return 0; }
    virtual VstIntPtr vendorSpecific(VstInt32, VstIntPtr, void*, float) { return 0; }
    virtual VstInt32 canDo(char* /*text*/) { return 0; }  // 1 yes, -1 no, 0 don't know
    virtual VstInt32 getVstVersion() { return kVstVersion; }
    virtual VstPlugCategory getPlugCategory();
    virtual VstInt32 getGetTailSize() { return 0; }

    // Set-up.
    virtual void isSynth(bool state = true) { setFlag(effFlagsIsSynth, state); }
    virtual void noTail(bool state = true) { setFlag(effFlagsNoSoundInStop, state); }

    // Requests to the host, each made only when the effect calls it.
    virtual void wantEvents(VstInt32 filter = 1);              // audioMasterWantMidi
    virtual bool needIdle();                                   // audioMasterNeedIdle
    virtual VstTimeInfo* getTimeInfo(VstInt32 filter);         // audioMasterGetTime; null when the host has none
    virtual bool sendVstEventsToHost(VstEvents* events);       // audioMasterProcessEvents
    virtual bool ioChanged();                                  // audioMasterIOChanged
    virtual bool updateDisplay();                              // audioMasterUpdateDisplay
    virtual bool sizeWindow(VstInt32 width, VstInt32 height);  // audioMasterSizeWindow
    virtual double updateSampleRate();                         // audioMasterGetSampleRate
    virtual VstInt32 updateBlockSize();                        // audioMasterGetBlockSize
    virtual VstInt32 getInputLatency();                        // audioMasterGetInputLatency
    virtual VstInt32 getOutputLatency();                       // audioMasterGetOutputLatency
    virtual VstInt32 getCurrentProcessLevel();                 // audioMasterGetCurrentProcessLevel
    virtual VstInt32 getAutomationState();                     // audioMasterGetAutomationState
    virtual bool getHostVendorString(char* text);              // audioMasterGetVendorString
    virtual bool getHostProductString(char* text);             // audioMasterGetProductString
    virtual VstInt32 getHostVendorVersion();                   // audioMasterGetVendorVersion
    virtual VstInt32 canHostDo(char* text);                    // audioMasterCanDo
    virtual VstInt32 getHostLanguage();                        // audioMasterGetLanguage
};
