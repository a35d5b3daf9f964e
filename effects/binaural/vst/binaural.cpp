// The binaural effect: parameters, programs, MIDI controllers and the answers it gives a VST host.
#include "binaural.h"
#include "ProgramNames.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

using tamblor::hostthreads::load;
using tamblor::hostthreads::store;

namespace {

// Texts written straight into caller buffers stay within the 24 bytes every caller provides.
constexpr size_t kTextBytes = 24;

const char* const kParamNames[binaural::kNumParams] = {
    nullptr,         nullptr,         "gain",          "angle",         "midi lfo tempo",
    "lfo divide",    "filter number", "lfo speed",     "lfo position",  "point 1 value",
    "point 2 value", "point 3 value", "point 4 value", "point 5 value", "point 6 value",
    "point 7 value", "point 8 value", "point 1 time",  "point 2 time",  "point 3 time",
    "point 4 time",  "point 5 time",  "point 6 time",  "point 7 time",  "point 8 time",
};

bool isControl(VstInt32 index) { return index >= binaural::kGain && index <= binaural::kPointTime8; }

// The least time between two envelope points.
constexpr float kPointGap = 0.001f;

// Puts the times a program bracket gathered in order, first to last, as the parameters would take them: each
// at least a gap after the one before, as it now stands, and at most a gap before the next one's new time,
// tested in that order. Where the next time would put a point at or before the one before it (times equal or
// falling), the point goes a gap after the one before instead, or an equal share of what is left before the
// last point when that is less: the times always rise.
void orderTimes(float (&time)[8]) {
    time[0] = 0;
    time[7] = 1;
    for (int k = 1; k < 7; ++k) {
        const float before = time[k - 1];
        float t = time[k];
        if (t < before + kPointGap) t = before + kPointGap;
        if (t > time[k + 1] - kPointGap) t = time[k + 1] - kPointGap;
        if (!(t > before)) t = before + std::min(kPointGap, (1.0f - before) / float(8 - k));
        time[k] = t;
    }
}

}  // namespace

binaural::binaural(audioMasterCallback audioMaster) : AudioEffectX(audioMaster, kNumPrograms, kNumParams) {
    programs = new (std::nothrow) BinauralProgram[kNumPrograms];
    if (!programs) throw std::bad_alloc();
    for (int p = 0; p < kNumPrograms; ++p) {
        BinauralProgram& r = programs[p];
        std::memset(&r, 0, sizeof r);
        r.azimuth = 0.5f;
        r.lfoSync = 0;
        r.lfoDivide = 0;
        r.filterSet = 0;
        r.lfoSpeed = 0.5f;
        r.lfoPosition = 0;
        r.gain = 0.5f;
        for (int k = 0; k < 8; ++k) {
            r.pointTime[k] = float(k) / 7.0f;
            r.pointValue[k] = float(k) / 7.0f;
        }
        std::strcpy(r.name, tamblor::programs::kInitName);
    }
    inputPeak = leftPeak = rightPeak = vu = 0;
    lfoPosition = 0;

    setInitialDelay(kBlockSize);
    setNumInputs(1);
    setNumOutputs(2);
    hasVu();
    canMono();
    needIdle();
    canProcessReplacing();
    setUniqueID(CCONST('c', 'd', 'V', 'r'));
    programsAreChunks(true);

    if (!initDSP()) {
        delete[] programs;
        programs = nullptr;
        throw std::bad_alloc();
    }
    setProgram(0);
    updatePosition();

    bypass = false;
    std::fill_n(inputSpectrum, kFFTSize, 0.0f);
    std::fill_n(displayLeft, kFFTSize, 0.0f);
    std::fill_n(displayRight, kFFTSize, 0.0f);
    inputPeak = leftPeak = rightPeak = vu = 0;
}

binaural::~binaural() {
    freeDSP();
    delete[] programs;
}

