/*
 * Implements what units have in common: life cycle, formats, parameters, saved state, presets,
 * properties, listeners and scheduled events. A host call enters at ComponentEntryDispatch, which
 * checks the parameter block and forwards it; property calls pass through Dispatch* wrappers that
 * ask GetPropertyInfo for the size before any caller memory is touched. Parameter values live in
 * mGlobals, which host calls, state restore and scheduled events all write. Derived classes
 * override the virtual steps and can fall back to these versions. Failures deep in element lookup
 * are thrown as int and become result codes on the way out.
 */
#include <AUBase.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <thread>

namespace {

// Exclusive bound for parameter ids, so 65535 is the largest one stored. RestoreState also uses it
// to cap the entry count it accepts before reserving memory.
constexpr size_t kMaxParameterId = 1u << 16;
// How many notification loops the current thread is inside, nested ones included. WaitForNotifiers
// uses it to recognize a removal made from within a callback.
thread_local int tNotifyDepth = 0;

// Turns a thrown int or long into a returned result code, so a helper such as GetIOElement can
// fail without a status of its own. Other exceptions pass through; std::bad_alloc, for one,
// becomes memFullErr in the component entry's GuardedCall.
template <class Fn>
ComponentResult catching(Fn&& fn) {
    try {
        return fn();
    } catch (int e) {
        return e;
    } catch (long e) {
        return (ComponentResult)e;
    }
}

// Appends the high byte first whatever the machine's byte order, which keeps the saved state
// portable: 0x01020304 is stored as 01 02 03 04.
void putBE32(std::vector<UInt8>& out, UInt32 v) {
    out.push_back((UInt8)(v >> 24));
    out.push_back((UInt8)(v >> 16));
    out.push_back((UInt8)(v >> 8));
    out.push_back((UInt8)v);
}
// Inverse of putBE32; the caller must have checked that four bytes are readable at p. The casts
// come before the shifts because a byte of 0x80 or more, promoted to int, would be shifted into
// the sign bit.
UInt32 getBE32(const UInt8* p) { return ((UInt32)p[0] << 24) | ((UInt32)p[1] << 16) | ((UInt32)p[2] << 8) | p[3]; }

// The caller owns the returned number; SaveState passes it to its put helper, which releases it.
CFNumberRef number32(SInt32 v) { return CFNumberCreate(nullptr, kCFNumberSInt32Type, &v); }
// Reads an integer entry and returns false, leaving out untouched, when the key is absent, the
// value is not a number, is a floating-point number or does not fit 32 bits.
bool readSInt32(CFDictionaryRef d, CFStringRef key, SInt32& out) {
    CFTypeRef v = CFDictionaryGetValue(d, key);
    if (!v || CFGetTypeID(v) != CFNumberGetTypeID() || CFNumberIsFloatType((CFNumberRef)v)) return false;
    // A 64-bit read lets the range test see what a 32-bit read would cut off: 4294967295 is
    // accepted and becomes -1, while 4294967296 is refused.
    SInt64 w = 0;
    CFNumberGetValue((CFNumberRef)v, kCFNumberSInt64Type, &w);
    // Four-char codes are stored as signed 32-bit values; accept either reading.
    if (w < INT32_MIN || w > (SInt64)UINT32_MAX) return false;
    out = (SInt32)(UInt32)w;
    return true;
}

}  // namespace

// ---------------------------------------------------------------- AUElement

AUElement::~AUElement() = default;

// Does not lock, so it can run beside a setter. The acquire load pairs with the release store of
// present in SetParameter: whoever sees the id also sees the value stored before it.
bool AUElement::HasParameter(AudioUnitParameterID id) const {
    const Table* t = table();
    return t && id < t->size && t->slots[id].present.load(std::memory_order_acquire);
}

// Stores a value and creates the parameter if the id is new. An id inside the current table is
// handled with atomics alone and no allocation; an id beyond it copies the table into a larger
// one, so a unit should define its highest ids before rendering starts.
void AUElement::SetParameter(AudioUnitParameterID id, AudioUnitParameterValue value) {
    const Table* t = table();
    if (t && id < t->size) {
        Slot& slot = t->slots[id];
        // Compares bits rather than floats: a NaN stored twice counts as unchanged, while going
        // from 0.0 to -0.0 counts as a change.
        const bool same =
            std::bit_cast<UInt32>(slot.value.load(std::memory_order_relaxed)) == std::bit_cast<UInt32>(value);
        slot.value.store(value, std::memory_order_relaxed);
        // Set after the value and with release order, so a reader that finds the id present does
        // not read an unset slot.
        if (!slot.present.load(std::memory_order_relaxed)) slot.present.store(true, std::memory_order_release);
        // After the value: a reader that sees the new count sees the new value.
        if (!same) mChangeCount.fetch_add(1, std::memory_order_release);
        return;
    }
    if (id >= kMaxParameterId) return;  // ids are small numbers; a huge one would only waste memory
    // A new id beyond the table: copy into a larger one. Old tables stay alive for readers.
    size_t size = std::max<size_t>(id + 1, t ? t->size * 2 : 16);
    // The new size at least doubles the old one, which keeps repeated growth rare. The first table
    // has 16 slots for id 3; id 20 then gives max(21, 32) = 32, and id 100 would give max(101, 32)
    // = 101.
    auto fresh = std::make_unique<Table>();
    fresh->size = size;
    fresh->slots = std::make_unique<Slot[]>(size);
    if (t)
        for (size_t i = 0; i < t->size; ++i) {
            fresh->slots[i].value.store(t->slots[i].value.load());
            fresh->slots[i].present.store(t->slots[i].present.load());
        }
    fresh->slots[id].value.store(value);
    fresh->slots[id].present.store(true);
    // Published only once the old values and the new one are in place, so a reader gets either the
    // previous table or a complete new one. mTables then takes ownership and keeps the memory
    // alive.
    mTable.store(fresh.get(), std::memory_order_release);
    mTables.push_back(std::move(fresh));
    mChangeCount.fetch_add(1, std::memory_order_release);
}

// Collects the ids in ascending order, because the id is the slot index; gaps in the numbering are
// skipped. The result is a snapshot, so a later SetParameter does not disturb a loop over it.
std::vector<AudioUnitParameterID> AUElement::GetParameterList() const {
    std::vector<AudioUnitParameterID> ids;
    const Table* t = table();
    if (t)
        for (size_t i = 0; i < t->size; ++i)
            if (t->slots[i].present.load(std::memory_order_acquire)) ids.push_back((AudioUnitParameterID)i);
    return ids;
}

// Builds the whole list just to count it, so it allocates and is not meant for the render path.
UInt32 AUElement::GetNumberOfParameters() const { return (UInt32)GetParameterList().size(); }

// ---------------------------------------------------------------- AUBase: life cycle

