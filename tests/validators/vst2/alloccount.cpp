#include "alloccount.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#define TAMBLOR_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAMBLOR_ASAN 1
#endif
#endif

#include <pthread.h>

namespace {
std::atomic<bool> gArmed{false};
std::atomic<long> gCount{0}, gLocks{0};
inline void seen() {
    if (gArmed.load(std::memory_order_relaxed)) gCount.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

#ifndef TAMBLOR_ASAN
// Mutex locks: glibc's own entry under its other name, and ours in front of it for everyone in the process.
// (Not under the sanitizer, whose runtime takes the same entry for itself; the plain build counts locks.)
extern "C" int tamblorRealMutexLock(pthread_mutex_t*);
extern "C" int tamblorRealMutexTrylock(pthread_mutex_t*);
__asm__(".symver tamblorRealMutexLock, __pthread_mutex_lock@GLIBC_2.2.5");
__asm__(".symver tamblorRealMutexTrylock, __pthread_mutex_trylock@GLIBC_2.2.5");

extern "C" int pthread_mutex_lock(pthread_mutex_t* m) {
    if (gArmed.load(std::memory_order_relaxed)) gLocks.fetch_add(1, std::memory_order_relaxed);
    return tamblorRealMutexLock(m);
}
extern "C" int pthread_mutex_trylock(pthread_mutex_t* m) {
    if (gArmed.load(std::memory_order_relaxed)) gLocks.fetch_add(1, std::memory_order_relaxed);
    return tamblorRealMutexTrylock(m);
}
#endif

#ifdef TAMBLOR_ASAN
// The sanitizer owns malloc; it reports every allocation and release to these hooks.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));
namespace {
void onMalloc(const volatile void*, size_t) { seen(); }
void onFree(const volatile void*) { seen(); }
struct InstallHooks {
    InstallHooks() { __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree); }
} gInstall;
}  // namespace
#else
// glibc's allocator under its own names: these wrappers take the place of malloc and friends in the test
// program and in every library and plug-in it loads; operator new and delete reach them too.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
void* __libc_memalign(size_t, size_t);

void* malloc(size_t n) {
    seen();
    return __libc_malloc(n);
}
void* calloc(size_t n, size_t m) {
    seen();
    return __libc_calloc(n, m);
}
void* realloc(void* p, size_t n) {
    seen();
    return __libc_realloc(p, n);
}
void free(void* p) {
    if (p) seen();
    __libc_free(p);
}
void* memalign(size_t a, size_t n) {
    seen();
    return __libc_memalign(a, n);
}
void* aligned_alloc(size_t a, size_t n) {
    seen();
    return __libc_memalign(a, n);
}
int posix_memalign(void** out, size_t a, size_t n) {
    seen();
    void* p = __libc_memalign(a, n);
    if (!p) return 12;  // ENOMEM
    *out = p;
    return 0;
}
}
#endif

namespace tamblor::test {

void AllocationCounter::arm() {
    gCount.store(0);
    gLocks.store(0);
    gArmed.store(true);
}

long AllocationCounter::disarm() {
    gArmed.store(false);
    return gCount.load();
}

long AllocationCounter::locks() { return gLocks.load(); }

bool AllocationCounter::countsLocks() {
#ifdef TAMBLOR_ASAN
    return false;
#else
    return true;
#endif
}

bool AllocationCounter::armed() { return gArmed.load(); }

}  // namespace tamblor::test