void binaural::suspend() {
    std::fill_n(inputSpectrum, kFFTSize, 0.0f);
    std::fill_n(displayLeft, kFFTSize, 0.0f);
    std::fill_n(displayRight, kFFTSize, 0.0f);
    for (float* meter : {&inputPeak, &leftPeak, &rightPeak, &vu}) store(*meter, 0.0f);
}

void binaural::resume() { wantEvents(1); }

// A VST host tells the tempo only when asked. Under the RTAS shell the request comes back unanswered and
// the tempo the shell wrote stays.
void binaural::queryHostTempo() {
    const VstTimeInfo* info = getTimeInfo(kVstTempoValid);
    if (info && (info->flags & kVstTempoValid) && std::isfinite(info->tempo) && info->tempo > 0)
        hostTempo = float(info->tempo);
}

void binaural::processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) {
    if (load(lfoSync) > 0.5f) queryHostTempo();
    processSamples(inputs, outputs, sampleFrames, true);
}

void binaural::process(float** inputs, float** outputs, VstInt32 sampleFrames) {
    if (load(lfoSync) > 0.5f) queryHostTempo();
    processSamples(inputs, outputs, sampleFrames, false);
}

// ---- requests from any thread
//
// A host may call from its interface thread while its audio thread plays and takes automation. Every call
// that changes the parameters or the program goes through one queue, in the order made, and is carried out
// by whichever thread finds the state free: at once by the caller, as a rule, or else by the thread holding
// the state, which looks again once it has let go. The audio thread holds the state only for the start of a
// block (and takes what waits then); it never waits for it, and no parameter set does. Chunks and program
// names, which only the interface side touches, wait for the state. On one thread every call is carried out
// as it is made, as if there were no queue.

void binaural::request(const Request& r) {
    if (!requests.push(r)) {
        // A full queue keeps only the latest value of each parameter, and the latest program, for the holder.
        if (r.kind == Request::kSet) {
            store(overflowValue[r.index], r.value);
            overflowed.mark(r.index);
        } else if (r.kind == Request::kProgram) {
            store(overflowProgram, r.index);
            overflowed.mark(kOverflowProgram);
        } else if (r.kind == Request::kEndProgram) {
            overflowed.mark(kOverflowEnd);
        }
    }
    requestsWaiting.store(true, std::memory_order_release);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    serveRequests();
}

// Carries out what waits, for as long as the state is free and requests keep coming.
void binaural::serveRequests() {
    while (stateLock.try_lock()) {
        takeRequests();
        stateLock.unlock();
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (!requestsWaiting.load(std::memory_order_relaxed)) return;
    }
}

// With the state held: the requests in order (up to `limit`, the rest left waiting), then what a full queue
// kept, in index order.
void binaural::takeRequests(int limit) {
    if (requestsWaiting.load(std::memory_order_relaxed)) requestsWaiting.exchange(false, std::memory_order_acq_rel);
    Request r;
    int taken = 0;
    while (taken < limit && requests.pop(r)) {
        carryOut(r);
        ++taken;
    }
    if (taken == limit) requestsWaiting.store(true, std::memory_order_relaxed);
    if (!overflowed.any()) return;
    const uint64_t marked = overflowed.take();
    if (marked & (uint64_t(1) << kOverflowProgram)) doSetProgram(load(overflowProgram));
    for (int i = kGain; i < kNumParams; ++i)
        if (marked & (uint64_t(1) << i)) doSetParameter(i, load(overflowValue[i]));
    if (marked & (uint64_t(1) << kOverflowEnd)) doEndSetProgram();
}

void binaural::carryOut(const Request& r) {
    switch (r.kind) {
    case Request::kSet: doSetParameter(r.index, r.value); break;
    case Request::kProgram: doSetProgram(r.index); break;
    case Request::kBeginProgram: doBeginSetProgram(); break;
    case Request::kEndProgram: store(programApplied, doEndSetProgram()); break;
    }
}

// Holds the state for a call from the interface side, which may wait: requests made before it are carried out
// first, and those made meanwhile once it lets go.
void binaural::holdState() {
    stateLock.lock();
    takeRequests();
}

