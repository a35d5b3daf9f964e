/*
 * Declares a C interface in which objects are opaque handles sharing one reference-counting
 * scheme, so the same retain, release, equality and hash calls work across types. A caller owns
 * one reference to what a Create or Copy function returns and gives it back with CFRelease; what a
 * Get function returns is borrowed and lasts only while its owner keeps it. Arrays and
 * dictionaries take callback tables at creation, which decide whether they own their contents and
 * so whether releasing a container also releases what it holds. The extern "C" block lets C and
 * C++ callers link to the same names.
 */
#pragma once
// The CoreFoundation subset the plug-ins and their hosts use: reference-counted objects
// (strings, numbers, booleans, data, arrays, dictionaries), XML property lists, bundles
// and a run loop with timers.
#include <stdarg.h>
#include <stddef.h>
#include <MacTypes.h>

#ifdef __cplusplus
extern "C" {
#endif

// The untyped handle. A typed reference converts to it implicitly, which lets CFRetain or CFEqual
// accept whichever type the caller has; going back to a typed reference needs a cast in C++.
typedef const void* CFTypeRef;
typedef unsigned long CFTypeID;
// Signed, so a negative count, index or length can reach the library; the data, array and
// dictionary functions test the sign before converting to size_t.
typedef signed long CFIndex;
typedef unsigned long CFOptionFlags;
typedef unsigned long CFHashCode;
typedef double CFTimeInterval;
typedef double CFAbsoluteTime;

// The structs are named without a definition, so callers can only pass the pointers around, and
// the distinct names make the compiler reject a number where a string is expected. A mutable
// reference converts to its const form but not back. That check exists at compile time only: for
// data, arrays and dictionaries both forms are the same class at run time.
typedef const struct __CFAllocator* CFAllocatorRef;
typedef const struct __CFString* CFStringRef;
typedef struct __CFString* CFMutableStringRef;
typedef const struct __CFNumber* CFNumberRef;
typedef const struct __CFBoolean* CFBooleanRef;
typedef const struct __CFData* CFDataRef;
typedef struct __CFData* CFMutableDataRef;
typedef const struct __CFArray* CFArrayRef;
typedef struct __CFArray* CFMutableArrayRef;
typedef const struct __CFDictionary* CFDictionaryRef;
typedef struct __CFDictionary* CFMutableDictionaryRef;
typedef struct __CFBundle* CFBundleRef;
typedef struct __CFRunLoop* CFRunLoopRef;
typedef struct __CFRunLoopTimer* CFRunLoopTimerRef;
typedef CFTypeRef CFPropertyListRef;

// A start and a count, not a start and an end: {8, 3} covers positions 8, 9 and 10.
typedef struct {
    CFIndex location;
    CFIndex length;
} CFRange;
static inline CFRange CFRangeMake(CFIndex loc, CFIndex len) {
    CFRange r = {loc, len};
    return r;
}

typedef enum { kCFCompareLessThan = -1, kCFCompareEqualTo = 0, kCFCompareGreaterThan = 1 } CFComparisonResult;

// Number, data, array and dictionary creation ignores the allocator argument, so passing either of
// these or NULL gives the same result there.
extern const CFAllocatorRef kCFAllocatorDefault;
extern const CFAllocatorRef kCFAllocatorNull;

// Base
CFTypeRef CFRetain(CFTypeRef cf);
// The object is destroyed when the last reference goes, so a borrowed pointer into it must not be
// used afterwards. NULL is ignored.
void CFRelease(CFTypeRef cf);
// 0 for NULL and 0x7fffffff for immortal objects such as the booleans. Another thread may change
// the count right after it is read, so it suits diagnostics, not decisions.
CFIndex CFGetRetainCount(CFTypeRef cf);
// 0 for NULL. Compare the result with the matching ...GetTypeID() before casting an untyped
// handle.
CFTypeID CFGetTypeID(CFTypeRef cf);
// Compares by value for strings, numbers, booleans, data, arrays and dictionaries; the integer 2
// equals the float 2.0. Two NULLs are equal, and NULL equals nothing else.
Boolean CFEqual(CFTypeRef a, CFTypeRef b);
CFHashCode CFHash(CFTypeRef cf);

// Strings (stored as UTF-8)
typedef UInt32 CFStringEncoding;
enum {
    kCFStringEncodingMacRoman = 0,
    kCFStringEncodingASCII = 0x0600,
    kCFStringEncodingUTF8 = 0x08000100,
    kCFStringEncodingISOLatin1 = 0x0201,
};
CFTypeID CFStringGetTypeID(void);
CFStringRef __CFStringMakeConstantString(const char* cStr);
// The empty literals on both sides join with the argument during compilation, so only a string
// literal is accepted and a char pointer fails to compile. The result is a constant that the
// caller does not own and must not release.
#define CFSTR(cStr) __CFStringMakeConstantString("" cStr "")
CFStringRef CFStringCreateWithCString(CFAllocatorRef alloc, const char* cStr, CFStringEncoding encoding);
CFStringRef CFStringCreateWithBytes(CFAllocatorRef alloc, const UInt8* bytes, CFIndex numBytes,
                                    CFStringEncoding encoding, Boolean isExternalRepresentation);
CFStringRef CFStringCreateWithFormat(CFAllocatorRef alloc, CFDictionaryRef formatOptions, CFStringRef format, ...);
CFStringRef CFStringCreateWithFormatAndArguments(CFAllocatorRef alloc, CFDictionaryRef formatOptions,
                                                 CFStringRef format, va_list arguments);
CFStringRef CFStringCreateCopy(CFAllocatorRef alloc, CFStringRef s);
// Not a byte count, so it cannot size a UTF-8 buffer directly: the euro sign has length 1 but
// takes three bytes, plus one for the terminator.
CFIndex CFStringGetLength(CFStringRef s);  // in UTF-16 units, as the platform counts
Boolean CFStringGetCString(CFStringRef s, char* buffer, CFIndex bufferSize, CFStringEncoding encoding);
// Borrowed from the string: do not free it or keep it past the string's life. Portable callers
// handle NULL by falling back to CFStringGetCString.
const char* CFStringGetCStringPtr(CFStringRef s, CFStringEncoding encoding);
CFComparisonResult CFStringCompare(CFStringRef a, CFStringRef b, CFOptionFlags options);

// Numbers and booleans
typedef enum {
    // The type names the C type behind valuePtr, both when creating and when reading. Fixed-size
    // and C-named constants overlap: SInt32 and Int both move four bytes, and Float64 and Double
    // both move eight.
    kCFNumberSInt8Type = 1,
    kCFNumberSInt16Type = 2,
    kCFNumberSInt32Type = 3,
    kCFNumberSInt64Type = 4,
    kCFNumberFloat32Type = 5,
    kCFNumberFloat64Type = 6,
    kCFNumberCharType = 7,
    kCFNumberShortType = 8,
    kCFNumberIntType = 9,
    // Moves a C long, whose size follows the platform, so the variable behind valuePtr must be
    // declared long and not int.
    kCFNumberLongType = 10,
    kCFNumberLongLongType = 11,
    kCFNumberFloatType = 12,
    kCFNumberDoubleType = 13,
} CFNumberType;
CFTypeID CFNumberGetTypeID(void);
// Copies the value out of valuePtr at once. NULL when valuePtr is NULL or the type is not one of
// those listed.
CFNumberRef CFNumberCreate(CFAllocatorRef alloc, CFNumberType type, const void* valuePtr);
// False when the value had to be converted lossily (it is still written).
Boolean CFNumberGetValue(CFNumberRef n, CFNumberType type, void* valuePtr);
Boolean CFNumberIsFloatType(CFNumberRef n);

CFTypeID CFBooleanGetTypeID(void);
// Shared immortal objects: retaining and releasing them has no effect, so they may go into
// containers like other objects.
extern const CFBooleanRef kCFBooleanTrue;
extern const CFBooleanRef kCFBooleanFalse;
Boolean CFBooleanGetValue(CFBooleanRef b);

// Data
CFTypeID CFDataGetTypeID(void);
CFDataRef CFDataCreate(CFAllocatorRef alloc, const UInt8* bytes, CFIndex length);
// The capacity only reserves memory; the object starts empty and can grow past it.
CFMutableDataRef CFDataCreateMutable(CFAllocatorRef alloc, CFIndex capacity);
CFIndex CFDataGetLength(CFDataRef d);
// Borrowed storage. Appending or changing the length may move it, so fetch the pointer again after
// either.
const UInt8* CFDataGetBytePtr(CFDataRef d);
UInt8* CFDataGetMutableBytePtr(CFMutableDataRef d);
void CFDataAppendBytes(CFMutableDataRef d, const UInt8* bytes, CFIndex length);
void CFDataSetLength(CFMutableDataRef d, CFIndex length);
// Copies nothing when the range does not lie wholly inside the data, so the buffer keeps its old
// contents and the caller gets no signal.
void CFDataGetBytes(CFDataRef d, CFRange range, UInt8* buffer);

// Arrays
typedef const void* (*CFArrayRetainCallBack)(CFAllocatorRef allocator, const void* value);
typedef void (*CFArrayReleaseCallBack)(CFAllocatorRef allocator, const void* value);
typedef CFStringRef (*CFArrayCopyDescriptionCallBack)(const void* value);
typedef Boolean (*CFArrayEqualCallBack)(const void* a, const void* b);
// The table is copied into the array at creation, so it may be a local variable, but the functions
// it points to must outlive the array.
typedef struct {
    CFIndex version;
    CFArrayRetainCallBack retain;
    CFArrayReleaseCallBack release;
    CFArrayCopyDescriptionCallBack copyDescription;
    CFArrayEqualCallBack equal;
} CFArrayCallBacks;
extern const CFArrayCallBacks kCFTypeArrayCallBacks;
CFTypeID CFArrayGetTypeID(void);
// callBacks may be NULL: the array then holds plain pointers it neither retains nor releases.
CFArrayRef CFArrayCreate(CFAllocatorRef alloc, const void** values, CFIndex count, const CFArrayCallBacks* callBacks);
CFMutableArrayRef CFArrayCreateMutable(CFAllocatorRef alloc, CFIndex capacity, const CFArrayCallBacks* callBacks);
CFIndex CFArrayGetCount(CFArrayRef a);
// Borrowed: retain the value if it must survive its removal or the array's release.
const void* CFArrayGetValueAtIndex(CFArrayRef a, CFIndex index);  // NULL when out of range
void CFArrayAppendValue(CFMutableArrayRef a, const void* value);
void CFArrayRemoveValueAtIndex(CFMutableArrayRef a, CFIndex index);
void CFArrayRemoveAllValues(CFMutableArrayRef a);

// Dictionaries
typedef const void* (*CFDictionaryRetainCallBack)(CFAllocatorRef allocator, const void* value);
typedef void (*CFDictionaryReleaseCallBack)(CFAllocatorRef allocator, const void* value);
typedef CFStringRef (*CFDictionaryCopyDescriptionCallBack)(const void* value);
typedef Boolean (*CFDictionaryEqualCallBack)(const void* a, const void* b);
typedef CFHashCode (*CFDictionaryHashCallBack)(const void* value);
// equal and hash have to agree: keys that compare equal must hash alike or lookups miss them.
// Without equal, keys match by address; without hash, they share one hash value and lookup turns
// linear.
typedef struct {
    CFIndex version;
    CFDictionaryRetainCallBack retain;
    CFDictionaryReleaseCallBack release;
    CFDictionaryCopyDescriptionCallBack copyDescription;
    CFDictionaryEqualCallBack equal;
    CFDictionaryHashCallBack hash;
} CFDictionaryKeyCallBacks;
typedef struct {
    CFIndex version;
    CFDictionaryRetainCallBack retain;
    CFDictionaryReleaseCallBack release;
    CFDictionaryCopyDescriptionCallBack copyDescription;
    CFDictionaryEqualCallBack equal;
} CFDictionaryValueCallBacks;
extern const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks;
extern const CFDictionaryKeyCallBacks kCFCopyStringDictionaryKeyCallBacks;
extern const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks;
CFTypeID CFDictionaryGetTypeID(void);
// A key given twice yields one entry that keeps the first key and the last value.
CFDictionaryRef CFDictionaryCreate(CFAllocatorRef alloc, const void** keys, const void** values, CFIndex count,
                                   const CFDictionaryKeyCallBacks* keyCallBacks,
                                   const CFDictionaryValueCallBacks* valueCallBacks);
CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef alloc, CFIndex capacity,
                                                 const CFDictionaryKeyCallBacks* keyCallBacks,
                                                 const CFDictionaryValueCallBacks* valueCallBacks);
