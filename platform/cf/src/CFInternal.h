#pragma once
// Object layout shared by the CoreFoundation sources.
#include <CoreFoundation/CoreFoundation.h>

#include <atomic>
#include <string>
#include <unordered_map>
#include <vector>

namespace tamblor::cf {

enum TypeID : CFTypeID {
    kTypeString = 7,
    kTypeNumber,
    kTypeBoolean,
    kTypeData,
    kTypeArray,
    kTypeDictionary,
    kTypeBundle,
    kTypeRunLoop,
    kTypeRunLoopTimer,
    kTypeAllocator,
};

struct Object {
    explicit Object(CFTypeID t) : type(t) {}
    virtual ~Object() = default;
    CFTypeID type;
    std::atomic<long> refs{1};
    bool immortal = false;  // constants: CFSTR strings, booleans, allocators
};

struct String : Object {
    String() : Object(kTypeString) {}
    std::string utf8;
    std::string source;  // constants: the literal they were made from
};

struct Number : Object {
    Number() : Object(kTypeNumber) {}
    bool isFloat = false;
    int64_t i = 0;
    double d = 0;
};

struct BooleanObj : Object {
    explicit BooleanObj(bool v) : Object(kTypeBoolean), value(v) { immortal = true; }
    bool value;
};

struct Data : Object {
    Data() : Object(kTypeData) {}
    std::vector<UInt8> bytes;
};

struct Array : Object {
    Array() : Object(kTypeArray) {}
    ~Array() override;
    CFArrayCallBacks cb{};
    bool hasCallbacks = false;
    std::vector<const void*> values;
};

struct Dictionary : Object {
    Dictionary() : Object(kTypeDictionary) {}
    ~Dictionary() override;
    CFDictionaryKeyCallBacks kcb{};
    CFDictionaryValueCallBacks vcb{};
    bool keyCallbacks = false, valueCallbacks = false;
    std::vector<std::pair<const void*, const void*>> entries;  // insertion order
    // Key hash to entry index, so lookups and inserts stay constant time however many keys a
    // (possibly hostile) property list holds.
    std::unordered_multimap<CFHashCode, size_t> index;
    long find(const void* key) const;
    CFHashCode hashOf(const void* key) const;
    void append(const void* key, const void* value);
    void erase(size_t i);
};

inline Object* obj(CFTypeRef cf) { return const_cast<Object*>(static_cast<const Object*>(cf)); }
template <class T>
T* as(CFTypeRef cf, CFTypeID t) {
    if (!cf || obj(cf)->type != t) return nullptr;
    return static_cast<T*>(obj(cf));
}
CFStringRef makeString(std::string s);
size_t utf16Length(const std::string& utf8);

}  // namespace tamblor::cf
