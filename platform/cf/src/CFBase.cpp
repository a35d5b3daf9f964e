/*
 * Implements reference counting, equality and hashing across the object types, together with
 * numbers, booleans, data, arrays and dictionaries. A typed function first turns its handle into a
 * class pointer through as<>, and when that gives null it does nothing or returns zero, false or
 * null. Containers hold raw pointers and own them only through the callbacks copied in at
 * creation. A dictionary keeps its entries in a vector and an index from hash to vector position,
 * and the two must change together. The reference count is atomic, but container contents are not
 * locked here, so threads sharing a mutable object must synchronise themselves.
 */
#include "CFInternal.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <mutex>
#include <unordered_map>

namespace tamblor::cf {

namespace {
// Has no behaviour of its own; it exists so that an allocator handle is a real object. Being
// immortal, the static instances below are never passed to delete by CFRelease.
struct Allocator : Object {
    Allocator() : Object(kTypeAllocator) { immortal = true; }
};
Allocator gDefaultAllocator, gNullAllocator;
BooleanObj gTrue(true), gFalse(false);
}  // namespace

// Gives back the references taken by CFArrayAppendValue. Without callbacks the pointers are simply
// dropped, since the array never owned them.
Array::~Array() {
    if (hasCallbacks && cb.release)
        for (const void* v : values) cb.release(nullptr, v);
}

// Keys and values are released independently, because a dictionary may be created with callbacks
// for one and not the other.
Dictionary::~Dictionary() {
    for (auto& [k, v] : entries) {
        if (keyCallbacks && kcb.release) kcb.release(nullptr, k);
        if (valueCallbacks && vcb.release) vcb.release(nullptr, v);
    }
}

// Must agree with the comparison in find: when keys match by address the address is the hash, and
// when they match through equal the hash callback decides.
CFHashCode Dictionary::hashOf(const void* key) const {
    if (!keyCallbacks || !kcb.equal) return (CFHashCode)(uintptr_t)key;  // keys compare by identity
    // With equal but no hash, 0 puts the keys under a single hash value, so find still works but
    // compares them one by one.
    return kcb.hash ? kcb.hash(key) : 0;
}

// Returns the position in entries, or -1 when absent. The hash only narrows the candidates;
// identity or the equal callback settles the match, so different keys with the same hash stay
// apart.
long Dictionary::find(const void* key) const {
    auto [b, e] = index.equal_range(hashOf(key));
    for (auto it = b; it != e; ++it) {
        const void* k = entries[it->second].first;
        if (k == key || (keyCallbacks && kcb.equal && kcb.equal(k, key))) return (long)it->second;
    }
    return -1;
}

// Does not look for duplicates or retain anything; dictPut does both first. The index entry is
// added before the pair, so entries.size() is still the position the pair is about to take.
void Dictionary::append(const void* key, const void* value) {
    index.emplace(hashOf(key), entries.size());
    entries.emplace_back(key, value);
}

// Removing a pair shifts the later ones down, which makes their stored positions stale: after
// erasing position 1 of 4, old positions 2 and 3 become 1 and 2. The index is therefore rebuilt,
// so a removal costs time in proportion to the size, and the remaining keys must still be alive to
// be hashed.
void Dictionary::erase(size_t i) {
    entries.erase(entries.begin() + (long)i);
    index.clear();
    for (size_t j = 0; j < entries.size(); ++j) index.emplace(hashOf(entries[j].first), j);
}

CFStringRef makeString(std::string s) {
    auto* str = new String;
    str->utf8 = std::move(s);
    // The step through Object* matters: a handle carries the address of the Object base, which is
    // what CFRetain and CFRelease work on, and that need not be the address of the derived object.
    return reinterpret_cast<CFStringRef>(static_cast<Object*>(str));
}

// Counts from lead bytes alone. A two-byte "é" (0xC3 first) adds 1, while a four-byte emoji (0xF0
// first) adds 2 because UTF-16 needs a surrogate pair for it. A stray byte counts as one unit, and
// a sequence cut short at the end just finishes the loop, since the bytes after the lead are never
// read.
size_t utf16Length(const std::string& utf8) {
    size_t n = 0;
    for (size_t i = 0; i < utf8.size();) {
        unsigned char c = (unsigned char)utf8[i];
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        n += len == 4 ? 2 : 1;
        i += len;
    }
    return n;
}

}  // namespace tamblor::cf

