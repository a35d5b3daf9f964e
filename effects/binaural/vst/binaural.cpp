// The binaural effect: parameters, programs, MIDI controllers and the answers it gives a VST host.
#include "binaural.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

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
        std::strcpy(r.name, "Init");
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
    inputPeak = leftPeak = rightPeak = vu = 0;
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
    if (lfoSync > 0.5f) queryHostTempo();
    processSamples(inputs, outputs, sampleFrames, true);
}

void binaural::process(float** inputs, float** outputs, VstInt32 sampleFrames) {
    if (lfoSync > 0.5f) queryHostTempo();
    processSamples(inputs, outputs, sampleFrames, false);
}

void binaural::setParameter(VstInt32 index, float value) {
    if (!isControl(index) || std::isnan(value)) return;
    const float x = std::clamp(value, 0.0f, 1.0f);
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
        gain = std::pow(10.0f, (x - 0.5f) * 24.0f * 0.05f);
        return;
    case kAngle:
        p.azimuth = x;
        azimuth = (x - 0.5f) * 360.0f;
        lfoSpeed = 0;
        recomputeRates();
        // The LFO stands: the record says so, and where.
        p.lfoSpeed = 0.5f;
        p.lfoPosition = storedPosition();
        p.angle = azimuth;
        return;
    case kLfoTempo:
        p.lfoSync = x;
        lfoSync = x;
        return;
    case kLfoDivide:
        p.lfoDivide = x;
        lfoDivide = int32_t(x * 10.0f) + 1;
        return;
    case kFilterNumber:
        p.filterSet = x;
        filterSet = x >= 0.5f ? 1 : 0;
        return;
    case kLfoSpeed:
        p.lfoSpeed = x;
        lfoSpeed = (x - 0.5f) * 2.0f;
        recomputeRates();
        deriveAngle();
        keepAngle(p);
        if (lfoSpeed == 0) p.lfoPosition = storedPosition();
        return;
    case kLfoPosition:
        p.lfoPosition = x;
        lfoPosition = x;
        lfoSpeed = 0;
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
        pointValue[k] = x;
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
        pointTime[k] = t;
    }
    recomputeRates();
    if (lfoSpeed != 0) {
        deriveAngle();
        keepAngle(p);
    }
}

// The LFO runs up to a block past its last point before it wraps; a record keeps where it stands within the
// time axis, as the position parameter reads it.
float binaural::storedPosition() const { return std::clamp(lfoPosition, 0.0f, 1.0f); }

// An angle the envelope gave: the record keeps it as the angle parameter reads it, and exactly.
void binaural::keepAngle(BinauralProgram& p) const {
    p.azimuth = (azimuth + 180.0f) / 360.0f;
    p.angle = azimuth;
}

float binaural::getParameter(VstInt32 index) {
    if (!isControl(index)) return 0;
    switch (index) {
    case kGain: return 20.0f * std::log10(gain) * 0.041666664f + 0.5f;
    case kAngle: return (azimuth + 180.0f) / 360.0f;
    case kLfoTempo: return lfoSync;
    case kLfoDivide: return float(lfoDivide - 1) * 0.1f;
    case kFilterNumber: return filterSet != 0 ? 1.0f : 0.0f;
    case kLfoSpeed: return std::clamp(lfoSpeed * 0.5f + 0.5f, 0.0f, 1.0f);  // the tempo lock may run faster
    case kLfoPosition: return storedPosition();
    default: break;
    }
    if (index < kPointTime1) return pointValue[index - kPointValue1];
    return pointTime[index - kPointTime1];
}

void binaural::setProgram(VstInt32 program) {
    // The index may come from saved state or a host's own bookkeeping: only the bank's slots are taken.
    if (!programs || program < 0 || program >= kNumPrograms) return;
    if (pendingProgram != program) keepPending();
    curProgram = program;
    const BinauralProgram saved = programs[program];
    applyProgram(saved);
}

// Applies a record to the current program, in the order that makes it play as it was saved: position before
// speed, so the program's speed stays in force, and the angle last when the LFO stands.
void binaural::applyProgram(const BinauralProgram& saved) {
    BinauralProgram& p = programs[curProgram];
    for (int k = 0; k < 8; ++k) {
        pointValue[k] = saved.pointValue[k];
        p.pointValue[k] = saved.pointValue[k];
    }
    p.pointTime[0] = 0;
    pointTime[0] = 0;
    for (int k = 1; k < 7; ++k) p.pointTime[k] = pointTime[k] = saved.pointTime[k];
    p.pointTime[7] = 1;
    pointTime[7] = 1;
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
        if (std::fabs(saved.angle - azimuth) <= 1e-3f) azimuth = saved.angle;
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
    keepPending();
    settingProgram = true;
    return true;
}

