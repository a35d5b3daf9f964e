/*
 * Drives a CompandCore as an Audio Unit effect, keeping parameters, channel layout and meters in
 * step with the host. Initialize prepares the core and the display record, and every render call
 * first pulls the parameters into the core, then lets it rebuild what they changed, then processes
 * one or two channels. The core adds to the peaks in meters_ as it goes, and once a window has
 * passed a property change tells listeners to fetch them through GetProperty. last_ remembers what
 * the core was last given, so it has to be forgotten whenever the core is set up anew.
 */
#include "Compand.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

using namespace compand;

namespace {

// Packs four characters with the first in the top byte, so "TMBR" gives 0x544D4252. The reference
// to an array of five makes a literal of any other length fail to compile.
constexpr OSType code(const char (&s)[5]) {
    // Going through unsigned char keeps a character above 127 from sign-extending over the bytes
    // beside it.
    return (OSType(static_cast<unsigned char>(s[0])) << 24) | (OSType(static_cast<unsigned char>(s[1])) << 16) |
           (OSType(static_cast<unsigned char>(s[2])) << 8) | OSType(static_cast<unsigned char>(s[3]));
}

namespace P = compandparams;

}  // namespace

Compand::Compand(ComponentInstance inInstance) : AUInlineEffectBase(inInstance, true) {
    DeclareChannelCountProperty(kChannelCountProperty, &channels_);
    // Rows with a negative auId have no Audio Unit parameter and are passed over, here and in
    // readParameters.
    for (const P::ParamDef& p : P::kParams)
        if (p.auId >= 0) Globals()->SetParameter(AudioUnitParameterID(p.auId), AudioUnitParameterValue(p.defaultValue));
    std::fill(std::begin(last_), std::end(last_), kUnseen);
}

Compand::~Compand() = default;

// The base goes first and its error ends the call. The channel checks come before CompInit, so a
// refused layout leaves the core and the record as they were.
ComponentResult Compand::Initialize() {
    const ComponentResult result = AUInlineEffectBase::Initialize();
    if (result != noErr) return result;
    if (GetNumberOfInputs() == 0) return kAudioUnitErr_InvalidElement;
    const UInt32 channels = GetInput(0)->NumberChannels();
    // With no channel the render would still read buffer 0.
    if (channels == 0) return kAudioUnitErr_FormatNotSupported;
    core_.CompInit();
    record_ = std::make_unique<DisplayRecord>();
    channels_ = channels;
    // Exactly 2 channels select the stereo call in ProcessBufferLists; any other count takes the
    // mono call, which is handed buffer 0 only.
    stereo_ = channels == 2;
    meters_.clear();
    // Forgetting the old values makes the next block send the settings again to the newly
    // initialised core, even where the host has changed nothing.
    std::fill(std::begin(last_), std::end(last_), kUnseen);
    return noErr;
}

void Compand::Cleanup() {
    core_.CompTerm();
    if (record_) record_->newData = 0;
    record_.reset();
    channels_ = 0;
    AUInlineEffectBase::Cleanup();
}

// Clears the running measurements but keeps the settings and last_, then notifies listeners so
// that a display can show the cleared meters.
ComponentResult Compand::Reset(AudioUnitScope, AudioUnitElement) {
    if (!IsInitialized()) return kAudioUnitErr_Uninitialized;
    core_.clearRMS();
    meters_.clear();
    PropertyChanged(kDisplayProperty, kAudioUnitScope_Global, 0);
    return noErr;
}

ComponentResult Compand::ChangeStreamFormat(AudioUnitScope inScope, AudioUnitElement inElement,
                                            const CAStreamBasicDescription& inPrevFormat,
                                            const CAStreamBasicDescription& inNewFormat) {
    ComponentResult result = AUInlineEffectBase::ChangeStreamFormat(inScope, inElement, inPrevFormat, inNewFormat);
    if (result != noErr) return result;
    // Only the input side matters, since Initialize takes its channel count from input 0. A change
    // from 1 to 2 channels, for instance, has to switch stereo_ as well.
    if (IsInitialized() && inScope == kAudioUnitScope_Input &&
        inPrevFormat.NumberChannels() != inNewFormat.NumberChannels()) {
        // Our own cleanup and initialise, so the channel count and the tables follow the format. A
        // failed initialise leaves the unit uninitialised: it refuses to render rather than run on
        // freed tables.
        DoCleanup();
        result = DoInitialize();
        if (result != noErr) {
            // Swapping the two formats puts the previous one back in the base. The caller still
            // receives the error from the failed initialise.
            AUInlineEffectBase::ChangeStreamFormat(inScope, inElement, inNewFormat, inPrevFormat);
            return result;
        }
    }
    return noErr;
}

ComponentResult Compand::GetParameterInfo(AudioUnitScope inScope, AudioUnitParameterID inParameterID,
                                          AudioUnitParameterInfo& outParameterInfo) {
    outParameterInfo.flags = kAudioUnitParameterFlag_IsReadable | kAudioUnitParameterFlag_IsWritable;
    if (inScope != kAudioUnitScope_Global) return noErr;
    const compandparams::ParamDef* p = compandparams::auParam(inParameterID);
    if (!p) return kAudioUnitErr_InvalidParameter;
    // The string is a compile-time constant that nobody owns, hence false for the release flag.
    FillInParameterName(outParameterInfo, __CFStringMakeConstantString(p->name), false);
    outParameterInfo.unit = static_cast<AudioUnitParameterUnit>(p->auUnit);
    outParameterInfo.minValue = static_cast<AudioUnitParameterValue>(p->minValue);
    outParameterInfo.maxValue = static_cast<AudioUnitParameterValue>(p->maxValue);
    outParameterInfo.defaultValue = static_cast<AudioUnitParameterValue>(p->defaultValue);
    return noErr;
}

