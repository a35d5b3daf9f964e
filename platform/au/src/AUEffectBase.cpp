/*
 * Runs an audio effect as one kernel object per input channel. Initialize checks the channel
 * counts against what the unit supports and brings the kernel list to size; ReallocateBuffers must
 * have set up the sample and list memory before RenderBus uses it. RenderBus pulls the input,
 * ProcessSlices cuts the block at scheduled parameter changes, and ProcessBufferLists hands each
 * channel to its kernel. The in-place choice made at construction, together with equal channel
 * counts, decides whether input and output share buffers along that path.
 */
#include <AUEffectBase.h>

#include <cstring>

Float64 AUKernelBase::GetSampleRate() { return mAudioUnit->GetSampleRate(); }

AUEffectBase::AUEffectBase(ComponentInstance inInstance, bool inProcessesInPlace)
    : AUBase(inInstance, 1, 1), mProcessesInPlace(inProcessesInPlace) {}

AUEffectBase::~AUEffectBase() {
    // The list owns its kernels as raw pointers; MaintainKernels deletes the ones it drops, and
    // this deletes the rest.
    for (AUKernelBase* k : mKernelList) delete k;
}

UInt32 AUEffectBase::GetNumberOfChannels() { return GetInput(0)->NumberChannels(); }

ComponentResult AUEffectBase::Initialize() {
    const SInt32 in = (SInt32)GetInput(0)->NumberChannels();
    const SInt32 out = (SInt32)GetOutput(0)->NumberChannels();
    const AUChannelInfo* info = nullptr;
    const UInt32 n = SupportedNumChannels(&info);
    bool ok = false;
    if (n == 0 || !info) {
        ok = in == out && in > 0;
    } else {
        // -1 on both sides: any equal counts; -1 on one side: any count there.
        for (UInt32 i = 0; i < n && !ok; ++i) {
            // The first matching pair ends the loop. With {1, 2}, 1 in and 2 out passes but 2 in
            // and 2 out does not; with {-1, 2}, 6 in and 2 out passes.
            const SInt32 ci = info[i].inChannels, co = info[i].outChannels;
            if (ci == -1 && co == -1)
                ok = in == out;
            else
                ok = (ci < 0 || ci == in) && (co < 0 || co == out);
        }
    }
    if (!ok) return kAudioUnitErr_FormatNotSupported;
    MaintainKernels();
    return noErr;
}

// Fits the list to the input channel count, keeping surviving kernels and their state. Going from
// 2 channels to 6 makes four new ones; going back deletes the last four.
void AUEffectBase::MaintainKernels() {
    const UInt32 channels = GetNumberOfChannels();
    if (mKernelList.size() < channels) {
        while (mKernelList.size() < channels) {
            AUKernelBase* k = NewKernel();
            // A null kernel is not stored, since ProcessBufferLists calls its entries without a
            // null check; the list then stays shorter than the channel count.
            if (!k) break;
            mKernelList.push_back(k);
        }
    } else
        while (mKernelList.size() > channels) {
            delete mKernelList.back();
            mKernelList.pop_back();
        }
    for (UInt32 i = 0; i < mKernelList.size(); ++i) mKernelList[i]->SetChannelNum(i);
}

void AUEffectBase::Cleanup() {}

ComponentResult AUEffectBase::Reset(AudioUnitScope, AudioUnitElement) {
    for (AUKernelBase* k : mKernelList)
        if (k) k->Reset();
    return noErr;
}

ComponentResult AUEffectBase::GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement e,
                                              UInt32& size, Boolean& writable) {
    if (id == kAudioUnitProperty_InPlaceProcessing) {
        if (scope != kAudioUnitScope_Global) return kAudioUnitErr_InvalidScope;
        // Fixed by the unit: several process by writing into their input buffers.
        size = sizeof(UInt32);
        writable = false;
        return noErr;
    }
    return AUBase::GetPropertyInfo(id, scope, e, size, writable);
}

