// XML property lists. The writer is deterministic (dictionary keys in byte order), so the same
// list always gives the same bytes. The reader takes untrusted input: every read is bounds
// checked, nesting is limited, and anything malformed gives NULL.
#include "CFInternal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace tamblor::cf;

namespace {

// Converts property-list values to XML text and back. Writing recurses through the value tree and
// appends to one string; reading moves a cursor over the bytes by recursive descent, where value()
// hands containers to dict() and array(), which call it again for their children. A failure on
// either side unwinds the whole recursion, so callers get a complete result or null. The reader
// keeps its first error message for the caller. Both directions share this depth limit and the
// base64 alphabet.
constexpr int kMaxDepth = 256;
// The writer indexes this by six-bit value and the reader searches it for a character's position,
// so the order of the characters matters to both.
const char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Quotes stay as they are because the text goes between tags, not into attributes. Parser::text()
// reverses these three replacements.
void escape(std::string& out, const std::string& s) {
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c;
        }
    }
}

// Appends v to out, with depth serving as both nesting level and number of tabs. On false, out may
// already hold part of the value, so the caller must discard it. Depth 256 is still accepted and
// 257 is refused.
bool write(std::string& out, CFTypeRef v, int depth) {
    if (!v || depth > kMaxDepth) return false;
    std::string indent((size_t)depth, '\t');
    switch (CFGetTypeID(v)) {
    case kTypeString:
        out += indent + "<string>";
        escape(out, static_cast<const String*>(obj(v))->utf8);
        out += "</string>\n";
        return true;
    case kTypeBoolean: out += indent + (CFBooleanGetValue((CFBooleanRef)v) ? "<true/>\n" : "<false/>\n"); return true;
    case kTypeNumber: {
        auto* n = static_cast<const Number*>(obj(v));
        char buf[64];
        if (!n->isFloat) {
            snprintf(buf, sizeof buf, "%lld", (long long)n->i);
            out += indent + "<integer>" + buf + "</integer>\n";
        } else {
            // These spellings are ones that Parser::real() recognises. For finite values, 17
            // significant digits are enough to read back the same double: 0.1 is written as
            // 0.10000000000000001.
            if (std::isnan(n->d))
                snprintf(buf, sizeof buf, "nan");
            else if (std::isinf(n->d))
                snprintf(buf, sizeof buf, n->d > 0 ? "+infinity" : "-infinity");
            else
                snprintf(buf, sizeof buf, "%.17g", n->d);
            out += indent + "<real>" + buf + "</real>\n";
        }
        return true;
    }
    case kTypeData: {
        auto& b = static_cast<const Data*>(obj(v))->bytes;
        out += indent + "<data>\n";
        std::string line;
        for (size_t i = 0; i < b.size(); i += 3) {
            // Three bytes fill 24 bits, which are cut into four six-bit indexes; missing bytes
            // count as zero and their characters become '='. The bytes 4D 61 give 0x4D6100,
            // indexes 19, 22 and 4, and so "TWE=".
            uint32_t w = (uint32_t)b[i] << 16;
            if (i + 1 < b.size()) w |= (uint32_t)b[i + 1] << 8;
            if (i + 2 < b.size()) w |= b[i + 2];
            line += kB64[(w >> 18) & 63];
            line += kB64[(w >> 12) & 63];
            line += i + 1 < b.size() ? kB64[(w >> 6) & 63] : '=';
            line += i + 2 < b.size() ? kB64[w & 63] : '=';
            // The line grows by four characters a step, so it breaks at exactly 68, which is 51
            // bytes of data.
            if (line.size() >= 68) {
                out += indent + line + "\n";
                line.clear();
            }
        }
        if (!line.empty()) out += indent + line + "\n";
        out += indent + "</data>\n";
        return true;
    }
    case kTypeArray: {
        auto* a = static_cast<const Array*>(obj(v));
        if (!a->hasCallbacks) return false;  // plain pointers are not property-list values
        if (a->values.empty()) {
            out += indent + "<array/>\n";
            return true;
        }
        out += indent + "<array>\n";
        for (const void* e : a->values)
            if (!write(out, e, depth + 1)) return false;
        out += indent + "</array>\n";
        return true;
    }
    case kTypeDictionary: {
        auto* d = static_cast<const Dictionary*>(obj(v));
        // Without both callback sets the stored pointers need not be CF objects, and reading a
        // type from them would be invalid.
        if (!d->keyCallbacks || !d->valueCallbacks) return false;
        std::vector<std::pair<const std::string*, const void*>> items;
        for (auto& [k, val] : d->entries) {
            auto* ks = as<String>(k, kTypeString);
            if (!ks) return false;
            // Only a pointer to the key's text is kept; the dictionary owns the key and must not
            // change while this runs.
            items.emplace_back(&ks->utf8, val);
        }
        // std::string compares bytes as unsigned values, so "B" comes before "a", and non-ASCII
        // keys come after ASCII ones.
        std::sort(items.begin(), items.end(), [](auto& x, auto& y) { return *x.first < *y.first; });
        if (items.empty()) {
            out += indent + "<dict/>\n";
            return true;
        }
        out += indent + "<dict>\n";
        for (auto& [k, val] : items) {
            out += indent + "\t<key>";
            escape(out, *k);
            out += "</key>\n";
            if (!write(out, val, depth + 1)) return false;
        }
        out += indent + "</dict>\n";
        return true;
    }
    default: return false;
    }
}

