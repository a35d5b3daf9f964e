/*
 * Loads a plug-in library and drives instances of it by filling a record, with its size first, and
 * passing it with a selector to the library's one dispatcher entry. RtasModule::load finds the
 * entries, starts the library, reads its group and types, and shares the result between callers
 * through a table of weak pointers. RtasProcess::create then makes an instance, and its destructor
 * deletes that instance while the shared module is still held. Result codes are handed back to the
 * caller, and rtasError turns them into text.
 */
#include "rtasplugin.h"

#include <dlfcn.h>

#include <map>
#include <mutex>

#include "bundlefile.h"
#include "options.h"

namespace tamblor::host {

std::string rtasError(int32_t code) {
    switch (code) {
    case kRTASNoErr: return "no error";
    case kRTASErrUnknownSelector: return "unknown request";
    case kRTASErrBadParam: return "bad argument";
    case kRTASErrBadInstance: return "no such instance";
    case kRTASErrNotLoaded: return "plug-in not loaded";
    case kRTASErrAlreadyLoaded: return "plug-in already loaded";
    case kRTASErrNoGroup: return "the plug-in describes no effect group";
    case kRTASErrOutOfMemory: return "out of memory";
    case kRTASErrInternal: return "internal plug-in failure";
    case kRTASErrAbiVersion: return "plug-in built for another host interface";
    case kRTASErrBufferTooSmall: return "buffer too small";
    case kRTASErrBadChunk: return "damaged or incomplete state";
    case kRTASErrWrongPlugIn: return "state of another plug-in";
    case kRTASErrUnknownChunk: return "unknown state kind";
    case kRTASErrHostTooOld: return "host interface too old";
    case kRTASErrNotSupported: return "not supported";
    default: return "error " + std::to_string(code);
    }
}

namespace {

std::mutex modulesLock;
// Weak pointers let a module go when its last user drops it; the table alone does not keep it
// loaded. load() reads and writes the table under modulesLock.
std::map<std::string, std::weak_ptr<RtasModule>>& modules() {
    static std::map<std::string, std::weak_ptr<RtasModule>> m;
    return m;
}

}  // namespace

bool RtasModule::exports(const std::string& path, const char* symbol) {
    return bundleExports(path, symbol, RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE);
}

bool RtasModule::exportsEntries(const std::string& path) {
    // Asks for the same three entries that load() insists on, CloseMachOPlugIn included, without
    // starting the plug-in.
    return exports(path, "NewMachOPlugIn") && exports(path, "Dispatcher") && exports(path, "CloseMachOPlugIn");
}

std::shared_ptr<RtasModule> RtasModule::load(const std::string& path, std::string& error) {
    std::lock_guard<std::mutex> lock(modulesLock);
    // An entry whose module is gone locks to null, and the code goes on to load the path afresh.
    // The path is compared as text, so two spellings of one location count as two modules.
    if (auto existing = modules()[path].lock()) return existing;
    // Kept mapped after the last instance closes (see exports()).
    void* h = openBundle(path, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE, error);
    if (!h) return nullptr;
    auto newPlugIn = reinterpret_cast<RTASNewMachOPlugInProc>(dlsym(h, "NewMachOPlugIn"));
    auto dispatcher = reinterpret_cast<RTASDispatcherProc>(dlsym(h, "Dispatcher"));
    auto close = reinterpret_cast<RTASCloseMachOPlugInProc>(dlsym(h, "CloseMachOPlugIn"));
    if (!newPlugIn || !dispatcher || !close) {
        dlclose(h);
        error = "'" + path + "' is not an RTAS plug-in (no NewMachOPlugIn, Dispatcher and CloseMachOPlugIn)";
        return nullptr;
    }
    // Up to this call no RtasModule exists, so the failure paths unload the library by hand.
    // CloseMachOPlugIn is not called for a library that refused to start.
    int32_t err = newPlugIn(path.c_str(), RTAS_ABI_VERSION);
    if (err != kRTASNoErr) {
        dlclose(h);
        error = "'" + path + "' refused to load: " + rtasError(err);
        return nullptr;
    }
    // From here on the object owns the handle and the close entry, and an early return cleans up
    // through its destructor.
    std::shared_ptr<RtasModule> m(new RtasModule);
    m->path_ = path;
    m->handle_ = h;
    m->dispatcher_ = dispatcher;
    m->close_ = close;
    m->group_.size = sizeof m->group_;
    err = dispatcher(kRTASSelGetGroupInfo, &m->group_);
    // Stops at the first type that cannot be described. One such failure rejects the whole bundle
    // below, even if earlier types were read.
    for (int32_t t = 0; !err && t < m->group_.numTypes; ++t) {
        RTASTypeInfo info{};
        info.size = sizeof info;
        info.typeIndex = t;
        err = dispatcher(kRTASSelGetTypeInfo, &info);
        m->types_.push_back(info);
    }
    if (err || m->types_.empty()) {
        error = "'" + path + "' describes no effect type" + (err ? ": " + rtasError(err) : "");
        return nullptr;
    }
    // Only a fully described module is entered, so a path that failed is tried again on the next
    // load.
    modules()[path] = m;
    return m;
}

RtasModule::~RtasModule() {
    // The library's own shutdown has to run before the handle is given up.
    if (close_) close_();
    if (handle_) dlclose(handle_);
}

// ---- processes

std::unique_ptr<RtasProcess> RtasProcess::create(std::shared_ptr<RtasModule> module, int32_t typeIndex,
                                                 int32_t sampleRate, std::string& error, bool withHost) {
    if (!module || typeIndex < 0 || typeIndex >= int32_t(module->types().size())) {
        error = "no effect type " + std::to_string(typeIndex);
        return nullptr;
    }
    // The object is made on the heap and stays there, because the host interface given to the
    // library holds the address of its state_ member. Moving or copying it would leave that
    // pointer aimed at the old place.
    std::unique_ptr<RtasProcess> p(new RtasProcess);
    p->module_ = std::move(module);
    p->typeIndex_ = typeIndex;
    RTASHostInterface& h = p->iface_;
    h.size = sizeof h;
    h.version = p->state_.interfaceVersion;
    h.context = &p->state_;
    h.getTempo = [](void* ctx, double* bpm) -> int32_t {
        *bpm = static_cast<RtasHostState*>(ctx)->tempo;
        return kRTASNoErr;
    };
    // The instance number is ignored, as the context already belongs to a single process.
    h.controlEdited = [](void* ctx, int32_t, int32_t index, int32_t value) {
        static_cast<RtasHostState*>(ctx)->edits.emplace_back(index, value);
    };
    h.controlTouched = [](void* ctx, int32_t, int32_t index, int32_t touched) {
        static_cast<RtasHostState*>(ctx)->touches.emplace_back(index, touched);
    };
    // Without withHost the plug-in gets a null interface and so has no callbacks for tempo, edits
    // or touches. The last field is where the library puts the new instance number.
    RTASCreateProcess r{sizeof r, typeIndex, sampleRate, withHost ? &h : nullptr, 0};
    int32_t err = p->module_->dispatch(kRTASSelCreateProcess, &r);
    if (err) {
        error = "the plug-in could not make an instance: " + rtasError(err);
        return nullptr;
    }
    p->instance_ = r.instance;
    return p;
}

RtasProcess::~RtasProcess() {
    // Zero means that no instance was made, as after a refused creation. Otherwise the instance is
    // deleted here, before the members are destroyed and module_ lets go of the library.
    if (!instance_) return;
    RTASInstance r{sizeof r, instance_};
    module_->dispatch(kRTASSelDeleteProcess, &r);
}

std::vector<RtasControl> RtasProcess::controls() {
    std::vector<RtasControl> out;
    RTASControlValue n{sizeof n, instance_, 0, 0};
    if (module_->dispatch(kRTASSelGetNumControls, &n)) return out;
    // Controls are numbered from 1, which leaves 0 free for findControl to mean none. A control
    // whose description fails is left out of the list.
    for (int32_t i = 1; i <= n.value; ++i) {
        RtasControl c;
        c.index = i;
        c.info.size = sizeof c.info;
        c.info.instance = instance_;
        c.info.index = i;
        if (module_->dispatch(kRTASSelGetControlInfo, &c.info)) continue;
        // The last byte is forced to zero so that a name filling the whole field still ends inside
        // it.
        c.info.name[sizeof c.info.name - 1] = 0;
        std::string name = c.info.name;
        // Both names share one field, parted by a line feed: "Output Gain\nGain" gives the long
        // name "Output Gain" and the short name "Gain". With no line feed, the short name is
        // empty.
        size_t nl = name.find('\n');
        c.longName = name.substr(0, nl);
        c.shortName = nl == std::string::npos ? "" : name.substr(nl + 1);
        out.push_back(c);
    }
    return out;
}

int32_t RtasProcess::findControl(const std::string& name) {
    long long index = 0;
    auto all = controls();
    // Text that reads as a whole number is taken as an index only; a control actually named "2" is
    // not found by that name.
    if (parseInteger(name, index)) return index >= 1 && index <= (long long)all.size() ? int32_t(index) : 0;
    // The first match in control order wins, so a name shared by two controls finds the lower
    // index.
    for (const auto& c : all)
        if (sameName(name, c.longName) || (!c.shortName.empty() && sameName(name, c.shortName)) ||
            trim(name) == fourCCText(c.info.id))
            return c.index;
    return 0;
}

int32_t RtasProcess::setControl(int32_t index, int32_t value) {
    RTASControlValue r{sizeof r, instance_, index, value};
    return module_->dispatch(kRTASSelSetControlValue, &r);
}

int32_t RtasProcess::control(int32_t index, int32_t* value) {
    RTASControlValue r{sizeof r, instance_, index, 0};
    int32_t err = module_->dispatch(kRTASSelGetControlValue, &r);
    *value = r.value;
    return err;
}

int32_t RtasProcess::valueToText(int32_t index, int32_t value, std::string& text, double* number) {
    RTASControlText t{};
    t.size = sizeof t;
    t.instance = instance_;
    t.index = index;
    t.value = value;
    int32_t err = module_->dispatch(kRTASSelControlValueToText, &t);
    // The text is terminated before use whatever the library wrote, and a failed call yields an
    // empty string.
    t.text[sizeof t.text - 1] = 0;
    text = err ? "" : t.text;
    if (number) *number = t.number;
    return err;
}

int32_t RtasProcess::valueFromNumber(int32_t index, double number, int32_t* value) {
    RTASControlText t{};
    t.size = sizeof t;
    t.instance = instance_;
    t.index = index;
    t.number = number;
    int32_t err = module_->dispatch(kRTASSelControlValueFromNumber, &t);
    *value = t.value;
    return err;
}

int32_t RtasProcess::render(const float* const* inputs, float* const* outputs, int32_t frames) {
    RTASRender r{sizeof r, instance_, inputs, outputs, frames};
    return module_->dispatch(kRTASSelRender, &r);
}

int32_t RtasProcess::latency(int32_t* samples) {
    // Latency reuses the control value record with index 0; the samples come back in its value
    // field, which starts at 0.
    RTASControlValue r{sizeof r, instance_, 0, 0};
    int32_t err = module_->dispatch(kRTASSelGetLatency, &r);
    *samples = r.value;
    return err;
}

int32_t RtasProcess::meters(RTASMeters& out) {
    out = RTASMeters{};
    out.size = sizeof out;
    out.instance = instance_;
    return module_->dispatch(kRTASSelGetMeters, &out);
}

int32_t RtasProcess::clipped(bool* clip) {
    RTASControlValue r{sizeof r, instance_, 0, 0};
    int32_t err = module_->dispatch(kRTASSelGetClip, &r);
    *clip = r.value != 0;
    return err;
}

int32_t RtasProcess::saveState(std::vector<uint8_t>& out, uint32_t chunkID) {
    RTASChunk r{sizeof r, instance_, chunkID, 0, nullptr};
    // Saving takes two calls: the first asks for the size, the second fills a buffer that the host
    // has allocated to it.
    int32_t err = module_->dispatch(kRTASSelGetChunkSize, &r);
    if (err) return err;
    // Sizes of zero or less, or above 67108864 bytes (64 MiB), are refused before anything is
    // allocated.
    if (r.dataSize <= 0 || r.dataSize > (64 << 20)) return kRTASErrBadChunk;
    out.assign(size_t(r.dataSize), 0);
    r.data = out.data();
    err = module_->dispatch(kRTASSelGetChunk, &r);
    // The size is taken again from the record after the second call: if 4096 bytes were announced
    // and 4000 reported, `out` ends with 4000. On an error it is emptied.
    out.resize(err ? 0 : size_t(r.dataSize));
    return err;
}

int32_t RtasProcess::loadState(const std::vector<uint8_t>& data, uint32_t chunkID) {
    // The record has one non-const data pointer for both saving and loading, hence the cast.
    RTASChunk r{sizeof r, instance_, chunkID, int32_t(data.size()), const_cast<uint8_t*>(data.data())};
    return module_->dispatch(kRTASSelSetChunk, &r);
}

int32_t RtasProcess::idle() {
    RTASInstance r{sizeof r, instance_};
    return module_->dispatch(kRTASSelIdle, &r);
}

int32_t RtasProcess::setSampleRate(int32_t rate) {
    // The new rate travels in the value field of a control record with index 0.
    RTASControlValue r{sizeof r, instance_, 0, rate};
    return module_->dispatch(kRTASSelSetSampleRate, &r);
}

int32_t RtasProcess::viewRect(int16_t* width, int16_t* height) {
    RTASRect r{sizeof r, instance_, 0, 0, 0, 0};
    int32_t err = module_->dispatch(kRTASSelGetViewRect, &r);
    *width = int16_t(r.right - r.left);
    *height = int16_t(r.bottom - r.top);
    return err;
}

int32_t RtasProcess::createView() {
    RTASInstance r{sizeof r, instance_};
    return module_->dispatch(kRTASSelCreateView, &r);
}

int32_t RtasProcess::setViewPort(void* window) {
    RTASViewPort r{sizeof r, instance_, window};
    return module_->dispatch(kRTASSelSetViewPort, &r);
}

int32_t RtasProcess::drawView(int16_t left, int16_t top, int16_t right, int16_t bottom) {
    // The record lists top before left and bottom before right, unlike this method's parameters.
    // All four are int16_t, so a swapped pair would compile without complaint.
    RTASRect r{sizeof r, instance_, top, left, bottom, right};
    return module_->dispatch(kRTASSelDrawView, &r);
}

int32_t RtasProcess::click(int16_t h, int16_t v) {
    RTASViewMouse r{sizeof r, instance_, h, v};
    return module_->dispatch(kRTASSelMouseView, &r);
}

int32_t RtasProcess::deleteView() {
    RTASInstance r{sizeof r, instance_};
    return module_->dispatch(kRTASSelDeleteView, &r);
}

}  // namespace tamblor::host
