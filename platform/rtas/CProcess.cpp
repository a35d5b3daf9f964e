/*
 * Keeps the state of one plug-in instance and carries control changes between the host, the stored
 * values and the plug-in's hooks. Attach must come first, as it supplies the group, type and host
 * interface that the other services read. Edits by the user and changes from the host meet in
 * ChangeControl and differ only in whether the host is told. Saved state travels as a record:
 * WriteChunkRecord and ReadChunkRecord handle the header, while the chunk hooks handle the data
 * behind it.
 */
#include "CProcess.h"

#include <algorithm>
#include <cstring>

#include "CEffectGroup.h"
#include "CEffectTypeRTAS.h"

namespace {

constexpr OSType kBypassID = FourCC("bypa");
constexpr uint32_t kChunkFormatVersion = 1;
constexpr const char* kControlsStateName = "Complete Controls State";

// Writing byte by byte gives the same record on machines of either byte order.
void putBE(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}
uint32_t getBE(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

}  // namespace

CProcess::CProcess() = default;
CProcess::~CProcess() = default;

// Calling this again keeps the existing view. A plug-in that does not override createView gets
// kRTASErrNotSupported.
int32_t CProcess::CreateHostView() {
    if (hostView_) return kRTASNoErr;
    hostView_.reset(createView());
    return hostView_ ? kRTASNoErr : kRTASErrNotSupported;
}

void CProcess::DeleteHostView() { hostView_.reset(); }

void CProcess::Attach(CEffectGroup* group, CEffectTypeRTAS* type, int32_t sampleRate, const RTASHostInterface* host,
                      int32_t instance) {
    group_ = group;
    type_ = type;
    SetSampleRate(sampleRate);
    instance_ = instance;
    hasHost_ = false;
    // Cleared first, so that fields a shorter host record does not reach are null, which is what
    // the callback checks below test for.
    host_ = RTASHostInterface{};
    if (host && host->size > 0) {
        // A host built against a shorter record gives only its own fields; the rest stay null.
        std::memcpy(&host_, host, std::min<size_t>(size_t(host->size), sizeof host_));
        host_.size = int32_t(sizeof host_);
        hasHost_ = true;
    }
}

// The result of MIDIStartUp is not passed on, so a process without a host interface still becomes
// started and reports success.
int32_t CProcess::prepareHostTempo() {
    MIDIStartUp();
    return RealTimeStartUp();
}

int32_t CProcess::MIDIStartUp() { return hasHost_ ? kRTASNoErr : kRTASErrHostTooOld; }

int32_t CProcess::RealTimeStartUp() {
    started_ = true;
    return kRTASNoErr;
}

// Adding a second node deletes the first, so pointers from an earlier GetMIDINode do not survive
// this call.
void CProcess::AddMIDINode(CEffectMIDIRTASBufferedNode* node) { midiNode_.reset(node); }

int32_t CProcess::getLatency(int32_t* samples) {
    *samples = 0;
    return kRTASNoErr;
}

int32_t CProcess::setControlHighliteInfo(int32_t, bool, int32_t) { return kRTASNoErr; }

int32_t CProcess::AddControl(CPluginControl* control) {
    if (!control) return 0;
    controls_.emplace_back(control);
    int32_t index = int32_t(controls_.size());
    // The first on/off control with this id becomes the bypass and later ones are ignored. Index 0
    // means there is none, which GetControl turns into null for IsBypassed.
    if (control->GetID() == kBypassID && control->GetKind() == kRTASControlOnOff && !bypassIndex_) bypassIndex_ = index;
    return index;
}

CPluginControl* CProcess::GetControl(int32_t index) const {
    return index >= 1 && index <= int32_t(controls_.size()) ? controls_[size_t(index - 1)].get() : nullptr;
}

int32_t CProcess::GetControlValue(int32_t index, int32_t* value) const {
    CPluginControl* c = GetControl(index);
    if (!c || !value) return kRTASErrBadParam;
    *value = c->GetValue();
    return kRTASNoErr;
}

int32_t CProcess::GetControlDefaultValue(int32_t index, int32_t* value) const {
    CPluginControl* c = GetControl(index);
    if (!c || !value) return kRTASErrBadParam;
    *value = c->GetDefaultValue();
    return kRTASNoErr;
}

// The value is stored before the hooks run because updateControlValueInAlgorithm receives only the
// index and has to read the value back. The host and the graphic get the kept value, which can
// differ from the one passed in.
int32_t CProcess::ChangeControl(int32_t index, int32_t value, bool userEdit) {
    CPluginControl* c = GetControl(index);
    if (!c) return kRTASErrBadParam;
    int32_t kept = c->SetValue(value);
    // Only user edits are reported; a change that came from the host is not sent back to it.
    if (userEdit && hasHost_ && host_.controlEdited && c->IsAutomatable())
        host_.controlEdited(host_.context, instance_, index, kept);
    updateControlValueInAlgorithm(index);
    updateControlGraphic(index, kept);
    return kRTASNoErr;
}

int32_t CProcess::SetControlValue(int32_t index, int32_t value) { return ChangeControl(index, value, true); }
int32_t CProcess::HostSetControlValue(int32_t index, int32_t value) { return ChangeControl(index, value, false); }

// A valid index succeeds even if the host gave no callback. The last argument is 1 here and 0 in
// ReleaseControl.
int32_t CProcess::TouchControl(int32_t index) {
    if (!GetControl(index)) return kRTASErrBadParam;
    if (hasHost_ && host_.controlTouched) host_.controlTouched(host_.context, instance_, index, 1);
    return kRTASNoErr;
}

int32_t CProcess::ReleaseControl(int32_t index) {
    if (!GetControl(index)) return kRTASErrBadParam;
    if (hasHost_ && host_.controlTouched) host_.controlTouched(host_.context, instance_, index, 0);
    return kRTASNoErr;
}

void CProcess::RunHostIdle() {
    if (hasHost_ && host_.idle) host_.idle(host_.context);
}

int16_t CProcess::GetNumChannels() const { return int16_t(GetNumOutputs()); }
int32_t CProcess::GetNumInputs() const { return type_ ? type_->GetInputChannels() : 0; }
int32_t CProcess::GetNumOutputs() const { return type_ ? type_->GetOutputChannels() : 0; }

bool CProcess::IsBypassed() const {
    CPluginControl* c = GetControl(bypassIndex_);
    return c && c->GetValue() >= 0;
}

int32_t CProcess::GetHostTempo(double* beatsPerMinute) const {
    if (!beatsPerMinute) return kRTASErrBadParam;
    // An interface that predates the tempo call is told apart from one that has the field but left
    // it null.
    if (!hasHost_ || host_.version < 2) return kRTASErrHostTooOld;
    if (!host_.getTempo) return kRTASErrNotSupported;
    return host_.getTempo(host_.context, beatsPerMinute);
}

double CHostTempoSource::GetTempo() const {
    double bpm = 0;
    if (!process_ || process_->GetHostTempo(&bpm) != kRTASNoErr) return 0;
    return bpm;
}

// ---- chunks

void CProcess::DefineChunk(OSType chunkID, const char* name) {
    // The controls state belongs to the library and GetChunkIDs lists it first, so it cannot be
    // redefined. Defining another id twice only replaces its name.
    if (chunkID == RTAS_CONTROLS_STATE_CHUNK) return;
    for (auto& c : chunks_)
        if (c.first == chunkID) {
            c.second = name ? name : "";
            return;
        }
    chunks_.emplace_back(chunkID, name ? name : "");
}

std::vector<OSType> CProcess::GetChunkIDs() const {
    std::vector<OSType> ids{RTAS_CONTROLS_STATE_CHUNK};
    for (const auto& c : chunks_) ids.push_back(c.first);
    return ids;
}

std::string CProcess::GetChunkName(OSType chunkID) const {
    if (chunkID == RTAS_CONTROLS_STATE_CHUNK) return kControlsStateName;
    for (const auto& c : chunks_)
        if (c.first == chunkID) return c.second;
    return "";
}

// The controls state: a count, then (control id, value) for every control in index order, big-endian.
int32_t CProcess::getChunkSize(OSType chunkID, int32_t* recordSize) {
    // The three chunk hooks answer only for the controls state, so a plug-in with chunks of its
    // own has to override them. Three controls make a record of 56 + 4 + 24 = 84 bytes.
    if (chunkID != RTAS_CONTROLS_STATE_CHUNK) return kRTASErrUnknownChunk;
    *recordSize = kChunkHeaderSize + 4 + 8 * GetNumControls();
    return kRTASNoErr;
}

int32_t CProcess::getChunk(OSType chunkID, uint8_t* data, int32_t dataSize) {
    if (chunkID != RTAS_CONTROLS_STATE_CHUNK) return kRTASErrUnknownChunk;
    int32_t n = GetNumControls();
    // The size must match exactly, 28 bytes for three controls. WriteChunkRecord derives it from
    // getChunkSize, so an override of one hook must agree with the other.
    if (dataSize != 4 + 8 * n) return kRTASErrBufferTooSmall;
    putBE(data, uint32_t(n));
    for (int32_t i = 0; i < n; ++i) {
        const CPluginControl* c = controls_[size_t(i)].get();
        putBE(data + 4 + 8 * i, c->GetID());
        putBE(data + 8 + 8 * i, uint32_t(c->GetValue()));
    }
    return kRTASNoErr;
}

int32_t CProcess::setChunk(OSType chunkID, const uint8_t* data, int32_t dataSize) {
    if (chunkID != RTAS_CONTROLS_STATE_CHUNK) return kRTASErrUnknownChunk;
    if (dataSize < 4) return kRTASErrBadChunk;
    uint32_t count = getBE(data);
    // A chunk may hold fewer controls than the process has; those it leaves out keep their values.
    // Limiting count first bounds the reserve below, and the exact size test keeps every read
    // inside data.
    if (count == 0 || count > uint32_t(GetNumControls()) || int64_t(dataSize) != 4 + 8 * int64_t(count))
        return kRTASErrBadChunk;
    // Check everything before changing anything: a refused chunk leaves every control as it was.
    std::vector<std::pair<int32_t, int32_t>> changes;
    changes.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        OSType id = getBE(data + 4 + 8 * i);
        int32_t value = int32_t(getBE(data + 8 + 8 * i));
        int32_t index = 0;
        // Matching by id rather than position lets a chunk load after controls were reordered or
        // added. If two controls share an id, the first is used.
        for (int32_t k = 1; k <= GetNumControls(); ++k)
            if (GetControl(k)->GetID() == id) {
                index = k;
                break;
            }
        if (!index) return kRTASErrWrongPlugIn;
        for (const auto& c : changes)
            if (c.first == index) return kRTASErrBadChunk;
        changes.emplace_back(index, value);
    }
    beginControlsUpdate();
    // Going through the host path stores and applies each value without reporting it as a user
    // edit.
    for (const auto& c : changes) HostSetControlValue(c.first, c.second);
    endControlsUpdate();
    return kRTASNoErr;
}