void binaural::releaseState() {
    stateLock.unlock();
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (requestsWaiting.load(std::memory_order_relaxed)) serveRequests();
}

void binaural::setParameter(VstInt32 index, float value) {
    if (!isControl(index) || std::isnan(value)) return;
    request({Request::kSet, index, std::clamp(value, 0.0f, 1.0f)});
}

void binaural::doSetParameter(VstInt32 index, float x) {
    if (!settingProgram) {
        applyParameter(index, x);
        return;
    }
    // Inside a program bracket: keep the value for the bracket's end, change nothing that plays or is saved yet.
    if (!programs || curProgram < 0 || curProgram >= kNumPrograms) return;
    if (pendingProgram != curProgram) {
        keepPending();
        pending = programs[curProgram];
        pendingProgram = curProgram;
    }
    BinauralProgram& p = pending;
    switch (index) {
    case kGain: p.gain = x; return;
    case kAngle:
        // A host gives the angle only as its parameter.
        p.azimuth = x;
        p.angle = (x - 0.5f) * 360.0f;
        return;
    case kLfoTempo: p.lfoSync = x; return;
    case kLfoDivide: p.lfoDivide = x; return;
    case kFilterNumber: p.filterSet = x; return;
    case kLfoSpeed: p.lfoSpeed = x; return;
    case kLfoPosition: p.lfoPosition = x; return;
    default: break;
    }
    if (index < kPointTime1)
        p.pointValue[index - kPointValue1] = x;
    else
        p.pointTime[index - kPointTime1] = x;
}

void binaural::applyParameter(VstInt32 index, float x) {
    BinauralProgram* prog =
        (programs && curProgram >= 0 && curProgram < kNumPrograms) ? &programs[curProgram] : nullptr;
    BinauralProgram scratch;
    BinauralProgram& p = prog ? *prog : scratch;

    switch (index) {
    case kGain:
        p.gain = x;
        store(gain, std::pow(10.0f, (x - 0.5f) * 24.0f * 0.05f));
        return;
    case kAngle:
        p.azimuth = x;
        store(azimuth, (x - 0.5f) * 360.0f);
        store(lfoSpeed, 0.0f);
        recomputeRates();
        // The LFO stands: the record says so, and where.
        p.lfoSpeed = 0.5f;
        p.lfoPosition = storedPosition();
        p.angle = azimuth;
        return;
    case kLfoTempo:
        p.lfoSync = x;
        store(lfoSync, x);
        return;
    case kLfoDivide:
        p.lfoDivide = x;
        store(lfoDivide, int32_t(x * 10.0f) + 1);
        return;
    case kFilterNumber:
        p.filterSet = x;
        store(filterSet, int32_t(x >= 0.5f ? 1 : 0));
        return;
    case kLfoSpeed:
        p.lfoSpeed = x;
        store(lfoSpeed, (x - 0.5f) * 2.0f);
        recomputeRates();
        deriveAngle();
        keepAngle(p);
        if (lfoSpeed == 0) p.lfoPosition = storedPosition();
        return;
    case kLfoPosition:
        p.lfoPosition = x;
        store(lfoPosition, x);
        store(lfoSpeed, 0.0f);
        recomputeRates();
        deriveAngle();
        p.lfoSpeed = 0.5f;
        keepAngle(p);
        return;
    default: break;
    }
    if (index < kPointTime1) {
        const int k = index - kPointValue1;
        p.pointValue[k] = x;
        store(pointValue[k], x);
    } else {
        const int k = index - kPointTime1;
        float t = x;
        if (k == 0)
            t = 0;
        else if (k == 7)
            t = 1;
        else {
            if (t < pointTime[k - 1] + kPointGap) t = pointTime[k - 1] + kPointGap;
            if (t > pointTime[k + 1] - kPointGap) t = pointTime[k + 1] - kPointGap;
            // Neighbours closer than that leave no room: the point stays where it is, between them.
            if (!(t > pointTime[k - 1])) t = pointTime[k];
        }
        p.pointTime[k] = t;
        store(pointTime[k], t);
    }
    recomputeRates();
    if (lfoSpeed != 0) {
        deriveAngle();
        keepAngle(p);
    }
}

