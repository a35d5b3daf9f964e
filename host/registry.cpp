#include "registry.h"

#include <cstdio>

namespace tamblor {

int fail(const CommandLine& cl, const std::string& message) {
    std::fprintf(stderr, "tamblor %s: %s\n", cl.command.c_str(), message.c_str());
    return 1;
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
