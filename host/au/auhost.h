#pragma once
// The AudioUnit host side: loading a bundle, opening its unit through its component entry, and
// driving it as a host does (formats, parameters, presets, MIDI, tempo, rendering, class-info
// state). Used by the tamblor command, the validators, the benchmarks and the view host.
#include <AudioToolbox/AudioToolbox.h>
#include <AudioUnit/AudioUnit.h>

#include <tamblor/fourcc.h>

#include <memory>
#include <string>
#include <vector>

namespace tamblor::host {

struct AUEntry {
    std::string name;  // the export's name, e.g. "matrixEntry"
    ComponentRoutine entry = nullptr;
    ComponentDescription desc{};
    bool isView() const { return desc.componentType == kAudioUnitCarbonViewComponentType; }
};

// A loaded AudioUnit bundle (dlopen'ed privately; closed with the last reference).
class AUBundle {
public:
    static std::shared_ptr<AUBundle> load(const std::string& path, std::string& error);
    ~AUBundle();
    AUBundle(const AUBundle&) = delete;
    AUBundle& operator=(const AUBundle&) = delete;

    const std::string& path() const { return path_; }
    const std::vector<AUEntry>& entries() const { return entries_; }
    const AUEntry* unitEntry() const;  // the first entry that is not a view
    const AUEntry* findEntry(const ComponentDescription& desc) const;
    // Runs the bundle's own run loop on this thread (its views' listeners and timers).
    SInt32 runLoop(double seconds) const;
    // The same for `seconds` of the loop's clock, without waiting for them.
    SInt32 runLoopAhead(double seconds) const;

private:
    AUBundle() = default;
    std::string path_;
    void* handle_ = nullptr;
    const TamblorAUBundleTable* table_ = nullptr;
    std::vector<AUEntry> entries_;
};

bool isAUBundle(const std::string& path);

class AUUnit {
public:
    // Opens the bundle's unit (or the given entry); null with `error` set when it cannot.
    static std::unique_ptr<AUUnit> open(std::shared_ptr<AUBundle> bundle, std::string& error,
                                        const AUEntry* entry = nullptr);
    ~AUUnit();  // uninitialises and closes
    AUUnit(const AUUnit&) = delete;
    AUUnit& operator=(const AUUnit&) = delete;

    AudioUnit unit() { return &record_; }
    const AUEntry& entry() const { return entry_; }
    AUBundle& bundle() { return *bundle_; }
    bool isMusicEffect() const { return entry_.desc.componentType == kAudioUnitType_MusicEffect; }

    ComponentResult initialize();
    void uninitialize();
    bool initialized() const { return initialized_; }
    ComponentResult setFormat(double sampleRate, UInt32 inChannels, UInt32 outChannels);
    ComponentResult setMaxFrames(UInt32 frames);
    UInt32 maxFrames();
    UInt32 inputChannels();
    UInt32 outputChannels();
    double sampleRate();
    // Declared configurations; empty when the unit takes any equal count.
    std::vector<AUChannelInfo> channelConfigs();
    // The configuration a host would pick for a source of `want` channels: (want, want) when
    // offered, else the first configuration that keeps stereo or mono, else the first.
    std::pair<UInt32, UInt32> chooseChannels(UInt32 want);

    struct Parameter {
        AudioUnitParameterID id = 0;
        AudioUnitParameterInfo info{};
        std::string name;
        std::vector<std::string> valueStrings;  // when the unit offers them
    };
    std::vector<Parameter> parameters();
    // By id ("3") or by name (case and surrounding blanks ignored); false when there is none.
    bool findParameter(const std::string& nameOrId, Parameter& out);
    float getParameter(AudioUnitParameterID id);
    // Sets like a host: AUParameterSet, so listeners hear of it.
    ComponentResult setParameter(AudioUnitParameterID id, float value);
    std::string valueText(const Parameter& p, float value);

    std::vector<AUPreset> presets();  // names not retained; valid while the unit lives
    ComponentResult setPreset(SInt32 number);
    AUPreset presentPreset();  // name retained: release it

    double latencySeconds();
    bool tailSeconds(double& out);
    std::vector<ComponentDescription> views();

    void setTempo(double bpm);  // answered through the beat-and-tempo host callback
    void clearHostCallbacks();
    ComponentResult midi(UInt8 status, UInt8 data1, UInt8 data2, UInt32 offsetFrames);
    // One render call: `in` (nIn planar channels) feeds the input callback; the unit's output goes
    // to `out` (nOut channels). With `unitBuffers`, the host passes null buffers and copies from
    // the ones the unit hands back.
    ComponentResult render(const float* const* in, UInt32 nIn, float* const* out, UInt32 nOut, UInt32 frames,
                           bool unitBuffers = false);
    double sampleTime() const { return sampleTime_; }

    // Class info as an XML property list.
    bool saveState(std::string& xml, std::string& error);
    bool loadState(const std::string& xml, std::string& error);
    ComponentResult setClassInfo(CFPropertyListRef plist);
    CFPropertyListRef copyClassInfo();  // null on failure; release it

private:
    AUUnit() = default;
    static OSStatus inputProc(void* ref, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32 frames,
                              AudioBufferList* io);
    static OSStatus beatAndTempo(void* ref, Float64* beat, Float64* tempo);

    std::shared_ptr<AUBundle> bundle_;
    AUEntry entry_;
    ComponentInstanceRecord record_{};
    bool opened_ = false, initialized_ = false;
    const float* const* in_ = nullptr;
    UInt32 nIn_ = 0;
    double sampleTime_ = 0, tempo_ = 120.0;
    std::vector<unsigned char> listMemory_;
};

}  // namespace tamblor::host
