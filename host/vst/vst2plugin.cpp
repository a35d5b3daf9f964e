/*
 * Hosts one VST 2 effect: it maps the library, calls its entry for an effect record and wraps that
 * record's calls. Host calls go out mostly through dispatch; the plug-in's own requests come back
 * through the static hostCallback, which finds the instance and lets answer reply from settings_
 * and time_. VST expects open, then rate and block size, then resume before audio is processed;
 * the destructor suspends a running effect and closes it. Time moves only when the caller calls
 * advance.
 */
#include "vst2plugin.h"

#include <dlfcn.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "bundlefile.h"
#include "options.h"

namespace tamblor::host {

namespace {

typedef AEffect* (*VstEntry)(audioMasterCallback);

// The instance whose entry is running: requests made before the record exists are answered for it.
thread_local Vst2Plugin* tlLoading = nullptr;

const char* const kHostCanDo[] = {"sendVstEvents",       "sendVstMidiEvent", "sendVstTimeInfo", "receiveVstEvents",
                                  "receiveVstMidiEvent", "supplyIdle",       "startStopProcess"};

}  // namespace

std::unique_ptr<Vst2Plugin> Vst2Plugin::load(const std::string& path, std::string& error,
                                             const Vst2HostSettings& settings) {
    std::error_code ec;
    // The error_code overload makes a failing lookup count as a missing file instead of throwing.
    if (!std::filesystem::exists(path, ec)) {
        error = "cannot load '" + path + "': no such file";
        return nullptr;
    }
    // Plug-ins stay mapped once loaded, as in most hosts: unloading code that may have left threads,
    // callbacks or static destructors behind is not safe.
    void* handle = openBundle(path, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE, error);
    if (!handle) return nullptr;
    // Instances made by another() share this handle, so dlclose runs once, when the last of them
    // is gone.
    std::shared_ptr<void> library(handle, [](void* h) { dlclose(h); });
    return instantiate(std::move(library), path, error, settings);
}

std::unique_ptr<Vst2Plugin> Vst2Plugin::another(std::string& error) const {
    // The new instance runs on the same mapped library and starts from the settings as they are
    // now, later changes of rate, block size and tempo included, but with a time record of its
    // own.
    return instantiate(library_, path_, error, settings_);
}

std::unique_ptr<Vst2Plugin> Vst2Plugin::instantiate(std::shared_ptr<void> library, const std::string& path,
                                                    std::string& error, const Vst2HostSettings& settings) {
    auto entry = reinterpret_cast<VstEntry>(dlsym(library.get(), "VSTPluginMain"));
    // Older VST 2 plug-ins export their entry under the name main.
    if (!entry) entry = reinterpret_cast<VstEntry>(dlsym(library.get(), "main"));
    if (!entry) {
        error = "cannot load '" + path + "': not a VST 2 plug-in (no VSTPluginMain)";
        return nullptr;
    }
    std::unique_ptr<Vst2Plugin> p(new Vst2Plugin());
    p->library_ = std::move(library);
    p->path_ = path;
    p->directory_ = std::filesystem::absolute(path).parent_path().string();
    p->settings_ = settings;
    p->time_.sampleRate = settings.sampleRate;
    p->time_.tempo = settings.tempo;
    p->time_.timeSigNumerator = settings.timeSigNumerator;
    p->time_.timeSigDenominator = settings.timeSigDenominator;
    // Moves nothing, but derives the musical position and sets the valid flags, so a plug-in
    // asking for the time inside its entry already gets a filled record.
    p->advance(0);
    // Saved and put back rather than cleared, so that a load nested inside another plug-in's entry
    // on this thread leaves the outer one still findable.
    Vst2Plugin* previous = tlLoading;
    tlLoading = p.get();
    AEffect* e = entry(&Vst2Plugin::hostCallback);
    tlLoading = previous;
    if (!e) {
        error = "cannot load '" + path + "': the plug-in's entry returned no effect";
        return nullptr;
    }
    if (e->magic != kEffectMagic) {
        error = "cannot load '" + path + "': the entry returned a record without the VST magic";
        return nullptr;  // not ours to close: we cannot trust its dispatcher
    }
    // From here on hostCallback finds the instance through the record, on whatever thread the
    // plug-in calls; until now only tlLoading led to it, on the loading thread. effect_ is set
    // only after the checks, so on the failures above the destructor sends nothing to the plug-in.
    e->user = p.get();
    p->effect_ = e;
    return p;
}

Vst2Plugin::~Vst2Plugin() {
    if (effect_) {
        // Processing has to stop before the effect closes. library_ is a member and is released
        // only after this body, so the handle is still held while effClose runs.
        if (running_) suspend();
        dispatch(effClose);
        effect_ = nullptr;
    }
}

VstIntPtr Vst2Plugin::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    return effect_ ? effect_->dispatcher(effect_, opcode, index, value, ptr, opt) : 0;
}

