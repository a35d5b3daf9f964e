/*
 * Loads AudioUnit bundles and drives one unit as a host would, through the AudioUnit C calls.
 * AUBundle::load opens the library, checks its exported table and copies the usable entries;
 * AUUnit::open picks one, opens the component on its own record and installs the input callback.
 * Each unit shares ownership of its bundle, so the code stays loaded until the unit has been
 * closed. A caller sets format and block size, initialises, then renders repeatedly; render lends
 * its input to inputProc for the length of the call and advances the sample clock that
 * beatAndTempo reads.
 */
#include "auhost.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include <CAStreamBasicDescription.h>

#include "bundlefile.h"
#include "options.h"

namespace tamblor::host {

// Returns null with error set if the library cannot be opened, its table is absent or of another
// ABI version, or it has no entry besides views. RTLD_LOCAL keeps the bundle's symbols from
// resolving those of other libraries.
std::shared_ptr<AUBundle> AUBundle::load(const std::string& path, std::string& error) {
    void* h = openBundle(path, RTLD_NOW | RTLD_LOCAL, error);
    if (!h) return nullptr;
    auto proc = reinterpret_cast<TamblorAUBundleProc>(dlsym(h, TAMBLOR_AU_BUNDLE_SYMBOL));
    const TamblorAUBundleTable* table = proc ? proc() : nullptr;
    // A count above zero with no entry array is turned down too, as the loop below would read
    // through null. A count of zero passes here and fails at unitEntry.
    if (!table || table->abiVersion != kTamblorAUABIVersion || (table->count && !table->entries)) {
        dlclose(h);
        error = "'" + path + "' is not an AudioUnit bundle (no " TAMBLOR_AU_BUNDLE_SYMBOL " table)";
        return nullptr;
    }
    // From here the handle belongs to b, so the failure return below needs no dlclose of its own:
    // the destructor does it.
    std::shared_ptr<AUBundle> b(new AUBundle);
    b->path_ = path;
    b->handle_ = h;
    b->table_ = table;
    for (UInt32 i = 0; i < table->count; ++i) {
        const TamblorAUEntryInfo& e = table->entries[i];
        // Entries without a routine or a name are skipped, so code that uses entries_ can call
        // entry and print name without checking them.
        if (!e.entry || !e.name) continue;
        b->entries_.push_back({e.name, e.entry, e.desc});
    }
    if (!b->unitEntry()) {
        error = "'" + path + "' holds no AudioUnit component";
        return nullptr;
    }
    return b;
}

// Entry routines and the table point into the library and are dead after this, which is why AUUnit
// holds a shared_ptr to its bundle.
AUBundle::~AUBundle() {
    if (handle_) dlclose(handle_);
}

const AUEntry* AUBundle::unitEntry() const {
    for (const AUEntry& e : entries_)
        if (!e.isView()) return &e;
    return nullptr;
}

// Matches on the three identifying codes and ignores the flag fields. The pointer leads into
// entries_, which is not changed after load, so it lasts as long as the bundle.
const AUEntry* AUBundle::findEntry(const ComponentDescription& d) const {
    for (const AUEntry& e : entries_)
        if (e.desc.componentType == d.componentType && e.desc.componentSubType == d.componentSubType &&
            e.desc.componentManufacturer == d.componentManufacturer)
            return &e;
    return nullptr;
}

// The table's run loop functions are optional. Without one the result is the same as for a loop
// that had nothing left to run.
SInt32 AUBundle::runLoop(double seconds) const {
    return table_ && table_->runLoop ? table_->runLoop(seconds) : kCFRunLoopRunFinished;
}

SInt32 AUBundle::runLoopAhead(double seconds) const {
    return table_ && table_->runLoopAhead ? table_->runLoopAhead(seconds) : kCFRunLoopRunFinished;
}

// Checks that the symbol is exported and no more, so load can still refuse a bundle that passes
// here. Lazy binding spares this probe from resolving every function.
bool isAUBundle(const std::string& path) {
    return bundleExports(path, TAMBLOR_AU_BUNDLE_SYMBOL, RTLD_LAZY | RTLD_LOCAL);
}

// ---------------------------------------------------------------- AUUnit

std::unique_ptr<AUUnit> AUUnit::open(std::shared_ptr<AUBundle> bundle, std::string& error, const AUEntry* entry) {
    if (!bundle) return nullptr;
    // Without an explicit entry the bundle's first one that is not a view is opened.
    if (!entry) entry = bundle->unitEntry();
    if (!entry) {
        error = "'" + bundle->path() + "' holds no AudioUnit component";
        return nullptr;
    }
    std::unique_ptr<AUUnit> u(new AUUnit);
    // bundle is empty after the move, so later lines go through u->bundle_. The entry pointer
    // stays good, as the entries live in the bundle object, which has not moved.
    u->bundle_ = std::move(bundle);
    u->entry_ = *entry;
    u->record_.abiVersion = kTamblorAUABIVersion;
    u->record_.entry = entry->entry;
    u->record_.desc = entry->desc;
    ComponentOpenParams p{&u->record_};
    ComponentResult r = CallComponentDispatch(&u->record_, kComponentOpenSelect, &p, sizeof p);
    // opened_ is still false on this path, so the destructor sends no close to a component that
    // never opened.
    if (r != noErr) {
        error = "cannot open " + entry->name + " of '" + u->bundle_->path() + "': error " + std::to_string(r);
        return nullptr;
    }
    u->opened_ = true;
    // The unit keeps this raw pointer for its input callback. It stays good because the object is
    // on the heap and can be neither copied nor assigned.
    AURenderCallbackStruct cb{&AUUnit::inputProc, u.get()};
    AudioUnitSetProperty(u->unit(), kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0, &cb, sizeof cb);
    return u;
}

// Uninitialises before closing, while record_ is intact. bundle_ is a member and is released after
// this body, so the component's code is still loaded for both calls.
AUUnit::~AUUnit() {
    if (!opened_) return;
    uninitialize();
    CallComponentDispatch(&record_, kComponentCloseSelect, nullptr, 0);
}

ComponentResult AUUnit::initialize() {
    ComponentResult r = AudioUnitInitialize(unit());
    initialized_ = r == noErr;
    return r;
}

void AUUnit::uninitialize() {
    AudioUnitUninitialize(unit());
    initialized_ = false;
}

// The input side is set first, and a refusal there returns before the output is touched. If the
// output is refused instead, the input keeps its new format.
ComponentResult AUUnit::setFormat(double rate, UInt32 in, UInt32 out) {
    CAStreamBasicDescription fi, fo;
    fi.SetCanonical(rate, in);
    fo.SetCanonical(rate, out);
    ComponentResult r =
        AudioUnitSetProperty(unit(), kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0, &fi, sizeof fi);
    if (r != noErr) return r;
    return AudioUnitSetProperty(unit(), kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, &fo, sizeof fo);
}

ComponentResult AUUnit::setMaxFrames(UInt32 frames) {
    return AudioUnitSetProperty(unit(), kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, &frames,
                                sizeof frames);
}

UInt32 AUUnit::maxFrames() {
    // Stays 0 when the unit does not answer.
    UInt32 v = 0, size = sizeof v;
    AudioUnitGetProperty(unit(), kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, &v, &size);
    return v;
}

static AudioStreamBasicDescription formatOf(AudioUnit u, AudioUnitScope scope) {
    // Zeroed so that a failed query reads as 0 channels and 0 Hz. beatAndTempo relies on this when
    // it tests the rate before dividing.
    AudioStreamBasicDescription f{};
    UInt32 size = sizeof f;
    AudioUnitGetProperty(u, kAudioUnitProperty_StreamFormat, scope, 0, &f, &size);
    return f;
}

UInt32 AUUnit::inputChannels() { return formatOf(unit(), kAudioUnitScope_Input).mChannelsPerFrame; }
UInt32 AUUnit::outputChannels() { return formatOf(unit(), kAudioUnitScope_Output).mChannelsPerFrame; }
double AUUnit::sampleRate() { return formatOf(unit(), kAudioUnitScope_Output).mSampleRate; }

// Asks for the size first, then for the data. A unit without the property, or with less than one
// whole record, gives an empty list, which chooseChannels takes as any equal count.
std::vector<AUChannelInfo> AUUnit::channelConfigs() {
    UInt32 size = 0;
    if (AudioUnitGetPropertyInfo(unit(), kAudioUnitProperty_SupportedNumChannels, kAudioUnitScope_Global, 0, &size,
                                 nullptr) != noErr ||
        size < sizeof(AUChannelInfo))
        return {};
    std::vector<AUChannelInfo> v(size / sizeof(AUChannelInfo));
    size = (UInt32)(v.size() * sizeof(AUChannelInfo));
    if (AudioUnitGetProperty(unit(), kAudioUnitProperty_SupportedNumChannels, kAudioUnitScope_Global, 0, v.data(),
                             &size) != noErr)
        return {};
    return v;
}

std::pair<UInt32, UInt32> AUUnit::chooseChannels(UInt32 want) {
    std::vector<AUChannelInfo> configs = channelConfigs();
    if (configs.empty()) return {want, want};
    // A negative declared count is a wildcard that fits any n; otherwise the counts must be equal.
    auto fits = [](SInt16 declared, UInt32 n) { return declared < 0 || (UInt32)declared == n; };
    for (const AUChannelInfo& c : configs)
        if (fits(c.inChannels, want) && fits(c.outChannels, want)) return {want, want};
    // Stereo is tried over all configurations before mono: for 6 wanted channels and the pairs {1,
    // 1} and {2, 2} the result is {2, 2}, whatever their order.
    for (UInt32 n : {2u, 1u})
        for (const AUChannelInfo& c : configs)
            if (fits(c.inChannels, n) && fits(c.outChannels, n)) return {n, n};
    // Reached when no equal count of the wanted size, 2 or 1 fits. A lone {1, 2} ends here and
    // gives 1 in and 2 out.
    const AUChannelInfo& c = configs.front();
    return {c.inChannels > 0 ? (UInt32)c.inChannels : want, c.outChannels > 0 ? (UInt32)c.outChannels : want};
}

// A failed list query gives an empty result, while a parameter whose info cannot be read is left
// out and the rest are kept. Every call queries the unit afresh.
std::vector<AUUnit::Parameter> AUUnit::parameters() {
    std::vector<Parameter> out;
    UInt32 size = 0;
    if (AudioUnitGetPropertyInfo(unit(), kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0, &size, nullptr) !=
        noErr)
        return out;
    std::vector<AudioUnitParameterID> ids(size / sizeof(AudioUnitParameterID));
    size = (UInt32)(ids.size() * sizeof(AudioUnitParameterID));
    if (!ids.empty() && AudioUnitGetProperty(unit(), kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0,
                                             ids.data(), &size) != noErr)
        return out;
    for (AudioUnitParameterID id : ids) {
        Parameter p;
        p.id = id;
        UInt32 isz = sizeof p.info;
        if (AudioUnitGetProperty(unit(), kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, id, &p.info, &isz) !=
            noErr)
            continue;
        // The name field is a fixed array, so a terminator is forced in case the unit filled it to
        // the end.
        p.info.name[sizeof p.info.name - 1] = 0;
        char buf[256];
        // The CFString name is preferred. If it is missing or too long for buf, the plain name
        // from the info record is used.
        if ((p.info.flags & kAudioUnitParameterFlag_HasCFNameString) && p.info.cfNameString &&
            CFStringGetCString(p.info.cfNameString, buf, sizeof buf, kCFStringEncodingUTF8))
            p.name = buf;
        else
            p.name = p.info.name;
        CFArrayRef strings = nullptr;
        UInt32 ssz = sizeof strings;
        if (AudioUnitGetProperty(unit(), kAudioUnitProperty_ParameterValueStrings, kAudioUnitScope_Global, id, &strings,
                                 &ssz) == noErr &&
            strings) {
            for (CFIndex i = 0; i < CFArrayGetCount(strings); ++i) {
                CFTypeRef s = CFArrayGetValueAtIndex(strings, i);
                // An element that is not a string, or does not convert, still takes a place as
                // "?". Positions must stay aligned, because a string's index plus the minimum is
                // its value.
                p.valueStrings.push_back(
                    s && CFGetTypeID(s) == CFStringGetTypeID() &&
                            CFStringGetCString((CFStringRef)s, buf, sizeof buf, kCFStringEncodingUTF8)
                        ? buf
                        : "?");
            }
            // The array came from a property read and is the host's to release; its strings were
            // copied above.
            CFRelease(strings);
        }
        out.push_back(std::move(p));
    }
    return out;
}

// An id match wins over a name. A number that matches no id is then tried as a name, so a
// parameter called "3" can be found if no id is 3. Among equal names the first is taken.
bool AUUnit::findParameter(const std::string& nameOrId, Parameter& out) {
    std::vector<Parameter> all = parameters();
    long long id;
    if (parseInteger(nameOrId, id))
        for (const Parameter& p : all)
            if ((long long)p.id == id) {
                out = p;
                return true;
            }
    for (const Parameter& p : all)
        if (sameName(p.name, nameOrId)) {
            out = p;
            return true;
        }
    return false;
}

float AUUnit::getParameter(AudioUnitParameterID id) {
    float v = 0;
    AudioUnitGetParameter(unit(), id, kAudioUnitScope_Global, 0, &v);
    return v;
}

ComponentResult AUUnit::setParameter(AudioUnitParameterID id, float value) {
    AudioUnitParameter p{unit(), id, kAudioUnitScope_Global, 0};
    // The null listener and object name no originator, so no listener is left out of the
    // notification. The last argument is the offset in frames, here the start of the next block.
    return AUParameterSet(nullptr, nullptr, &p, value, 0);
}

static const char* unitName(AudioUnitParameterUnit u) {
    switch (u) {
    case kAudioUnitParameterUnit_Percent: return "%";
    case kAudioUnitParameterUnit_Seconds: return "s";
    case kAudioUnitParameterUnit_SampleFrames: return "samples";
    case kAudioUnitParameterUnit_Hertz: return "Hz";
    case kAudioUnitParameterUnit_Cents:
    case kAudioUnitParameterUnit_AbsoluteCents: return "cents";
    case kAudioUnitParameterUnit_RelativeSemiTones: return "semitones";
    case kAudioUnitParameterUnit_Decibels: return "dB";
    case kAudioUnitParameterUnit_Degrees: return "deg";
    case kAudioUnitParameterUnit_Milliseconds: return "ms";
    case kAudioUnitParameterUnit_BPM: return "BPM";
    case kAudioUnitParameterUnit_Beats: return "beats";
    case kAudioUnitParameterUnit_Octaves: return "octaves";
    case kAudioUnitParameterUnit_Ratio: return ":1";
    default: return "";
    }
}

// Value strings come first, then on/off for switches, then a number with its unit. So 440 in hertz
// gives "440 Hz" and a ratio of 4 gives "4:1".
std::string AUUnit::valueText(const Parameter& p, float value) {
    char buf[64];
    if (!p.valueStrings.empty()) {
        // Index into the strings, counted from the minimum: value 3 with minimum 1 picks string 2,
        // the third. A value outside the list, or not finite, falls through to the forms below.
        long i = std::lround(value - p.info.minValue);
        if (std::isfinite(value) && i >= 0 && (size_t)i < p.valueStrings.size()) return p.valueStrings[(size_t)i];
    }
    if (p.info.unit == kAudioUnitParameterUnit_Boolean) return value >= 0.5f ? "on" : "off";
    if (p.info.unit == kAudioUnitParameterUnit_Indexed)
        snprintf(buf, sizeof buf, "%ld", std::lround(value));
    else
        snprintf(buf, sizeof buf, "%.6g", (double)value);
    std::string s = buf;
    const char* u = unitName(p.info.unit);
    // The ratio suffix starts with a colon and is joined without a space; units with no suffix
    // leave the bare number.
    if (*u) s += std::string(u[0] == ':' ? "" : " ") + u;
    return s;
}

std::vector<AUPreset> AUUnit::presets() {
    std::vector<AUPreset> out;
    CFArrayRef list = nullptr;
    UInt32 size = sizeof list;
    if (AudioUnitGetProperty(unit(), kAudioUnitProperty_FactoryPresets, kAudioUnitScope_Global, 0, &list, &size) !=
            noErr ||
        !list)
        return out;
    // The array's elements are plain AUPreset records, not CF objects. Each is copied, but its
    // name pointer is still borrowed from the unit.
    for (CFIndex i = 0; i < CFArrayGetCount(list); ++i)
        if (auto* p = static_cast<const AUPreset*>(CFArrayGetValueAtIndex(list, i))) out.push_back(*p);
    CFRelease(list);  // the records themselves are the unit's
    return out;
}

ComponentResult AUUnit::setPreset(SInt32 number) {
    // The property takes number and name together, so the name is looked up by number. It stays
    // null for a number not in the factory list.
    AUPreset p{number, nullptr};
    for (const AUPreset& q : presets())
        if (q.presetNumber == number) p.presetName = q.presetName;
    return AudioUnitSetProperty(unit(), kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0, &p, sizeof p);
}

AUPreset AUUnit::presentPreset() {
    AUPreset p{-1, nullptr};
    UInt32 size = sizeof p;
    if (AudioUnitGetProperty(unit(), kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0, &p, &size) != noErr)
        return {-1, nullptr};
    return p;
}

double AUUnit::latencySeconds() {
    Float64 v = 0;
    UInt32 size = sizeof v;
    AudioUnitGetProperty(unit(), kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0, &v, &size);
    return v;
}

bool AUUnit::tailSeconds(double& out) {
    Float64 v = 0;
    UInt32 size = sizeof v;
    if (AudioUnitGetProperty(unit(), kAudioUnitProperty_TailTime, kAudioUnitScope_Global, 0, &v, &size) != noErr)
        return false;
    // out is written on success alone, so a caller can tell a missing tail property from a tail of
    // zero.
    out = v;
    return true;
}

std::vector<ComponentDescription> AUUnit::views() {
    UInt32 size = 0;
    if (AudioUnitGetPropertyInfo(unit(), kAudioUnitProperty_GetUIComponentList, kAudioUnitScope_Global, 0, &size,
                                 nullptr) != noErr)
        return {};
    std::vector<ComponentDescription> v(size / sizeof(ComponentDescription));
    // The size is taken from the whole records that fit, so a trailing partial record is dropped.
    size = (UInt32)(v.size() * sizeof(ComponentDescription));
    if (v.empty() || AudioUnitGetProperty(unit(), kAudioUnitProperty_GetUIComponentList, kAudioUnitScope_Global, 0,
                                          v.data(), &size) != noErr)
        return {};
    return v;
}

// Runs when the unit asks for the host's beat, and either pointer may be null. During a render
// sampleTime_ is the start of the block: 88200 frames at 44100 Hz and 120 BPM make 2 s * 120 / 60
// = 4 beats. The position is worked out from the current tempo alone, so a tempo change moves the
// beat already reached.
OSStatus AUUnit::beatAndTempo(void* ref, Float64* beat, Float64* tempo) {
    auto* u = static_cast<AUUnit*>(ref);
    double rate = u->sampleRate();
    if (beat) *beat = rate > 0 ? u->sampleTime_ / rate * u->tempo_ / 60.0 : 0.0;
    if (tempo) *tempo = u->tempo_;
    return noErr;
}

void AUUnit::setTempo(double bpm) {
    tempo_ = bpm;
    // Only the beat-and-tempo callback is offered; the other two are null. The unit keeps `this`
    // as the reference, and a later change of tempo_ is seen at its next query.
    HostCallbackInfo info{this, &AUUnit::beatAndTempo, nullptr, nullptr};
    AudioUnitSetProperty(unit(), kAudioUnitProperty_HostCallbacks, kAudioUnitScope_Global, 0, &info, sizeof info);
}

void AUUnit::clearHostCallbacks() {
    // A zeroed record takes the place of the callbacks. tempo_ keeps its value, though the unit
    // can no longer ask for it.
    HostCallbackInfo info{};
    AudioUnitSetProperty(unit(), kAudioUnitProperty_HostCallbacks, kAudioUnitScope_Global, 0, &info, sizeof info);
}

ComponentResult AUUnit::midi(UInt8 status, UInt8 d1, UInt8 d2, UInt32 offset) {
    return MusicDeviceMIDIEvent(unit(), status, d1, d2, offset);
}

OSStatus AUUnit::inputProc(void* ref, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32 frames,
                           AudioBufferList* io) {
    const auto* u = static_cast<const AUUnit*>(ref);
    const float* const* in = u->in_;
    // in_ is set just for the length of render, so a pull at any other time gets silence, as does
    // a render with no input channels.
    const UInt32 nIn = in ? u->nIn_ : 0;
    const UInt32 n = io->mNumberBuffers;
    const size_t bytes = frames * sizeof(float);
    for (UInt32 c = 0; c < n; ++c) {
        float* dst = static_cast<float*>(io->mBuffers[c].mData);
        if (!dst) return kAudioUnitErr_InvalidPropertyValue;
        // Channel c, or the channels repeated when the unit asks for more (no division per call
        // when it does not).
        if (nIn)
            memcpy(dst, in[c < nIn ? c : c % nIn], bytes);
        else
            memset(dst, 0, bytes);
    }
    return noErr;
}

// Returns the unit's error, or an error of its own if the unit leaves a channel without a buffer.
ComponentResult AUUnit::render(const float* const* in, UInt32 nIn, float* const* out, UInt32 nOut, UInt32 frames,
                               bool unitBuffers) {
    // AudioBufferList ends in an array declared with one element, so the size is worked out from
    // its offset plus one AudioBuffer per channel. The memory is kept between calls and only
    // grows, so rendering with the same channel count allocates just once.
    size_t need = offsetof(AudioBufferList, mBuffers) + sizeof(AudioBuffer) * std::max<UInt32>(nOut, 1);
    if (listMemory_.size() < need) listMemory_.resize(need);
    auto* list = reinterpret_cast<AudioBufferList*>(listMemory_.data());
    list->mNumberBuffers = nOut;
    const UInt32 bytes = frames * (UInt32)sizeof(float);
    // Each buffer holds one channel of floats. A null pointer asks the unit to supply its own
    // memory.
    for (UInt32 c = 0; c < nOut; ++c) list->mBuffers[c] = {1, bytes, unitBuffers ? nullptr : out[c]};
    in_ = in;
    nIn_ = nIn;
    AudioUnitRenderActionFlags flags = 0;
    AudioTimeStamp ts{};
    ts.mSampleTime = sampleTime_;
    ts.mFlags = kAudioTimeStampSampleTimeValid;
    ComponentResult r = AudioUnitRender(unit(), &flags, &ts, 0, frames, list);
    // Cleared before the result is looked at, so no path leaves a pointer to the caller's buffers
    // behind.
    in_ = nullptr;
    nIn_ = 0;
    if (r != noErr) return r;
    for (UInt32 c = 0; c < nOut; ++c) {
        const float* got = static_cast<const float*>(list->mBuffers[c].mData);
        if (!got) return kAudioUnitErr_InvalidPropertyValue;
        // A unit may swap in its own buffer even when it was given one, so the pointer decides:
        // samples are copied unless they were written straight into out.
        if (got != out[c]) memcpy(out[c], got, bytes);
    }
    // The clock moves on after success alone, so a failed block leaves the time where it was.
    sampleTime_ += frames;
    return noErr;
}

CFPropertyListRef AUUnit::copyClassInfo() {
    CFPropertyListRef p = nullptr;
    UInt32 size = sizeof p;
    if (AudioUnitGetProperty(unit(), kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &p, &size) != noErr)
        return nullptr;
    return p;
}

ComponentResult AUUnit::setClassInfo(CFPropertyListRef plist) {
    return AudioUnitSetProperty(unit(), kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &plist, sizeof plist);
}

bool AUUnit::saveState(std::string& xml, std::string& error) {
    CFPropertyListRef p = copyClassInfo();
    if (!p) {
        error = "the unit gave no state";
        return false;
    }
    CFDataRef d = CFPropertyListCreateXMLData(nullptr, p);
    // Released before d is checked, so the failure path below does not leak it.
    CFRelease(p);
    if (!d) {
        error = "the unit's state is not a property list";
        return false;
    }
    xml.assign((const char*)CFDataGetBytePtr(d), (size_t)CFDataGetLength(d));
    CFRelease(d);
    return true;
}

bool AUUnit::loadState(const std::string& xml, std::string& error) {
    CFDataRef d = CFDataCreate(nullptr, (const UInt8*)xml.data(), (CFIndex)xml.size());
    CFStringRef why = nullptr;
    // why is filled in when parsing fails and is then ours to release.
    CFPropertyListRef p = CFPropertyListCreateFromXMLData(nullptr, d, kCFPropertyListImmutable, &why);
    CFRelease(d);
    if (!p) {
        // Holds a fallback text for a parser that gives no reason.
        char buf[256] = "malformed";
        if (why) {
            CFStringGetCString(why, buf, sizeof buf, kCFStringEncodingUTF8);
            CFRelease(why);
        }
        error = std::string("not a property list (") + buf + ")";
        return false;
    }
    ComponentResult r = setClassInfo(p);
    // The host's reference is dropped whether or not the unit took the state; a unit that keeps
    // the list has to retain it.
    CFRelease(p);
    if (r != noErr) {
        // An invalid-value result gets wording of its own, since a unit answers so to state it
        // does not recognise; any other code is shown as a number.
        error = r == kAudioUnitErr_InvalidPropertyValue
                    ? "the unit refused the state (another unit's, or damaged)"
                    : "the unit refused the state (error " + std::to_string(r) + ")";
        return false;
    }
    return true;
}

}  // namespace tamblor::host
