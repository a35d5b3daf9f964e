/*
 * Creates, converts, formats and compares strings for the CoreFoundation C calls, holding their
 * text as UTF-8 in String objects. Incoming bytes pass through fromBytes, which checks or converts
 * them before makeString wraps the result; outgoing text passes through toBytes. Formatted text
 * goes through fromBytes as well, because its arguments may carry any bytes. The one piece of
 * shared state is the list of constant strings, guarded by its own mutex.
 */
#include "CFInternal.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

using namespace tamblor::cf;

namespace {

// The lead byte gives the length and the first bits of the code point, and each following byte
// adds six more. Empty input is valid; a stray continuation byte such as 0x80 matches no lead
// pattern and fails.
bool validUtf8(const unsigned char* s, size_t n) {
    size_t i = 0;
    while (i < n) {
        unsigned char c = s[i];
        size_t len;
        uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c >> 5) == 6) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c >> 4) == 14) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c >> 3) == 30) {
            len = 4;
            cp = c & 0x07;
        } else
            return false;
        if (i + len > n) return false;
        for (size_t k = 1; k < len; ++k) {
            if ((s[i + k] >> 6) != 2) return false;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // Refuses overlong forms, surrogates and values past U+10FFFF. C0 80 decodes to 0 with len
        // 2, and 0 < 0x80, so it fails; ED A0 80 decodes to 0xD800 and fails too.
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

// Brings input into UTF-8. A failed check or an unknown encoding returns false with out unchanged,
// so a caller can retry the same bytes as Latin-1, which accepts every byte.
bool fromBytes(const unsigned char* s, size_t n, CFStringEncoding enc, std::string& out) {
    switch (enc) {
    case kCFStringEncodingUTF8:
        if (!validUtf8(s, n)) return false;
        out.assign((const char*)s, n);
        return true;
    case kCFStringEncodingASCII:
        for (size_t i = 0; i < n; ++i)
            if (s[i] >= 0x80) return false;
        out.assign((const char*)s, n);
        return true;
    case kCFStringEncodingMacRoman:
    case kCFStringEncodingISOLatin1:
        // High bytes are taken as Latin-1 code points.
        out.clear();
        for (size_t i = 0; i < n; ++i) {
            unsigned char c = s[i];
            if (c < 0x80)
                out += (char)c;
            else {
                // Code points 0x80 to 0xFF take two bytes: 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 |
                // 0x29 = 0xA9.
                out += (char)(0xC0 | (c >> 6));
                out += (char)(0x80 | (c & 0x3F));
            }
        }
        return true;
    default: return false;
    }
}

// UTF-8 to the target encoding; false when a character cannot be represented.
bool toBytes(const std::string& utf8, CFStringEncoding enc, std::string& out) {
    if (enc == kCFStringEncodingUTF8) {
        out = utf8;
        return true;
    }
    out.clear();
    for (size_t i = 0; i < utf8.size();) {
        unsigned char c = (unsigned char)utf8[i];
        if (c < 0x80) {
            out += (char)c;
            ++i;
            continue;
        }
        if (enc == kCFStringEncodingASCII) return false;
        if ((c >> 5) == 6 && i + 1 < utf8.size()) {
            uint32_t cp = ((c & 0x1F) << 6) | ((unsigned char)utf8[i + 1] & 0x3F);
            // One output byte holds at most 0xFF: C3 A9 gives 0xE9 and passes, C4 80 gives 0x100
            // and fails. After a failure out may hold a partial result.
            if (cp > 0xFF) return false;
            out += (char)cp;
            i += 2;
            continue;
        }
        return false;
    }
    return true;
}

// Parses each conversion into flags, width, precision and length, then hands it to snprintf with
// an argument of the matching type. Arguments must be read in format order and with the right
// type, or the later ones go astray. ap is used up on return, so the caller passes a copy.
std::string formatWith(const std::string& fmt, va_list ap) {
    std::string out;
    size_t i = 0;
    while (i < fmt.size()) {
        char c = fmt[i];
        if (c != '%') {
            out += c;
            ++i;
            continue;
        }
        size_t start = i++;
        if (i < fmt.size() && fmt[i] == '%') {
            out += '%';
            ++i;
            continue;
        }
        std::string spec = "%";
        int starArgs[2];
        int stars = 0;
        while (i < fmt.size() && strchr("-+ #0'", fmt[i])) spec += fmt[i++];
        // Reads a width or a precision. A '*' takes its int from ap at once, because it comes
        // ahead of the value: "%*.*f" with 8, 2, 3.14159 puts 8 and 2 in starArgs and leaves
        // 3.14159 for emit.
        auto number = [&]() {
            if (i < fmt.size() && fmt[i] == '*') {
                if (stars < 2) starArgs[stars++] = va_arg(ap, int);
                spec += '*';
                ++i;
            } else
                while (i < fmt.size() && isdigit((unsigned char)fmt[i])) spec += fmt[i++];
        };
        number();
        if (i < fmt.size() && fmt[i] == '.') {
            spec += fmt[i++];
            number();
        }
        std::string len;
        while (i < fmt.size() && strchr("hlqLjzt", fmt[i])) len += fmt[i++];
        // The format ended inside a conversion, so its text is kept as written: "50%" prints
        // "50%".
        if (i >= fmt.size()) {
            out += fmt.substr(start);
            break;
        }
        char conv = fmt[i++];
        char buf[512];
        buf[0] = 0;
        // Captures len by reference, so a case below can change it before the specification is put
        // together. The type of value must agree with len and conv.
        auto emit = [&](auto value) {
            std::string s = spec + len + conv;
            if (stars == 2)
                snprintf(buf, sizeof buf, s.c_str(), starArgs[0], starArgs[1], value);
            else if (stars == 1)
                snprintf(buf, sizeof buf, s.c_str(), starArgs[0], value);
            else
                snprintf(buf, sizeof buf, s.c_str(), value);
            out += buf;
        };
        switch (conv) {
        case '@': {
            CFTypeRef v = va_arg(ap, CFTypeRef);
            if (auto* s = as<String>(v, kTypeString))
                out += s->utf8;
            else if (!v)
                out += "(null)";
            else {
                snprintf(buf, sizeof buf, "<CFType %p>", v);
                out += buf;
            }
            break;
        }
        case 'd':
        case 'i':
        case 'o':
        case 'u':
        case 'x':
        case 'X':
        case 'c': {
            bool isSigned = conv == 'd' || conv == 'i';
            if (len == "ll" || len == "q" || len == "j") {
                if (len == "q") len = "ll";
                if (isSigned)
                    emit(va_arg(ap, long long));
                else
                    emit(va_arg(ap, unsigned long long));
            } else if (len == "l" || len == "z" || len == "t") {
                if (isSigned)
                    emit(va_arg(ap, long));
                else
                    emit(va_arg(ap, unsigned long));
            } else {
                // char and short arguments arrive promoted, so the h and hh lengths are read here
                // at int width too.
                if (isSigned || conv == 'c')
                    emit(va_arg(ap, int));
                else
                    emit(va_arg(ap, unsigned int));
            }
            break;
        }
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            if (len == "L")
                emit(va_arg(ap, long double));
            else {
                len.clear();
                emit(va_arg(ap, double));
            }
            break;
        case 's': {
            const char* s = va_arg(ap, const char*);
            len.clear();
            std::string sp = spec + "s";
            if (!s) s = "(null)";
            // Measures first, then formats into a buffer of that size, so a long string is not
            // bound by buf. "%5s" with "ab" gives n = 5, a 6-byte tmp and 5 bytes appended.
            int n = stars == 2   ? snprintf(nullptr, 0, sp.c_str(), starArgs[0], starArgs[1], s)
                    : stars == 1 ? snprintf(nullptr, 0, sp.c_str(), starArgs[0], s)
                                 : snprintf(nullptr, 0, sp.c_str(), s);
            if (n > 0) {
                std::string tmp((size_t)n + 1, '\0');
                if (stars == 2)
                    snprintf(tmp.data(), tmp.size(), sp.c_str(), starArgs[0], starArgs[1], s);
                else if (stars == 1)
                    snprintf(tmp.data(), tmp.size(), sp.c_str(), starArgs[0], s);
                else
                    snprintf(tmp.data(), tmp.size(), sp.c_str(), s);
                out.append(tmp.data(), (size_t)n);
            }
            break;
        }
        case 'p':
            len.clear();
            emit(va_arg(ap, void*));
            break;
        default: out += fmt.substr(start, i - start); break;
        }
    }
    return out;
}

}  // namespace