void Compand::GetUIComponentDescs(ComponentDescription* inDescArray) {
    if (!inDescArray) return;
    inDescArray[0] = ComponentDescription{kAudioUnitCarbonViewComponentType, code("tbcp"), code("TMBR"), 0, 0};
}

// ---- custom properties ----------------------------------------------------------------------

ComponentResult Compand::GetPropertyInfo(AudioUnitPropertyID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                                         UInt32& outDataSize, Boolean& outWritable) {
    switch (inID) {
    case kDisplayProperty:
        // This must stay the size GetProperty copies, because the caller provides its buffer from
        // it.
        outDataSize = sizeof(DisplayRecord);
        outWritable = false;
        return noErr;
    case kResetRMSProperty:
    case kResetPeakProperty:
        outDataSize = 1;
        outWritable = true;
        return noErr;
    default: return AUInlineEffectBase::GetPropertyInfo(inID, inScope, inElement, outDataSize, outWritable);
    }
}

ComponentResult Compand::GetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                                     void* outData) {
    switch (inID) {
    case kDisplayProperty: {
        if (!outData) return kAudioUnitErr_InvalidPropertyValue;
        if (!IsInitialized() || !record_) return kAudioUnitErr_Uninitialized;
        // The record is filled at the moment of the request, from the meters and the core's
        // current gains. In peaks, 0 and 1 are the input's left and right, 2 and 3 the output's.
        DisplayRecord& r = *record_;
        r.inPeakL = meters_.peaks[0];
        r.inPeakR = meters_.peaks[1];
        r.gainL = core_.gain[0];
        r.gainR = core_.gain[1];
        r.outPeakL = meters_.peaks[2];
        r.outPeakR = meters_.peaks[3];
        r.channels = static_cast<SInt32>(channels_);
        r.sampleRate = static_cast<Float32>(GetSampleRate());
        r.newData = 1;
        std::memcpy(outData, &r, sizeof r);
        return noErr;
    }
    case kResetRMSProperty:
    case kResetPeakProperty: return noErr;
    default: return AUInlineEffectBase::GetProperty(inID, inScope, inElement, outData);
    }
}

ComponentResult Compand::SetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                                     const void* inData, UInt32 inDataSize) {
    switch (inID) {
    case kDisplayProperty:
    case kChannelCountProperty: return kAudioUnitErr_PropertyNotWritable;
    case kResetRMSProperty:
    case kResetPeakProperty: return noErr;
    default: return AUInlineEffectBase::SetProperty(inID, inScope, inElement, inData, inDataSize);
    }
}

// ---- rendering ------------------------------------------------------------------------------

void Compand::readParameters() {
    const AUElement* g = Globals();
    const double rate = GetSampleRate();
    for (const P::ParamDef& p : P::kParams) {
        if (p.auId < 0) continue;
        // The row is the entry's place in kParams, not its auId: the third entry gives 2. Both
        // last_ and the core are indexed by it.
        const auto row = static_cast<P::Param>(&p - P::kParams);
        const float v = g->GetParameter(AudioUnitParameterID(p.auId));
        // The switches are read at every block. Other values that are no number are passed over: stored
        // in the table, the gain or the envelope they would stay there for good.
        if (!P::isSwitch(p)) {
            // Exact comparison is right here, as last_ holds the very float read earlier; an
            // unchanged value costs no conversion.
            if (!std::isfinite(v) || v == last_[row]) continue;
            last_[row] = v;
        }
        core_.take(row, CompandCore::settingFor(row, v, rate));
    }
}

ComponentResult Compand::ProcessBufferLists(AudioUnitRenderActionFlags&, const AudioBufferList& inBuffer,
                                            AudioBufferList& outBuffer, UInt32 inFramesToProcess) {
    if (!core_.initialized()) return kAudioUnitErr_Uninitialized;
    // Parameters are read before the rebuild so that a change takes effect in this same block.
    readParameters();
    core_.rebuildIfPending();
    if (inBuffer.mNumberBuffers < channels_ || outBuffer.mNumberBuffers < channels_)
        return kAudioUnitErr_FormatNotSupported;
    const UInt32 frames = inFramesToProcess;
    const auto* in0 = static_cast<const float*>(inBuffer.mBuffers[0].mData);
    auto* out0 = static_cast<float*>(outBuffer.mBuffers[0].mData);
    if (stereo_) {
        const auto* in1 = static_cast<const float*>(inBuffer.mBuffers[1].mData);
        auto* out1 = static_cast<float*>(outBuffer.mBuffers[1].mData);
        // Sizes are in bytes for one channel per buffer: 512 frames give 2048.
        outBuffer.mBuffers[0].mDataByteSize = frames * sizeof(float);
        outBuffer.mBuffers[1].mDataByteSize = frames * sizeof(float);
        core_.processStereoWithPeaks(in0, in1, out0, out1, static_cast<long>(frames), meters_.peaks);
    } else {
        outBuffer.mBuffers[0].mDataByteSize = frames * sizeof(float);
        core_.processMonoWithPeaks(in0, out0, static_cast<long>(frames), meters_.peaks);
    }
    // The view hears of the meters once a window, before they fall.
    const double window = static_cast<double>(Globals()->GetParameter(kAnalysisWindow)) * GetSampleRate() * 0.001;
    // The window parameter is in milliseconds and becomes whole frames: 25 ms at 44100 Hz is
    // 1102.5, cut to 1102.
    if (meters_.windowPassed(frames, std::trunc(window))) {
        PropertyChanged(kDisplayProperty, kAudioUnitScope_Global, 0);
        meters_.fall();
    }
    return noErr;
}