// Shallow: the new dictionary takes over the callbacks and retains the same keys and values
// instead of duplicating them.
CFMutableDictionaryRef CFDictionaryCreateMutableCopy(CFAllocatorRef alloc, CFIndex capacity, CFDictionaryRef d);
CFIndex CFDictionaryGetCount(CFDictionaryRef d);
// NULL means either absent or stored as NULL; CFDictionaryGetValueIfPresent tells the two apart.
const void* CFDictionaryGetValue(CFDictionaryRef d, const void* key);
Boolean CFDictionaryGetValueIfPresent(CFDictionaryRef d, const void* key, const void** value);
Boolean CFDictionaryContainsKey(CFDictionaryRef d, const void* key);
// Either array may be NULL. One that is given needs room for CFDictionaryGetCount entries, since
// no size is passed; what it receives is borrowed.
void CFDictionaryGetKeysAndValues(CFDictionaryRef d, const void** keys, const void** values);
// Set replaces the value of an existing key, while Add leaves an existing entry as it is; both
// insert a key that is missing.
void CFDictionarySetValue(CFMutableDictionaryRef d, const void* key, const void* value);
void CFDictionaryAddValue(CFMutableDictionaryRef d, const void* key, const void* value);
void CFDictionaryRemoveValue(CFMutableDictionaryRef d, const void* key);