// Record header (big-endian): record size, manufacturer, product, chunk id, format version, data size,
// then the chunk's name in 32 bytes.
int32_t CProcess::WriteChunkRecord(OSType chunkID, uint8_t* record, int32_t capacity, int32_t* written) {
    *written = 0;
    int32_t size = 0;
    int32_t err = getChunkSize(chunkID, &size);
    if (err) return err;
    // An overridden hook may report a size without the header, which would make the data size
    // below negative.
    if (size < kChunkHeaderSize) return kRTASErrInternal;
    if (!record || capacity < size) return kRTASErrBufferTooSmall;
    std::memset(record, 0, size_t(kChunkHeaderSize));
    putBE(record, uint32_t(size));
    putBE(record + 4, group_ ? group_->GetManufacturer() : 0);
    putBE(record + 8, type_ ? type_->GetProductCode() : 0);
    putBE(record + 12, chunkID);
    putBE(record + 16, kChunkFormatVersion);
    putBE(record + 20, uint32_t(size - kChunkHeaderSize));
    std::string name = GetChunkName(chunkID);
    // At most 31 bytes are copied into the cleared 32-byte field, so the name always ends with a
    // zero.
    std::memcpy(record + 24, name.data(), std::min<size_t>(name.size(), 31));
    err = getChunk(chunkID, record + kChunkHeaderSize, size - kChunkHeaderSize);
    // On failure written stays 0, though the header is already in the caller's buffer.
    if (err) return err;
    *written = size;
    return kRTASNoErr;
}

int32_t CProcess::ReadChunkRecord(OSType chunkID, const uint8_t* record, int32_t size) {
    if (!record || size < kChunkHeaderSize) return kRTASErrBadChunk;
    // Both stored sizes must agree with the bytes given, so a cut or padded record is refused
    // before setChunk sees it. For an 84-byte record they are 84 and 28.
    if (getBE(record) != uint32_t(size) || getBE(record + 20) != uint32_t(size - kChunkHeaderSize))
        return kRTASErrBadChunk;
    if (getBE(record + 16) != kChunkFormatVersion) return kRTASErrBadChunk;
    if (getBE(record + 4) != (group_ ? group_->GetManufacturer() : 0) ||
        getBE(record + 8) != (type_ ? type_->GetProductCode() : 0) || getBE(record + 12) != chunkID)
        return kRTASErrWrongPlugIn;
    return setChunk(chunkID, record + kChunkHeaderSize, size - kChunkHeaderSize);
}
