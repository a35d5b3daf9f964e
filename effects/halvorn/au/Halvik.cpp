/*
 * Connects the host to the processing core, which works on the engine inherited from Spect.
 * Parameter writes, initialization and spectral processing hand the core a full snapshot of the
 * parameters, and the core returns how many display notifications to send. Custom properties
 * expose the display record, spectra and curves, and let a client write the two tweak curves or
 * report that a reset or learn has finished. The curves are not parameters, so saving and
 * restoring state handles them separately alongside the base's data.
 */
#include "Halvik.h"

#include <tamblor/fourcc.h>

#include <array>
#include <cstring>

using namespace halvik;

namespace {

// Names as string objects that live as long as the module.
CFStringRef parameterName(int id) { return __CFStringMakeConstantString(kParams[id].name.au); }

// Static storage matters: GetPresets gives the host addresses of these entries, not copies.
const AUPreset* factoryPresets() {
    static const std::array<AUPreset, kNumFactory> presets = [] {
        std::array<AUPreset, kNumFactory> p{};
        for (int i = 0; i < kNumFactory; ++i) p[i] = {i, __CFStringMakeConstantString(kFactory[i].name)};
        return p;
    }();
    return presets.data();
}

// SaveState and RestoreState share these keys. Changing one makes RestoreState refuse states saved
// under the old key.
CFStringRef tweakLeftKey() { return CFSTR("tweak left"); }
CFStringRef tweakRightKey() { return CFSTR("tweak right"); }

}  // namespace

// The defaults are written through the base's two-argument form, not the override below that
// updates the core after each write.
Halvik::Halvik(ComponentInstance inInstance) : Spect(inInstance), core_(engine) {
    for (int id = 0; id < kNumParams; ++id)
        Spect::SetParameter(static_cast<AudioUnitParameterID>(id), kParams[id].defaultValue.au);
}

Halvik::~Halvik() = default;

// Copies the global-scope parameters in id order, so the core works from one set for the whole
// call.
Values Halvik::values() const {
    Values v;
    for (int id = 0; id < kNumParams; ++id) v[id] = Globals()->GetParameter(static_cast<AudioUnitParameterID>(id));
    return v;
}

// Sends one change notice per count, so a count of 2 sends two and 0 sends none.
void Halvik::announce(int count) {
    for (int i = 0; i < count; ++i) PropertyChanged(kDisplayProperty, kAudioUnitScope_Global, 0);
}

void Halvik::parameterUpdate() { announce(core_.parameterUpdate(values())); }

ComponentResult Halvik::Initialize() {
    const ComponentResult result = Spect::Initialize();
    if (result != noErr) return result;
    // Runs only after the base has succeeded, and takes the sample rate as it stands then.
    announce(core_.initialize(values(), GetSampleRate()));
    return noErr;
}

void Halvik::Cleanup() {
    // Reverses Initialize: the core finishes while the base is still set up.
    core_.cleanup();
    Spect::Cleanup();
}

void Halvik::updateGUIData() { core_.updateGUIData(); }

// Parameters are read afresh on each call, so changes take effect from the next spectrum
// processed.
void Halvik::processSpect() { announce(core_.processSpect(values())); }

ComponentResult Halvik::SetParameter(AudioUnitParameterID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                                     AudioUnitParameterValue inValue, UInt32 inBufferOffsetInFrames) {
    const ComponentResult result = Spect::SetParameter(inID, inScope, inElement, inValue, inBufferOffsetInFrames);
    // Runs whatever the base returned. Presets and the two "done" properties also write through
    // this override, so the core hears of those changes too.
    parameterUpdate();
    return result;
}

ComponentResult Halvik::GetParameterInfo(AudioUnitScope, AudioUnitParameterID inParameterID,
                                         AudioUnitParameterInfo& outParameterInfo) {
    // The unsigned comparison bounds the index into kParams.
    if (inParameterID >= static_cast<AudioUnitParameterID>(kNumParams)) return kAudioUnitErr_InvalidParameter;
    const ParamDef& p = kParams[inParameterID];
    // Assign the flags before the name, because FillInParameterName adds its own bits to them.
    outParameterInfo.flags = kAudioUnitParameterFlag_IsReadable | kAudioUnitParameterFlag_IsWritable;
    // False tells the receiver not to release the name, which is a constant string.
    FillInParameterName(outParameterInfo, parameterName(static_cast<int>(inParameterID)), false);
    outParameterInfo.unit = p.unit;
    outParameterInfo.minValue = p.range.au.min;
    outParameterInfo.maxValue = p.range.au.max;
    outParameterInfo.defaultValue = p.defaultValue.au;
    return noErr;
}

// ---- custom properties ----------------------------------------------------------------------

