#pragma once
// Base of every AudioUnit: elements and their stream formats, the global parameter store,
// properties (built-in and the subclass's own), class-info state, presets, listeners, and the
// dispatch of every selector of the component boundary.
#include <AudioToolbox/AudioToolbox.h>
#include <AudioUnit/AudioUnit.h>
#include <CAStreamBasicDescription.h>
#include <CoreFoundation/CoreFoundation.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <type_traits>
#include <vector>

class AUBase;

// One element's parameters. Ids are created by the first SetParameter (normally in the unit's
// constructor); values are stored as given, unclamped. Reads and writes never lock or allocate
// once an id exists, so the render thread may read while another thread writes.
class AUElement {
public:
    explicit AUElement(AUBase* audioUnit) : mAudioUnit(audioUnit) {}
    virtual ~AUElement();
    AUElement(const AUElement&) = delete;
    AUElement& operator=(const AUElement&) = delete;

    // 0 for an unknown id. Inline: kernels read their parameters on every render call.
    AudioUnitParameterValue GetParameter(AudioUnitParameterID id) const {
        const Table* t = table();
        return t && id < t->size ? t->slots[id].value.load(std::memory_order_relaxed) : 0.0f;
    }
    void SetParameter(AudioUnitParameterID id, AudioUnitParameterValue value);
    // Grows by at least one whenever a value changes (bit for bit) or an id is created; writing
    // the value a slot already holds leaves it alone. A reader that finds the count it saw before
    // reading its values may keep what it made of them: one load per render call instead of one
    // per parameter.
    UInt32 GetChangeCount() const { return mChangeCount.load(std::memory_order_acquire); }
    bool HasParameter(AudioUnitParameterID id) const;
    // Ids in ascending order.
    std::vector<AudioUnitParameterID> GetParameterList() const;
    UInt32 GetNumberOfParameters() const;
    AUBase* GetAudioUnit() const { return mAudioUnit; }

private:
    struct Slot {
        std::atomic<float> value{0.0f};
        std::atomic<bool> present{false};
    };
    struct Table {
        size_t size = 0;
        std::unique_ptr<Slot[]> slots;
    };
    const Table* table() const { return mTable.load(std::memory_order_acquire); }
    AUBase* mAudioUnit;
    std::atomic<Table*> mTable{nullptr};
    std::atomic<UInt32> mChangeCount{0};
    std::vector<std::unique_ptr<Table>> mTables;  // every table made; old ones stay valid for readers
};

// An input or output element: parameters plus a stream format.
class AUIOElement : public AUElement {
public:
    AUIOElement(AUBase* audioUnit, const CAStreamBasicDescription& format)
        : AUElement(audioUnit), mStreamFormat(format) {}
    const CAStreamBasicDescription& GetStreamFormat() const { return mStreamFormat; }
    void SetStreamFormat(const CAStreamBasicDescription& format) { mStreamFormat = format; }
    UInt32 NumberChannels() const { return mStreamFormat.NumberChannels(); }

private:
    CAStreamBasicDescription mStreamFormat;
};
class AUInputElement : public AUIOElement {
public:
    using AUIOElement::AUIOElement;
};
class AUOutputElement : public AUIOElement {
public:
    using AUIOElement::AUIOElement;
};

class AUBase {
public:
    static constexpr UInt32 kDefaultMaxFramesPerSlice = 1156;
    static constexpr UInt32 kMaxListeners = 32;

    AUBase(ComponentInstance inInstance, UInt32 numInputElements, UInt32 numOutputElements,
           UInt32 numGroupElements = 0);
    virtual ~AUBase();
    AUBase(const AUBase&) = delete;
    AUBase& operator=(const AUBase&) = delete;

    // After the constructor / before the destructor, from the component entry.
    virtual void PostConstructor() {}
    virtual void PreDestructor();

    // Serves every selector except open and close.
    static ComponentResult ComponentEntryDispatch(ComponentParameters* params, AUBase* This);
    // The render selector alone, checked as ComponentEntryDispatch checks it (params non-null).
    // Inline: the component entry answers the one selector called per slice without a call
    // through the switch over the others, for a class that leaves the dispatch to this base.
    static ComponentResult RenderEntryDispatch(ComponentParameters* params, AUBase* This) {
        auto* p = static_cast<AudioUnitRenderParams*>(params->params);
        if (!p || params->paramSize < sizeof(AudioUnitRenderParams) || !p->ioActionFlags || !p->inTimeStamp ||
            !p->ioData)
            return paramErr;
        return This->DoRender(*p->ioActionFlags, *p->inTimeStamp, p->inOutputBusNumber, p->inNumberFrames, *p->ioData);
    }
    template <class Class>
    static constexpr bool DispatchesAsBase() {
        if constexpr (std::is_same_v<decltype(&Class::ComponentEntryDispatch),
                                     decltype(&AUBase::ComponentEntryDispatch)>)
            return &Class::ComponentEntryDispatch == &AUBase::ComponentEntryDispatch;
        else
            return false;
    }