AUBase::AUBase(ComponentInstance inInstance, UInt32 numInputElements, UInt32 numOutputElements, UInt32)
    : mComponentInstance(inInstance), mGlobals(this) {
    // Elements start out as stereo at 44100 Hz in the canonical float layout and keep that until a
    // format is set.
    const CAStreamBasicDescription fmt(44100.0, 2);
    for (UInt32 i = 0; i < numInputElements; ++i) mInputs.push_back(std::make_unique<AUInputElement>(this, fmt));
    for (UInt32 i = 0; i < numOutputElements; ++i) mOutputs.push_back(std::make_unique<AUOutputElement>(this, fmt));
    // Copied from the instance; SaveState writes these codes and RestoreState refuses a state
    // whose codes differ from them.
    if (inInstance) mComponentDescription = inInstance->desc;
    // A negative number means that no factory preset is selected. The unit owns the name string
    // until another preset replaces it or the destructor releases it.
    mCurrentPreset.presetNumber = -1;
    mCurrentPreset.presetName = CFStringCreateWithCString(nullptr, "Untitled", kCFStringEncodingUTF8);
}

AUBase::~AUBase() {
    // Listeners that outlive the unit must not call it again.
    AudioUnitEvent closing{};
    // The derived parts of the object are already destroyed here, so a listener may use the
    // instance pointer to find and drop its records but cannot expect the unit to answer.
    closing.mEventType = kTamblorAUEvent_UnitClosing;
    closing.mArgument.mProperty.mAudioUnit = mComponentInstance;
    for (auto& s : mEventListeners)
        if (s.used.load(std::memory_order_acquire))
            reinterpret_cast<TamblorAUEventProc>(s.proc)(s.refCon, mComponentInstance, &closing, nullptr, nullptr, 0);
    if (mCurrentPreset.presetName) CFRelease(mCurrentPreset.presetName);
}

// Runs before delete, while the object still has its full derived type. Cleaning up in ~AUBase
// instead would be too late, since a virtual Cleanup no longer reaches the derived override there.
void AUBase::PreDestructor() { DoCleanup(); }

// Calling it on an initialized unit succeeds without doing anything. Initialize runs first and
// ReallocateBuffers second; when Initialize returns an error, Cleanup is not called, so an
// override has to undo its own partial work.
ComponentResult AUBase::DoInitialize() {
    if (mInitialized) return noErr;
    ComponentResult r = Initialize();
    if (r != noErr) return r;
    try {
        ReallocateBuffers();
    } catch (...) {
        // Called directly because DoCleanup would return at once: mInitialized is still false at
        // this point.
        Cleanup();
        throw;
    }
    mInitialized = true;
    // Remembers what the unit was built for. SetStreamFormatProperty compares against these three
    // values to decide whether a format change requires a rebuild.
    mInitializedIn = mInputs.empty() ? 0 : mInputs[0]->NumberChannels();
    mInitializedOut = mOutputs.empty() ? 0 : mOutputs[0]->NumberChannels();
    mInitializedRate = GetSampleRate();
    return noErr;
}

// Calls Cleanup only after a successful DoInitialize and once for each, so uninitialize and
// PreDestructor can both come through here.
void AUBase::DoCleanup() {
    if (!mInitialized) return;
    Cleanup();
    mInitialized = false;
}

// Nothing to clear at this level; a unit with delay lines or filter memory overrides it.
ComponentResult AUBase::Reset(AudioUnitScope, AudioUnitElement) { return noErr; }

// ---------------------------------------------------------------- elements and formats

AUIOElement* AUBase::GetIOElement(AudioUnitScope scope, AudioUnitElement e) {
    if (scope == kAudioUnitScope_Input) return GetInput(e);
    if (scope == kAudioUnitScope_Output) return GetOutput(e);
    // The cast matters: a handler for int does not catch a thrown enum value, so without it
    // catching would let the exception through. Callers need catching or the entry's guard around
    // them.
    throw(int) kAudioUnitErr_InvalidScope;
}

const CAStreamBasicDescription& AUBase::GetStreamFormat(AudioUnitScope scope, AudioUnitElement e) {
    return GetIOElement(scope, e)->GetStreamFormat();
}

// Output element 0 decides the rate, input element 0 stands in when there are no outputs, and
// 44100 is the answer for a unit with neither.
Float64 AUBase::GetSampleRate() {
    if (!mOutputs.empty()) return mOutputs[0]->GetStreamFormat().mSampleRate;
    if (!mInputs.empty()) return mInputs[0]->GetStreamFormat().mSampleRate;
    return 44100.0;
}

bool AUBase::ValidFormat(AudioUnitScope, AudioUnitElement, const CAStreamBasicDescription& f) {
    // Accepts 1 to 64 channels and rates from 1000 to 1536000 Hz, ends included, in the canonical
    // layout only. A NaN or infinite rate is refused here, before it can reach buffer sizes or
    // filter coefficients.
    return f.IsCanonicalFloat() && f.mChannelsPerFrame >= 1 && f.mChannelsPerFrame <= 64 &&
           std::isfinite(f.mSampleRate) && f.mSampleRate >= 1000.0 && f.mSampleRate <= 1536000.0;
}

// Formats may change even while the unit is initialized, since SetStreamFormatProperty rebuilds it
// when needed.
bool AUBase::StreamFormatWritable(AudioUnitScope, AudioUnitElement) { return true; }

ComponentResult AUBase::ChangeStreamFormat(AudioUnitScope scope, AudioUnitElement e, const CAStreamBasicDescription&,
                                           const CAStreamBasicDescription& inNewFormat) {
    // Failures come back as a code rather than an exception, which lets SetStreamFormatProperty
    // test the result.
    return catching([&] {
        GetIOElement(scope, e)->SetStreamFormat(inNewFormat);
        return (ComponentResult)noErr;
    });
}

// Zero means that no list is declared, and GetPropertyInfo then reports the property as invalid.
// An override returns the number of pairs and points its argument at them.
UInt32 AUBase::SupportedNumChannels(const AUChannelInfo**) { return 0; }

// Only records the number; SetProperty calls ReallocateBuffers afterwards when the unit is
// initialized.
void AUBase::SetMaxFramesPerSlice(UInt32 n) { mMaxFramesPerSlice = n; }

ComponentResult AUBase::SetStreamFormatProperty(AudioUnitScope scope, AudioUnitElement e,
                                                const AudioStreamBasicDescription& fmt) {
    // Looking up the element comes first, so a bad scope is reported as such and not as a bad
    // format. Validity, writability and the element's current format are then checked before
    // anything changes.
    AUIOElement* el = GetIOElement(scope, e);
    CAStreamBasicDescription next(fmt);
    if (!ValidFormat(scope, e, next)) return kAudioUnitErr_FormatNotSupported;
    if (!StreamFormatWritable(scope, e)) return kAudioUnitErr_PropertyNotWritable;
    // A copy, not a reference: ChangeStreamFormat overwrites the element's format, and the old one
    // is needed for going back.
    const CAStreamBasicDescription prev = el->GetStreamFormat();
    // Setting the same format again is a success that neither rebuilds nor notifies.
    if (prev == next) return noErr;
    ComponentResult r = ChangeStreamFormat(scope, e, prev, next);
    if (r != noErr) return r;
    if (mInitialized) {
        UInt32 in = mInputs.empty() ? 0 : mInputs[0]->NumberChannels();
        UInt32 out = mOutputs.empty() ? 0 : mOutputs[0]->NumberChannels();
        // Compares with the state at initialization, not with prev. Going from 2 to 1 input
        // channels rebuilds; a change on an element other than 0 does not by itself.
        if (in != mInitializedIn || out != mInitializedOut || GetSampleRate() != mInitializedRate) {
            // Buffers follow the channel count and coefficients the sample rate: rebuild, or go
            // back to what worked.
            DoCleanup();
            r = DoInitialize();
            if (r != noErr) {
                // The arguments are swapped to restore the old format, and the unit is initialized
                // with it again. The host still receives the error of the failed attempt, held in
                // r, and no change notification is sent.
                ChangeStreamFormat(scope, e, next, prev);
                DoInitialize();
                return r;
            }
        }
    }
    PropertyChanged(kAudioUnitProperty_StreamFormat, scope, e);
    return noErr;
}