ComponentResult AUEffectBase::GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement e, void* out) {
    if (id == kAudioUnitProperty_InPlaceProcessing) {
        *static_cast<UInt32*>(out) = mProcessesInPlace ? 1 : 0;
        return noErr;
    }
    return AUBase::GetProperty(id, scope, e, out);
}

ComponentResult AUEffectBase::SetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement e,
                                          const void* in, UInt32 size) {
    return AUBase::SetProperty(id, scope, e, in, size);
}

// Must run again after a change of channel counts or of the maximum slice size: RenderBus finds
// channel i at i * maxFrames in these blocks and does not check their size.
void AUEffectBase::ReallocateBuffers() {
    const UInt32 in = GetInput(0)->NumberChannels(), out = GetOutput(0)->NumberChannels();
    const UInt32 frames = GetMaxFramesPerSlice();
    mInputMemory.assign((size_t)in * frames, 0.0f);
    mOutputMemory.assign((size_t)out * frames, 0.0f);
    mListChannels = std::max(in, out);
    mDestinations.assign(mListChannels, nullptr);
    // AudioBufferList declares a single trailing buffer, so room for more is computed by hand. On
    // a 64-bit build with 2 channels that is 8 + 2 * 16 = 40 bytes, which the stride rounds up to
    // 48.
    const size_t listBytes =
        offsetof(AudioBufferList, mBuffers) + sizeof(AudioBuffer) * std::max<UInt32>(mListChannels, 1);
    const size_t stride = (listBytes + 15) & ~size_t(15);
    mListMemory.assign(stride * 3 + 16, 0);
    unsigned char* base = mListMemory.data();
    // Moves up to the next 16-byte boundary: an address ending in hex 8 gains 8, an aligned one
    // gains 0. The extra 16 bytes allocated above cover the shift.
    base += (16 - ((uintptr_t)base & 15)) & 15;
    mInList = reinterpret_cast<AudioBufferList*>(base);
    mSliceIn = reinterpret_cast<AudioBufferList*>(base + stride);
    mSliceOut = reinterpret_cast<AudioBufferList*>(base + 2 * stride);
}

ComponentResult AUEffectBase::RenderBus(AudioUnitRenderActionFlags& flags, const AudioTimeStamp& ts, UInt32,
                                        UInt32 frames, AudioBufferList& io) {
    if (!HasInputCallback()) return kAudioUnitErr_NoConnection;
    const UInt32 in = GetInput(0)->NumberChannels(), out = GetOutput(0)->NumberChannels();
    const UInt32 frameBytes = frames * (UInt32)sizeof(Float32);
    const size_t maxFrames = GetMaxFramesPerSlice();
    Float32* const own = mInputMemory.data();
    AudioBufferList& inList = *mInList;
    AudioBuffer* const ib = inList.mBuffers;
    AudioBuffer* const ob = io.mBuffers;
    inList.mNumberBuffers = in;
    if (mProcessesInPlace && in == out) {
        // The input is the output: pull it straight into the host's buffers (or ours where it
        // passed none), and move it there when the callback handed back buffers of its own.
        // Where each channel goes, kept aside: the callback may rewrite the list it is given.
        void** const dst = mDestinations.data();
        for (UInt32 i = 0; i < in; ++i) {
            void* const given = ob[i].mData;
            dst[i] = given ? given : own + i * maxFrames;
            ib[i] = {1, frameBytes, dst[i]};
        }
        ComponentResult r = PullInput(flags, ts, frames, inList);
        if (r != noErr) return r;
        for (UInt32 i = 0; i < in; ++i) {
            void* const d = dst[i];
            if (ib[i].mData != d) {
                // Kernels write over their input here, so the samples must sit in the destination
                // first; memmove allows the two ranges to overlap.
                memmove(d, ib[i].mData, frameBytes);
                ib[i].mData = d;
            }
            ib[i].mDataByteSize = frameBytes;
            ob[i] = {1, frameBytes, d};
        }
        return ProcessSlices(flags, inList, inList, frames);
    }
    // On this path the callback may swap in its own buffers without a copy, because processing
    // only reads them through inList.
    for (UInt32 i = 0; i < in; ++i) ib[i] = {1, frameBytes, own + i * maxFrames};
    ComponentResult r = PullInput(flags, ts, frames, inList);
    if (r != noErr) return r;
    for (UInt32 i = 0; i < out; ++i) {
        if (!ob[i].mData) ob[i].mData = mOutputMemory.data() + i * maxFrames;
        ob[i].mNumberChannels = 1;
        ob[i].mDataByteSize = frameBytes;
    }
    return ProcessSlices(flags, inList, io, frames);
}