VstIntPtr Vst2Plugin::hostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                   float opt) {
    // A plug-in may call with a null record, or with one whose user field is not yet filled in,
    // while its entry is still building it.
    Vst2Plugin* self = effect ? static_cast<Vst2Plugin*>(effect->user) : nullptr;
    if (!self) {
        self = tlLoading;
        if (self && !self->effect_) self->currentRecord_ = effect;  // the entry is still running
    }
    // The version is asked before any record exists, by every entry.
    if (opcode == audioMasterVersion) return self ? self->settings_.version : kVstVersion;
    if (!self) return 0;
    return self->answer(opcode, index, value, ptr, opt);
}

VstIntPtr Vst2Plugin::answer(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    // Requests made while a block is processed are answered but neither logged nor passed to the
    // hook, which keeps the lock and the growing vectors out of the audio path.
    const bool inProcess = inProcess_.load(std::memory_order_relaxed);
    if (!inProcess) {
        {
            // The lock ends with this block, before the hook runs: a hook that reads requests() or
            // causes another request would otherwise lock the same mutex twice and hang.
            std::lock_guard<std::mutex> lock(requestsLock_);
            requests_.push_back({opcode, index, value, opt});
            if (opcode == audioMasterAutomate) automation_.emplace_back(index, opt);
        }
        if (settings_.onRequest && !inHook_) {
            inHook_ = true;  // calls made from the hook may make requests of their own
            settings_.onRequest(effect_ ? effect_ : currentRecord_, opcode);
            inHook_ = false;
        }
    }
    switch (opcode) {
    case audioMasterAutomate: return 0;
    case audioMasterCurrentId: return effect_ ? effect_->uniqueID : 0;
    case audioMasterIdle: return 0;
    case audioMasterWantMidi: return 1;
    // The plug-in gets a pointer to the live record, not a copy, and all fields are kept filled
    // whichever ones it asked for in value.
    case audioMasterGetTime: return reinterpret_cast<VstIntPtr>(&time_);
    case audioMasterProcessEvents: return 0;  // the host takes no MIDI from plug-ins
    case audioMasterIOChanged: return 1;      // the record is read again before each use
    case audioMasterNeedIdle: return 1;
    case audioMasterSizeWindow: return 0;
    case audioMasterGetSampleRate: return VstIntPtr(settings_.sampleRate);
    case audioMasterGetBlockSize: return settings_.blockSize;
    case audioMasterGetInputLatency:
    case audioMasterGetOutputLatency: return 0;
    case audioMasterGetCurrentProcessLevel: return inProcess ? 2 : 1;  // realtime : user interface
    case audioMasterGetAutomationState: return 1;                      // off
    case audioMasterGetVendorString:
        if (ptr) std::strcpy(static_cast<char*>(ptr), "Tamblor");
        return ptr ? 1 : 0;
    case audioMasterGetProductString:
        if (ptr) std::strcpy(static_cast<char*>(ptr), "tamblor host");
        return ptr ? 1 : 0;
    case audioMasterGetVendorVersion: return 1;
    case audioMasterCanDo:
        if (!ptr) return 0;
        for (const char* c : kHostCanDo)
            if (!std::strcmp(static_cast<const char*>(ptr), c)) return 1;
        return 0;
    case audioMasterGetLanguage: return 1;  // English
    // directory_ is set before the entry runs and not changed afterwards, so the pointer holds for
    // the life of the instance.
    case audioMasterGetDirectory: return reinterpret_cast<VstIntPtr>(directory_.c_str());
    case audioMasterUpdateDisplay: return 1;
    case audioMasterBeginEdit:
    case audioMasterEndEdit: return 1;
    default: (void)value; return 0;
    }
}

std::vector<Vst2Plugin::Request> Vst2Plugin::requests() const {
    // Returns a copy taken under the lock, so the caller can walk it while the plug-in goes on
    // making requests.
    std::lock_guard<std::mutex> lock(requestsLock_);
    return requests_;
}

void Vst2Plugin::clearRequests() {
    std::lock_guard<std::mutex> lock(requestsLock_);
    requests_.clear();
    automation_.clear();
}