// ---------------------------------------------------------------- parameters

ComponentResult AUBase::GetParameterInfo(AudioUnitScope, AudioUnitParameterID, AudioUnitParameterInfo&) {
    // The base class describes no parameters. RestoreState tolerates this failure and then applies
    // saved values without clamping them.
    return kAudioUnitErr_InvalidParameter;
}

ComponentResult AUBase::GetParameterValueStrings(AudioUnitScope, AudioUnitParameterID, CFArrayRef*) {
    // GetPropertyInfo calls this with a null array pointer just to learn whether strings exist, so
    // an override must accept null and return noErr without writing.
    return kAudioUnitErr_InvalidProperty;
}

ComponentResult AUBase::GetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement e,
                                     AudioUnitParameterValue& out) {
    // Parameters exist only on global element 0. An id counts as known once the unit itself has
    // stored a value for it.
    if (scope != kAudioUnitScope_Global || e != 0 || !mGlobals.HasParameter(id)) return kAudioUnitErr_InvalidParameter;
    out = mGlobals.GetParameter(id);
    return noErr;
}

ComponentResult AUBase::SetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement e,
                                     AudioUnitParameterValue value, UInt32) {
    // The HasParameter test keeps a host from creating parameters, which mGlobals.SetParameter
    // would otherwise do for a new id. The value is stored as given, without a range check or
    // notification, and takes effect at once whatever the offset says.
    if (scope != kAudioUnitScope_Global || e != 0 || !mGlobals.HasParameter(id)) return kAudioUnitErr_InvalidParameter;
    mGlobals.SetParameter(id, value);
    return noErr;
}

// Fills both names, so hosts that read only the C string work as well. The reference is stored
// without a retain here; the caller has to arrange for its lifetime.
void AUBase::FillInParameterName(AudioUnitParameterInfo& info, CFStringRef name, bool) {
    info.cfNameString = name;
    info.flags |= kAudioUnitParameterFlag_HasCFNameString;
    CFStringGetCString(name, info.name, (CFIndex)sizeof(info.name), kCFStringEncodingUTF8);
}

// Announces a change the unit made itself. The sender pointers are null, so no listener can take
// the event for its own.
void AUBase::NotifyParameterChanged(AudioUnitParameterID id) {
    AudioUnitEvent ev{};
    ev.mEventType = kAudioUnitEvent_ParameterValueChange;
    ev.mArgument.mParameter = {mComponentInstance, id, kAudioUnitScope_Global, 0};
    NotifyEvent(ev, nullptr, nullptr);
}

// Sends one event per parameter, changed or not, because a preset or a restored state may have
// altered several at once.
void AUBase::NotifyAllParameters() {
    for (AudioUnitParameterID id : mGlobals.GetParameterList()) NotifyParameterChanged(id);
}

// ---------------------------------------------------------------- state

ComponentResult AUBase::SaveState(CFPropertyListRef* outData) {
    // Builds a dictionary with the component codes, the preset name and a data blob of parameter
    // values. RestoreState reads the same keys and layout, so the two have to change together. On
    // success the caller owns the dictionary.
    if (!outData) return paramErr;
    CFMutableDictionaryRef d =
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    // Takes over the reference passed in: the dictionary retains the value, and the release drops
    // the creator's share. The run-time call is needed because CFSTR accepts only a string
    // literal.
    auto put = [&](const char* key, CFTypeRef v) {
        CFDictionarySetValue(d, __CFStringMakeConstantString(key), v);
        CFRelease(v);
    };
    put("version", number32(0));
    put("type", number32((SInt32)mComponentDescription.componentType));
    put("subtype", number32((SInt32)mComponentDescription.componentSubType));
    put("manufacturer", number32((SInt32)mComponentDescription.componentManufacturer));
    std::vector<UInt8> blob;
    std::vector<AudioUnitParameterID> ids = mGlobals.GetParameterList();
    // The blob starts with the scope and the number of entries, followed by an id and the float's
    // bits for each parameter, as big-endian 32-bit words. Two parameters therefore take 8 + 2 * 8
    // = 24 bytes.
    putBE32(blob, kAudioUnitScope_Global);
    putBE32(blob, (UInt32)ids.size());
    for (AudioUnitParameterID id : ids) {
        float v = mGlobals.GetParameter(id);
        UInt32 bits;
        // Copies the bit pattern, so the value comes back exactly and without a rounding text
        // conversion.
        memcpy(&bits, &v, 4);
        putBE32(blob, id);
        putBE32(blob, bits);
    }
    put("data", CFDataCreate(nullptr, blob.data(), (CFIndex)blob.size()));
    // Not passed through put, because that would release a string this method did not create.
    CFDictionarySetValue(d, CFSTR("name"),
                         mCurrentPreset.presetName ? (CFTypeRef)mCurrentPreset.presetName : CFSTR("Untitled"));
    *outData = d;
    return noErr;
}