// The LFO runs up to a block past its last point before it wraps; a record keeps where it stands within the
// time axis, as the position parameter reads it.
float binaural::storedPosition() const { return std::clamp(load(lfoPosition), 0.0f, 1.0f); }

// An angle the envelope gave: the record keeps it as the angle parameter reads it, and exactly.
void binaural::keepAngle(BinauralProgram& p) const {
    p.azimuth = (azimuth + 180.0f) / 360.0f;
    p.angle = azimuth;
}

// The values as they stand, each read whole: the LFO may be moving them on the audio thread.
float binaural::getParameter(VstInt32 index) {
    if (!isControl(index)) return 0;
    switch (index) {
    case kGain: return 20.0f * std::log10(load(gain)) * 0.041666664f + 0.5f;
    case kAngle: return (load(azimuth) + 180.0f) / 360.0f;
    case kLfoTempo: return load(lfoSync);
    case kLfoDivide: return float(load(lfoDivide) - 1) * 0.1f;
    case kFilterNumber: return load(filterSet) != 0 ? 1.0f : 0.0f;
    case kLfoSpeed: return std::clamp(load(lfoSpeed) * 0.5f + 0.5f, 0.0f, 1.0f);  // the tempo lock may run faster
    case kLfoPosition: return storedPosition();
    default: break;
    }
    if (index < kPointTime1) return load(pointValue[index - kPointValue1]);
    return load(pointTime[index - kPointTime1]);
}

void binaural::setProgram(VstInt32 program) {
    // The index may come from saved state or a host's own bookkeeping: only the bank's slots are taken.
    if (!programs || program < 0 || program >= kNumPrograms) return;
    request({Request::kProgram, program, 0.0f});
}

VstInt32 binaural::getProgram() { return load(curProgram); }

void binaural::doSetProgram(VstInt32 program) {
    if (pendingProgram != program) keepPending();
    store(curProgram, program);
    const BinauralProgram saved = programs[program];
    applyProgram(saved);
}

// Applies a record to the current program, in the order that makes it play as it was saved: position before
// speed, so the program's speed stays in force, and the angle last when the LFO stands.
void binaural::applyProgram(const BinauralProgram& saved) {
    BinauralProgram& p = programs[curProgram];
    for (int k = 0; k < 8; ++k) {
        store(pointValue[k], saved.pointValue[k]);
        p.pointValue[k] = saved.pointValue[k];
    }
    p.pointTime[0] = 0;
    store(pointTime[0], 0.0f);
    for (int k = 1; k < 7; ++k) {
        p.pointTime[k] = saved.pointTime[k];
        store(pointTime[k], saved.pointTime[k]);
    }
    p.pointTime[7] = 1;
    store(pointTime[7], 1.0f);
    applyParameter(kGain, saved.gain);
    applyParameter(kLfoTempo, saved.lfoSync);
    applyParameter(kLfoDivide, saved.lfoDivide);
    applyParameter(kFilterNumber, saved.filterSet);
    applyParameter(kLfoPosition, saved.lfoPosition);
    applyParameter(kLfoSpeed, saved.lfoSpeed);
    if (lfoSpeed == 0) {
        applyParameter(kAngle, saved.azimuth);
        // The exact angle where the LFO stood, which the angle word gives only to within a rounding; a record
        // whose two angles disagree was edited by its word, which then holds.
        if (std::fabs(saved.angle - azimuth) <= 1e-3f) store(azimuth, saved.angle);
    } else {
        deriveAngle();
    }
    recomputeRates();
    // The record keeps what was applied, word for word.
    BinauralProgram kept = saved;
    std::memcpy(kept.name, p.name, sizeof kept.name);
    kept.pointTime[0] = 0;
    kept.pointTime[7] = 1;
    p = kept;
}

