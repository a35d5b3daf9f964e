/*
 * Runs a stereo matrix as an Audio Unit effect whose parameters come from one shared table. The
 * constructor declares the channel count property and sets the defaults, and initialising records
 * the real input width. Each render call then turns the current parameter values into plain
 * numbers and hands them, with two channel buffers, to the DSP routine, which does the arithmetic.
 */
#include "matrix.h"

#include <AUComponentEntry.h>

#include "MatrixDSP.h"

using namespace matrix_ids;
using matrix_params::kParams;

matrix::matrix(ComponentInstance inInstance) : AUInlineEffectBase(inInstance, true) {
    DeclareChannelCountProperty(kChannelCountProperty, &numChannels);
    // One entry, two channels in and two out; the unit owns the array until its destructor.
    channelInfo = new AUChannelInfo[1]{{2, 2}};
    for (AudioUnitParameterID id = 0; id < kNumParams; ++id) SetParameter(id, kParams[id].defaultValue);
}

matrix::~matrix() { delete[] channelInfo; }

// A null outInfo gets the count alone; otherwise the caller borrows the unit's own array and must
// not free it.
UInt32 matrix::SupportedNumChannels(const AUChannelInfo** outInfo) {
    if (outInfo) *outInfo = channelInfo;
    return channelInfoCount;
}

ComponentResult matrix::Initialize() {
    const ComponentResult result = AUInlineEffectBase::Initialize();
    // On failure numChannels keeps its earlier value, as the input format is read only after the
    // base class succeeds.
    if (result != noErr) return result;
    if (GetNumberOfInputs() == 0) return kAudioUnitErr_InvalidElement;
    numChannels = GetInput(0)->NumberChannels();
    return noErr;
}

ComponentResult matrix::GetParameterInfo(AudioUnitScope inScope, AudioUnitParameterID inParameterID,
                                         AudioUnitParameterInfo& outParameterInfo) {
    if (inScope != kAudioUnitScope_Global || inParameterID >= kNumParams) return kAudioUnitErr_InvalidParameter;
    const matrix_params::ParamDef& p = kParams[inParameterID];
    outParameterInfo.flags = kAudioUnitParameterFlag_IsReadable | kAudioUnitParameterFlag_IsWritable;
    // The last argument, false, tells the host not to release the name, which is a constant
    // string.
    FillInParameterName(outParameterInfo, __CFStringMakeConstantString(p.name), false);
    outParameterInfo.unit = static_cast<AudioUnitParameterUnit>(p.au.unit);
    outParameterInfo.minValue = p.minValue;
    outParameterInfo.maxValue = p.maxValue;
    outParameterInfo.defaultValue = p.defaultValue;
    return noErr;
}

void matrix::GetUIComponentDescs(ComponentDescription* inDescArray) {
    if (!inDescArray) return;
    using tamblor::au::fourcc;
    inDescArray[0] =
        ComponentDescription{kAudioUnitCarbonViewComponentType, fourcc(kViewSubtype), fourcc("TMBR"), 0, 0};
}

ComponentResult matrix::ProcessBufferLists(AudioUnitRenderActionFlags&, const AudioBufferList& inBuffer,
                                           AudioBufferList& outBuffer, UInt32 inFramesToProcess) {
    // Each channel needs its own buffer, so an interleaved stereo stream, being one buffer, is
    // refused before any output is written.
    if (inBuffer.mNumberBuffers != 2 || outBuffer.mNumberBuffers < 2) return kAudioUnitErr_FormatNotSupported;
    float settings[kNumParams];
    for (AudioUnitParameterID id = 0; id < kNumParams; ++id) {
        const float v = GetParameter(id);
        // Decibel parameters become linear gains and the others exactly 1 or 0, read once so that
        // a whole call uses one set.
        settings[id] = kParams[id].au.unit == matrix_params::kDecibels ? matrix_dsp::gainFromDecibels(v)
                                                                       : (matrix_params::auOn(v) ? 1.0f : 0.0f);
    }
    outBuffer.mBuffers[0].mDataByteSize = inFramesToProcess * static_cast<UInt32>(sizeof(float));
    const auto* a = static_cast<const float*>(inBuffer.mBuffers[0].mData);
    const auto* b = static_cast<const float*>(inBuffer.mBuffers[1].mData);
    auto* outA = static_cast<float*>(outBuffer.mBuffers[0].mData);
    auto* outB = static_cast<float*>(outBuffer.mBuffers[1].mData);
    matrix_dsp::process(settings, a, b, outA, outB, inFramesToProcess);
    return noErr;
}