// Reads the range from p to end without copying or owning it, so the bytes must outlive the
// parser. The range need not end in a zero byte, which is why the cursor is compared with end
// before it is read.
struct Parser {
    const char* p;
    const char* end;
    std::string error;

    // Returns false so that callers can fail and return in one statement. The first message is
    // kept, because the innermost step knows the cause best.
    bool fail(const char* what) {
        if (error.empty()) error = what;
        return false;
    }
    bool atEnd() const { return p >= end; }
    bool starts(const char* s) const {
        size_t n = strlen(s);
        // The length test comes first so that memcmp cannot read beyond end.
        return (size_t)(end - p) >= n && memcmp(p, s, n) == 0;
    }
    bool skipPast(const char* s) {
        size_t n = strlen(s);
        while ((size_t)(end - p) >= n) {
            if (memcmp(p, s, n) == 0) {
                p += n;
                return true;
            }
            ++p;
        }
        // Without a match the rest of the input counts as consumed.
        p = end;
        return false;
    }
    void skipSpace() {
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')) ++p;
    }
    // Whitespace, comments, processing instructions and the DOCTYPE.
    bool skipMisc() {
        // Accepts these items in any number and order. End of input also returns true, so callers
        // that need more must check for it themselves.
        for (;;) {
            skipSpace();
            if (starts("<!--")) {
                if (!skipPast("-->")) return fail("unterminated comment");
            } else if (starts("<?")) {
                if (!skipPast("?>")) return fail("unterminated declaration");
            } else if (starts("<!DOCTYPE")) {
                if (!skipPast(">")) return fail("unterminated doctype");
            } else
                return true;
        }
    }
    // Reads "<name attrs>" or "<name/>"; false when no tag opens here.
    bool openTag(std::string& name, bool& empty) {
        if (!skipMisc()) return false;
        if (atEnd() || *p != '<') return fail("expected a tag");
        ++p;
        // This is where "<plist></plist>" fails, since a value has to open before the closing tag.
        if (p < end && *p == '/') return fail("unexpected closing tag");
        name.clear();
        while (p < end && (isalnum((unsigned char)*p) || *p == '_' || *p == '-')) name += *p++;
        // The rest of the tag up to '>' is skipped unread, so attributes such as a version have no
        // effect.
        if (name.empty()) return fail("bad tag");
        while (p < end && *p != '>') ++p;
        if (atEnd()) return fail("unterminated tag");
        // At least '<' and one name character lie behind p, so p[-1] is within the input. For
        // "<array/>" it is the slash at which the name stopped.
        empty = p[-1] == '/';
        ++p;
        return true;
    }
    bool closeTag(const std::string& name) {
        if (!skipMisc()) return false;
        // Only the start of the tag is matched here; the test for '>' below rejects longer names.
        // "</dict >" passes, while "</dictx>" fails at the 'x'.
        std::string want = "</" + name;
        if (!starts(want.c_str())) return fail("expected a closing tag");
        p += want.size();
        skipSpace();
        if (atEnd() || *p != '>') return fail("bad closing tag");
        ++p;
        return true;
    }
    // Character data up to the next '<', entities decoded.
    bool text(std::string& out) {
        // White space is kept, since it is part of a string's value; integer() and real() trim it
        // and data() skips it.
        out.clear();
        while (p < end && *p != '<') {
            if (*p != '&') {
                out += *p++;
                continue;
            }
            // The search covers 12 bytes including '&', which leaves room for ten characters
            // between '&' and ';'. The longest name needed, "#x10FFFF", has eight.
            const char* semi = (const char*)memchr(p, ';', (size_t)std::min<ptrdiff_t>(end - p, 12));
            if (!semi) return fail("bad entity");
            std::string ent(p + 1, semi);
            p = semi + 1;
            if (ent == "amp")
                out += '&';
            else if (ent == "lt")
                out += '<';
            else if (ent == "gt")
                out += '>';
            else if (ent == "quot")
                out += '"';
            else if (ent == "apos")
                out += '\'';
            else if (ent.size() > 1 && ent[0] == '#') {
                char* e = nullptr;
                // "#x41" is read as hexadecimal after two characters and "#65" as decimal after
                // one; both give 'A'.
                unsigned long cp = ent[1] == 'x' ? strtoul(ent.c_str() + 2, &e, 16) : strtoul(ent.c_str() + 1, &e, 10);
                // Leftover characters, zero, surrogates and values above the Unicode range are
                // refused, so the branches below only have to encode valid code points.
                if (!e || *e || cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return fail("bad entity");
                if (cp < 0x80)
                    out += (char)cp;
                else if (cp < 0x800) {
                    // Two bytes carry 5 and 6 bits: U+00E9 becomes C3 A9.
                    out += (char)(0xC0 | (cp >> 6));
                    out += (char)(0x80 | (cp & 0x3F));
                } else if (cp < 0x10000) {
                    // Three bytes carry 4, 6 and 6 bits: U+20AC becomes E2 82 AC.
                    out += (char)(0xE0 | (cp >> 12));
                    out += (char)(0x80 | ((cp >> 6) & 0x3F));
                    out += (char)(0x80 | (cp & 0x3F));
                } else {
                    // Four bytes carry 3, 6, 6 and 6 bits: U+1F600 becomes F0 9F 98 80.
                    out += (char)(0xF0 | (cp >> 18));
                    out += (char)(0x80 | ((cp >> 12) & 0x3F));
                    out += (char)(0x80 | ((cp >> 6) & 0x3F));
                    out += (char)(0x80 | (cp & 0x3F));
                }
            } else
                return fail("unknown entity");
        }
        if (atEnd()) return fail("unterminated text");
        return true;
    }
    // Reads one element of any kind and returns a reference that the caller releases, or null. The
    // outermost value has depth 0, and dict() and array() pass depth + 1 for what they contain.
    CFTypeRef value(int depth) {
        if (depth > kMaxDepth) {
            fail("nested too deeply");
            return nullptr;
        }
        std::string name;
        bool empty = false;
        if (!openTag(name, empty)) return nullptr;
        if (name == "true" || name == "false") {
            if (!empty && !closeTag(name)) return nullptr;
            return name == "true" ? (CFTypeRef)kCFBooleanTrue : (CFTypeRef)kCFBooleanFalse;
        }
        if (name == "dict") return dict(empty, depth);
        if (name == "array") return array(empty, depth);
        std::string t;
        // An empty element leaves t empty, so "<string/>" is an empty string and "<data/>" holds
        // no bytes, while "<integer/>" and "<real/>" fail in their converters.
        if (!empty) {
            if (!text(t) || !closeTag(name)) return nullptr;
        }
        if (name == "string") {
            CFStringRef s = CFStringCreateWithBytes(nullptr, (const UInt8*)t.data(), (CFIndex)t.size(),
                                                    kCFStringEncodingUTF8, false);
            if (!s) fail("string is not UTF-8");
            return s;
        }
        if (name == "integer") return integer(t);
        if (name == "real") return real(t);
        if (name == "data") return data(t);
        fail("unknown element");
        return nullptr;
    }
    CFTypeRef integer(const std::string& t) {
        std::string s = trim(t);
        size_t i = 0;
        bool neg = false;
        // The sign is consumed before the length test, so a lone "-" is refused as having no
        // digits.
        if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
        if (i >= s.size()) {
            fail("bad integer");
            return nullptr;
        }
        // The magnitude is collected unsigned because that of INT64_MIN, 2^63, does not fit in
        // int64_t.
        unsigned long long v = 0;
        for (; i < s.size(); ++i) {
            if (!isdigit((unsigned char)s[i])) {
                fail("bad integer");
                return nullptr;
            }
            unsigned d = (unsigned)(s[i] - '0');
            // Tests before multiplying, because unsigned overflow would wrap unnoticed. With v at
            // 1844674407370955161 a next digit of 5 just fits, and 6 is refused.
            if (v > (0xFFFFFFFFFFFFFFFFull - d) / 10) {
                fail("integer out of range");
                return nullptr;
            }
            v = v * 10 + d;
        }
        int64_t r;
        if (neg) {
            if (v > 0x8000000000000000ull) {
                fail("integer out of range");
                return nullptr;
            }
            // 2^63 cannot be converted to a positive int64_t and then negated, so it is mapped
            // directly.
            r = v == 0x8000000000000000ull ? INT64_MIN : -(int64_t)v;
        } else {
            if (v > 0x7FFFFFFFFFFFFFFFull) {
                fail("integer out of range");
                return nullptr;
            }
            r = (int64_t)v;
        }
        return CFNumberCreate(nullptr, kCFNumberSInt64Type, &r);
    }
    CFTypeRef real(const std::string& t) {
        std::string s = trim(t);
        double d;
        if (s == "nan")
            d = NAN;
        else if (s == "+infinity" || s == "infinity" || s == "inf")
            d = INFINITY;
        else if (s == "-infinity" || s == "-inf")
            d = -INFINITY;
        else {
            // strtod would turn an empty string into 0 without leaving any character over, so that
            // case is caught here.
            if (s.empty() || s.size() > 64) {
                fail("bad real");
                return nullptr;
            }
            char* e = nullptr;
            d = strtod(s.c_str(), &e);
            // strtod stops at the first character it cannot use, so "1.5x" leaves "x" and is
            // refused.
            if (!e || *e) {
                fail("bad real");
                return nullptr;
            }
        }
        return CFNumberCreate(nullptr, kCFNumberFloat64Type, &d);
    }
    CFTypeRef data(const std::string& t) {
        std::vector<UInt8> bytes;
        // acc takes in six bits per character and bits counts those not yet output. Older bits
        // drop off the top of acc, which does no harm because only the lowest 12 at most are still
        // needed.
        uint32_t acc = 0;
        int bits = 0, pad = 0;
        for (char c : t) {
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
            if (c == '=') {
                ++pad;
                continue;
            }
            // After the first '=' only white space and further '=' may follow.
            if (pad) {
                fail("bad base64");
                return nullptr;
            }
            const char* k = strchr(kB64, c);
            // strchr also finds the terminating zero of kB64, so a zero byte in the input needs
            // its own test.
            if (!k || !c) {
                fail("bad base64");
                return nullptr;
            }
            acc = (acc << 6) | (uint32_t)(k - kB64);
            bits += 6;
            // For "TWE=", 'T' and 'W' give 12 bits, of which the top eight are 4D; 'E' brings the
            // remaining four to ten, which gives 61. The two bits left over are dropped.
            if (bits >= 8) {
                bits -= 8;
                bytes.push_back((UInt8)(acc >> bits));
            }
        }
        if (pad > 2) {
            fail("bad base64");
            return nullptr;
        }
        return CFDataCreate(nullptr, bytes.data(), (CFIndex)bytes.size());
    }
    // The closing tag is the only successful way out of the loop. The breaks lead to the release
    // at the end, which frees the partly filled dictionary.
    CFTypeRef dict(bool empty, int depth) {
        CFMutableDictionaryRef d =
            CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
        if (empty) return d;
        for (;;) {
            if (!skipMisc()) break;
            if (starts("</")) {
                if (!closeTag("dict")) break;
                return d;
            }
            std::string name, key;
            bool e = false;
            if (!openTag(name, e)) break;
            if (name != "key") {
                fail("expected a key");
                break;
            }
            if (!e && (!text(key) || !closeTag("key"))) break;
            CFStringRef k = CFStringCreateWithBytes(nullptr, (const UInt8*)key.data(), (CFIndex)key.size(),
                                                    kCFStringEncodingUTF8, false);
            if (!k) {
                fail("key is not UTF-8");
                break;
            }
            CFTypeRef v = value(depth + 1);
            if (!v) {
                // The key is not in the dictionary yet, so releasing d would not free it.
                CFRelease(k);
                break;
            }
            CFDictionarySetValue(d, k, v);
            // The dictionary was created with the CF type callbacks and holds its own references,
            // so the two made here are given up.
            CFRelease(k);
            CFRelease(v);
        }
        CFRelease(d);
        return nullptr;
    }
    // Works like dict(): the array is returned only after its closing tag, and the breaks release
    // it with the elements added so far.
    CFTypeRef array(bool empty, int depth) {
        CFMutableArrayRef a = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
        if (empty) return a;
        for (;;) {
            if (!skipMisc()) break;
            if (starts("</")) {
                if (!closeTag("array")) break;
                return a;
            }
            CFTypeRef v = value(depth + 1);
            if (!v) break;
            CFArrayAppendValue(a, v);
            CFRelease(v);
        }
        CFRelease(a);
        return nullptr;
    }
    static std::string trim(const std::string& s) {
        size_t b = s.find_first_not_of(" \t\r\n"), e = s.find_last_not_of(" \t\r\n");
        // If s is empty or all white space, b is npos and e must not be used.
        return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
    }
};

}  // namespace

