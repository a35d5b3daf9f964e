#include "fxstate.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "outputfile.h"

namespace tamblor::host {

namespace {

constexpr VstInt32 kChunkMagic = CCONST('C', 'c', 'n', 'K');
constexpr VstInt32 kProgramParams = CCONST('F', 'x', 'C', 'k');
constexpr VstInt32 kProgramChunk = CCONST('F', 'P', 'C', 'h');
constexpr VstInt32 kBankParams = CCONST('F', 'x', 'B', 'k');
constexpr VstInt32 kBankChunk = CCONST('F', 'B', 'C', 'h');
constexpr size_t kProgramHeader = 56;  // through the 28-byte name
constexpr size_t kBankHeader = 156;    // through the 128 reserved bytes

void put32(std::string& s, uint32_t v) {
    for (int i = 3; i >= 0; --i) s.push_back(char((v >> (8 * i)) & 0xff));
}
void putFloat(std::string& s, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    put32(s, v);
}
uint32_t get32(const std::string& s, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | uint8_t(s[at + size_t(i)]);
    return v;
}
float getFloat(const std::string& s, size_t at) {
    uint32_t v = get32(s, at);
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}
void fixSize(std::string& s, size_t start) {
    // byteSize counts everything after itself
    uint32_t size = uint32_t(s.size() - start - 8);
    for (int i = 0; i < 4; ++i) s[start + 4 + size_t(i)] = char((size >> (8 * (3 - i))) & 0xff);
}

void programRecord(Vst2Plugin& p, std::string& out, bool chunk, const std::string& data) {
    size_t start = out.size();
    put32(out, uint32_t(kChunkMagic));
    put32(out, 0);
    put32(out, uint32_t(chunk ? kProgramChunk : kProgramParams));
    put32(out, 1);
    put32(out, uint32_t(p.uniqueId()));
    put32(out, uint32_t(p.vendorVersion()));
    put32(out, uint32_t(p.numParams()));
    char name[28] = {};
    std::strncpy(name, p.programName().c_str(), 27);
    out.append(name, 28);
    if (chunk) {
        put32(out, uint32_t(data.size()));
        out += data;
    } else {
        for (VstInt32 i = 0; i < p.numParams(); ++i) putFloat(out, p.getParam(i));
    }
    fixSize(out, start);
}

// A VST parameter lies in 0..1, and plug-ins answer -1 for a slot they do not use (ours do), which hosts save
// with the rest; a little beyond is rounding in a plug-in's own arithmetic (1 computed as 1.0000001).
// Anything further, infinite or not a number is a damaged file.
constexpr float kParameterSlack = 1e-6f;
bool plausibleParameter(float v) { return v >= -1.0f - kParameterSlack && v <= 1.0f + kParameterSlack; }

// One program record as read from an image, not yet applied.
struct ProgramRecord {
    bool chunk = false;
    std::string name;
    std::vector<float> values;  // parameter form
    std::string data;           // chunk form
};

// The common header at `at`: magic, byte size, kind, version and the plug-in's id (20 bytes), then `need`
// in all. The record ends where its byte size says (`end`), within the image and not before `need`.
bool checkHeader(Vst2Plugin& p, const std::string& s, size_t at, size_t need, size_t& end, std::string& error) {
    if (s.size() < at || s.size() - at < std::max<size_t>(need, 20)) {
        error = "the state is truncated";
        return false;
    }
    if (int32_t(get32(s, at)) != kChunkMagic) {
        error = "not a VST program or bank file";
        return false;
    }
    uint32_t id = get32(s, at + 16);
    if (int32_t(id) != p.uniqueId()) {
        error = "the state belongs to another plug-in ('" + fourCC(VstInt32(id)) + "', this is '" +
                fourCC(p.uniqueId()) + "')";
        return false;
    }
    const uint64_t size = get32(s, at + 4);  // counts everything after itself
    if (size > s.size() - at - 8) {
        error = "the state is truncated";
        return false;
    }
    end = at + 8 + size_t(size);
    if (end - at < need) {
        error = "the state is damaged: its byte size does not match its contents";
        return false;
    }
    return true;
}

// Reads and checks one program record at `at` without applying it; on success `at` moves past it.
bool readProgram(Vst2Plugin& p, const std::string& s, size_t& at, ProgramRecord& out, std::string& error) {
    size_t end = 0;
    if (!checkHeader(p, s, at, kProgramHeader, end, error)) return false;
    const VstInt32 kind = VstInt32(get32(s, at + 8));
    const uint32_t count = get32(s, at + 24);
    char name[29] = {};
    std::memcpy(name, s.data() + at + 28, 28);
    const size_t pos = at + kProgramHeader;
    ProgramRecord r;
    r.name = name;
    if (kind == kProgramParams) {
        if (count > uint32_t(p.numParams())) {
            error =
                "the state has " + std::to_string(count) + " parameters, the plug-in " + std::to_string(p.numParams());
            return false;
        }
        if (end - pos != size_t(count) * 4) {
            error = "the state is damaged: its byte size does not match its contents";
            return false;
        }
        for (uint32_t i = 0; i < count; ++i) {
            const float v = getFloat(s, pos + 4 * i);
            if (!plausibleParameter(v)) {
                error = "the state is damaged: parameter " + std::to_string(i) + " is " + std::to_string(v) +
                        ", not a parameter value";
                return false;
            }
            r.values.push_back(v);
        }
    } else if (kind == kProgramChunk) {
        if (end - pos < 4 || end - pos - 4 != get32(s, pos)) {
            error = "the state is damaged: its byte size does not match its contents";
            return false;
        }
        r.chunk = true;
        r.data = s.substr(pos + 4, end - pos - 4);
    } else {
        error = "not a VST program record";
        return false;
    }
    out = std::move(r);
    at = end;
    return true;
}

// Hands a chunk to the plug-in; false when it refused it. Our plug-ins answer 0 only to a chunk they refuse,
// and then change nothing; some frameworks answer 0 to every chunk, taken or not. So a 0 counts as a refusal
// only when the plug-in's own chunk is afterwards what it was before, and not the one it was given.
bool chunkTaken(Vst2Plugin& p, const std::string& data, bool preset) {
    std::string before, after;
    const bool had = p.getChunk(before, preset);
    if (p.setChunk(data, preset)) return true;
    if (!had || !p.getChunk(after, preset)) return false;
    return after != before || after == data;
}

// Applies a checked record to the current program. A chunk is offered before the name goes in: a refused one
// then leaves the plug-in untouched, where putting back the name it shows would not restore the name it
// keeps (ours show "Init 3" for a program they keep as "Init"). Once taken, the name goes in and the chunk
// again, so that a plug-in whose chunk carries the name has the last word, as it had when the name went first.
bool applyProgram(Vst2Plugin& p, const ProgramRecord& r, std::string& error) {
    if (!r.chunk) {
        p.setProgramName(r.name);
        // As hosts restore a program by its parameters: bracketed, so an effect whose parameters act on
        // each other can apply them together at the end.
        p.dispatch(effBeginSetProgram);
        for (size_t i = 0; i < r.values.size(); ++i) p.setParam(VstInt32(i), r.values[i]);
        p.dispatch(effEndSetProgram);
        return true;
    }
    if (!chunkTaken(p, r.data, true)) {
        error = "the plug-in refused the state";
        return false;
    }
    p.setProgramName(r.name);
    p.setChunk(r.data, true);
    return true;
}

}  // namespace

bool saveFxState(Vst2Plugin& p, bool bank, std::string& image, std::string& error) {
    image.clear();
    const bool chunk = p.programsAreChunks();
    std::string data;
    if (chunk && !p.getChunk(data, !bank)) {
        error = "the plug-in gave no state";
        return false;
    }
    if (!bank) {
        programRecord(p, image, chunk, data);
        return true;
    }
    put32(image, uint32_t(kChunkMagic));
    put32(image, 0);
    put32(image, uint32_t(chunk ? kBankChunk : kBankParams));
    put32(image, 2);
    put32(image, uint32_t(p.uniqueId()));
    put32(image, uint32_t(p.vendorVersion()));
    put32(image, uint32_t(p.numPrograms()));
    const VstInt32 current = p.program();
    put32(image, uint32_t(current));
    image.append(124, '\0');
    if (chunk) {
        put32(image, uint32_t(data.size()));
        image += data;
    } else {
        for (VstInt32 k = 0; k < p.numPrograms(); ++k) {
            p.setProgram(k);
            programRecord(p, image, false, data);
        }
        if (p.numPrograms() > 0) p.setProgram(current);
    }
    fixSize(image, 0);
    return true;
}

// Everything in an image is checked before any of it reaches the plug-in, so that a damaged file leaves the
// plug-in as it was; the only refusal that can come later is the plug-in's own, of a chunk.
bool loadFxState(Vst2Plugin& p, const std::string& s, std::string& error) {
    size_t end = 0;
    if (!checkHeader(p, s, 0, 20, end, error)) return false;
    auto trailing = [&](size_t at) {
        error = "the state is damaged: " + std::to_string(s.size() - at) + " bytes after its end";
        return false;
    };
    const VstInt32 kind = VstInt32(get32(s, 8));
    if (kind == kProgramParams || kind == kProgramChunk) {
        size_t at = 0;
        ProgramRecord r;
        if (!readProgram(p, s, at, r, error)) return false;
        if (at != s.size()) return trailing(at);
        return applyProgram(p, r, error);
    }
    if (kind != kBankParams && kind != kBankChunk) {
        error = "not a VST program or bank file";
        return false;
    }
    if (!checkHeader(p, s, 0, kBankHeader, end, error)) return false;
    if (end != s.size()) return trailing(end);
    const uint32_t version = get32(s, 12);
    const uint32_t programs = get32(s, 24);
    // From version 2 on a bank names its current program; before, the field is reserved and names none.
    const bool named = version >= 2;
    const uint32_t current = named ? get32(s, 28) : 0;
    const size_t at = kBankHeader;
    if (kind == kBankChunk) {
        if (end - at < 4 || end - at - 4 != get32(s, at)) {
            error = "the state is damaged: its byte size does not match its contents";
            return false;
        }
        if (!chunkTaken(p, s.substr(at + 4, end - at - 4), false)) {
            error = "the plug-in refused the state";
            return false;
        }
        // A bank that names no program of this plug-in keeps the one the plug-in's own bank load chose.
        if (named && current < uint32_t(p.numPrograms())) p.setProgram(VstInt32(current));
        return true;
    }
    if (programs > uint32_t(p.numPrograms())) {
        error =
            "the bank has " + std::to_string(programs) + " programs, the plug-in " + std::to_string(p.numPrograms());
        return false;
    }
    std::vector<ProgramRecord> records(programs);
    size_t next = at;
    for (uint32_t k = 0; k < programs; ++k) {
        if (!readProgram(p, s, next, records[k], error)) {
            error = "program " + std::to_string(k) + ": " + error;
            return false;
        }
        if (records[k].chunk) {
            error = "program " + std::to_string(k) + ": a chunk in a bank of parameters";
            return false;
        }
    }
    if (next != end) return trailing(next);
    const VstInt32 before = p.program();
    for (uint32_t k = 0; k < programs; ++k) {
        p.setProgram(VstInt32(k));
        applyProgram(p, records[k], error);
    }
    // The bank's current program, else the one that was current before.
    if (programs > 0) p.setProgram(named && current < uint32_t(p.numPrograms()) ? VstInt32(current) : before);
    return true;
}

std::unique_ptr<OutputFile> stageFxFile(Vst2Plugin& p, const std::string& path, std::string& error) {
    std::string ext = std::filesystem::path(path).extension().string();
    std::string image;
    if (!saveFxState(p, ext == ".fxb" || ext == ".FXB", image, error)) {
        error = "cannot save state to '" + path + "': " + error;
        return nullptr;
    }
    return stageFile(path, image.data(), image.size(), error);
}

bool saveFxFile(Vst2Plugin& p, const std::string& path, std::string& error) {
    auto staged = stageFxFile(p, path, error);
    return staged && staged->commit(error);
}

bool loadFxFile(Vst2Plugin& p, const std::string& path, std::string& error) {
    std::string image;
    if (!readWholeFile(path, image, error)) return false;
    if (!loadFxState(p, image, error)) {
        error = "cannot load state from '" + path + "': " + error;
        return false;
    }
    return true;
}

}  // namespace tamblor::host