ComponentResult AUBase::RestoreState(CFPropertyListRef plist) {
    // Everything is verified before the first parameter is written, so a rejected state leaves the
    // unit as it was. Parameters that the saved data does not mention keep their present values.
    // Listeners are not told from here; SetProperty does that after success.
    if (!plist || CFGetTypeID(plist) != CFDictionaryGetTypeID()) return kAudioUnitErr_InvalidPropertyValue;
    CFDictionaryRef d = (CFDictionaryRef)plist;
    SInt32 version, type, subtype, manufacturer;
    if (!readSInt32(d, CFSTR("version"), version) || version != 0) return kAudioUnitErr_InvalidPropertyValue;
    if (!readSInt32(d, CFSTR("type"), type) || !readSInt32(d, CFSTR("subtype"), subtype) ||
        !readSInt32(d, CFSTR("manufacturer"), manufacturer))
        return kAudioUnitErr_InvalidPropertyValue;
    // The codes were stored as signed numbers, so they are converted back to unsigned before the
    // comparison.
    if ((UInt32)type != mComponentDescription.componentType ||
        (UInt32)subtype != mComponentDescription.componentSubType ||
        (UInt32)manufacturer != mComponentDescription.componentManufacturer)
        return kAudioUnitErr_InvalidPropertyValue;
    CFTypeRef data = CFDictionaryGetValue(d, CFSTR("data"));
    if (!data || CFGetTypeID(data) != CFDataGetTypeID()) return kAudioUnitErr_InvalidPropertyValue;
    const UInt8* p = CFDataGetBytePtr((CFDataRef)data);
    size_t n = (size_t)CFDataGetLength((CFDataRef)data);
    // Needs the 8-byte header before the count can be read.
    if (n < 8 || getBE32(p) != kAudioUnitScope_Global) return kAudioUnitErr_InvalidPropertyValue;
    UInt32 count = getBE32(p + 4);
    // The length has to match the count exactly: 3 entries need 32 bytes, and 31 or 33 are
    // refused. Testing the count first bounds the reserve below and the offsets in the loop.
    if (count > kMaxParameterId || n != 8 + (size_t)count * 8) return kAudioUnitErr_InvalidPropertyValue;
    CFTypeRef name = CFDictionaryGetValue(d, CFSTR("name"));
    if (name && CFGetTypeID(name) != CFStringGetTypeID()) return kAudioUnitErr_InvalidPropertyValue;
    // A value that is not a number has no place on any control: the state is damaged. A finite one
    // beyond the declared range is brought into it. Parameters this unit does not have are skipped.
    std::vector<std::pair<AudioUnitParameterID, float>> values;
    values.reserve(count);
    for (UInt32 i = 0; i < count; ++i) {
        // Entry i starts at byte 8 + 8 * i: for i = 2 the id is at 24 and the value at 28.
        UInt32 id = getBE32(p + 8 + 8 * i), bits = getBE32(p + 12 + 8 * i);
        float v;
        memcpy(&v, &bits, 4);
        // Checked before the id is looked up, so a NaN or infinity rejects the state even when it
        // belongs to a parameter this unit lacks.
        if (!std::isfinite(v)) return kAudioUnitErr_InvalidPropertyValue;
        if (!mGlobals.HasParameter(id)) continue;
        AudioUnitParameterInfo info{};
        // Clamping needs a usable range; std::clamp is undefined when the minimum is above the
        // maximum. With a range of 0 to 1, a saved 1.5 becomes 1.
        if (GetParameterInfo(kAudioUnitScope_Global, id, info) == noErr && std::isfinite(info.minValue) &&
            std::isfinite(info.maxValue) && info.minValue <= info.maxValue)
            v = std::clamp(v, info.minValue, info.maxValue);
        values.emplace_back(id, v);
    }
    // Everything checked: apply.
    for (auto [id, v] : values) mGlobals.SetParameter(id, v);
    if (name) {
        // The number -1 marks the restored settings as not being a factory preset, even if the
        // saved name came from one. Without a name in the state, the current preset stays as it
        // is.
        AUPreset preset{-1, (CFStringRef)name};
        SetAFactoryPresetAsCurrent(preset);
    }
    return noErr;
}

// ---------------------------------------------------------------- presets

ComponentResult AUBase::GetPresets(CFArrayRef*) const { return kAudioUnitErr_InvalidProperty; }

// A unit without factory presets refuses any preset number of zero or above, through
// SetPresentPreset.
OSStatus AUBase::NewFactoryPresetSet(const AUPreset&) { return kAudioUnitErr_InvalidProperty; }

void AUBase::SetAFactoryPresetAsCurrent(const AUPreset& p) {
    CFStringRef old = mCurrentPreset.presetName;
    mCurrentPreset.presetNumber = p.presetNumber;
    // The new name is retained before the old one is released, because both can be the same string
    // and the early release might free it.
    mCurrentPreset.presetName = p.presetName ? (CFStringRef)CFRetain(p.presetName) : nullptr;
    if (old) CFRelease(old);
}

ComponentResult AUBase::SetPresentPreset(const AUPreset& preset) {
    // Zero and above loads a factory preset, which changes parameters. The negative branch only
    // records a name and leaves the sound as it is.
    if (preset.presetNumber >= 0) {
        ComponentResult r = NewFactoryPresetSet(preset);
        if (r != noErr) return r;
        AUPreset current = preset;
        CFArrayRef list = nullptr;
        // A host may pass just the number; the name is then looked up in the unit's own list. The
        // names found are borrowed from that list.
        if (!current.presetName && GetPresets(&list) == noErr && list) {
            for (CFIndex i = 0; i < CFArrayGetCount(list); ++i) {
                auto* p = static_cast<const AUPreset*>(CFArrayGetValueAtIndex(list, i));
                if (p && p->presetNumber == preset.presetNumber) current.presetName = p->presetName;
            }
        }
        // Has to come before the list is released, since this call retains the name that the list
        // may be the only owner of.
        SetAFactoryPresetAsCurrent(current);
        if (list) CFRelease(list);
        NotifyAllParameters();
    } else {
        // The null test protects CFGetTypeID, which must not be given a null reference.
        if (!preset.presetName || CFGetTypeID(preset.presetName) != CFStringGetTypeID())
            return kAudioUnitErr_InvalidPropertyValue;
        SetAFactoryPresetAsCurrent(preset);
    }
    PropertyChanged(kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0);
    return noErr;
}

// ---------------------------------------------------------------- properties