// Property lists (XML, version 1.0)
typedef enum {
    kCFPropertyListImmutable = 0,
    kCFPropertyListMutableContainers = 1,
    kCFPropertyListMutableContainersAndLeaves = 2,
} CFPropertyListMutabilityOptions;
typedef enum { kCFPropertyListOpenStepFormat = 1, kCFPropertyListXMLFormat_v1_0 = 100 } CFPropertyListFormat;
// NULL when the list holds something a property list cannot (or a cycle / excessive depth).
CFDataRef CFPropertyListCreateXMLData(CFAllocatorRef alloc, CFPropertyListRef plist);
// NULL (and a message in *errorString, to be released, when asked for) on any malformed input.
CFPropertyListRef CFPropertyListCreateFromXMLData(CFAllocatorRef alloc, CFDataRef xmlData, CFOptionFlags options,
                                                  CFStringRef* errorString);
Boolean CFPropertyListIsValid(CFPropertyListRef plist, CFPropertyListFormat format);

// Bundles: the loaded module a piece of code lives in.
CFTypeID CFBundleGetTypeID(void);
CFBundleRef CFBundleGetMainBundle(void);
CFBundleRef CFBundleGetBundleWithIdentifier(CFStringRef identifier);
CFStringRef CFBundleGetIdentifier(CFBundleRef bundle);
// Path of the bundle's module file and of its resources folder ("<name>.resources" beside it).
CFStringRef CFBundleCopyExecutablePath(CFBundleRef bundle);
CFStringRef CFBundleCopyResourcesDirectoryPath(CFBundleRef bundle);