std::vector<std::pair<VstInt32, float>> Vst2Plugin::automation() const {
    std::lock_guard<std::mutex> lock(requestsLock_);
    return automation_;
}

std::string Vst2Plugin::text(VstInt32 opcode, VstInt32 index, size_t size) {
    // The zeroed buffer gives an empty string when the plug-in writes nothing, and the extra byte
    // ends a text that fills all of size without a terminator.
    std::vector<char> buf(size + 1, 0);
    dispatch(opcode, index, 0, buf.data());
    buf[size] = 0;
    return buf.data();
}

std::string Vst2Plugin::effectName() { return text(effGetEffectName, 0); }
std::string Vst2Plugin::vendorString() { return text(effGetVendorString, 0); }
std::string Vst2Plugin::productString() { return text(effGetProductString, 0); }
VstInt32 Vst2Plugin::vendorVersion() { return VstInt32(dispatch(effGetVendorVersion)); }
VstInt32 Vst2Plugin::vstVersion() { return VstInt32(dispatch(effGetVstVersion)); }
VstInt32 Vst2Plugin::category() { return VstInt32(dispatch(effGetPlugCategory)); }
VstInt32 Vst2Plugin::canDo(const char* what) {
    std::string s(what);
    return VstInt32(dispatch(effCanDo, 0, 0, s.data()));
}

std::string Vst2Plugin::paramName(VstInt32 index) { return text(effGetParamName, index); }
std::string Vst2Plugin::paramLabel(VstInt32 index) { return text(effGetParamLabel, index); }
std::string Vst2Plugin::paramDisplay(VstInt32 index) { return text(effGetParamDisplay, index); }
float Vst2Plugin::getParam(VstInt32 index) { return effect_->getParameter(effect_, index); }
void Vst2Plugin::setParam(VstInt32 index, float value) { effect_->setParameter(effect_, index, value); }

VstInt32 Vst2Plugin::findParam(const std::string& nameOrIndex) {
    // Names go before numbers: a parameter named "3" is found by its name even if its index is 7.
    // Of several with the same name the first wins.
    for (VstInt32 i = 0; i < numParams(); ++i)
        if (sameName(paramName(i), nameOrIndex)) return i;
    long long n;
    if (parseInteger(nameOrIndex, n) && n >= 0 && n < numParams()) return VstInt32(n);
    return -1;
}

VstInt32 Vst2Plugin::program() { return VstInt32(dispatch(effGetProgram)); }
void Vst2Plugin::setProgram(VstInt32 index) {
    dispatch(effBeginSetProgram);
    dispatch(effSetProgram, 0, index);
    dispatch(effEndSetProgram);
}
std::string Vst2Plugin::programName() { return text(effGetProgramName, 0); }
void Vst2Plugin::setProgramName(const std::string& name) {
    // Cut to leave room for the terminator within the VST limit; the copy also gives the
    // dispatcher the writable pointer it takes.
    std::string s = name.substr(0, kVstMaxProgNameLen - 1);
    dispatch(effSetProgramName, 0, 0, s.data());
}
std::string Vst2Plugin::programNameIndexed(VstInt32 index, bool* answered) {
    std::vector<char> buf(1025, 0);
    VstIntPtr r = dispatch(effGetProgramNameIndexed, index, -1, buf.data());
    // Lets the caller tell a program with an empty name from a plug-in that does not answer the
    // opcode; answered may be null.
    if (answered) *answered = r != 0;
    return buf.data();
}

void Vst2Plugin::open() {
    if (opened_) return;
    // Set before the dispatch, so a call to open() made while effOpen is running does not send it
    // again.
    opened_ = true;
    dispatch(effOpen);
}

void Vst2Plugin::setSampleRate(double rate) {
    // Both copies change before the plug-in is told, because it may ask the host for the rate or
    // the time while handling the opcode.
    settings_.sampleRate = rate;
    time_.sampleRate = rate;
    dispatch(effSetSampleRate, 0, 0, nullptr, float(rate));
}

void Vst2Plugin::setBlockSize(VstInt32 frames) {
    settings_.blockSize = frames;
    dispatch(effSetBlockSize, 0, frames);
}

void Vst2Plugin::resume() {
    // Mains on comes before the start of processing, and suspend undoes the two in reverse.
    dispatch(effMainsChanged, 0, 1);
    dispatch(effStartProcess);
    running_ = true;
}