bool binaural::beginSetProgram() {
    request({Request::kBeginProgram, 0, 0.0f});
    return true;
}

// Whether the bracket's end applied values, as far as this thread can tell: when another thread carried it
// out, what its last end gave.
bool binaural::endSetProgram() {
    request({Request::kEndProgram, 0, 0.0f});
    return load(programApplied);
}

void binaural::doBeginSetProgram() {
    keepPending();
    settingProgram = true;
}

bool binaural::doEndSetProgram() {
    if (!settingProgram) return false;
    settingProgram = false;
    // A bracket round a program change alone has nothing more to apply.
    if (pendingProgram < 0) return false;
    BinauralProgram saved = pending;
    pendingProgram = -1;
    orderTimes(saved.pointTime);
    applyProgram(saved);
    return true;
}

// Values a bracket gathered for a program that the host then left: its record keeps them, times in order.
void binaural::keepPending() {
    if (pendingProgram < 0 || pendingProgram >= kNumPrograms) return;
    BinauralProgram& p = programs[pendingProgram];
    orderTimes(pending.pointTime);
    std::memcpy(pending.name, p.name, sizeof p.name);
    p = pending;
    pendingProgram = -1;
}

// ---- chunks
//
// A program chunk is one record, 120 bytes: words 0..23 as little-endian IEEE 754 single-precision
// floats (the parameter values of the record, word 23 the angle in degrees where the LFO stands), then
// the 24-byte name, NUL-terminated. A bank chunk is the eight records in program order followed by the
// current program's index as a little-endian 32-bit integer: 964 bytes. Every field is checked before
// anything changes; a chunk that fails is refused and leaves the effect as it was.

namespace {

constexpr size_t kRecordWords = 24;

void putWord(unsigned char* at, uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(v >> (8 * i));
}
uint32_t getWord(const unsigned char* at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | at[i];
    return v;
}

void writeRecord(const BinauralProgram& r, unsigned char* at) {
    float words[kRecordWords];
    std::memcpy(words, &r, sizeof words);
    for (size_t w = 0; w < kRecordWords; ++w) {
        uint32_t bits;
        std::memcpy(&bits, &words[w], 4);
        putWord(at + 4 * w, bits);
    }
    std::memcpy(at + 4 * kRecordWords, r.name, sizeof r.name);
}

// Reads and checks one record: every parameter word within 0..1, the point times in order, the angle a
// finite number of degrees within a half turn, the name terminated.
bool readRecord(const unsigned char* at, BinauralProgram& r) {
    float words[kRecordWords];
    for (size_t w = 0; w < kRecordWords; ++w) {
        const uint32_t bits = getWord(at + 4 * w);
        std::memcpy(&words[w], &bits, 4);
    }
    for (size_t w = 0; w < 23; ++w)
        if (!(words[w] >= 0.0f && words[w] <= 1.0f)) return false;
    if (!(std::fabs(words[23]) <= 180.0f)) return false;
    std::memcpy(&r, words, sizeof words);
    for (int k = 1; k < 7; ++k)
        if (!(r.pointTime[k] > (k == 1 ? 0.0f : r.pointTime[k - 1]))) return false;
    if (!(r.pointTime[6] < 1.0f)) return false;
    std::memcpy(r.name, at + 4 * kRecordWords, sizeof r.name);
    return std::memchr(r.name, 0, sizeof r.name) != nullptr;
}

}  // namespace

VstInt32 binaural::getChunk(void** data, bool isPreset) {
    if (!data || !programs) return 0;
    holdState();
    if (isPreset) {
        writeRecord(programs[curProgram], chunkBuffer);
    } else {
        for (int k = 0; k < kNumPrograms; ++k) writeRecord(programs[k], chunkBuffer + size_t(k) * kProgramChunkBytes);
        putWord(chunkBuffer + size_t(kNumPrograms) * kProgramChunkBytes, uint32_t(curProgram));
    }
    releaseState();
    *data = chunkBuffer;
    return isPreset ? kProgramChunkBytes : kBankChunkBytes;
}

