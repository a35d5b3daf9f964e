// A bundle is a loaded module: its identifier is "com.tamblor." and the module's file name
// without extension; resources sit beside it in "<name>.resources".
#include "CFInternal.h"

#include <dlfcn.h>
#include <memory>
#include <mutex>
#include <climits>
#include <cstdlib>
#include <unistd.h>

using namespace tamblor::cf;

namespace {

// Represents loaded modules as CFBundle objects, one for the program and one for the module that
// holds this code. Both are built on first use as function-local statics, and ownBundle() falls
// back to the main bundle when the two paths are equal. The extern "C" functions check the
// handle's type through as<>, then answer from the stored path and identifier. Identifier strings
// are lent out, while the Copy functions make a new string per call.
struct Bundle : Object {
    Bundle() : Object(kTypeBundle) { immortal = true; }
    std::string path, identifier;
    CFStringRef idString = nullptr;
};

// Cuts at the first dot, not the last, so "/usr/lib/libfoo.so.1" gives "libfoo".
std::string stem(const std::string& path) {
    size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.find('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

struct BundleDeleter {
    void operator()(Bundle* b) const {
        // Undoes the mark set in makeBundle before the bundle's own reference is dropped.
        obj(b->idString)->immortal = false;
        CFRelease(b->idString);
        delete b;
    }
};
using BundlePtr = std::unique_ptr<Bundle, BundleDeleter>;

BundlePtr makeBundle(const std::string& path) {
    BundlePtr b(new Bundle);
    b->path = path;
    b->identifier = "com.tamblor." + stem(path);
    b->idString = makeString(b->identifier);
    obj(b->idString)->immortal = true;
    return b;
}

Bundle* mainBundle() {
    static BundlePtr b = [] {
        char buf[4096];
        // readlink does not terminate the buffer, so the string is built from the returned length.
        // On failure the path is empty.
        ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
        return makeBundle(n > 0 ? std::string(buf, (size_t)n) : std::string());
    }();
    return b.get();
}

Bundle* ownBundle() {
    static BundlePtr b = [] {
        Dl_info info{};
        std::string path;
        if (dladdr((void*)&ownBundle, &info) && info.dli_fname) {
            char resolved[PATH_MAX];
            // Symbolic links are resolved because the main bundle's path comes from
            // /proc/self/exe, which is resolved too; otherwise the comparison below could miss a
            // match.
            path = realpath(info.dli_fname, resolved) ? resolved : info.dli_fname;
        }
        // Code linked into the program itself belongs to the main bundle.
        return path == mainBundle()->path ? BundlePtr() : makeBundle(path);
    }();
    return b ? b.get() : mainBundle();
}

CFBundleRef ref(Bundle* b) { return reinterpret_cast<CFBundleRef>(static_cast<Object*>(b)); }

}  // namespace

extern "C" {

CFTypeID CFBundleGetTypeID(void) { return kTypeBundle; }
CFBundleRef CFBundleGetMainBundle(void) { return ref(mainBundle()); }

CFBundleRef CFBundleGetBundleWithIdentifier(CFStringRef identifier) {
    auto* s = as<String>(identifier, kTypeString);
    if (!s) return nullptr;
    if (s->utf8 == ownBundle()->identifier) return ref(ownBundle());
    if (s->utf8 == mainBundle()->identifier) return ref(mainBundle());
    return nullptr;
}

CFStringRef CFBundleGetIdentifier(CFBundleRef bundle) {
    auto* b = as<Bundle>(bundle, kTypeBundle);
    return b ? b->idString : nullptr;
}

CFStringRef CFBundleCopyExecutablePath(CFBundleRef bundle) {
    auto* b = as<Bundle>(bundle, kTypeBundle);
    return b ? makeString(b->path) : nullptr;
}

CFStringRef CFBundleCopyResourcesDirectoryPath(CFBundleRef bundle) {
    auto* b = as<Bundle>(bundle, kTypeBundle);
    if (!b) return nullptr;
    size_t slash = b->path.rfind('/');
    // "/opt/x/app.bin" gives "/opt/x/app.resources"; a bare "app" gives "./app.resources".
    std::string dir = slash == std::string::npos ? std::string(".") : b->path.substr(0, slash);
    return makeString(dir + "/" + stem(b->path) + ".resources");
}

}  // extern "C"