ComponentResult AUEffectBase::ProcessSlices(AudioUnitRenderActionFlags& flags, AudioBufferList& in,
                                            AudioBufferList& out, UInt32 frames) {
    if (!HasScheduledParameters()) return ProcessBufferLists(flags, in, out, frames);
    UInt32 points[2 * 256 + 1];
    UInt32 np = ScheduledSplitPoints(frames, points, 2 * 256);
    // The block end closes the list of points, hence the one extra array slot. For 512 frames
    // split at 128 and 300 the slices are 0-128, 128-300 and 300-512.
    points[np] = frames;
    const bool same = &in == &out;
    UInt32 start = 0;
    for (UInt32 k = 0; k <= np; ++k) {
        const UInt32 end = points[k];
        // Runs for empty slices too, so changes are still applied if two points coincide or one is
        // at 0.
        ApplyScheduledParameters(start, end, frames);
        if (end > start) {
            // Builds the slice in scratch lists, since shifting the caller's pointers would spoil
            // the next slice. For 128-300 the data pointer moves 128 samples on and the size is
            // 172 * 4 = 688 bytes.
            auto slice = [&](const AudioBufferList& src, AudioBufferList* dst) {
                dst->mNumberBuffers = src.mNumberBuffers;
                for (UInt32 i = 0; i < src.mNumberBuffers; ++i) {
                    dst->mBuffers[i] = src.mBuffers[i];
                    dst->mBuffers[i].mData = static_cast<Float32*>(src.mBuffers[i].mData) + start;
                    dst->mBuffers[i].mDataByteSize = (end - start) * (UInt32)sizeof(Float32);
                }
            };
            slice(in, mSliceIn);
            AudioBufferList* o = mSliceIn;
            if (!same) {
                slice(out, mSliceOut);
                o = mSliceOut;
            }
            ComponentResult r = ProcessBufferLists(flags, *mSliceIn, *o, end - start);
            if (r != noErr) return r;
        }
        start = end;
    }
    for (UInt32 i = 0; i < out.mNumberBuffers; ++i) out.mBuffers[i].mDataByteSize = frames * (UInt32)sizeof(Float32);
    return noErr;
}

ComponentResult AUEffectBase::ProcessBufferLists(AudioUnitRenderActionFlags& flags, const AudioBufferList& in,
                                                 AudioBufferList& out, UInt32 frames) {
    const UInt32 channels = (UInt32)mKernelList.size();
    if (channels == 0 || in.mNumberBuffers < channels || out.mNumberBuffers < channels)
        return kAudioUnitErr_FormatNotSupported;
    bool silentIn = (flags & kAudioUnitRenderAction_OutputIsSilence) != 0;
    bool allSilent = true;
    for (UInt32 c = 0; c < channels; ++c) {
        // Each kernel gets a fresh copy of the input hint, so one kernel's answer cannot reach the
        // next.
        bool silence = silentIn;
        mKernelList[c]->Process(static_cast<const Float32*>(in.mBuffers[c].mData),
                                static_cast<Float32*>(out.mBuffers[c].mData), frames, 1, silence);
        allSilent = allSilent && silence;
    }
    // The output counts as silent only if every kernel left its flag set; one channel of two
    // clearing it is enough to clear it for the whole call.
    if (allSilent)
        flags |= kAudioUnitRenderAction_OutputIsSilence;
    else
        flags &= ~kAudioUnitRenderAction_OutputIsSilence;
    return noErr;
}
