/*
 * Holds the one loaded plug-in group with its processes and serves the host's numbered requests on
 * them. RTASNewPlugIn must succeed before RTASDispatch does anything but report kRTASErrNotLoaded,
 * and RTASClosePlugIn ends the cycle so that a new load can follow. A request passes through
 * guarded into dispatch, which checks the record's size, turns its handle into a process and calls
 * the matching service or hook. Processes live in a fixed table of atomic slots, and the host sees
 * them only as integer handles.
 */
#include "RTASLibrary.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "CEffectGroup.h"
#include "CEffectTypeRTAS.h"
#include "CProcess.h"
#include "RTASViewPort.h"  // the plug-in window in a host window

namespace {

// Both the table size and the modulus that packs a slot into a handle, so makeHandle and
// findProcess depend on the same number.
constexpr int32_t kMaxProcesses = 256;
constexpr int32_t kMaxChunkBytes = 64 << 20;
constexpr int32_t kMaxFrames = 1 << 20;
constexpr int16_t kBundleResourceFile = 1;

// The slots own their processes as raw pointers, freed by deleteProcess or RTASClosePlugIn. The
// generation counters are not reset on close, so handles from before a reload do not match the new
// processes.
struct Library {
    std::unique_ptr<CEffectGroup> group;
    std::string bundlePath;
    std::atomic<CProcess*> slots[kMaxProcesses]{};
    int32_t generation[kMaxProcesses]{};
    int16_t currentResourceFile = 0;
};

// Built on first use, so it does not depend on the order in which static objects are initialized.
Library& lib() {
    static Library l;
    return l;
}

// Handles carry the slot and a generation, so a stale handle never reaches a newer process in the same slot.
int32_t makeHandle(int32_t slot, int32_t gen) { return (gen % 0x7FFFFF + 1) * kMaxProcesses + slot; }

// Slot 3 in its first use has generation 1 and handle (1 + 1) * 256 + 3 = 515; 515 % 256 finds
// slot 3 again. The highest handle, 0x7FFFFF * 256 + 255, just fits int32_t, and none is below
// 256. Comparing the whole handle with the process's own is what rejects a stale one.
CProcess* findProcess(int32_t handle) {
    if (handle <= 0) return nullptr;
    int32_t slot = handle % kMaxProcesses;
    Library& l = lib();
    CProcess* p = l.slots[slot].load(std::memory_order_acquire);
    return p && p->GetInstance() == handle ? p : nullptr;
}

// Cuts text that does not fit and always writes the closing zero. The size must be at least 1, or
// size - 1 would wrap around.
void copyText(char* dst, size_t size, const std::string& src) {
    size_t n = std::min(size - 1, src.size());
    std::memcpy(dst, src.data(), n);
    dst[n] = 0;
}

// The caller must set the size field to exactly this struct's size. A null or differently sized
// record gives null, which the cases report as kRTASErrBadParam.
template <typename T>
T* record(void* p) {
    T* r = static_cast<T*>(p);
    return r && r->size == int32_t(sizeof(T)) ? r : nullptr;
}

// A null record gives a null process, so a case can test the process alone and then look at the
// record to choose between a bad parameter and a bad instance.
template <typename T>
CProcess* processOf(T* r) {
    return r ? findProcess(r->instance) : nullptr;
}

// Sets the process up completely before it enters the table. Until then the unique_ptr owns it, so
// an exception from a hook destroys it and leaves the slot free.
int32_t createProcess(RTASCreateProcess* r) {
    Library& l = lib();
    CEffectTypeRTAS* type = l.group->GetType(r->typeIndex);
    if (!type || !type->GetProcessFactory()) return kRTASErrBadParam;
    if (r->sampleRate <= 0 || r->sampleRate > 10000000) return kRTASErrBadParam;
    int32_t slot = -1;
    for (int32_t i = 0; i < kMaxProcesses && slot < 0; ++i)
        if (!l.slots[i].load()) slot = i;
    // A full table is reported as out of memory, before the factory runs.
    if (slot < 0) return kRTASErrOutOfMemory;
    std::unique_ptr<CProcess> p(type->GetProcessFactory()());
    if (!p) return kRTASErrInternal;
    // The counter moves on even if a later step throws, so that handle is not given to the next
    // process in the slot.
    int32_t handle = makeHandle(slot, ++l.generation[slot]);
    // Attached before buildControls, so the hooks can already read the type, sample rate and host
    // interface.
    p->Attach(l.group.get(), type, r->sampleRate, r->host, handle);
    p->buildControls();
    // The controls' starting values reach the algorithm before anything else, so the plug-in starts where
    // the host's controls say it is.
    p->beginControlsUpdate();
    for (int32_t k = 1; k <= p->GetNumControls(); ++k) p->updateControlValueInAlgorithm(k);
    p->endControlsUpdate();
    p->prepareHostTempo();
    r->instance = handle;
    // The release store pairs with the acquire load in findProcess: a thread that sees the pointer
    // also sees the finished set-up.
    l.slots[slot].store(p.release(), std::memory_order_release);
    return kRTASNoErr;
}

// The slot is emptied first, so new lookups fail while the window closes and the process is
// destroyed. A call that already holds the pointer is not waited for, so the host must have
// finished its calls on this process.
int32_t deleteProcess(int32_t handle) {
    CProcess* p = findProcess(handle);
    if (!p) return kRTASErrBadInstance;
    lib().slots[handle % kMaxProcesses].store(nullptr, std::memory_order_release);
    RTASReleaseViewPort(p);  // a window still open closes before its process goes
    delete p;
    return kRTASNoErr;
}

int32_t render(RTASRender* r) {
    CProcess* p = processOf(r);
    if (!p) return kRTASErrBadInstance;
    if (r->frames < 0 || r->frames > kMaxFrames) return kRTASErrBadParam;
    int32_t ins = p->GetNumInputs(), outs = p->GetNumOutputs();
    // A null array is accepted when the type has no channels on that side; otherwise every channel
    // needs a buffer, checked before the plug-in runs.
    if ((ins && !r->inputs) || (outs && !r->outputs)) return kRTASErrBadParam;
    for (int32_t i = 0; i < ins; ++i)
        if (!r->inputs[i]) return kRTASErrBadParam;
    for (int32_t i = 0; i < outs; ++i)
        if (!r->outputs[i]) return kRTASErrBadParam;
    p->renderAudio(const_cast<float**>(r->inputs), const_cast<float**>(r->outputs), r->frames);
    // Posted MIDI events serve one render only. Without this the next block would find them again.
    if (CEffectMIDIRTASBufferedNode* node = p->GetMIDINode()) node->Clear();
    return kRTASNoErr;
}

int32_t controlInfo(RTASControlInfo* r) {
    CProcess* p = processOf(r);
    if (!p) return kRTASErrBadInstance;
    CPluginControl* c = p->GetControl(r->index);
    if (!c) return kRTASErrBadParam;
    r->id = c->GetID();
    r->kind = c->GetKind();
    r->min = c->GetMin();
    r->max = c->GetMax();
    r->step = c->GetStep();
    r->numSteps = c->GetNumSteps();
    r->defaultValue = c->GetDefaultValue();
    r->value = c->GetValue();
    r->automatable = c->IsAutomatable();
    copyText(r->name, sizeof r->name, c->GetName());
    return kRTASNoErr;
}

int32_t chunk(int32_t selector, RTASChunk* r) {
    CProcess* p = processOf(r);
    if (!p) return kRTASErrBadInstance;
    // The size query leaves dataSize as it was when the hook fails.
    if (selector == kRTASSelGetChunkSize) {
        int32_t size = 0;
        int32_t err = p->getChunkSize(r->chunkID, &size);
        if (!err) r->dataSize = size;
        return err;
    }
    if (r->dataSize < 0 || (r->dataSize > 0 && !r->data)) return kRTASErrBadParam;
    if (selector == kRTASSelGetChunk) {
        int32_t written = 0;
        int32_t err = p->WriteChunkRecord(r->chunkID, static_cast<uint8_t*>(r->data), r->dataSize, &written);
        // The record reports the bytes really written, so dataSize becomes 0 after any failure in
        // WriteChunkRecord, even a buffer that was too small. The host has to ask for the size
        // again or remember it.
        r->dataSize = written;
        return err;
    }
    if (r->dataSize > kMaxChunkBytes) return kRTASErrBadChunk;
    // Restoring works only for the controls state and for ids the plug-in named with DefineChunk.
    // Checking here gives kRTASErrUnknownChunk before the header is compared.
    bool known = false;
    for (OSType id : p->GetChunkIDs()) known |= id == r->chunkID;
    if (!known) return kRTASErrUnknownChunk;
    return p->ReadChunkRecord(r->chunkID, static_cast<const uint8_t*>(r->data), r->dataSize);
}

int32_t dispatch(int32_t selector, void* rec) {
    Library& l = lib();
    if (!l.group) return kRTASErrNotLoaded;
    switch (selector) {
    case kRTASSelGetGroupInfo: {
        auto* r = record<RTASGroupInfo>(rec);
        if (!r) return kRTASErrBadParam;
        CEffectGroup& g = *l.group;
        r->manufacturer = g.GetManufacturer();
        r->version = g.GetVersion();
        r->numTypes = g.GetNumTypes();
        r->wantsMIDI = g.WantsMIDI();
        const auto& props = g.GetProperties();
        // The record holds 16 properties; any beyond that are dropped, and the count gives those
        // copied, not those the group has.
        r->numProperties = int32_t(std::min<size_t>(props.size(), 16));
        std::copy_n(props.begin(), r->numProperties, r->properties);
        copyText(r->makerName, sizeof r->makerName, g.GetMakerName());
        copyText(r->names, sizeof r->names, g.GetPlugInNames());
        copyText(r->viewNames, sizeof r->viewNames, g.GetViewNames());
        return kRTASNoErr;
    }
    case kRTASSelGetTypeInfo: {
        auto* r = record<RTASTypeInfo>(rec);
        if (!r) return kRTASErrBadParam;
        CEffectTypeRTAS* t = l.group->GetType(r->typeIndex);
        if (!t) return kRTASErrBadParam;
        r->productCode = t->GetProductCode();
        r->typeCode = t->GetTypeCode();
        r->thirdValue = t->GetThirdValue();
        r->optionWord = t->GetOptionWord();
        r->inputFormat = t->GetInputFormat();
        r->outputFormat = t->GetOutputFormat();
        r->formatThird = t->GetFormatThird();
        r->inputChannels = t->GetInputChannels();
        r->outputChannels = t->GetOutputChannels();
        const auto& props = t->GetProperties();
        r->numProperties = int32_t(std::min<size_t>(props.size(), 16));
        std::copy_n(props.begin(), r->numProperties, r->properties);
        copyText(r->names, sizeof r->names, t->GetTypeNames());
        copyText(r->pageTables, sizeof r->pageTables, t->GetPageTables());
        return kRTASNoErr;
    }
    case kRTASSelCreateProcess: {
        auto* r = record<RTASCreateProcess>(rec);
        return r ? createProcess(r) : kRTASErrBadParam;
    }
    case kRTASSelDeleteProcess: {
        auto* r = record<RTASInstance>(rec);
        return r ? deleteProcess(r->instance) : kRTASErrBadParam;
    }
    // These requests share one record, in which value is an input for some selectors and a result
    // for others.
    case kRTASSelGetNumControls:
    case kRTASSelSetControlValue:
    case kRTASSelGetControlValue:
    case kRTASSelGetLatency:
    case kRTASSelGetClip:
    case kRTASSelSetSampleRate:
    case kRTASSelTouchControl: {
        auto* r = record<RTASControlValue>(rec);
        if (!r) return kRTASErrBadParam;
        CProcess* p = processOf(r);
        if (!p) return kRTASErrBadInstance;
        switch (selector) {
        case kRTASSelGetNumControls: r->value = p->GetNumControls(); return kRTASNoErr;
        case kRTASSelSetControlValue: return p->HostSetControlValue(r->index, r->value);
        case kRTASSelGetControlValue: return p->GetControlValue(r->index, &r->value);
        case kRTASSelGetLatency: {
            int32_t samples = 0;
            int32_t err = p->getLatency(&samples);
            r->value = samples;
            return err;
        }
        // Reading the clip flag also clears it, so one clip is reported once.
        case kRTASSelGetClip: r->value = p->TakeClipped(); return kRTASNoErr;
        case kRTASSelSetSampleRate:
            if (r->value <= 0 || r->value > 10000000) return kRTASErrBadParam;
            p->SetSampleRate(r->value);
            return kRTASNoErr;
        // Only kRTASSelTouchControl arrives here: a value other than 0 begins the touch and 0 ends
        // it.
        default: return r->value ? p->TouchControl(r->index) : p->ReleaseControl(r->index);
        }
    }
    case kRTASSelGetControlInfo: {
        auto* r = record<RTASControlInfo>(rec);
        return r ? controlInfo(r) : kRTASErrBadParam;
    }
    case kRTASSelControlValueToText:
    case kRTASSelControlValueFromNumber: {
        auto* r = record<RTASControlText>(rec);
        if (!r) return kRTASErrBadParam;
        CProcess* p = processOf(r);
        if (!p) return kRTASErrBadInstance;
        CPluginControl* c = p->GetControl(r->index);
        if (!c) return kRTASErrBadParam;
        if (selector == kRTASSelControlValueFromNumber) {
            // Refused here because the continuous and discrete conversions would turn NaN into the
            // top of the range.
            if (std::isnan(r->number)) return kRTASErrBadParam;
            // Quantizing first makes the number and text below describe the value the control
            // would keep: on a discrete 0..4, 2.6 comes back as 3. Nothing is stored in the
            // control.
            r->value = c->Quantize(c->NumberToValue(r->number));
        }
        r->number = c->ValueToNumber(r->value);
        c->ValueToText(r->value, r->text, sizeof r->text);
        return kRTASNoErr;
    }
    case kRTASSelRender: {
        auto* r = record<RTASRender>(rec);
        return r ? render(r) : kRTASErrBadParam;
    }
    case kRTASSelGetMeters: {
        auto* r = record<RTASMeters>(rec);
        if (!r) return kRTASErrBadParam;
        CProcess* p = processOf(r);
        if (!p) return kRTASErrBadInstance;
        // Cleared beforehand, so channels the plug-in does not fill read 0.
        std::fill_n(r->values, RTAS_MAX_CHANNELS, 0);
        std::fill_n(r->clips, RTAS_MAX_CHANNELS, 0);
        // The hook's count is limited to the arrays, so the host can loop over it without leaving
        // them.
        r->count = std::clamp(p->getMeters(r->values, r->clips), 0, int32_t(RTAS_MAX_CHANNELS));
        return kRTASNoErr;
    }
    case kRTASSelGetChunkSize:
    case kRTASSelGetChunk:
    case kRTASSelSetChunk: {
        auto* r = record<RTASChunk>(rec);
        return r ? chunk(selector, r) : kRTASErrBadParam;
    }
    case kRTASSelIdle: {
        auto* r = record<RTASInstance>(rec);
        CProcess* p = processOf(r);
        if (!p) return r ? kRTASErrBadInstance : kRTASErrBadParam;
        p->doIdle();
        return kRTASNoErr;
    }
    case kRTASSelPostMIDI: {
        auto* r = record<RTASMIDI>(rec);
        if (!r || r->count < 0 || (r->count && !r->events)) return kRTASErrBadParam;
        CProcess* p = processOf(r);
        if (!p) return kRTASErrBadInstance;
        CEffectMIDIRTASBufferedNode* node = p->GetMIDINode();
        if (!node) return kRTASErrNotSupported;
        // A full success needs every event taken; if the node reports another number the host gets
        // an error, though some events may already be queued.
        return node->Post(r->events, r->count) == r->count ? kRTASNoErr : kRTASErrBufferTooSmall;
    }
    case kRTASSelSetViewPort: {
        auto* r = record<RTASViewPort>(rec);
        CProcess* p = processOf(r);
        if (!p) return r ? kRTASErrBadInstance : kRTASErrBadParam;
        RTASSetViewPort(p, r->port);  // builds and routes the view when the port is a host window
        return kRTASNoErr;
    }
    case kRTASSelGetViewRect: {
        auto* r = record<RTASRect>(rec);
        CProcess* p = processOf(r);
        if (!p) return r ? kRTASErrBadInstance : kRTASErrBadParam;
        // Starts empty, so an override that leaves the rectangle alone yields zeros rather than
        // stray values.
        PlugInRect rect{0, 0, 0, 0};
        p->getViewRect(&rect);
        r->top = rect.top;
        r->left = rect.left;
        r->bottom = rect.bottom;
        r->right = rect.right;
        return kRTASNoErr;
    }
    case kRTASSelSetControlHighlight: {
        auto* r = record<RTASHighlight>(rec);
        CProcess* p = processOf(r);
        if (!p) return r ? kRTASErrBadInstance : kRTASErrBadParam;
        if (!p->GetControl(r->index)) return kRTASErrBadParam;
        return p->setControlHighliteInfo(r->index, r->highlighted != 0, r->colour);
    }
    case kRTASSelChooseControl: {
        auto* r = record<RTASChoose>(rec);
        CProcess* p = processOf(r);
        if (!p) return r ? kRTASErrBadInstance : kRTASErrBadParam;
        // Index 0 means no control, as real ones start at 1. It is written back even when the hook
        // returns an error.
        int32_t index = 0;
        int32_t err = p->chooseControl(PlugInPoint{r->v, r->h}, &index);
        r->index = index;
        return err;
    }
    case kRTASSelCreateView:
    case kRTASSelDeleteView: {
        auto* r = record<RTASInstance>(rec);
        CProcess* p = processOf(r);
        if (!p) return r ? kRTASErrBadInstance : kRTASErrBadParam;
        if (selector == kRTASSelCreateView) return p->CreateHostView();
        // Succeeds with no view present, so deleting twice does no harm.
        p->DeleteHostView();
        return kRTASNoErr;
    }
    case kRTASSelDrawView: {
        auto* r = record<RTASRect>(rec);
        CProcess* p = processOf(r);
        if (!p) return r ? kRTASErrBadInstance : kRTASErrBadParam;
        // Drawing and mouse requests need an earlier kRTASSelCreateView; they do not make the view
        // themselves.
        CCustomView* v = p->GetHostView();
        if (!v) return kRTASErrNotSupported;
        v->draw(PlugInRect{r->top, r->left, r->bottom, r->right});
        return kRTASNoErr;
    }
    case kRTASSelMouseView: {
        auto* r = record<RTASViewMouse>(rec);
        CProcess* p = processOf(r);
        if (!p) return r ? kRTASErrBadInstance : kRTASErrBadParam;
        CCustomView* v = p->GetHostView();
        if (!v) return kRTASErrNotSupported;
        v->mouse(PlugInPoint{r->v, r->h});
        return kRTASNoErr;
    }
    default: return kRTASErrUnknownSelector;
    }
}

// No exception leaves the library: each becomes the host's error code.
template <typename F>
int32_t guarded(F&& f) {
    try {
        return f();
    } catch (const std::bad_alloc&) {
        return kRTASErrOutOfMemory;
    } catch (int32_t code) {
        // A thrown 0 would read as success to the host, so it becomes an internal error.
        return code ? code : kRTASErrInternal;
    } catch (long code) {
        // Handlers do not convert between integer types, so a thrown long needs its own.
        return code ? int32_t(code) : kRTASErrInternal;
    } catch (...) {
        return kRTASErrInternal;
    }
}

}  // namespace