void Vst2Plugin::suspend() {
    dispatch(effStopProcess);
    dispatch(effMainsChanged, 0, 0);
    running_ = false;
}

void Vst2Plugin::sendMidi(const std::vector<VstMidiEvent>& events) {
    if (events.empty()) return;
    // Kept in members because plug-ins may hold the event pointers until the next process call;
    // they stay valid until the next sendMidi with events.
    midi_ = events;
    const size_t header = offsetof(VstEvents, events);
    // VstEvents declares room for two pointers, and longer lists run on past its end. Five events
    // take the header plus five pointers; one event still gets space for two, so the whole struct
    // fits, with the second pointer null.
    eventList_.assign(header + sizeof(VstEvent*) * std::max<size_t>(events.size(), 2), 0);
    auto* list = reinterpret_cast<VstEvents*>(eventList_.data());
    list->numEvents = VstInt32(events.size());
    for (size_t i = 0; i < midi_.size(); ++i) list->events[i] = reinterpret_cast<VstEvent*>(&midi_[i]);
    dispatch(effProcessEvents, 0, 0, list);
}

void Vst2Plugin::processReplacing(float** inputs, float** outputs, VstInt32 frames) {
    // While this is set, answer reports the realtime process level and records nothing.
    inProcess_.store(true, std::memory_order_relaxed);
    effect_->processReplacing(effect_, inputs, outputs, frames);
    inProcess_.store(false, std::memory_order_relaxed);
}

void Vst2Plugin::processAccumulating(float** inputs, float** outputs, VstInt32 frames) {
    inProcess_.store(true, std::memory_order_relaxed);
    // Unlike processReplacing, this adds to what the outputs already hold, so the caller must
    // clear or fill them first.
    effect_->process(effect_, inputs, outputs, frames);
    inProcess_.store(false, std::memory_order_relaxed);
}

void Vst2Plugin::setTempo(double bpm) {
    settings_.tempo = bpm;
    // ppqPos keeps its value until the next advance, which derives it from samplePos at the new
    // tempo.
    time_.tempo = bpm;
}

void Vst2Plugin::setPlaying(bool playing) {
    // Stays up until the next advance clears it, so the blocks processed before then see the
    // change.
    time_.flags |= kVstTransportChanged;
    if (playing)
        time_.flags |= kVstTransportPlaying;
    else
        time_.flags &= ~kVstTransportPlaying;
}

void Vst2Plugin::advance(VstInt32 frames) {
    // Position, bar and nanoseconds are derived anew from samplePos each time, not added up, so
    // rounding does not build up. At 44100 Hz and 120 BPM, sample 88200 is 2 s, or 4 quarter
    // notes; in 6/8 a bar is 6 * 4 / 8 = 3 quarters, so the bar starts at floor(4 / 3) * 3 = 3.
    time_.samplePos += frames;
    const double rate = time_.sampleRate > 0 ? time_.sampleRate : 44100.0;
    time_.ppqPos = time_.samplePos / rate * time_.tempo / 60.0;
    const double barLength =
        time_.timeSigDenominator > 0 ? time_.timeSigNumerator * 4.0 / time_.timeSigDenominator : 4.0;
    time_.barStartPos = std::floor(time_.ppqPos / barLength) * barLength;
    time_.nanoSeconds = time_.samplePos / rate * 1e9;
    time_.flags = (time_.flags & ~kVstTransportChanged) | kVstNanosValid | kVstPpqPosValid | kVstTempoValid |
                  kVstBarsValid | kVstTimeSigValid;
}

bool Vst2Plugin::getChunk(std::string& data, bool preset) {
    void* ptr = nullptr;
    VstIntPtr size = dispatch(effGetChunk, preset ? 1 : 0, 0, &ptr);
    if (size <= 0 || !ptr) {
        data.clear();
        return false;
    }
    // The memory belongs to the plug-in, which may reuse it at its next call, so the bytes are
    // copied at once. An empty chunk counts as none.
    data.assign(static_cast<const char*>(ptr), size_t(size));
    return true;
}

VstIntPtr Vst2Plugin::setChunk(const std::string& data, bool preset) {
    std::string copy = data;  // the plug-in may hold on to nothing of ours
    // The plug-in's answer is passed on as it is; a 0 need not mean refusal, which chunkTaken in
    // fxstate.cpp decides by comparing chunks.
    return dispatch(effSetChunk, preset ? 1 : 0, VstIntPtr(copy.size()), copy.data());
}

}  // namespace tamblor::host