extern "C" {

CFTypeID CFStringGetTypeID(void) { return kTypeString; }

// Equal bytes give the same object on each call, and null counts as "". The lock covers search and
// insertion together, so two threads cannot both add the same text.
CFStringRef __CFStringMakeConstantString(const char* cStr) {
    // Constants live as long as the process, like literals in a binary's data. They hang off a
    // list rooted in this module; when the module is unloaded that root goes, so the leak
    // checker is told they are deliberate.
    struct Constant {
        String* string;
        Constant* next;
    };
    static std::mutex m;
    static Constant* head = nullptr;
    if (!cStr) cStr = "";
    std::lock_guard<std::mutex> lock(m);
    // Compares the bytes as passed, not the stored UTF-8, because the Latin-1 fallback can make
    // two sources alike: a lone E9 is stored as C3 A9, and so is the source C3 A9.
    for (Constant* c = head; c; c = c->next)
        if (c->string->source == cStr) return reinterpret_cast<CFStringRef>(static_cast<Object*>(c->string));
    auto* s = new String;
    s->immortal = true;
    s->source = cStr;
    // Source literals are UTF-8; anything else is kept byte for byte as Latin-1.
    size_t n = strlen(cStr);
    if (!fromBytes((const unsigned char*)cStr, n, kCFStringEncodingUTF8, s->utf8))
        fromBytes((const unsigned char*)cStr, n, kCFStringEncodingISOLatin1, s->utf8);
    // Must come before the data() calls below, since it may move the characters to another block.
    s->utf8.shrink_to_fit();
    head = new Constant{s, head};
#if defined(__SANITIZE_ADDRESS__)
    __lsan_ignore_object(s);
    __lsan_ignore_object(head);
    // libstdc++ keeps up to 15 characters inside the std::string itself, so only a larger capacity
    // means a separate heap block.
    if (s->utf8.capacity() > 15) __lsan_ignore_object(s->utf8.data());
    if (s->source.capacity() > 15) __lsan_ignore_object(s->source.data());
#endif
    return reinterpret_cast<CFStringRef>(static_cast<Object*>(s));
}

CFStringRef CFStringCreateWithBytes(CFAllocatorRef, const UInt8* bytes, CFIndex numBytes, CFStringEncoding encoding,
                                    Boolean) {
    if (numBytes < 0 || (numBytes > 0 && !bytes)) return nullptr;
    std::string s;
    if (!fromBytes(bytes, (size_t)numBytes, encoding, s)) return nullptr;
    return makeString(std::move(s));
}

CFStringRef CFStringCreateWithCString(CFAllocatorRef alloc, const char* cStr, CFStringEncoding encoding) {
    if (!cStr) return nullptr;
    return CFStringCreateWithBytes(alloc, (const UInt8*)cStr, (CFIndex)strlen(cStr), encoding, false);
}

CFStringRef CFStringCreateWithFormatAndArguments(CFAllocatorRef, CFDictionaryRef, CFStringRef format, va_list args) {
    auto* f = as<String>(format, kTypeString);
    if (!f) return nullptr;
    va_list ap;
    // Formatting reads from a copy, which leaves the caller's args where it was.
    va_copy(ap, args);
    std::string s = formatWith(f->utf8, ap);
    va_end(ap);
    std::string checked;
    // A %s argument may hold any bytes, and a precision can split a character: "%.1s" of "é"
    // leaves a lone C3. The whole result is then reread as Latin-1, which stores that byte as C3
    // 83.
    if (!fromBytes((const unsigned char*)s.data(), s.size(), kCFStringEncodingUTF8, checked))
        fromBytes((const unsigned char*)s.data(), s.size(), kCFStringEncodingISOLatin1, checked);
    return makeString(std::move(checked));
}

CFStringRef CFStringCreateWithFormat(CFAllocatorRef alloc, CFDictionaryRef options, CFStringRef format, ...) {
    va_list ap;
    va_start(ap, format);
    CFStringRef s = CFStringCreateWithFormatAndArguments(alloc, options, format, ap);
    va_end(ap);
    return s;
}

CFStringRef CFStringCreateCopy(CFAllocatorRef, CFStringRef str) {
    auto* s = as<String>(str, kTypeString);
    return s ? makeString(s->utf8) : nullptr;
}

CFIndex CFStringGetLength(CFStringRef str) {
    auto* s = as<String>(str, kTypeString);
    return s ? (CFIndex)utf16Length(s->utf8) : 0;
}

Boolean CFStringGetCString(CFStringRef str, char* buffer, CFIndex bufferSize, CFStringEncoding encoding) {
    auto* s = as<String>(str, kTypeString);
    if (!buffer || bufferSize <= 0) return false;
    // Done before the checks that can fail, so the buffer holds a terminated string on those paths
    // too.
    buffer[0] = 0;
    if (!s) return false;
    std::string out;
    if (!toBytes(s->utf8, encoding, out)) return false;
    if ((CFIndex)out.size() + 1 <= bufferSize) {
        memcpy(buffer, out.data(), out.size());
        buffer[out.size()] = 0;
        return true;
    }
    // Too long: a terminated prefix that ends on a character boundary, and false.
    size_t n = (size_t)bufferSize - 1;
    // out is longer than n here, so out[n] exists. If it is a continuation byte, the cut would
    // split a character: "aé" (61 C3 A9) with bufferSize 3 starts at n = 2, steps back to 1 and
    // copies "a".
    if (encoding == kCFStringEncodingUTF8)
        while (n > 0 && ((unsigned char)out[n] >> 6) == 2) --n;
    memcpy(buffer, out.data(), n);
    buffer[n] = 0;
    return false;
}

// The pointer leads into the string's own storage, so it must not be freed or used after the
// string is gone. Other encodings would need a converted copy and get null.
const char* CFStringGetCStringPtr(CFStringRef str, CFStringEncoding encoding) {
    auto* s = as<String>(str, kTypeString);
    if (!s || encoding != kCFStringEncodingUTF8) return nullptr;
    return s->utf8.c_str();
}

// Orders by UTF-8 bytes, which is code point order: "Z" (0x5A) comes before "a" (0x61). A null
// string compares as empty.
CFComparisonResult CFStringCompare(CFStringRef a, CFStringRef b, CFOptionFlags) {
    auto* x = as<String>(a, kTypeString);
    auto* y = as<String>(b, kTypeString);
    int c = (x ? x->utf8 : std::string()).compare(y ? y->utf8 : std::string());
    return c < 0 ? kCFCompareLessThan : c > 0 ? kCFCompareGreaterThan : kCFCompareEqualTo;
}

}  // extern "C"