VstInt32 binaural::setChunk(void* data, VstInt32 byteSize, bool /*isPreset*/) {
    if (!data || !programs) return 0;
    const auto* bytes = static_cast<const unsigned char*>(data);
    // The size tells a program from a bank, whatever a host says the chunk is. All of it is read and checked
    // before the state is held.
    if (byteSize == kProgramChunkBytes) {
        BinauralProgram r;
        if (!readRecord(bytes, r)) return 0;
        holdState();
        settingProgram = false;
        pendingProgram = -1;
        std::memcpy(programs[curProgram].name, r.name, sizeof r.name);
        applyProgram(r);
        releaseState();
        return 1;
    }
    if (byteSize != kBankChunkBytes) return 0;
    BinauralProgram bank[kNumPrograms];
    for (int k = 0; k < kNumPrograms; ++k)
        if (!readRecord(bytes + size_t(k) * kProgramChunkBytes, bank[k])) return 0;
    const int32_t current = int32_t(getWord(bytes + size_t(kNumPrograms) * kProgramChunkBytes));
    if (current < 0 || current >= kNumPrograms) return 0;
    holdState();
    settingProgram = false;
    pendingProgram = -1;
    for (int k = 0; k < kNumPrograms; ++k) programs[k] = bank[k];
    store(curProgram, current);
    applyProgram(bank[current]);
    releaseState();
    return 1;
}

void binaural::setProgramName(char* name) {
    if (!programs || !name) return;
    holdState();
    char* dst = programs[curProgram].name;
    size_t n = 0;
    while (n < sizeof programs[curProgram].name - 1 && name[n]) {
        dst[n] = name[n];
        ++n;
    }
    dst[n] = 0;
    releaseState();
}

void binaural::getProgramName(char* name) {
    if (!name) return;
    if (!programs) {
        *name = 0;
        return;
    }
    holdState();
    const char* own = programs[curProgram].name;
    tamblor::programs::shownName(name, kTextBytes, own, int(curProgram));
    releaseState();
}

void binaural::getParameterLabel(VstInt32 index, char* label) {
    if (!label) return;
    const char* text = "";
    if (index == kGain)
        text = " dB";
    else if (index == kAngle)
        text = "\xC2\xB0";  // the degree sign
    else if (index == kLfoSpeed)
        text = " Hz";
    std::snprintf(label, kTextBytes, "%s", text);
}

void binaural::getParameterDisplay(VstInt32 index, char* text) {
    if (!text || !isControl(index)) return;
    switch (index) {
    case kGain: std::snprintf(text, kTextBytes, "%3.1f", double(20.0f * std::log10(load(gain)))); return;
    case kAngle: std::snprintf(text, kTextBytes, "%3.1f", double(load(azimuth))); return;
    case kLfoTempo: std::snprintf(text, kTextBytes, "%3.2f", double(load(lfoSync))); return;
    case kLfoDivide: int2string(load(lfoDivide), text, kTextBytes - 1); return;
    case kFilterNumber: int2string(load(filterSet), text, kTextBytes - 1); return;
    case kLfoSpeed: std::snprintf(text, kTextBytes, "%3.2f", double(load(lfoSpeed))); return;
    case kLfoPosition: std::snprintf(text, kTextBytes, "%3.2f", double(load(lfoPosition))); return;
    default: break;
    }
    if (index < kPointTime1)
        float2string(load(pointValue[index - kPointValue1]), text, kTextBytes - 1);
    else
        float2string(load(pointTime[index - kPointTime1]), text, kTextBytes - 1);
}

void binaural::getParameterName(VstInt32 index, char* text) {
    if (!text || !isControl(index)) return;
    std::snprintf(text, kTextBytes, "%s", kParamNames[index]);
}

float binaural::getVu() { return std::max(load(leftPeak), load(rightPeak)); }

