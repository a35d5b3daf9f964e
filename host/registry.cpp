#include "registry.h"

#include <cstdio>

namespace tamblor {

std::string printable(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\r')
            out += "\\r";
        else if (c < 0x20 || c == 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", unsigned(c));
            out += hex;
        } else
            out += ch;
    }
    return out;
}

int fail(const CommandLine& cl, const std::string& message) {
    note(cl, message);
    return 1;
}

void note(const CommandLine& cl, const std::string& message) {
    std::fprintf(stderr, "tamblor %s: %s\n", printable(cl.command).c_str(), printable(message).c_str());
}

static std::vector<FormatBackend>& table() {
    static std::vector<FormatBackend> t;
    return t;
}

// A second registration under a name already known fills in the commands the first left empty, so a
// format's editor can live apart from its loader (static initialisation order is not fixed).
FormatRegistration::FormatRegistration(const FormatBackend& backend) {
    for (auto& f : table()) {
        if (std::string(f.name) != backend.name) continue;
        if (!f.summary || !*f.summary) f.summary = backend.summary;
        if (!f.probe) f.probe = backend.probe;
        if (!f.info) f.info = backend.info;
        if (!f.process) f.process = backend.process;
        if (!f.editor) f.editor = backend.editor;
        return;
    }
    table().push_back(backend);
}

const std::vector<FormatBackend>& formats() { return table(); }

const FormatBackend* findFormat(const std::string& name) {
    for (const auto& f : table())
        if (name == f.name) return &f;
    return nullptr;
}

}  // namespace tamblor