int32_t RTASNewPlugIn(const char* bundlePath, int32_t abiVersion, CEffectGroup* (*groupFactory)()) {
    return guarded([&]() -> int32_t {
        Library& l = lib();
        // Checked before any state changes, so a host with another ABI version leaves the library
        // untouched.
        if (abiVersion != RTAS_ABI_VERSION) return kRTASErrAbiVersion;
        if (l.group) return kRTASErrAlreadyLoaded;
        l.bundlePath = bundlePath ? bundlePath : "";
        if (!groupFactory) return kRTASErrNoGroup;
        std::unique_ptr<CEffectGroup> group(groupFactory());
        if (!group) return kRTASErrNoGroup;
        // The group is initialized while still local. If this throws, it is destroyed and the
        // library stays unloaded, so the host may try again.
        group->initialize();
        l.group = std::move(group);
        return kRTASNoErr;
    });
}

int32_t RTASClosePlugIn() {
    return guarded([&]() -> int32_t {
        Library& l = lib();
        if (!l.group) return kRTASErrNotLoaded;
        for (auto& slot : l.slots) {
            // The exchange empties the slot before the process is destroyed, so a lookup made
            // during the clean-up does not find it.
            CProcess* p = slot.exchange(nullptr);
            if (p) RTASReleaseViewPort(p);  // a window still open closes before its process goes
            delete p;
        }
        // The group goes last because the processes hold plain pointers to it and to its types.
        l.group.reset();
        l.bundlePath.clear();
        return kRTASNoErr;
    });
}

int32_t RTASDispatch(int32_t selector, void* rec) {
    return guarded([&] { return dispatch(selector, rec); });
}

// Null while nothing is loaded. The pointer refers to the library's own string, so callers must
// not keep it past RTASClosePlugIn.
const char* RTASGetBundleRef() {
    Library& l = lib();
    return l.group ? l.bundlePath.c_str() : nullptr;
}

CProcess* RTASFindProcess(int32_t instance) { return findProcess(instance); }

// Returns the earlier setting for the caller to hand to RTASRestoreResourceFile, so pairs can
// nest: from 0, the outer call returns 0 and the inner 1, and restoring in reverse order ends at 0
// again.
int16_t RTASUseResourceFile() {
    Library& l = lib();
    int16_t previous = l.currentResourceFile;
    l.currentResourceFile = kBundleResourceFile;
    return previous;
}

void RTASRestoreResourceFile(int16_t previous) { lib().currentResourceFile = previous; }