bool binaural::endSetProgram() {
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
    if (!data || !programs || curProgram < 0 || curProgram >= kNumPrograms) return 0;
    if (isPreset) {
        writeRecord(programs[curProgram], chunkBuffer);
        *data = chunkBuffer;
        return kProgramChunkBytes;
    }
    for (int k = 0; k < kNumPrograms; ++k) writeRecord(programs[k], chunkBuffer + size_t(k) * kProgramChunkBytes);
    putWord(chunkBuffer + size_t(kNumPrograms) * kProgramChunkBytes, uint32_t(curProgram));
    *data = chunkBuffer;
    return kBankChunkBytes;
}

VstInt32 binaural::setChunk(void* data, VstInt32 byteSize, bool /*isPreset*/) {
    if (!data || !programs) return 0;
    const auto* bytes = static_cast<const unsigned char*>(data);
    // The size tells a program from a bank, whatever a host says the chunk is.
    if (byteSize == kProgramChunkBytes) {
        if (curProgram < 0 || curProgram >= kNumPrograms) return 0;
        BinauralProgram r;
        if (!readRecord(bytes, r)) return 0;
        settingProgram = false;
        pendingProgram = -1;
        std::memcpy(programs[curProgram].name, r.name, sizeof r.name);
        applyProgram(r);
        return 1;
    }
    if (byteSize != kBankChunkBytes) return 0;
    BinauralProgram bank[kNumPrograms];
    for (int k = 0; k < kNumPrograms; ++k)
        if (!readRecord(bytes + size_t(k) * kProgramChunkBytes, bank[k])) return 0;
    const int32_t current = int32_t(getWord(bytes + size_t(kNumPrograms) * kProgramChunkBytes));
    if (current < 0 || current >= kNumPrograms) return 0;
    settingProgram = false;
    pendingProgram = -1;
    for (int k = 0; k < kNumPrograms; ++k) programs[k] = bank[k];
    curProgram = current;
    applyProgram(bank[current]);
    return 1;
}

void binaural::setProgramName(char* name) {
    if (!programs || !name || curProgram < 0 || curProgram >= kNumPrograms) return;
    char* dst = programs[curProgram].name;
    size_t n = 0;
    while (n < sizeof programs[curProgram].name - 1 && name[n]) {
        dst[n] = name[n];
        ++n;
    }
    dst[n] = 0;
}

void binaural::getProgramName(char* name) {
    if (!name) return;
    if (!programs || curProgram < 0 || curProgram >= kNumPrograms) {
        *name = 0;
        return;
    }
    const char* own = programs[curProgram].name;
    if (std::strcmp(own, "Init") == 0)
        std::snprintf(name, kTextBytes, "Init %d", int(curProgram) + 1);
    else
        std::snprintf(name, kTextBytes, "%s", own);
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
    case kGain: std::snprintf(text, kTextBytes, "%3.1f", double(20.0f * std::log10(gain))); return;
    case kAngle: std::snprintf(text, kTextBytes, "%3.1f", double(azimuth)); return;
    case kLfoTempo: std::snprintf(text, kTextBytes, "%3.2f", double(lfoSync)); return;
    case kLfoDivide: int2string(lfoDivide, text, kTextBytes - 1); return;
    case kFilterNumber: int2string(filterSet, text, kTextBytes - 1); return;
    case kLfoSpeed: std::snprintf(text, kTextBytes, "%3.2f", double(lfoSpeed)); return;
    case kLfoPosition: std::snprintf(text, kTextBytes, "%3.2f", double(lfoPosition)); return;
    default: break;
    }
    if (index < kPointTime1)
        float2string(pointValue[index - kPointValue1], text, kTextBytes - 1);
    else
        float2string(pointTime[index - kPointTime1], text, kTextBytes - 1);
}

void binaural::getParameterName(VstInt32 index, char* text) {
    if (!text || !isControl(index)) return;
    std::snprintf(text, kTextBytes, "%s", kParamNames[index]);
}

float binaural::getVu() { return std::max(leftPeak, rightPeak); }

bool binaural::setBypass(bool onOff) {
    bypass = onOff;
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
    case 0: return inputPeak;
    case 1: return leftPeak;
    case 2: return rightPeak;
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
        azimuth = angle;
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
