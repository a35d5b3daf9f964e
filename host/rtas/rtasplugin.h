#pragma once
// The RTAS side of the host: a bundle's plug-in library loaded through its C entries, and the processes
// (plug-in instances) made from it. Used by the tamblor command and the RTAS validators.
#include <tamblor/fourcc.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "rtasabi.h"

namespace tamblor::host {

std::string rtasError(int32_t code);  // a readable name for a library result code

// One loaded bundle. The same path is loaded once per host process and shared by its instances.
class RtasModule {
public:
    ~RtasModule();
    static std::shared_ptr<RtasModule> load(const std::string& path, std::string& error);
    static bool exportsEntries(const std::string& path);  // NewMachOPlugIn and Dispatcher present
    // Whether the bundle exports a symbol. A bundle looked at stays mapped, as a loaded one does: the
    // libraries it pulls in keep their process-wide caches.
    static bool exports(const std::string& path, const char* symbol);

    int32_t dispatch(int32_t selector, void* record) const { return dispatcher_(selector, record); }
    const RTASGroupInfo& group() const { return group_; }
    const std::vector<RTASTypeInfo>& types() const { return types_; }
    const std::string& path() const { return path_; }
    void* handle() const { return handle_; }

private:
    RtasModule() = default;
    std::string path_;
    void* handle_ = nullptr;
    RTASDispatcherProc dispatcher_ = nullptr;
    RTASCloseMachOPlugInProc close_ = nullptr;
    RTASGroupInfo group_{};
    std::vector<RTASTypeInfo> types_;
};

struct RtasControl {
    int32_t index = 0;
    RTASControlInfo info{};
    std::string longName, shortName;
};

// What the host tells a process, and what the process tells it back.
struct RtasHostState {
    double tempo = 120.0;
    int32_t interfaceVersion = 2;
    std::vector<std::pair<int32_t, int32_t>> edits;  // user edits the host recorded: (control, value)
    std::vector<std::pair<int32_t, int32_t>> touches;
};

class RtasProcess {
public:
    ~RtasProcess();
    // A process of the given type; null and `error` set when the library refuses.
    static std::unique_ptr<RtasProcess> create(std::shared_ptr<RtasModule> module, int32_t typeIndex,
                                               int32_t sampleRate, std::string& error, bool withHost = true);

    RtasModule& module() { return *module_; }
    int32_t instance() const { return instance_; }
    const RTASTypeInfo& type() const { return module_->types()[size_t(typeIndex_)]; }
    int32_t numInputs() const { return type().inputChannels; }
    int32_t numOutputs() const { return type().outputChannels; }
    RtasHostState& host() { return state_; }

    std::vector<RtasControl> controls();
    int32_t findControl(const std::string& name);  // by index, four-char id, long or short name; 0 if none
    int32_t setControl(int32_t index, int32_t value);
    int32_t control(int32_t index, int32_t* value);
    int32_t valueToText(int32_t index, int32_t value, std::string& text, double* number = nullptr);
    int32_t valueFromNumber(int32_t index, double number, int32_t* value);
    int32_t render(const float* const* inputs, float* const* outputs, int32_t frames);
    int32_t latency(int32_t* samples);
    int32_t meters(RTASMeters& out);
    int32_t clipped(bool* clip);
    int32_t saveState(std::vector<uint8_t>& out, uint32_t chunkID = RTAS_CONTROLS_STATE_CHUNK);
    int32_t loadState(const std::vector<uint8_t>& data, uint32_t chunkID = RTAS_CONTROLS_STATE_CHUNK);
    int32_t idle();
    int32_t setSampleRate(int32_t rate);

    // The plug-in window: its size, the view inside it, the host window it draws in (null closes it).
    int32_t viewRect(int16_t* width, int16_t* height);
    int32_t createView();
    int32_t setViewPort(void* window);
    int32_t drawView(int16_t left, int16_t top, int16_t right, int16_t bottom);
    int32_t click(int16_t h, int16_t v);
    int32_t deleteView();

private:
    RtasProcess() = default;
    std::shared_ptr<RtasModule> module_;
    int32_t typeIndex_ = 0;
    int32_t instance_ = 0;
    RtasHostState state_;
    RTASHostInterface iface_{};
};

}  // namespace tamblor::host