// Run loop: one per thread; timers fire from CFRunLoopRunInMode on that thread.
extern const CFStringRef kCFRunLoopDefaultMode;
extern const CFStringRef kCFRunLoopCommonModes;
enum {
    kCFRunLoopRunFinished = 1,
    kCFRunLoopRunStopped = 2,
    kCFRunLoopRunTimedOut = 3,
    kCFRunLoopRunHandledSource = 4,
};
// Describes the info pointer handed to the timer's callback; retain and release let the timer
// share ownership of what it points to.
typedef struct {
    CFIndex version;
    void* info;
    const void* (*retain)(const void* info);
    void (*release)(const void* info);
    CFStringRef (*copyDescription)(const void* info);
} CFRunLoopTimerContext;
typedef void (*CFRunLoopTimerCallBack)(CFRunLoopTimerRef timer, void* info);

CFAbsoluteTime CFAbsoluteTimeGetCurrent(void);
CFTypeID CFRunLoopGetTypeID(void);
CFRunLoopRef CFRunLoopGetCurrent(void);
CFRunLoopRef CFRunLoopGetMain(void);
SInt32 CFRunLoopRunInMode(CFStringRef mode, CFTimeInterval seconds, Boolean returnAfterSourceHandled);
/* Runs the current thread's loop for `seconds` of its clock without waiting: the clock (that of
   CFAbsoluteTimeGetCurrent) jumps to each timer's fire date in turn, and to the end. For hosts
   that play a session faster than real time. */
SInt32 TamblorCFRunLoopRunAhead(CFStringRef mode, CFTimeInterval seconds);
void CFRunLoopStop(CFRunLoopRef rl);
void CFRunLoopWakeUp(CFRunLoopRef rl);
CFTypeID CFRunLoopTimerGetTypeID(void);
// fireDate is a point on the clock of CFAbsoluteTimeGetCurrent, not a delay: to fire in half a
// second, pass the current time plus 0.5. The caller owns the returned timer and still has to add
// it to a run loop.
CFRunLoopTimerRef CFRunLoopTimerCreate(CFAllocatorRef alloc, CFAbsoluteTime fireDate, CFTimeInterval interval,
                                       CFOptionFlags flags, CFIndex order, CFRunLoopTimerCallBack callout,
                                       CFRunLoopTimerContext* context);
void CFRunLoopAddTimer(CFRunLoopRef rl, CFRunLoopTimerRef timer, CFStringRef mode);
void CFRunLoopRemoveTimer(CFRunLoopRef rl, CFRunLoopTimerRef timer, CFStringRef mode);
void CFRunLoopTimerInvalidate(CFRunLoopTimerRef timer);
Boolean CFRunLoopTimerIsValid(CFRunLoopTimerRef timer);
void CFRunLoopTimerSetNextFireDate(CFRunLoopTimerRef timer, CFAbsoluteTime fireDate);

#ifdef __cplusplus
}
#endif