    // ---- life cycle
    ComponentResult DoInitialize();
    void DoCleanup();
    bool IsInitialized() const { return mInitialized; }
    virtual ComponentResult Initialize() { return noErr; }
    virtual void Cleanup() {}
    virtual ComponentResult Reset(AudioUnitScope inScope, AudioUnitElement inElement);
    virtual ComponentResult Version() { return 0x00010000; }

    // ---- properties (subclasses answer their own ids and hand the rest to the base)
    virtual ComponentResult GetPropertyInfo(AudioUnitPropertyID inID, AudioUnitScope inScope,
                                            AudioUnitElement inElement, UInt32& outDataSize, Boolean& outWritable);
    virtual ComponentResult GetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                                        void* outData);
    virtual ComponentResult SetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                                        const void* inData, UInt32 inDataSize);
    // Tells property listeners and event listeners, synchronously on the calling thread (which
    // may be the render thread: listeners must not block).
    void PropertyChanged(AudioUnitPropertyID inID, AudioUnitScope inScope, AudioUnitElement inElement);

    // ---- parameters (global scope, element 0)
    virtual ComponentResult GetParameterInfo(AudioUnitScope inScope, AudioUnitParameterID inParameterID,
                                             AudioUnitParameterInfo& outParameterInfo);
    virtual ComponentResult GetParameterValueStrings(AudioUnitScope inScope, AudioUnitParameterID inParameterID,
                                                     CFArrayRef* outStrings);
    virtual ComponentResult GetParameter(AudioUnitParameterID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                                         AudioUnitParameterValue& outValue);
    virtual ComponentResult SetParameter(AudioUnitParameterID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                                         AudioUnitParameterValue inValue, UInt32 inBufferOffsetInFrames);
    AUElement* Globals() { return &mGlobals; }
    const AUElement* Globals() const { return &mGlobals; }
    // Fills the name field (52 bytes, NUL-terminated UTF-8) and the string object of a parameter
    // info from one string; sets kAudioUnitParameterFlag_HasCFNameString.
    static void FillInParameterName(AudioUnitParameterInfo& info, CFStringRef name, bool shouldRelease);
    // Tells every event listener that a parameter changed (value read now), skipping nobody.
    void NotifyParameterChanged(AudioUnitParameterID inID);

    // ---- state
    // A new mutable dictionary: "version", "type", "subtype", "manufacturer", "data" (the
    // parameters), "name" (the present preset's name). The caller releases it.
    virtual ComponentResult SaveState(CFPropertyListRef* outData);
    // Checks the whole dictionary (kind, identity of this unit, every key's type and length, every
    // value finite) before changing anything; refuses with kAudioUnitErr_InvalidPropertyValue
    // otherwise. Values beyond a parameter's declared range are clamped into it. A subclass that
    // restores more checks its own part first and applies it only after this returns noErr.
    virtual ComponentResult RestoreState(CFPropertyListRef inData);

    // ---- presets
    // outData NULL: only says whether factory presets exist (noErr) or not.
    virtual ComponentResult GetPresets(CFArrayRef* outData) const;
    virtual OSStatus NewFactoryPresetSet(const AUPreset& inNewFactoryPreset);
    // Makes the given preset the present one (name retained).
    void SetAFactoryPresetAsCurrent(const AUPreset& inPreset);
    AUPreset GetCurrentPreset() const { return mCurrentPreset; }  // not retained

    // ---- elements and formats
    UInt32 GetNumberOfInputs() const { return (UInt32)mInputs.size(); }
    UInt32 GetNumberOfOutputs() const { return (UInt32)mOutputs.size(); }
    // Throws kAudioUnitErr_InvalidElement when the element does not exist. Inline: the render
    // path asks for them on every call.
    AUInputElement* GetInput(AudioUnitElement inElement) {
        if (inElement >= mInputs.size()) throw(int) kAudioUnitErr_InvalidElement;
        return mInputs[inElement].get();
    }
    AUOutputElement* GetOutput(AudioUnitElement inElement) {
        if (inElement >= mOutputs.size()) throw(int) kAudioUnitErr_InvalidElement;
        return mOutputs[inElement].get();
    }
    AUIOElement* GetIOElement(AudioUnitScope inScope, AudioUnitElement inElement);  // throws likewise
    const CAStreamBasicDescription& GetStreamFormat(AudioUnitScope inScope, AudioUnitElement inElement);
    Float64 GetSampleRate();  // of output element 0 (or input 0 when the unit has no output)
    virtual bool ValidFormat(AudioUnitScope inScope, AudioUnitElement inElement,
                             const CAStreamBasicDescription& inNewFormat);
    virtual bool StreamFormatWritable(AudioUnitScope inScope, AudioUnitElement inElement);
    virtual ComponentResult ChangeStreamFormat(AudioUnitScope inScope, AudioUnitElement inElement,
                                               const CAStreamBasicDescription& inPrevFormat,
                                               const CAStreamBasicDescription& inNewFormat);
    // Channel configurations; 0 means "any equal input and output count".
    virtual UInt32 SupportedNumChannels(const AUChannelInfo** outInfo);
    UInt32 GetMaxFramesPerSlice() const { return mMaxFramesPerSlice; }

    // ---- latency, tail, views
    virtual Float64 GetLatency() { return 0.0; }
    virtual Float64 GetTailTime() { return 0.0; }
    virtual bool SupportsTail() { return false; }
    virtual int GetNumCustomUIComponents() { return 0; }
    virtual void GetUIComponentDescs(ComponentDescription* /*inDescArray*/) {}

    // ---- rendering
    // Checks and then renders one slice into ioData (output element 0). Inline, as above.
    ComponentResult DoRender(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& inTimeStamp,
                             UInt32 inBusNumber, UInt32 inNumberFrames, AudioBufferList& ioData) {
        if (!mInitialized) return kAudioUnitErr_Uninitialized;
        if (inBusNumber >= mOutputs.size()) return kAudioUnitErr_InvalidElement;
        if (inNumberFrames > mMaxFramesPerSlice) return kAudioUnitErr_TooManyFramesToProcess;
        const UInt32 channels = mOutputs[inBusNumber]->NumberChannels();
        if (ioData.mNumberBuffers != channels) return kAudioUnitErr_FormatNotSupported;
        for (UInt32 i = 0; i < channels; ++i) {
            const AudioBuffer& b = ioData.mBuffers[i];
            if (b.mNumberChannels > 1) return kAudioUnitErr_FormatNotSupported;
            if (b.mData && b.mDataByteSize < inNumberFrames * sizeof(Float32)) return kAudioUnitErr_FormatNotSupported;
        }
        ComponentResult r = RenderBus(ioActionFlags, inTimeStamp, inBusNumber, inNumberFrames, ioData);
        ClearScheduledParameters();
        return r;
    }
    virtual ComponentResult RenderBus(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& inTimeStamp,
                                      UInt32 inBusNumber, UInt32 inNumberFrames, AudioBufferList& ioData);
    // Fills `list` (buffers already pointing at memory for inNumberFrames) from the input callback.
    // Inline: every render call of an effect comes through here.
    ComponentResult PullInput(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& inTimeStamp,
                              UInt32 inNumberFrames, AudioBufferList& list) {
        if (!mRenderCallback.inputProc) return kAudioUnitErr_NoConnection;
        const UInt32 n = list.mNumberBuffers;
        AudioUnitRenderActionFlags f = ioActionFlags;
        OSStatus r =
            mRenderCallback.inputProc(mRenderCallback.inputProcRefCon, &f, &inTimeStamp, 0, inNumberFrames, &list);
        if (r != noErr) return r;
        if (list.mNumberBuffers != n) return kAudioUnitErr_FormatNotSupported;
        const UInt32 bytes = inNumberFrames * (UInt32)sizeof(Float32);
        for (UInt32 i = 0; i < n; ++i)
            if (!list.mBuffers[i].mData || list.mBuffers[i].mDataByteSize < bytes)
                return kAudioUnitErr_FormatNotSupported;
        ioActionFlags = (ioActionFlags & ~(AudioUnitRenderActionFlags)kAudioUnitRenderAction_OutputIsSilence) |
                        (f & kAudioUnitRenderAction_OutputIsSilence);
        return noErr;
    }
    bool HasInputCallback() const { return mRenderCallback.inputProc != nullptr; }
    virtual ComponentResult ScheduleParameters(const AudioUnitParameterEvent* inEvents, UInt32 inNumEvents);
    virtual ComponentResult MIDIEvent(UInt32 inStatus, UInt32 inData1, UInt32 inData2, UInt32 inOffsetSampleFrame);

    // ---- host
    // The host's beat and tempo; kAudioUnitErr_CannotDoInCurrentContext without a callback.
    OSStatus CallHostBeatAndTempo(Float64* outCurrentBeat, Float64* outCurrentTempo);
    ComponentInstance GetComponentInstance() const { return mComponentInstance; }
    const ComponentDescription& GetComponentDescription() const { return mComponentDescription; }
    void SetComponentDescription(const ComponentDescription& desc) { mComponentDescription = desc; }

    // ---- event listeners (the boundary's own registration)
    ComponentResult AddEventListener(TamblorAUEventProc proc, void* refCon);
    ComponentResult RemoveEventListener(TamblorAUEventProc proc, void* refCon);
    void NotifyEvent(const AudioUnitEvent& event, void* senderListener, void* senderObject);