ComponentResult AUBase::GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement e, UInt32& size,
                                        Boolean& writable) {
    // Answers three questions for the Dispatch* wrappers: whether a property exists for this scope
    // and element, how large its data is and whether it can be set. A case added here needs its
    // partner in GetProperty, and in SetProperty when it is writable.
    return catching([&]() -> ComponentResult {
        // Read-only is the default, so only the cases that set the flag can be written.
        writable = false;
        // When a channel count is attached, its property id is answered ahead of the switch, for
        // any scope and as read-only.
        if (mChannelCount && id == mChannelCountProperty) {
            size = sizeof(UInt32);
            return noErr;
        }
        auto globalOnly = [&]() { return scope == kAudioUnitScope_Global; };
        switch (id) {
        case kAudioUnitProperty_ClassInfo:
            if (!globalOnly()) return kAudioUnitErr_InvalidScope;
            size = sizeof(CFPropertyListRef);
            writable = true;
            return noErr;
        case kAudioUnitProperty_SampleRate:
            // Called only for its check: a wrong scope throws, and catching returns that code.
            GetIOElement(scope, e);
            size = sizeof(Float64);
            writable = true;
            return noErr;
        case kAudioUnitProperty_StreamFormat:
            GetIOElement(scope, e);
            size = sizeof(AudioStreamBasicDescription);
            writable = true;
            return noErr;
        case kAudioUnitProperty_ParameterList:
            // Other scopes have an empty list rather than an error; GetProperty writes nothing for
            // them.
            size = scope == kAudioUnitScope_Global
                       ? (UInt32)(mGlobals.GetNumberOfParameters() * sizeof(AudioUnitParameterID))
                       : 0;
            return noErr;
        case kAudioUnitProperty_ParameterInfo: {
            if (!globalOnly()) return kAudioUnitErr_InvalidParameter;
            AudioUnitParameterInfo info{};
            // The element is the parameter id here. Calling the real method into a scratch record
            // finds out whether that parameter is described.
            ComponentResult r = GetParameterInfo(scope, e, info);
            if (r != noErr) return r;
            size = sizeof(AudioUnitParameterInfo);
            return noErr;
        }
        case kAudioUnitProperty_ElementCount:
            if (scope > kAudioUnitScope_Output) return kAudioUnitErr_InvalidScope;
            size = sizeof(UInt32);
            return noErr;
        case kAudioUnitProperty_Latency:
            if (!globalOnly()) return kAudioUnitErr_InvalidScope;
            size = sizeof(Float64);
            return noErr;
        case kAudioUnitProperty_TailTime:
            if (!SupportsTail()) return kAudioUnitErr_InvalidProperty;
            if (!globalOnly()) return kAudioUnitErr_InvalidScope;
            size = sizeof(Float64);
            return noErr;
        case kAudioUnitProperty_SupportedNumChannels: {
            if (!globalOnly()) return kAudioUnitErr_InvalidScope;
            const AUChannelInfo* info = nullptr;
            UInt32 n = SupportedNumChannels(&info);
            if (n == 0 || !info) return kAudioUnitErr_InvalidProperty;
            // Example: three channel pairs of 4 bytes each report 12.
            size = n * (UInt32)sizeof(AUChannelInfo);
            return noErr;
        }
        case kAudioUnitProperty_MaximumFramesPerSlice:
            if (!globalOnly()) return kAudioUnitErr_InvalidScope;
            size = sizeof(UInt32);
            writable = true;
            return noErr;
        case kAudioUnitProperty_ParameterValueStrings: {
            if (!globalOnly()) return kAudioUnitErr_InvalidScope;
            ComponentResult r = GetParameterValueStrings(scope, e, nullptr);
            if (r != noErr) return r;
            size = sizeof(CFArrayRef);
            return noErr;
        }
        case kAudioUnitProperty_GetUIComponentList: {
            int n = GetNumCustomUIComponents();
            if (n <= 0) return kAudioUnitErr_InvalidProperty;
            size = (UInt32)n * (UInt32)sizeof(ComponentDescription);
            return noErr;
        }
        case kAudioUnitProperty_SetRenderCallback:
            // Global scope is accepted as well as input scope; in both cases only element 0 can
            // take a callback.
            if (scope != kAudioUnitScope_Input && scope != kAudioUnitScope_Global) return kAudioUnitErr_InvalidScope;
            if (mInputs.empty() || e != 0) return kAudioUnitErr_InvalidElement;
            size = sizeof(AURenderCallbackStruct);
            writable = true;
            return noErr;
        case kAudioUnitProperty_FactoryPresets:
            if (!globalOnly()) return kAudioUnitErr_InvalidScope;
            // Asks with a null pointer, so an override of GetPresets must allow that and just
            // report whether presets exist.
            if (GetPresets(nullptr) != noErr) return kAudioUnitErr_InvalidProperty;
            size = sizeof(CFArrayRef);
            return noErr;
        case kAudioUnitProperty_HostCallbacks:
            if (!globalOnly()) return kAudioUnitErr_InvalidScope;
            size = sizeof(HostCallbackInfo);
            writable = true;
            return noErr;
        case kAudioUnitProperty_PresentPreset:
            if (!globalOnly()) return kAudioUnitErr_InvalidScope;
            size = sizeof(AUPreset);
            writable = true;
            return noErr;
        // Overrides handle their own ids first and pass the rest on to this method.
        default: return kAudioUnitErr_InvalidProperty;
        }
    });
}

// Writes without checking sizes, so it relies on the caller having asked GetPropertyInfo first and
// provided that much room, as DispatchGetProperty does.
ComponentResult AUBase::GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement e, void* out) {
    return catching([&]() -> ComponentResult {
        if (mChannelCount && id == mChannelCountProperty) {
            if (!out) return kAudioUnitErr_InvalidPropertyValue;
            memcpy(out, mChannelCount, sizeof(UInt32));
            return noErr;
        }
        switch (id) {
        // The dictionary returned here belongs to the caller.
        case kAudioUnitProperty_ClassInfo: return SaveState(static_cast<CFPropertyListRef*>(out));
        case kAudioUnitProperty_SampleRate:
            *static_cast<Float64*>(out) = GetIOElement(scope, e)->GetStreamFormat().mSampleRate;
            return noErr;
        case kAudioUnitProperty_StreamFormat:
            *static_cast<AudioStreamBasicDescription*>(out) = GetIOElement(scope, e)->GetStreamFormat();
            return noErr;
        case kAudioUnitProperty_ParameterList: {
            if (scope != kAudioUnitScope_Global) return noErr;
            std::vector<AudioUnitParameterID> ids = mGlobals.GetParameterList();
            if (!ids.empty()) memcpy(out, ids.data(), ids.size() * sizeof(AudioUnitParameterID));
            return noErr;
        }
        case kAudioUnitProperty_ParameterInfo:
            return GetParameterInfo(scope, e, *static_cast<AudioUnitParameterInfo*>(out));
        case kAudioUnitProperty_ElementCount:
            *static_cast<UInt32*>(out) = scope == kAudioUnitScope_Global  ? 1
                                         : scope == kAudioUnitScope_Input ? GetNumberOfInputs()
                                                                          : GetNumberOfOutputs();
            return noErr;
        case kAudioUnitProperty_Latency: *static_cast<Float64*>(out) = GetLatency(); return noErr;
        case kAudioUnitProperty_TailTime: *static_cast<Float64*>(out) = GetTailTime(); return noErr;
        case kAudioUnitProperty_SupportedNumChannels: {
            const AUChannelInfo* info = nullptr;
            UInt32 n = SupportedNumChannels(&info);
            // Repeats the test from GetPropertyInfo, so a null list never reaches memcpy.
            if (n == 0 || !info) return kAudioUnitErr_InvalidProperty;
            memcpy(out, info, n * sizeof(AUChannelInfo));
            return noErr;
        }
        case kAudioUnitProperty_MaximumFramesPerSlice: *static_cast<UInt32*>(out) = mMaxFramesPerSlice; return noErr;
        case kAudioUnitProperty_ParameterValueStrings:
            return GetParameterValueStrings(scope, e, static_cast<CFArrayRef*>(out));
        case kAudioUnitProperty_GetUIComponentList:
            GetUIComponentDescs(static_cast<ComponentDescription*>(out));
            return noErr;
        case kAudioUnitProperty_SetRenderCallback:
            *static_cast<AURenderCallbackStruct*>(out) = mRenderCallback;
            return noErr;
        case kAudioUnitProperty_FactoryPresets: return GetPresets(static_cast<CFArrayRef*>(out));
        case kAudioUnitProperty_HostCallbacks: *static_cast<HostCallbackInfo*>(out) = mHostCallbackInfo; return noErr;
        case kAudioUnitProperty_PresentPreset: {
            AUPreset p = mCurrentPreset;
            // The receiver gets its own reference and must release it; the unit can replace its
            // current preset at any time.
            if (p.presetName) CFRetain(p.presetName);
            *static_cast<AUPreset*>(out) = p;
            return noErr;
        }
        default: return kAudioUnitErr_InvalidProperty;
        }
    });
}

