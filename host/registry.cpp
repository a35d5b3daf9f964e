#include "registry.h"

namespace tamblor {

static std::vector<FormatBackend>& table() {
    static std::vector<FormatBackend> t;
    return t;
}

FormatRegistration::FormatRegistration(const FormatBackend& backend) { table().push_back(backend); }

const std::vector<FormatBackend>& formats() { return table(); }

const FormatBackend* findFormat(const std::string& name) {
    for (const auto& f : table())
        if (name == f.name) return &f;
    return nullptr;
}

}  // namespace tamblor
