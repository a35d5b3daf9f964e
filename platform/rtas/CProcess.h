#pragma once
// The process: one plug-in instance in the host. The library keeps its controls, the host's settings (sample
// rate, channels, host interface) and its chunks; the plug-in overrides the lowerCamel hooks. Services the
// plug-in calls are UpperCamel.
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "CCustomView.h"
#include "CEffectMIDIRTASBufferedNode.h"
#include "CPluginControl.h"
#include "rtasabi.h"
#include "rtastypes.h"

class CEffectGroup;
class CEffectTypeRTAS;

// Every chunk record starts with this many header bytes, written and checked by the library.
constexpr int32_t kChunkHeaderSize = 56;

class CProcess {
public:
    CProcess();
    virtual ~CProcess();
    CProcess(const CProcess&) = delete;
    CProcess& operator=(const CProcess&) = delete;

    // ---- hooks
    virtual void buildControls() { createControls(); }  // once, when the library sets the process up
    virtual void createControls() {}
    virtual int32_t prepareHostTempo();  // start-up, before any render: MIDI start-up, then real-time start-up
    virtual void updateControlValueInAlgorithm(int32_t /*index*/) {}
    // Around a whole set of control values reaching the algorithm (the starting values at set-up, a restored
    // controls state): a plug-in whose controls act on each other can apply them together at the end.
    virtual void beginControlsUpdate() {}
    virtual void endControlsUpdate() {}
    virtual int32_t updateControlGraphic(int32_t /*index*/, int32_t /*value*/) { return 0; }
    virtual void renderAudio(float** /*inputs*/, float** /*outputs*/, int32_t /*frames*/) {}
    virtual int32_t getMeters(int32_t* /*values*/, int32_t* /*clips*/) { return 0; }
    virtual int32_t getLatency(int32_t* samples);
    virtual void setViewPort(void* port) { viewPort_ = port; }
    virtual void getViewRect(PlugInRect* rect) { *rect = PlugInRect{0, 0, 0, 0}; }
    virtual void doIdle() {}
    virtual CCustomView* createView() { return nullptr; }
    virtual int32_t setControlHighliteInfo(int32_t index, bool highlighted, int32_t colour);
    virtual int32_t chooseControl(PlugInPoint /*where*/, int32_t* index) {
        *index = 0;
        return 0;
    }
    // Chunks: the size of the whole record (header included), and the data after the header.
    virtual int32_t getChunkSize(OSType chunkID, int32_t* recordSize);
    virtual int32_t getChunk(OSType chunkID, uint8_t* data, int32_t dataSize);
    virtual int32_t setChunk(OSType chunkID, const uint8_t* data, int32_t dataSize);

    // ---- services
    int32_t AddControl(CPluginControl* control);  // takes it; returns its index (from 1)
    int32_t GetNumControls() const { return int32_t(controls_.size()); }
    CPluginControl* GetControl(int32_t index) const;
    int32_t GetControlValue(int32_t index, int32_t* value) const;
    int32_t GetControlDefaultValue(int32_t index, int32_t* value) const;
    // A user edit (the plug-in's own window): the host records it as automation.
    int32_t SetControlValue(int32_t index, int32_t value);
    int32_t TouchControl(int32_t index);
    int32_t ReleaseControl(int32_t index);
    // A change from the host: automation, a control surface, a restored setting.
    int32_t HostSetControlValue(int32_t index, int32_t value);
    void RunHostIdle();

    int32_t GetSampleRate() const { return sampleRate_.load(std::memory_order_relaxed); }
    void SetSampleRate(int32_t rate) { sampleRate_.store(rate, std::memory_order_relaxed); }
    int16_t GetNumChannels() const;  // the output channels
    int32_t GetNumInputs() const;
    int32_t GetNumOutputs() const;
    bool IsBypassed() const;
    void SetClipped() { clipped_.store(true, std::memory_order_relaxed); }
    bool TakeClipped() { return clipped_.exchange(false, std::memory_order_relaxed); }
    const RTASHostInterface* GetHostInterface() const { return hasHost_ ? &host_ : nullptr; }
    int32_t GetHostTempo(double* beatsPerMinute) const;  // refuses interfaces older than version 2
    CEffectGroup* GetGroup() const { return group_; }
    CEffectTypeRTAS* GetType() const { return type_; }
    int32_t GetInstance() const { return instance_; }
    void* GetViewPort() const { return viewPort_; }

    void DefineChunk(OSType chunkID, const char* name);  // a data item of the plug-in's own
    std::vector<OSType> GetChunkIDs() const;
    std::string GetChunkName(OSType chunkID) const;

    int32_t MIDIStartUp();      // fails without a host interface
    int32_t RealTimeStartUp();  // the process may render from now on
    bool IsStarted() const { return started_; }
    void AddMIDINode(CEffectMIDIRTASBufferedNode* node);  // takes it
    CEffectMIDIRTASBufferedNode* GetMIDINode() const { return midiNode_.get(); }

    // The view the host shows in the plug-in window, made by createView and owned here.
    int32_t CreateHostView();
    CCustomView* GetHostView() const { return hostView_.get(); }
    void DeleteHostView();

    // ---- the library's side
    void Attach(CEffectGroup* group, CEffectTypeRTAS* type, int32_t sampleRate, const RTASHostInterface* host,
                int32_t instance);
    int32_t WriteChunkRecord(OSType chunkID, uint8_t* record, int32_t capacity, int32_t* written);
    int32_t ReadChunkRecord(OSType chunkID, const uint8_t* record, int32_t size);

private:
    int32_t ChangeControl(int32_t index, int32_t value, bool userEdit);

    std::vector<std::unique_ptr<CPluginControl>> controls_;
    int32_t bypassIndex_ = 0;
    std::atomic<int32_t> sampleRate_{44100};
    std::atomic<bool> clipped_{false};
    RTASHostInterface host_{};
    bool hasHost_ = false;
    CEffectGroup* group_ = nullptr;
    CEffectTypeRTAS* type_ = nullptr;
    int32_t instance_ = 0;
    void* viewPort_ = nullptr;
    bool started_ = false;
    std::unique_ptr<CEffectMIDIRTASBufferedNode> midiNode_;
    std::vector<std::pair<OSType, std::string>> chunks_;
    std::unique_ptr<CCustomView> hostView_;
};

class CEffectProcess : public virtual CProcess {};
class CEffectProcessMIDI : public virtual CEffectProcess {};
class CEffectProcessRTAS : public virtual CEffectProcess {};

// The host tempo as a process reads it: bound to the host interface at start-up. Reads 0 when the host
// gives no tempo.
class CHostTempoSource {
public:
    explicit CHostTempoSource(const CProcess* process) : process_(process) {}
    double GetTempo() const;

private:
    const CProcess* process_;
};

// The library's resource-file switch, as the exported entries give it.
int16_t RTASUseResourceFile();
void RTASRestoreResourceFile(int16_t previous);