// Reads its input at the declared type without a size check; DispatchSetProperty has already
// compared the size.
ComponentResult AUBase::SetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement e, const void* in,
                                    UInt32) {
    return catching([&]() -> ComponentResult {
        switch (id) {
        case kAudioUnitProperty_ClassInfo: {
            ComponentResult r = RestoreState(*static_cast<const CFPropertyListRef*>(in));
            if (r != noErr) return r;
            // Parameter events go out only after the whole state is applied, so a listener that
            // reads other parameters sees the restored values.
            NotifyAllParameters();
            PropertyChanged(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0);
            PropertyChanged(kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0);
            return noErr;
        }
        case kAudioUnitProperty_SampleRate: {
            // Changes only the rate in a copy of the format, then takes the same path as a full
            // format change, including validation, rebuild and notification.
            CAStreamBasicDescription f = GetIOElement(scope, e)->GetStreamFormat();
            f.mSampleRate = *static_cast<const Float64*>(in);
            return SetStreamFormatProperty(scope, e, f);
        }
        case kAudioUnitProperty_StreamFormat:
            return SetStreamFormatProperty(scope, e, *static_cast<const AudioStreamBasicDescription*>(in));
        case kAudioUnitProperty_MaximumFramesPerSlice: {
            UInt32 n = *static_cast<const UInt32*>(in);
            // Accepts 1 to 65536 frames. Zero would leave no buffer to render into, and the upper
            // end limits how much memory a host can request.
            if (n == 0 || n > 65536) return kAudioUnitErr_InvalidPropertyValue;
            if (n == mMaxFramesPerSlice) return noErr;
            // The new limit has to be stored before the buffers are rebuilt, since they are sized
            // for it. An uninitialized unit gets its buffers in DoInitialize instead.
            SetMaxFramesPerSlice(n);
            if (mInitialized) ReallocateBuffers();
            PropertyChanged(id, scope, e);
            return noErr;
        }
        case kAudioUnitProperty_SetRenderCallback:
            // Copied by value; a record with a null procedure overwrites the previous callback.
            mRenderCallback = *static_cast<const AURenderCallbackStruct*>(in);
            return noErr;
        case kAudioUnitProperty_HostCallbacks:
            mHostCallbackInfo = *static_cast<const HostCallbackInfo*>(in);
            return noErr;
        case kAudioUnitProperty_PresentPreset: return SetPresentPreset(*static_cast<const AUPreset*>(in));
        default: return kAudioUnitErr_InvalidProperty;
        }
    });
}

ComponentResult AUBase::DispatchGetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement e,
                                                UInt32* outSize, Boolean* outWritable) {
    UInt32 size = 0;
    Boolean writable = false;
    ComponentResult r = GetPropertyInfo(id, scope, e, size, writable);
    if (r != noErr) return r;
    // Both results are optional, and neither is written when the property is refused.
    if (outSize) *outSize = size;
    if (outWritable) *outWritable = writable;
    return noErr;
}

ComponentResult AUBase::DispatchGetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement e, void* out,
                                            UInt32* ioSize) {
    // The size pointer is required even for a size query, because it is where the answer goes.
    if (!ioSize) return paramErr;
    UInt32 size = 0;
    Boolean writable = false;
    ComponentResult r = GetPropertyInfo(id, scope, e, size, writable);
    if (r != noErr) return r;
    // A null buffer turns the call into a size query.
    if (!out) {
        *ioSize = size;
        return noErr;
    }
    // Too small a buffer is refused outright rather than filled in part. A larger one is fine, and
    // the size is then set to what was written.
    if (*ioSize < size) return kAudioUnitErr_InvalidPropertyValue;
    // The unit writes into a buffer of exactly the declared size; the caller's buffer changes
    // only when the read succeeded.
    alignas(16) unsigned char small[512];
    std::vector<unsigned char> big;
    unsigned char* tmp = small;
    // Up to 512 bytes stay on the stack, so 128 channel pairs of 4 bytes avoid an allocation and
    // 129 do not.
    if (size > sizeof small) {
        big.resize(size);
        tmp = big.data();
    }
    // Zeroed so that bytes a getter leaves unset, such as padding, do not carry old stack contents
    // to the caller.
    memset(tmp, 0, std::max<UInt32>(size, 1));
    r = GetProperty(id, scope, e, tmp);
    if (r != noErr) return r;
    if (size) memcpy(out, tmp, size);
    *ioSize = size;
    return noErr;
}

ComponentResult AUBase::DispatchSetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement e,
                                            const void* in, UInt32 inSize) {
    UInt32 size = 0;
    Boolean writable = false;
    ComponentResult r = GetPropertyInfo(id, scope, e, size, writable);
    if (r != noErr) return r;
    // Tested before the data itself, so setting a read-only property gives the same error whatever
    // is passed.
    if (!writable) return kAudioUnitErr_PropertyNotWritable;
    // The size must match exactly, unlike in a read, because SetProperty casts the pointer
    // straight to the property's type.
    if (!in || inSize != size) return kAudioUnitErr_InvalidPropertyValue;
    return SetProperty(id, scope, e, in, inSize);
}

// ---------------------------------------------------------------- listeners

void AUBase::WaitForNotifiers() const {
    // Waiting here would not end: the running count includes the loop this thread is inside, and
    // that loop cannot finish until the callback returns.
    if (tNotifyDepth > 0) return;  // removing from inside a callback: that call is ours
    while (mNotifiersRunning.load(std::memory_order_acquire) != 0) std::this_thread::yield();
}

ComponentResult AUBase::AddPropertyListener(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc, void* ref) {
    // Takes the first free slot of a fixed table, so notifying needs no lock and no allocation.
    // The same registration made twice fills two slots and is called twice; a full table gives
    // memFullErr.
    if (!proc) return paramErr;
    for (auto& s : mPropertyListeners) {
        if (s.used.load(std::memory_order_acquire)) continue;
        s.id = id;
        s.proc = (void*)proc;
        s.refCon = ref;
        // Written last with release order: a notifier that sees the slot in use also sees the id,
        // procedure and user data stored above.
        s.used.store(true, std::memory_order_release);
        return noErr;
    }
    return memFullErr;
}

ComponentResult AUBase::RemovePropertyListener(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc, void* ref) {
    // Clears every matching slot, so one removal undoes repeated registrations. Removing something
    // that was not registered also returns noErr.
    bool found = false;
    for (auto& s : mPropertyListeners)
        if (s.used.load(std::memory_order_acquire) && s.id == id && s.proc == (void*)proc && s.refCon == ref) {
            s.used.store(false, std::memory_order_release);
            found = true;
        }
    // Once this returns, a caller outside any callback can free its user data: loops that might
    // have picked up the slot have finished.
    if (found) WaitForNotifiers();
    return noErr;
}

ComponentResult AUBase::AddEventListener(TamblorAUEventProc proc, void* ref) {
    if (!proc) return paramErr;
    for (auto& s : mEventListeners) {
        // Event slots work like property slots but carry no id; the listener receives all events
        // and does its own filtering.
        if (s.used.load(std::memory_order_acquire)) continue;
        s.proc = (void*)proc;
        s.refCon = ref;
        s.used.store(true, std::memory_order_release);
        return noErr;
    }
    return memFullErr;
}

