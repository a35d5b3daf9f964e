#pragma once
// The host side of VST 2: loads a Linux VST 2 bundle, answers its requests as a VST 2.4 host does, and
// drives it (open, sample rate, block size, resume, process, suspend, close).
#include <aeffectx.h>
#include <tamblor/fourcc.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tamblor::host {

// What the host tells a plug-in about itself and the session.
struct Vst2HostSettings {
    VstIntPtr version = kVstVersion;  // answer to audioMasterVersion; 0 makes the entry refuse
    double sampleRate = 44100.0;
    VstInt32 blockSize = 512;
    double tempo = 120.0;
    VstInt32 timeSigNumerator = 4, timeSigDenominator = 4;
    // Called for every request the plug-in makes outside its audio calls, before it is answered, with the
    // record the plug-in passed (during its entry, before load() returns, too). Checks use it to call
    // back into a plug-in from inside its own request, as some hosts do.
    std::function<void(AEffect* effect, VstInt32 opcode)> onRequest;
};

class Vst2Plugin {
public:
    // Loads `path` and calls its entry. Null with `error` set ("cannot load ...") on failure.
    static std::unique_ptr<Vst2Plugin> load(const std::string& path, std::string& error,
                                            const Vst2HostSettings& settings = {});
    // Calls the entry of an already opened library handle again: a second instance of the same bundle.
    std::unique_ptr<Vst2Plugin> another(std::string& error) const;
    ~Vst2Plugin();  // suspends when running, closes the effect, releases the library

    Vst2Plugin(const Vst2Plugin&) = delete;
    Vst2Plugin& operator=(const Vst2Plugin&) = delete;

    AEffect* effect() const { return effect_; }
    const std::string& path() const { return path_; }
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f);

    // Identity and layout.
    std::string effectName();
    std::string vendorString();
    std::string productString();
    VstInt32 vendorVersion();
    VstInt32 vstVersion();
    VstInt32 category();
    VstInt32 canDo(const char* what);  // 1, -1 or 0
    VstInt32 numParams() const { return effect_->numParams; }
    VstInt32 numPrograms() const { return effect_->numPrograms; }
    VstInt32 numInputs() const { return effect_->numInputs; }
    VstInt32 numOutputs() const { return effect_->numOutputs; }
    VstInt32 latency() const { return effect_->initialDelay; }
    VstInt32 uniqueId() const { return effect_->uniqueID; }
    VstInt32 flags() const { return effect_->flags; }
    bool canReplacing() const { return effect_->flags & effFlagsCanReplacing; }
    bool programsAreChunks() const { return effect_->flags & effFlagsProgramChunks; }

    // Parameters.
    std::string paramName(VstInt32 index);
    std::string paramLabel(VstInt32 index);
    std::string paramDisplay(VstInt32 index);
    float getParam(VstInt32 index);
    void setParam(VstInt32 index, float value);
    // The index of the parameter with this name (case-insensitive) or number; -1 when none.
    VstInt32 findParam(const std::string& nameOrIndex);

    // Programs.
    VstInt32 program();
    void setProgram(VstInt32 index);
    std::string programName();
    void setProgramName(const std::string& name);
    std::string programNameIndexed(VstInt32 index, bool* answered = nullptr);

    // Lifecycle, in the order a host uses it.
    void open();
    void setSampleRate(double rate);
    void setBlockSize(VstInt32 frames);
    void resume();
    void suspend();
    bool running() const { return running_; }

    // Audio. MIDI events are handed over before the block they belong to; their deltaFrames count from
    // the start of that block.
    void sendMidi(const std::vector<VstMidiEvent>& events);
    void processReplacing(float** inputs, float** outputs, VstInt32 frames);
    void processAccumulating(float** inputs, float** outputs, VstInt32 frames);
    // Advances the transport after a block: sample position and musical position.
    void advance(VstInt32 frames);

    // Time info answered to audioMasterGetTime.
    VstTimeInfo& timeInfo() { return time_; }
    void setTempo(double bpm);
    void setPlaying(bool playing);

    // State: the effect's chunk (bank or current program). Empty when it has none.
    bool getChunk(std::string& data, bool preset);
    VstIntPtr setChunk(const std::string& data, bool preset);

    // Requests the plug-in made of the host, for checks. Recorded from any thread.
    struct Request {
        VstInt32 opcode, index;
        VstIntPtr value;
        float opt;
    };
    std::vector<Request> requests() const;
    void clearRequests();
    // Parameter changes the plug-in reported with audioMasterAutomate.
    std::vector<std::pair<VstInt32, float>> automation() const;

    // The host callback used for every plug-in this class loads.
    static VstIntPtr hostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                  float opt);

private:
    Vst2Plugin() = default;
    static std::unique_ptr<Vst2Plugin> instantiate(std::shared_ptr<void> library, const std::string& path,
                                                   std::string& error, const Vst2HostSettings& settings);
    VstIntPtr answer(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);
    std::string text(VstInt32 opcode, VstInt32 index,
                     size_t size = 1024);  // room for plug-ins that ignore the nominal sizes

    std::shared_ptr<void> library_;
    std::string path_, directory_;
    AEffect* effect_ = nullptr;
    AEffect* currentRecord_ = nullptr;  // the record a request came with while the entry runs
    Vst2HostSettings settings_;
    VstTimeInfo time_{};
    bool running_ = false, opened_ = false, inHook_ = false;
    std::atomic<bool> inProcess_{false};
    mutable std::mutex requestsLock_;
    std::vector<Request> requests_;
    std::vector<std::pair<VstInt32, float>> automation_;
    // MIDI handed to the plug-in must outlive the processEvents call until the block is processed.
    std::vector<VstMidiEvent> midi_;
    std::vector<char> eventList_;
};

// 'cdVr' -> "cdVr" (non-printable bytes as '?').
inline std::string fourCC(VstInt32 code) { return fourCCText(uint32_t(code)); }

}  // namespace tamblor::host