bool binaural::setBypass(bool onOff) {
    store(bypass, onOff);
    return onOff;
}

VstInt32 binaural::processEvents(VstEvents* events) {
    if (!events) return 1;
    for (VstInt32 i = 0; i < events->numEvents; ++i) {
        const VstEvent* e = events->events[i];
        if (!e || e->type != kVstMidiType) continue;
        const auto* midi = reinterpret_cast<const VstMidiEvent*>(e);
        const unsigned status = static_cast<unsigned char>(midi->midiData[0]);
        if ((status & 0xF0) != 0xB0) continue;
        const unsigned controller = static_cast<unsigned char>(midi->midiData[1]);
        const float value = float(static_cast<unsigned char>(midi->midiData[2]) & 0x7F) / 128.0f;
        switch (controller) {
        case 7: setParameter(kGain, value); break;
        case 10: setParameter(kAngle, value); break;
        case 12: setParameter(kLfoSpeed, value); break;
        case 13: setParameter(kLfoPosition, value); break;
        default: break;
        }
    }
    return 1;
}

bool binaural::getEffectName(char* name) {
    if (name) std::snprintf(name, kTextBytes, "+binaural");
    return true;
}

bool binaural::getVendorString(char* text) {
    if (text) std::snprintf(text, kTextBytes, "Tamblor");
    return true;
}

bool binaural::getProductString(char* text) {
    if (text) std::snprintf(text, kTextBytes, "Tamblor Binaural Filter");
    return true;
}

VstInt32 binaural::getVendorVersion() { return 1; }

VstInt32 binaural::canDo(char* text) {
    if (!text) return -1;
    if (std::strcmp(text, "receiveVstEvents") == 0 || std::strcmp(text, "receiveVstMidiEvent") == 0) return 1;
    return -1;
}

float binaural::getMeterLevel(int which) const {
    switch (which) {
    case 0: return load(inputPeak);
    case 1: return load(leftPeak);
    case 2: return load(rightPeak);
    default: return 0;
    }
}

// The angle where the LFO's position lies on the envelope, interpolated the short way round the circle
// of values. The last matching segment wins.
void binaural::deriveAngle() {
    for (int i = 0; i < 8; ++i) {
        const int j = (i + 1) % 8;
        if (!(pointTime[i] <= lfoPosition && lfoPosition <= pointTime[j])) continue;
        if (lfoSpeed > 0) {
            segmentFrom = int16_t(i);
            segmentTo = int16_t(j);
        } else {
            segmentFrom = int16_t(j);
            segmentTo = int16_t(i);
        }
        const float span = pointTime[j] - pointTime[i];
        const float t = span != 0 ? (lfoPosition - pointTime[i]) / span : 0.0f;
        const float a = pointValue[i], b = pointValue[j];
        float v;
        if (std::fabs(b - a) <= 0.5f)
            v = a + t * (b - a);
        else if (b > a)
            v = (a + 1.0f) + t * (b - (a + 1.0f));
        else
            v = a + t * (b + 1.0f - a);
        // Whole turns off at once, as the engine would at the next block, so the angle a host reads
        // back stays within its range.
        float angle = v * 360.0f - 180.0f;
        while (angle > 180.0f) angle -= 360.0f;
        while (angle < -180.0f) angle += 360.0f;
        store(azimuth, angle);
    }
}

void binaural::recomputeRates() {
    constexpr float kSecondsPerBlock = float(kBlockSize) / 44100.0f;
    for (int i = 0; i < 8; ++i) {
        const int j = (i + 1) % 8;
        positionStep[i] = kSecondsPerBlock;
        const float a = pointValue[i], b = pointValue[j];
        float d;
        if (std::fabs(b - a) <= 0.5f)
            d = b - a;
        else if (a > b)
            d = b + 1.0f - a;
        else
            d = b - (a + 1.0f);
        angleRate[i] = d / (pointTime[j] - pointTime[i]) * 360.0f * float(kBlockSize) / 44100.0f;
    }
}