ComponentResult AUBase::RemoveEventListener(TamblorAUEventProc proc, void* ref) {
    bool found = false;
    for (auto& s : mEventListeners)
        if (s.used.load(std::memory_order_acquire) && s.proc == (void*)proc && s.refCon == ref) {
            s.used.store(false, std::memory_order_release);
            found = true;
        }
    // Waits for the same reason as RemovePropertyListener, using the counter that both
    // notification loops share.
    if (found) WaitForNotifiers();
    return noErr;
}

void AUBase::NotifyEvent(const AudioUnitEvent& event, void* senderListener, void* senderObject) {
    // Raised before the slots are read, so a thread that clears a slot and then finds the count at
    // zero knows that no loop is still using it.
    mNotifiersRunning.fetch_add(1, std::memory_order_acq_rel);
    ++tNotifyDepth;
    Float32 value = 0;
    // The value is read once, so listeners of the same event all receive the same number even if
    // the parameter changes meanwhile. Other event types carry 0.
    if (event.mEventType == kAudioUnitEvent_ParameterValueChange)
        value = mGlobals.GetParameter(event.mArgument.mParameter.mParameterID);
    for (auto& s : mEventListeners)
        if (s.used.load(std::memory_order_acquire))
            reinterpret_cast<TamblorAUEventProc>(s.proc)(s.refCon, mComponentInstance, &event, senderListener,
                                                         senderObject, value);
    --tNotifyDepth;
    mNotifiersRunning.fetch_sub(1, std::memory_order_acq_rel);
}

void AUBase::PropertyChanged(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement e) {
    // Tells the listeners registered for this property first, then sends the same change as an
    // event. The first loop gives up its count before NotifyEvent takes its own.
    mNotifiersRunning.fetch_add(1, std::memory_order_acq_rel);
    ++tNotifyDepth;
    for (auto& s : mPropertyListeners)
        if (s.used.load(std::memory_order_acquire) && s.id == id)
            reinterpret_cast<AudioUnitPropertyListenerProc>(s.proc)(s.refCon, mComponentInstance, id, scope, e);
    --tNotifyDepth;
    mNotifiersRunning.fetch_sub(1, std::memory_order_acq_rel);
    AudioUnitEvent ev{};
    ev.mEventType = kAudioUnitEvent_PropertyChange;
    ev.mArgument.mProperty = {mComponentInstance, id, scope, e};
    NotifyEvent(ev, nullptr, nullptr);
}

// ---------------------------------------------------------------- rendering, MIDI, host

ComponentResult AUBase::RenderBus(AudioUnitRenderActionFlags&, const AudioTimeStamp&, UInt32, UInt32,
                                  AudioBufferList&) {
    // The base class has no signal path; AUEffectBase overrides this with the real render.
    return kAudioUnitErr_NoConnection;
}

ComponentResult AUBase::ScheduleParameters(const AudioUnitParameterEvent* events, UInt32 n) {
    // A null array is fine when the count is zero.
    if (!events && n) return paramErr;
    for (UInt32 i = 0; i < n; ++i) {
        const AudioUnitParameterEvent& ev = events[i];
        // The first loop only checks and the second only stores, so a rejected batch leaves
        // nothing queued.
        if (ev.scope != kAudioUnitScope_Global || ev.element != 0 || !mGlobals.HasParameter(ev.parameter))
            return kAudioUnitErr_InvalidParameter;
        if (ev.eventType != kParameterEvent_Immediate && ev.eventType != kParameterEvent_Ramped)
            return kAudioUnitErr_InvalidPropertyValue;
    }
    // Comparing with the free space avoids the wraparound that adding a huge n to mNumScheduled
    // could cause.
    if (n > kMaxScheduled - mNumScheduled) return kAudioUnitErr_TooManyFramesToProcess;
    for (UInt32 i = 0; i < n; ++i) mScheduled[mNumScheduled++] = events[i];
    return noErr;
}

UInt32 AUBase::ScheduledSplitPoints(UInt32 frames, UInt32* points, UInt32 capacity) const {
    UInt32 n = 0;
    auto add = [&](SInt64 at) {
        // The buffer's own edges are not split points, so a slice is never empty. With 512 frames,
        // an event at 128 and a ramp from 128 lasting 256 give 128 and 384, hence the slices
        // 0-128, 128-384 and 384-512.
        if (at <= 0 || at >= (SInt64)frames) return;
        for (UInt32 k = 0; k < n; ++k)
            if (points[k] == (UInt32)at) return;
        // Points beyond the capacity are dropped; the render then has fewer slices.
        if (n < capacity) points[n++] = (UInt32)at;
    };
    for (UInt32 i = 0; i < mNumScheduled; ++i) {
        const AudioUnitParameterEvent& ev = mScheduled[i];
        if (ev.eventType == kParameterEvent_Immediate)
            add(ev.eventValues.immediate.bufferOffset);
        else {
            add(ev.eventValues.ramp.startBufferOffset);
            // Added in 64 bits, because the start can be negative and the sum could overflow 32
            // bits.
            add((SInt64)ev.eventValues.ramp.startBufferOffset + ev.eventValues.ramp.durationInFrames);
        }
    }
    // Events are queued in the order they were scheduled, not by time, so the points need sorting
    // before they can bound slices.
    std::sort(points, points + n);
    return n;
}

void AUBase::ApplyScheduledParameters(UInt32 sliceStart, UInt32 sliceEnd, UInt32 frames) {
    // Called for one slice at a time, before that slice is processed. Events apply in the order
    // they were scheduled, so of two that hit the same parameter in one slice, the later one wins.
    for (UInt32 i = 0; i < mNumScheduled; ++i) {
        const AudioUnitParameterEvent& ev = mScheduled[i];
        if (ev.eventType == kParameterEvent_Immediate) {
            // An offset past the buffer takes effect in its last slice.
            UInt32 at = std::min(ev.eventValues.immediate.bufferOffset, frames ? frames - 1 : 0);
            if (at >= sliceStart && at < sliceEnd)
                SetParameter(ev.parameter, ev.scope, ev.element, ev.eventValues.immediate.value, sliceStart);
        } else {
            const auto& ramp = ev.eventValues.ramp;
            // A negative start is a ramp that began in an earlier buffer: start -100 with 200
            // frames is halfway at frame 0.
            SInt64 start = ramp.startBufferOffset, end = start + ramp.durationInFrames;
            SInt64 s = sliceStart;
            bool first = start < 0 ? sliceStart == 0 : s == start;
            if (s < start || s > end || (!first && s < std::max<SInt64>(start, 0))) continue;
            // The end value holds when the slice begins exactly at the ramp's end, and for a ramp
            // of zero length, where it also avoids a division by zero.
            float v = ramp.endValue;
            // A ramp is evaluated at the start of each slice and held through it. From 0 to 1 over
            // 256 frames starting at 128, a slice beginning at 200 gets 72 / 256 = 0.28125.
            if (s < end && ramp.durationInFrames > 0)
                v = ramp.startValue +
                    (ramp.endValue - ramp.startValue) * (float)((double)(s - start) / ramp.durationInFrames);
            SetParameter(ev.parameter, ev.scope, ev.element, v, sliceStart);
        }
    }
}

// Plain effects take no MIDI; AUMIDIEffectBase overrides this.
ComponentResult AUBase::MIDIEvent(UInt32, UInt32, UInt32, UInt32) { return unimpErr; }