using namespace tamblor::cf;

extern "C" {

// A const at namespace scope has internal linkage unless an earlier declaration says extern; the
// header's declarations are what make these four visible to other modules.
const CFAllocatorRef kCFAllocatorDefault = reinterpret_cast<CFAllocatorRef>(static_cast<Object*>(&gDefaultAllocator));
const CFAllocatorRef kCFAllocatorNull = reinterpret_cast<CFAllocatorRef>(static_cast<Object*>(&gNullAllocator));
const CFBooleanRef kCFBooleanTrue = reinterpret_cast<CFBooleanRef>(static_cast<Object*>(&gTrue));
const CFBooleanRef kCFBooleanFalse = reinterpret_cast<CFBooleanRef>(static_cast<Object*>(&gFalse));

CFTypeRef CFRetain(CFTypeRef cf) {
    if (!cf) return nullptr;
    Object* o = obj(cf);
    // Relaxed order is enough, because the caller already holds a reference and the increment
    // publishes no other data.
    if (!o->immortal) o->refs.fetch_add(1, std::memory_order_relaxed);
    return cf;
}

void CFRelease(CFTypeRef cf) {
    if (!cf) return;
    Object* o = obj(cf);
    if (o->immortal) return;
    // fetch_sub returns the count before the decrement, so 1 means this was the last reference.
    // The acquire-release order makes what other threads did to the object visible before it is
    // destroyed. Deleting through the base depends on Object having a virtual destructor.
    if (o->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete o;
}

CFIndex CFGetRetainCount(CFTypeRef cf) {
    if (!cf) return 0;
    Object* o = obj(cf);
    return o->immortal ? 0x7fffffff : o->refs.load();
}

CFTypeID CFGetTypeID(CFTypeRef cf) { return cf ? obj(cf)->type : 0; }

// Containers recurse into their contents. Types without a case of their own are equal only to
// themselves, through the pointer test at the top.
Boolean CFEqual(CFTypeRef a, CFTypeRef b) {
    if (a == b) return true;
    if (!a || !b) return false;
    Object *x = obj(a), *y = obj(b);
    if (x->type != y->type) return false;
    switch (x->type) {
    case kTypeString: return static_cast<String*>(x)->utf8 == static_cast<String*>(y)->utf8;
    case kTypeNumber: {
        // Two integers compare exactly as 64-bit values. As soon as one side is a float both go
        // through double, so 2 equals 2.0, and integers beyond 2^53 are rounded before the
        // comparison.
        auto *m = static_cast<Number*>(x), *n = static_cast<Number*>(y);
        if (m->isFloat || n->isFloat) {
            double p = m->isFloat ? m->d : (double)m->i, q = n->isFloat ? n->d : (double)n->i;
            return p == q;
        }
        return m->i == n->i;
    }
    case kTypeBoolean: return static_cast<BooleanObj*>(x)->value == static_cast<BooleanObj*>(y)->value;
    case kTypeData: return static_cast<Data*>(x)->bytes == static_cast<Data*>(y)->bytes;
    case kTypeArray: {
        auto *m = static_cast<Array*>(x), *n = static_cast<Array*>(y);
        if (m->values.size() != n->values.size()) return false;
        for (size_t i = 0; i < m->values.size(); ++i) {
            // Elements are compared as CF objects only when both arrays have callbacks; otherwise
            // they may be plain pointers that CFEqual must not look into, so the addresses are
            // compared.
            bool typed = m->hasCallbacks && n->hasCallbacks;
            if (typed ? !CFEqual(m->values[i], n->values[i]) : m->values[i] != n->values[i]) return false;
        }
        return true;
    }
    case kTypeDictionary: {
        auto *m = static_cast<Dictionary*>(x), *n = static_cast<Dictionary*>(y);
        if (m->entries.size() != n->entries.size()) return false;
        // The sizes already match and keys are unique, so finding each key of one side in the
        // other is enough. Order plays no part, and the lookup uses the second dictionary's key
        // callbacks.
        for (auto& [k, v] : m->entries) {
            long j = n->find(k);
            if (j < 0) return false;
            const void* w = n->entries[(size_t)j].second;
            bool typed = m->valueCallbacks && n->valueCallbacks;
            if (typed ? !CFEqual(v, w) : v != w) return false;
        }
        return true;
    }
    default: return false;
    }
}

CFHashCode CFHash(CFTypeRef cf) {
    if (!cf) return 0;
    Object* o = obj(cf);
    switch (o->type) {
    // Hashes the contents, so a key string built at run time finds an entry stored under a
    // different string object with the same text.
    case kTypeString: return std::hash<std::string>()(static_cast<String*>(o)->utf8);
    case kTypeNumber: {
        auto* n = static_cast<Number*>(o);
        // 2.0 and 2 are equal, so they hash alike.
        if (n->isFloat && n->d == std::trunc(n->d) && std::fabs(n->d) < 9.2e18)
            return std::hash<int64_t>()((int64_t)n->d);
        // Reached by integers and by floats that are fractional, NaN or too large: 2.5 is hashed
        // as a double. The 9.2e18 limit above keeps the cast to int64_t within range, as its
        // maximum is about 9.22e18. -0.0 takes the integer path and hashes like 0, which it
        // equals.
        return n->isFloat ? std::hash<double>()(n->d) : std::hash<int64_t>()(n->i);
    }
    case kTypeData:
        return std::hash<std::string>()(
            std::string(static_cast<Data*>(o)->bytes.begin(), static_cast<Data*>(o)->bytes.end()));
    default: return (CFHashCode)(uintptr_t)cf;
    }
}

// ---- numbers and booleans

CFTypeID CFNumberGetTypeID(void) { return kTypeNumber; }
CFTypeID CFBooleanGetTypeID(void) { return kTypeBoolean; }

Boolean CFBooleanGetValue(CFBooleanRef b) {
    auto* o = as<BooleanObj>(b, kTypeBoolean);
    return o && o->value;
}

// p must point to a suitably aligned value of the type named. Integers are widened to int64_t and
// floats to double, so the original width is not remembered.
CFNumberRef CFNumberCreate(CFAllocatorRef, CFNumberType type, const void* p) {
    if (!p) return nullptr;
    auto* n = new Number;
    switch (type) {
    case kCFNumberSInt8Type: n->i = *(const int8_t*)p; break;
    case kCFNumberCharType: n->i = *(const signed char*)p; break;
    case kCFNumberSInt16Type:
    case kCFNumberShortType: n->i = *(const int16_t*)p; break;
    case kCFNumberSInt32Type:
    case kCFNumberIntType: n->i = *(const int32_t*)p; break;
    case kCFNumberLongType: n->i = *(const long*)p; break;
    case kCFNumberSInt64Type:
    case kCFNumberLongLongType: n->i = *(const int64_t*)p; break;
    case kCFNumberFloat32Type:
    case kCFNumberFloatType:
        n->isFloat = true;
        n->d = *(const float*)p;
        break;
    case kCFNumberFloat64Type:
    case kCFNumberDoubleType:
        n->isFloat = true;
        n->d = *(const double*)p;
        break;
    // An unknown type must free the object already allocated before reporting failure.
    default: delete n; return nullptr;
    }
    return reinterpret_cast<CFNumberRef>(static_cast<Object*>(n));
}

Boolean CFNumberIsFloatType(CFNumberRef num) {
    auto* n = as<Number>(num, kTypeNumber);
    return n && n->isFloat;
}

}  // extern "C"

namespace {
// Converts to T by clamping, writes the result either way and returns whether it is exact. 300
// into int8_t writes 127 and returns false; 2.5 writes 2 and returns false; 100 writes 100 and
// returns true. It sits between the two extern "C" blocks because a template cannot have C
// linkage.
template <class T>
bool toInt(const Number* n, void* p) {
    T v;
    bool exact;
    if (n->isFloat) {
        double d = n->d;
        // NaN fails both range tests below and would reach the cast, which is undefined for it, so
        // it is handled first.
        if (std::isnan(d)) {
            v = 0;
            exact = false;
        } else if (d < (double)std::numeric_limits<T>::min()) {
            v = std::numeric_limits<T>::min();
            exact = false;
        } else if (d > (double)std::numeric_limits<T>::max()) {
            v = std::numeric_limits<T>::max();
            exact = false;
        } else {
            v = (T)d;
            // Converting back reveals a lost fraction: 2.5 became 2, and 2.0 differs from 2.5.
            exact = (double)v == d;
        }
    } else {
        int64_t i = n->i;
        if (i < (int64_t)std::numeric_limits<T>::min()) {
            v = std::numeric_limits<T>::min();
            exact = false;
        } else if (i > (int64_t)std::numeric_limits<T>::max()) {
            v = std::numeric_limits<T>::max();
            exact = false;
        } else {
            v = (T)i;
            exact = true;
        }
    }
    // Copying bytes means p needs room for a T but no particular alignment.
    std::memcpy(p, &v, sizeof v);
    return exact;
}
}  // namespace

extern "C" {

// False has two meanings: a null or wrongly typed number, a null p or an unknown type leaves p
// untouched, while a lossy conversion has written the nearest value. Callers that accept rounding
// should initialise the target beforehand.
Boolean CFNumberGetValue(CFNumberRef num, CFNumberType type, void* p) {
    auto* n = as<Number>(num, kTypeNumber);
    if (!n || !p) return false;
    switch (type) {
    case kCFNumberSInt8Type:
    case kCFNumberCharType: return toInt<int8_t>(n, p);
    case kCFNumberSInt16Type:
    case kCFNumberShortType: return toInt<int16_t>(n, p);
    case kCFNumberSInt32Type:
    case kCFNumberIntType: return toInt<int32_t>(n, p);
    case kCFNumberLongType: return toInt<long>(n, p);
    case kCFNumberSInt64Type:
    case kCFNumberLongLongType: return toInt<int64_t>(n, p);
    case kCFNumberFloat32Type:
    case kCFNumberFloatType: {
        double d = n->isFloat ? n->d : (double)n->i;
        float f = (float)d;
        std::memcpy(p, &f, sizeof f);
        // NaN differs from itself, so it needs its own test to count as an exact conversion. The
        // double 0.1 returns false because float holds fewer digits.
        return (double)f == d || std::isnan(d);
    }
    case kCFNumberFloat64Type:
    case kCFNumberDoubleType: {
        double d = n->isFloat ? n->d : (double)n->i;
        std::memcpy(p, &d, sizeof d);
        // A stored float is already a double. An integer is checked by converting back:
        // 9007199254740993 (2^53 + 1) becomes 9007199254740992 as a double, so the result is
        // false.
        return n->isFloat || (int64_t)d == n->i;
    }
    default: return false;
    }
}

// ---- data

CFTypeID CFDataGetTypeID(void) { return kTypeData; }

CFDataRef CFDataCreate(CFAllocatorRef, const UInt8* bytes, CFIndex length) {
    // Null bytes are accepted with length 0 and give an empty object.
    if (length < 0 || (length > 0 && !bytes)) return nullptr;
    auto* d = new Data;
    d->bytes.assign(bytes, bytes + length);
    return reinterpret_cast<CFDataRef>(static_cast<Object*>(d));
}

CFMutableDataRef CFDataCreateMutable(CFAllocatorRef, CFIndex capacity) {
    auto* d = new Data;
    if (capacity > 0) d->bytes.reserve((size_t)capacity);
    return reinterpret_cast<CFMutableDataRef>(static_cast<Object*>(d));
}

CFIndex CFDataGetLength(CFDataRef data) {
    auto* d = as<Data>(data, kTypeData);
    return d ? (CFIndex)d->bytes.size() : 0;
}

const UInt8* CFDataGetBytePtr(CFDataRef data) {
    auto* d = as<Data>(data, kTypeData);
    return d ? d->bytes.data() : nullptr;
}

UInt8* CFDataGetMutableBytePtr(CFMutableDataRef data) {
    auto* d = as<Data>(data, kTypeData);
    return d ? d->bytes.data() : nullptr;
}

void CFDataAppendBytes(CFMutableDataRef data, const UInt8* bytes, CFIndex length) {
    auto* d = as<Data>(data, kTypeData);
    if (d && bytes && length > 0) d->bytes.insert(d->bytes.end(), bytes, bytes + length);
}

void CFDataSetLength(CFMutableDataRef data, CFIndex length) {
    auto* d = as<Data>(data, kTypeData);
    // Growing fills the new bytes with zero and shrinking drops the tail; a negative length
    // changes nothing.
    if (d && length >= 0) d->bytes.resize((size_t)length, 0);
}

void CFDataGetBytes(CFDataRef data, CFRange range, UInt8* buffer) {
    auto* d = as<Data>(data, kTypeData);
    if (!d || !buffer || range.location < 0 || range.length < 0) return;
    // Subtracting after the location check avoids a sum that could overflow. With 10 bytes,
    // location 8 and length 3, 3 exceeds the 2 that remain and nothing is copied; location 10 with
    // length 0 passes.
    if ((size_t)range.location > d->bytes.size() || (size_t)range.length > d->bytes.size() - (size_t)range.location)
        return;
    std::memcpy(buffer, d->bytes.data() + range.location, (size_t)range.length);
}

// ---- arrays

static const void* typeRetain(CFAllocatorRef, const void* v) { return CFRetain(v); }
// These adapters drop the allocator argument so that the plain CF functions fit the callback
// signatures used in the tables below.
static void typeRelease(CFAllocatorRef, const void* v) { CFRelease(v); }
static Boolean typeEqual(const void* a, const void* b) { return CFEqual(a, b); }
static CFHashCode typeHash(const void* v) { return CFHash(v); }

const CFArrayCallBacks kCFTypeArrayCallBacks = {0, typeRetain, typeRelease, nullptr, typeEqual};
const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks = {0,       typeRetain, typeRelease,
                                                                nullptr, typeEqual,  typeHash};
const CFDictionaryKeyCallBacks kCFCopyStringDictionaryKeyCallBacks = {0,       typeRetain, typeRelease,
                                                                      nullptr, typeEqual,  typeHash};
const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks = {0, typeRetain, typeRelease, nullptr, typeEqual};

CFTypeID CFArrayGetTypeID(void) { return kTypeArray; }

CFMutableArrayRef CFArrayCreateMutable(CFAllocatorRef, CFIndex capacity, const CFArrayCallBacks* cb) {
    auto* a = new Array;
    if (cb) {
        a->cb = *cb;
        a->hasCallbacks = true;
    }
    if (capacity > 0) a->values.reserve((size_t)capacity);
    return reinterpret_cast<CFMutableArrayRef>(static_cast<Object*>(a));
}

CFArrayRef CFArrayCreate(CFAllocatorRef alloc, const void** values, CFIndex count, const CFArrayCallBacks* cb) {
    if (count < 0 || (count > 0 && !values)) return nullptr;
    CFMutableArrayRef a = CFArrayCreateMutable(alloc, count, cb);
    // Appending runs the retain callback on each element, so the caller keeps its own references
    // to the values.
    for (CFIndex i = 0; i < count; ++i) CFArrayAppendValue(a, values[i]);
    return a;
}

CFIndex CFArrayGetCount(CFArrayRef array) {
    auto* a = as<Array>(array, kTypeArray);
    return a ? (CFIndex)a->values.size() : 0;
}

const void* CFArrayGetValueAtIndex(CFArrayRef array, CFIndex index) {
    auto* a = as<Array>(array, kTypeArray);
    if (!a || index < 0 || (size_t)index >= a->values.size()) return nullptr;
    return a->values[(size_t)index];
}

void CFArrayAppendValue(CFMutableArrayRef array, const void* value) {
    auto* a = as<Array>(array, kTypeArray);
    if (!a) return;
    // What retain returns is what gets stored, so a callback may substitute another pointer, such
    // as a copy.
    if (a->hasCallbacks && a->cb.retain) value = a->cb.retain(nullptr, value);
    a->values.push_back(value);
}

void CFArrayRemoveValueAtIndex(CFMutableArrayRef array, CFIndex index) {
    auto* a = as<Array>(array, kTypeArray);
    if (!a || index < 0 || (size_t)index >= a->values.size()) return;
    const void* v = a->values[(size_t)index];
    // The element leaves the vector before its release, so a release that destroys it and leads
    // back to this array finds it consistent.
    a->values.erase(a->values.begin() + index);
    if (a->hasCallbacks && a->cb.release) a->cb.release(nullptr, v);
}

void CFArrayRemoveAllValues(CFMutableArrayRef array) {
    auto* a = as<Array>(array, kTypeArray);
    if (!a) return;
    std::vector<const void*> old;
    // Swapping empties the array before the first release callback runs, so the loop walks a
    // private list that callbacks cannot disturb.
    old.swap(a->values);
    if (a->hasCallbacks && a->cb.release)
        for (const void* v : old) a->cb.release(nullptr, v);
}

// ---- dictionaries

CFTypeID CFDictionaryGetTypeID(void) { return kTypeDictionary; }

CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef, CFIndex capacity, const CFDictionaryKeyCallBacks* kcb,
                                                 const CFDictionaryValueCallBacks* vcb) {
    auto* d = new Dictionary;
    if (kcb) {
        // The tables are copied by value, so the dictionary does not depend on the caller's
        // structs after this call.
        d->kcb = *kcb;
        d->keyCallbacks = true;
    }
    if (vcb) {
        d->vcb = *vcb;
        d->valueCallbacks = true;
    }
    if (capacity > 0) {
        d->entries.reserve((size_t)capacity);
        d->index.reserve((size_t)capacity);
    }
    return reinterpret_cast<CFMutableDictionaryRef>(static_cast<Object*>(d));
}

CFDictionaryRef CFDictionaryCreate(CFAllocatorRef alloc, const void** keys, const void** values, CFIndex count,
                                   const CFDictionaryKeyCallBacks* kcb, const CFDictionaryValueCallBacks* vcb) {
    if (count < 0 || (count > 0 && (!keys || !values))) return nullptr;
    CFMutableDictionaryRef d = CFDictionaryCreateMutable(alloc, count, kcb, vcb);
    // Goes through the replacing setter, so the keys {a, a} with values {1, 2} produce one entry,
    // a with 2.
    for (CFIndex i = 0; i < count; ++i) CFDictionarySetValue(d, keys[i], values[i]);
    return d;
}

CFMutableDictionaryRef CFDictionaryCreateMutableCopy(CFAllocatorRef alloc, CFIndex capacity, CFDictionaryRef src) {
    auto* s = as<Dictionary>(src, kTypeDictionary);
    if (!s) return nullptr;
    CFMutableDictionaryRef d = CFDictionaryCreateMutable(alloc, capacity, s->keyCallbacks ? &s->kcb : nullptr,
                                                         s->valueCallbacks ? &s->vcb : nullptr);
    // Each insertion retains through the copied callbacks, so source and copy can be released in
    // either order.
    for (auto& [k, v] : s->entries) CFDictionarySetValue(d, k, v);
    return d;
}

CFIndex CFDictionaryGetCount(CFDictionaryRef dict) {
    auto* d = as<Dictionary>(dict, kTypeDictionary);
    return d ? (CFIndex)d->entries.size() : 0;
}

Boolean CFDictionaryGetValueIfPresent(CFDictionaryRef dict, const void* key, const void** value) {
    auto* d = as<Dictionary>(dict, kTypeDictionary);
    if (!d) return false;
    long i = d->find(key);
    if (i < 0) return false;
    // On a miss the function has already returned, leaving *value as it was; CFDictionaryGetValue
    // relies on this by starting from nullptr.
    if (value) *value = d->entries[(size_t)i].second;
    return true;
}

const void* CFDictionaryGetValue(CFDictionaryRef dict, const void* key) {
    const void* v = nullptr;
    CFDictionaryGetValueIfPresent(dict, key, &v);
    return v;
}

Boolean CFDictionaryContainsKey(CFDictionaryRef dict, const void* key) {
    return CFDictionaryGetValueIfPresent(dict, key, nullptr);
}

void CFDictionaryGetKeysAndValues(CFDictionaryRef dict, const void** keys, const void** values) {
    auto* d = as<Dictionary>(dict, kTypeDictionary);
    if (!d) return;
    // Walks the vector, so pairs come out in insertion order, and index i in both outputs belongs
    // to the same pair.
    for (size_t i = 0; i < d->entries.size(); ++i) {
        if (keys) keys[i] = d->entries[i].first;
        if (values) values[i] = d->entries[i].second;
    }
}

// The shared path for inserting and replacing; the flags say what to do when the key exists and
// when it does not. Both refusals return before anything is retained, so a refused call leaves the
// counts alone.
static void dictPut(CFMutableDictionaryRef dict, const void* key, const void* value, bool replace, bool add) {
    auto* d = as<Dictionary>(dict, kTypeDictionary);
    if (!d) return;
    long i = d->find(key);
    if (i >= 0 && !replace) return;
    if (i < 0 && !add) return;
    // The new value is retained before the old one is released. If a value is set again under its
    // own key and the dictionary holds the only reference, releasing first would destroy it while
    // it is being stored.
    if (d->valueCallbacks && d->vcb.retain) value = d->vcb.retain(nullptr, value);
    if (i >= 0) {
        const void* old = d->entries[(size_t)i].second;
        d->entries[(size_t)i].second = value;
        if (d->valueCallbacks && d->vcb.release) d->vcb.release(nullptr, old);
        // The stored key stays in place on replacement, so the key passed in is neither retained
        // nor kept.
        return;
    }
    // The key is retained only for a new entry, and append indexes the pointer that retain
    // returned.
    if (d->keyCallbacks && d->kcb.retain) key = d->kcb.retain(nullptr, key);
    d->append(key, value);
}

void CFDictionarySetValue(CFMutableDictionaryRef d, const void* key, const void* value) {
    dictPut(d, key, value, true, true);
}
void CFDictionaryAddValue(CFMutableDictionaryRef d, const void* key, const void* value) {
    dictPut(d, key, value, false, true);
}

void CFDictionaryRemoveValue(CFMutableDictionaryRef dict, const void* key) {
    auto* d = as<Dictionary>(dict, kTypeDictionary);
    if (!d) return;
    long i = d->find(key);
    if (i < 0) return;
    // Copies the pair out, because erase destroys the slot and the pointers are still needed for
    // release. The releases come last, so callbacks run once vector and index agree again, and key
    // may be the stored pointer itself.
    auto [k, v] = d->entries[(size_t)i];
    d->erase((size_t)i);
    if (d->keyCallbacks && d->kcb.release) d->kcb.release(nullptr, k);
    if (d->valueCallbacks && d->vcb.release) d->vcb.release(nullptr, v);
}

}  // extern "C"