protected:
    // Declares `id` as a read-only 4-byte property of any scope that reads *count: the channel
    // count a unit's view asks for. Call once, from the constructor; `count` lives as long as the unit.
    void DeclareChannelCountProperty(AudioUnitPropertyID id, const UInt32* count) {
        mChannelCountProperty = id;
        mChannelCount = count;
    }
    // Called after a stream format or the maximum frame count changed while initialised, and by
    // DoInitialize: (re)allocates the render buffers.
    virtual void ReallocateBuffers() {}
    virtual void SetMaxFramesPerSlice(UInt32 nFrames);
    // Applies the scheduled events that fall in [sliceStart, sliceEnd) of a buffer of `frames`
    // (ramps: their value at sliceStart).
    void ApplyScheduledParameters(UInt32 sliceStart, UInt32 sliceEnd, UInt32 frames);
    // The offsets within [1, frames) where a scheduled event starts or ends, ascending.
    UInt32 ScheduledSplitPoints(UInt32 frames, UInt32* points, UInt32 capacity) const;
    bool HasScheduledParameters() const { return mNumScheduled != 0; }
    void ClearScheduledParameters() { mNumScheduled = 0; }

    HostCallbackInfo mHostCallbackInfo{};
    AURenderCallbackStruct mRenderCallback{};
    ComponentInstance mComponentInstance;