extern "C" {

CFDataRef CFPropertyListCreateXMLData(CFAllocatorRef, CFPropertyListRef plist) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n";
    // The text goes into a data object only after the whole tree has been written, so partial
    // output never reaches the caller.
    if (!write(out, plist, 0)) return nullptr;
    out += "</plist>\n";
    return CFDataCreate(nullptr, (const UInt8*)out.data(), (CFIndex)out.size());
}

CFPropertyListRef CFPropertyListCreateFromXMLData(CFAllocatorRef, CFDataRef xmlData, CFOptionFlags,
                                                  CFStringRef* errorString) {
    if (errorString) *errorString = nullptr;
    const UInt8* bytes = CFDataGetBytePtr(xmlData);
    CFIndex n = CFDataGetLength(xmlData);
    // With null bytes both ends are null, which makes an empty range; the parser is then used only
    // to hold the error.
    Parser ps{(const char*)bytes, (const char*)bytes + (bytes ? n : 0), {}};
    CFTypeRef result = nullptr;
    std::string name;
    bool empty = false;
    if (!bytes || n <= 0)
        ps.fail("empty property list");
    else if (ps.openTag(name, empty)) {
        if (name != "plist" || empty)
            ps.fail("not a property list");
        else {
            result = ps.value(0);
            // A plist holds exactly one value, so a second one fails here because the closing tag
            // is expected.
            if (result && !ps.closeTag("plist")) {
                CFRelease(result);
                result = nullptr;
            }
            if (result) {
                ps.skipMisc();
                if (!ps.atEnd()) {
                    ps.fail("trailing content");
                    CFRelease(result);
                    result = nullptr;
                }
            }
        }
    }
    // The caller owns the error string. The general text covers failures for which no message was
    // recorded.
    if (!result && errorString) *errorString = makeString(ps.error.empty() ? "malformed property list" : ps.error);
    return result;
}

// Does a full trial write and discards the text, so a list is valid exactly when the writer
// accepts it, at the cost of writing it.
Boolean CFPropertyListIsValid(CFPropertyListRef plist, CFPropertyListFormat) {
    std::string out;
    return write(out, plist, 0);
}

}  // extern "C"
