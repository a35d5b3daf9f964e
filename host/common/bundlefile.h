#pragma once
// Opening a bundle by its path, as every loader and test does it. dlopen searches the library path
// for a name without a slash; a bundle is always a file, so such a name means the file in the
// current folder.
#include <string>

namespace tamblor::host {

// The path to hand dlopen for a bundle: "./" in front of a bare file name.
std::string bundleLoadPath(const std::string& path);
// dlopen's handle for the bundle at `path` with `flags` (RTLD_*), or null with `error` set to
// "cannot load 'PATH': why".
void* openBundle(const std::string& path, int flags, std::string& error);
// Whether the bundle at `path` exports `symbol`: opened lazily with `flags` for the look, then closed.
bool bundleExports(const std::string& path, const char* symbol, int flags);

}  // namespace tamblor::host