ComponentResult Halvik::GetPropertyInfo(AudioUnitPropertyID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                                        UInt32& outDataSize, Boolean& outWritable) {
    switch (inID) {
    case kDisplayProperty:
        outDataSize = sizeof(SpectDisplayRecord);
        outWritable = false;
        return noErr;
    case kResetDoneProperty:
    case kLearnDoneProperty:
        // These two are signals: writing them triggers an action whatever the byte holds, and
        // reading them copies nothing.
        outDataSize = 1;
        outWritable = true;
        return noErr;
    case kSpectrumInLProperty:
    case kSpectrumInRProperty:
    case kSpectrumOutLProperty:
    case kSpectrumOutRProperty:
        outDataSize = kSpectrumBytes;
        outWritable = false;
        return noErr;
    case kTweakLProperty:
    case kTweakRProperty:
        outDataSize = kCurveBytes;
        outWritable = true;
        return noErr;
    case kTiltProperty:
        outDataSize = kCurveBytes;
        outWritable = false;
        return noErr;
    default: return AUEffectBase::GetPropertyInfo(inID, inScope, inElement, outDataSize, outWritable);
    }
}

ComponentResult Halvik::GetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                                    void* outData) {
    // The switch only selects a source and its size; the null check, the initialized check and the
    // copy are shared below it.
    const void* source = nullptr;
    size_t bytes = 0;
    switch (inID) {
    case kResetDoneProperty:
    case kLearnDoneProperty: return noErr;
    case kDisplayProperty:
        source = &core_.displayRecord();
        bytes = sizeof(SpectDisplayRecord);
        break;
    case kSpectrumInLProperty:
        source = engine.spectrumInL;
        bytes = kSpectrumBytes;
        break;
    case kSpectrumInRProperty:
        // In mono the right channel's request is answered with the left spectrum, so a client can
        // always ask for both.
        source = engine.stereo ? engine.spectrumInR : engine.spectrumInL;
        bytes = kSpectrumBytes;
        break;
    case kSpectrumOutLProperty:
        source = engine.displayOutL;
        bytes = kSpectrumBytes;
        break;
    case kSpectrumOutRProperty:
        source = engine.stereo ? engine.displayOutR : engine.displayOutL;
        bytes = kSpectrumBytes;
        break;
    case kTweakLProperty:
        source = core_.tweakL.data();
        bytes = kCurveBytes;
        break;
    case kTweakRProperty:
        // Asks the core which curve stands for the right channel, as SetProperty does, whereas
        // SaveState stores tweakR itself.
        source = const_cast<HalvikCore&>(core_).curveR();
        bytes = kCurveBytes;
        break;
    case kTiltProperty:
        source = core_.tiltCurve.data();
        bytes = kCurveBytes;
        break;
    default: return AUEffectBase::GetProperty(inID, inScope, inElement, outData);
    }
    if (!outData) return kAudioUnitErr_InvalidPropertyValue;
    // The curves exist from construction, yet these properties are refused until the engine is
    // initialized.
    if (!engine.initialized()) return kAudioUnitErr_Uninitialized;
    std::memcpy(outData, source, bytes);
    return noErr;
}

ComponentResult Halvik::SetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                                    const void* inData, UInt32 inDataSize) {
    switch (inID) {
    case kResetDoneProperty: SetParameter(kReset, kAudioUnitScope_Global, 0, 0.0f, 0); return noErr;
    case kLearnDoneProperty:
        // Turns off the learn switch the core last acted on: a stored 1 clears kLearnPeak, a
        // stored 0 clears kLearnAvg.
        SetParameter(core_.lastAppliedLearnPeak() > 0.5f ? kLearnPeak : kLearnAvg, kAudioUnitScope_Global, 0, 0.0f, 0);
        return noErr;
    case kTweakLProperty:
    case kTweakRProperty: {
        if (!inData) return kAudioUnitErr_InvalidPropertyValue;
        if (!engine.initialized()) return kAudioUnitErr_Uninitialized;
        // A larger block is accepted, but only its first kCurveBytes are used; a shorter one would
        // make the copy read past its end.
        if (inDataSize < kCurveBytes) return kAudioUnitErr_InvalidPropertyValue;
        float* curve = inID == kTweakLProperty ? core_.tweakL.data() : core_.curveR();
        std::memcpy(curve, inData, kCurveBytes);
        return noErr;
    }
    case kDisplayProperty:
    case kChannelCountProperty:
    case kSpectrumInLProperty:
    case kSpectrumInRProperty:
    case kSpectrumOutLProperty:
    case kSpectrumOutRProperty:
    case kTiltProperty: return kAudioUnitErr_PropertyNotWritable;
    default: return AUEffectBase::SetProperty(inID, inScope, inElement, inData, inDataSize);
    }
}

// ---- state and presets ----------------------------------------------------------------------

