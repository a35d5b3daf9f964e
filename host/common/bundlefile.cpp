/*
 * Loads a shared library with dlopen, taking a bare file name from the current folder, and either
 * hands over the handle or closes it after looking up one symbol.
 */
#include "bundlefile.h"

#include <dlfcn.h>

namespace tamblor::host {

std::string bundleLoadPath(const std::string& path) { return path.find('/') == std::string::npos ? "./" + path : path; }

void* openBundle(const std::string& path, int flags, std::string& error) {
    // Clears an error left by an earlier call.
    dlerror();
    void* handle = dlopen(bundleLoadPath(path).c_str(), flags);
    if (!handle) {
        const char* why = dlerror();
        error = "cannot load '" + path + "': " + (why ? why : "not a loadable library");
    }
    return handle;
}

bool bundleExports(const std::string& path, const char* symbol, int flags) {
    void* handle = dlopen(bundleLoadPath(path).c_str(), flags);
    if (!handle) return false;
    const bool found = dlsym(handle, symbol) != nullptr;
    dlclose(handle);
    return found;
}

}  // namespace tamblor::host