OSStatus AUBase::CallHostBeatAndTempo(Float64* outBeat, Float64* outTempo) {
    // A host need not offer a tempo callback, so a unit must handle this error and not count on
    // the outputs being written.
    if (!mHostCallbackInfo.beatAndTempoProc) return kAudioUnitErr_CannotDoInCurrentContext;
    return mHostCallbackInfo.beatAndTempoProc(mHostCallbackInfo.hostUserData, outBeat, outTempo);
}

// ---------------------------------------------------------------- dispatch

ComponentResult AUBase::ComponentEntryDispatch(ComponentParameters* params, AUBase* This) {
    if (!params || !This) return paramErr;
    // Render first: it is the one selector called once per slice.
    if (params->what == kAudioUnitRenderSelect) return RenderEntryDispatch(params, This);
    // Returns the parameter block only if the caller supplied at least the size this selector
    // needs. A larger block is accepted; null or a shorter one leads to paramErr before any field
    // is read.
    auto block = [&](size_t need) -> void* {
        return params->params && params->paramSize >= need ? params->params : nullptr;
    };
    switch (params->what) {
    case kComponentVersionSelect: return This->Version();
    case kComponentCanDoSelect: {
        auto* p = static_cast<ComponentCanDoParams*>(block(sizeof(ComponentCanDoParams)));
        if (!p) return paramErr;
        // This list repeats the selectors handled by this switch and by the component entry, which
        // deals with open and close. A selector added to the switch has to be added here too, or
        // hosts that ask first will not use it.
        switch (p->selector) {
        case kComponentOpenSelect:
        case kComponentCloseSelect:
        case kComponentCanDoSelect:
        case kComponentVersionSelect:
        case kAudioUnitInitializeSelect:
        case kAudioUnitUninitializeSelect:
        case kAudioUnitGetPropertyInfoSelect:
        case kAudioUnitGetPropertySelect:
        case kAudioUnitSetPropertySelect:
        case kAudioUnitGetParameterSelect:
        case kAudioUnitSetParameterSelect:
        case kAudioUnitResetSelect:
        case kAudioUnitAddPropertyListenerSelect:
        case kAudioUnitRemovePropertyListenerSelect:
        case kAudioUnitRenderSelect:
        case kAudioUnitScheduleParametersSelect:
        case kMusicDeviceMIDIEventSelect:
        case kTamblorAUAddEventListenerSelect:
        case kTamblorAURemoveEventListenerSelect:
        case kTamblorAUNotifyEventSelect: return 1;
        default: return 0;
        }
    }
    case kAudioUnitInitializeSelect: return This->DoInitialize();
    // Reports success even if the unit was never initialized.
    case kAudioUnitUninitializeSelect: This->DoCleanup(); return noErr;
    case kAudioUnitGetPropertyInfoSelect: {
        auto* p = static_cast<AudioUnitGetPropertyInfoParams*>(block(sizeof(AudioUnitGetPropertyInfoParams)));
        if (!p) return paramErr;
        return This->DispatchGetPropertyInfo(p->inID, p->inScope, p->inElement, p->outDataSize, p->outWritable);
    }
    case kAudioUnitGetPropertySelect: {
        auto* p = static_cast<AudioUnitGetPropertyParams*>(block(sizeof(AudioUnitGetPropertyParams)));
        if (!p) return paramErr;
        return This->DispatchGetProperty(p->inID, p->inScope, p->inElement, p->outData, p->ioDataSize);
    }
    case kAudioUnitSetPropertySelect: {
        auto* p = static_cast<AudioUnitSetPropertyParams*>(block(sizeof(AudioUnitSetPropertyParams)));
        if (!p) return paramErr;
        return This->DispatchSetProperty(p->inID, p->inScope, p->inElement, p->inData, p->inDataSize);
    }
    case kAudioUnitGetParameterSelect: {
        auto* p = static_cast<AudioUnitGetParameterParams*>(block(sizeof(AudioUnitGetParameterParams)));
        if (!p || !p->outValue) return paramErr;
        // Read into a local first, so the caller's variable stays untouched on an error.
        AudioUnitParameterValue v = 0;
        ComponentResult r = This->GetParameter(p->inID, p->inScope, p->inElement, v);
        if (r == noErr) *p->outValue = v;
        return r;
    }
    case kAudioUnitSetParameterSelect: {
        auto* p = static_cast<AudioUnitSetParameterParams*>(block(sizeof(AudioUnitSetParameterParams)));
        if (!p) return paramErr;
        return This->SetParameter(p->inID, p->inScope, p->inElement, p->inValue, p->inBufferOffsetInFrames);
    }
    case kAudioUnitResetSelect: {
        auto* p = static_cast<AudioUnitResetParams*>(block(sizeof(AudioUnitResetParams)));
        if (!p) return paramErr;
        return This->Reset(p->inScope, p->inElement);
    }
    case kAudioUnitAddPropertyListenerSelect: {
        auto* p = static_cast<AudioUnitPropertyListenerParams*>(block(sizeof(AudioUnitPropertyListenerParams)));
        if (!p) return paramErr;
        return This->AddPropertyListener(p->inID, p->inProc, p->inProcRefCon);
    }
    case kAudioUnitRemovePropertyListenerSelect: {
        auto* p = static_cast<AudioUnitPropertyListenerParams*>(block(sizeof(AudioUnitPropertyListenerParams)));
        if (!p) return paramErr;
        return This->RemovePropertyListener(p->inID, p->inProc, p->inProcRefCon);
    }
    case kAudioUnitScheduleParametersSelect: {
        auto* p = static_cast<AudioUnitScheduleParametersParams*>(block(sizeof(AudioUnitScheduleParametersParams)));
        if (!p) return paramErr;
        return This->ScheduleParameters(p->inParameterEvent, p->inNumParamEvents);
    }
    case kMusicDeviceMIDIEventSelect: {
        auto* p = static_cast<MusicDeviceMIDIEventParams*>(block(sizeof(MusicDeviceMIDIEventParams)));
        if (!p) return paramErr;
        return This->MIDIEvent(p->inStatus, p->inData1, p->inData2, p->inOffsetSampleFrame);
    }
    case kTamblorAUAddEventListenerSelect: {
        auto* p = static_cast<TamblorAUEventListenerParams*>(block(sizeof(TamblorAUEventListenerParams)));
        if (!p) return paramErr;
        return This->AddEventListener(p->proc, p->refCon);
    }
    case kTamblorAURemoveEventListenerSelect: {
        auto* p = static_cast<TamblorAUEventListenerParams*>(block(sizeof(TamblorAUEventListenerParams)));
        if (!p) return paramErr;
        return This->RemoveEventListener(p->proc, p->refCon);
    }
    case kTamblorAUNotifyEventSelect: {
        auto* p = static_cast<TamblorAUNotifyEventParams*>(block(sizeof(TamblorAUNotifyEventParams)));
        if (!p || !p->event) return paramErr;
        // The sender's identity travels with the event so that a listener can leave out changes it
        // made itself.
        This->NotifyEvent(*p->event, p->senderListener, p->senderObject);
        return noErr;
    }
    default: return unimpErr;
    }
}