ComponentResult Halvik::SaveState(CFPropertyListRef* outData) {
    // The base creates the dictionary with the parameter values; the curves are then added to that
    // same object.
    const ComponentResult result = AUBase::SaveState(outData);
    if (result != noErr) return result;
    // The curves live from construction on, so a unit that was never initialised saves them too.
    auto dict = reinterpret_cast<CFMutableDictionaryRef>(const_cast<void*>(*outData));
    const std::pair<CFStringRef, const float*> curves[] = {{tweakLeftKey(), core_.tweakL.data()},
                                                           {tweakRightKey(), core_.tweakR.data()}};
    for (const auto& [key, curve] : curves) {
        CFDataRef data =
            CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(curve), static_cast<CFIndex>(kCurveBytes));
        if (!data) return memFullErr;
        CFDictionarySetValue(dict, key, data);
        // The dictionary retains the data when it is set, so this drops only the local reference.
        CFRelease(data);
    }
    return noErr;
}

ComponentResult Halvik::RestoreState(CFPropertyListRef inData) {
    // The curves are read into copies first, so a refused state leaves the unit as it was.
    if (!inData || CFGetTypeID(inData) != CFDictionaryGetTypeID()) return kAudioUnitErr_InvalidPropertyValue;
    auto dict = static_cast<CFDictionaryRef>(inData);
    std::array<float, halvik::kBins> left{}, right{};
    const std::pair<CFStringRef, float*> curves[] = {{tweakLeftKey(), left.data()}, {tweakRightKey(), right.data()}};
    for (const auto& [key, curve] : curves) {
        const void* value = CFDictionaryGetValue(dict, key);
        // Both curves are required: a state missing either key, or holding another type there, is
        // refused.
        if (!value || CFGetTypeID(value) != CFDataGetTypeID()) return kAudioUnitErr_InvalidPropertyValue;
        auto data = static_cast<CFDataRef>(value);
        const CFIndex length = CFDataGetLength(data);
        // The stored length is passed in bytes and need not equal kCurveBytes; resampleCurve
        // decides whether it can fill the curve from it.
        if (length <= 0 || !resampleCurve(CFDataGetBytePtr(data), static_cast<size_t>(length), curve))
            return kAudioUnitErr_InvalidPropertyValue;
    }
    const ComponentResult result = AUBase::RestoreState(inData);
    if (result != noErr) return result;
    // Reached only when both curves and the base state were accepted.
    core_.tweakL = left;
    core_.tweakR = right;
    // The base restores parameters directly in its elements, bypassing SetParameter, so the core
    // has to be updated here.
    parameterUpdate();
    return noErr;
}

ComponentResult Halvik::GetPresets(CFArrayRef* outData) const {
    if (!outData) return noErr;
    const void* items[kNumFactory];
    // With null callbacks the array keeps these bare pointers. The local items list may vanish
    // because CFArrayCreate copies its entries.
    for (int i = 0; i < kNumFactory; ++i) items[i] = &factoryPresets()[i];
    *outData = CFArrayCreate(nullptr, items, kNumFactory, nullptr);
    return *outData ? noErr : memFullErr;
}

OSStatus Halvik::NewFactoryPresetSet(const AUPreset& inNewFactoryPreset) {
    const SInt32 number = inNewFactoryPreset.presetNumber;
    // Checked before indexing kFactory; negative numbers, which AudioUnits use for user presets,
    // are refused too.
    if (number < 0 || number >= kNumFactory) return kAudioUnitErr_InvalidPropertyValue;
    const FactoryValues& p = kFactory[number].values;
    const FactoryShared& all = kFactoryShared;
    // Every preset also turns the reset and average-learn switches off.
    const std::pair<Param, float> steps[] = {
        // clang-format off
        {kReset, 0.0f},              {kAttack, all.attack},     {kInvert, all.invert},         {kLearnAvg, 0.0f},
        {kTilt, all.tilt},           {kLogScale, all.logScale}, {kStereoLink, all.stereoLink}, {kGain, p.gain},
        {kRatio, p.ratio},           {kRelease, p.release},     {kThreshold, p.threshold},     {kLearnPeak, p.learnPeak},
        // clang-format on
    };
    // Each write updates the core, so it sees partly loaded presets along the way. kLearnPeak is
    // last, which means gain, ratio, release and threshold already hold the preset's values when
    // it is set.
    for (const auto& [id, value] : steps) SetParameter(id, kAudioUnitScope_Global, 0, value, 0);
    // Marks the preset as current only after its values are in place.
    SetAFactoryPresetAsCurrent(factoryPresets()[number]);
    return noErr;
}

void Halvik::GetUIComponentDescs(ComponentDescription* inDescArray) {
    if (!inDescArray) return;
    inDescArray[0] =
        ComponentDescription{kAudioUnitCarbonViewComponentType, tamblor::fourcc("tbhv"), tamblor::fourcc("TMBR"), 0, 0};
}