private:
    ComponentResult DispatchGetPropertyInfo(AudioUnitPropertyID, AudioUnitScope, AudioUnitElement, UInt32*, Boolean*);
    ComponentResult DispatchGetProperty(AudioUnitPropertyID, AudioUnitScope, AudioUnitElement, void*, UInt32*);
    ComponentResult DispatchSetProperty(AudioUnitPropertyID, AudioUnitScope, AudioUnitElement, const void*, UInt32);
    ComponentResult SetStreamFormatProperty(AudioUnitScope, AudioUnitElement, const AudioStreamBasicDescription&);
    ComponentResult SetPresentPreset(const AUPreset& preset);
    void NotifyAllParameters();
    ComponentResult AddPropertyListener(AudioUnitPropertyID, AudioUnitPropertyListenerProc, void*);
    ComponentResult RemovePropertyListener(AudioUnitPropertyID, AudioUnitPropertyListenerProc, void*);

    struct ListenerSlot {
        std::atomic<bool> used{false};
        AudioUnitPropertyID id = 0;  // property listeners only
        void* proc = nullptr;
        void* refCon = nullptr;
    };
    // Listeners are called from any thread without a lock; removal waits until no call runs.
    void WaitForNotifiers() const;

    AUElement mGlobals;
    std::vector<std::unique_ptr<AUInputElement>> mInputs;
    std::vector<std::unique_ptr<AUOutputElement>> mOutputs;
    bool mInitialized = false;
    UInt32 mInitializedIn = 0, mInitializedOut = 0;
    Float64 mInitializedRate = 0;
    UInt32 mMaxFramesPerSlice = kDefaultMaxFramesPerSlice;
    ComponentDescription mComponentDescription{};
    AUPreset mCurrentPreset{-1, nullptr};
    ListenerSlot mPropertyListeners[kMaxListeners];
    ListenerSlot mEventListeners[kMaxListeners];
    mutable std::atomic<int> mNotifiersRunning{0};
    AudioUnitPropertyID mChannelCountProperty = 0;
    const UInt32* mChannelCount = nullptr;  // null: no channel-count property
    static constexpr UInt32 kMaxScheduled = 256;
    AudioUnitParameterEvent mScheduled[kMaxScheduled];
    UInt32 mNumScheduled = 0;
};
