/*
 * Checks a CoreFoundation implementation through its public C calls: object ownership,
 * dictionaries, strings, numbers, XML property lists, run loop timers and bundles. Small helpers
 * turn CF strings and data into std::string, so expectations compare plain text and bytes. The
 * property list tests share one sample dictionary, which is written to XML, read back, cut short
 * or randomly altered. Ownership follows the CF naming rule: what a Create call returns is
 * released by the test, while results of Get calls are borrowed. The exact retain counts expected
 * in places mean that an extra or missing release shows up as a failure.
 */
#include <CoreFoundation/CoreFoundation.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "testsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);  // plist_fuzz.cpp

namespace {

// The buffer bounds what can be compared: a string whose UTF-8 form and terminator need more than
// 1024 bytes comes back as "<fail>", as does one that cannot be converted.
std::string str(CFStringRef s) {
    char buf[1024];
    return CFStringGetCString(s, buf, sizeof buf, kCFStringEncodingUTF8) ? buf : "<fail>";
}

CFDataRef dataOf(const std::string& s) { return CFDataCreate(nullptr, (const UInt8*)s.data(), (CFIndex)s.size()); }
// Copies by explicit length, so zero bytes inside the data survive and the result stays valid
// after the data object is released.
std::string bytesOf(CFDataRef d) { return std::string((const char*)CFDataGetBytePtr(d), (size_t)CFDataGetLength(d)); }

// Returns null when the text is refused; otherwise the caller owns the result and must release it.
// The input data is released before returning, so the list has to stand on its own.
CFPropertyListRef parse(const std::string& xml) {
    CFDataRef d = dataOf(xml);
    CFPropertyListRef p = CFPropertyListCreateFromXMLData(nullptr, d, kCFPropertyListImmutable, nullptr);
    CFRelease(d);
    return p;
}

TEST(CFObjects, RetainCountsAndContainersOwnTheirValues) {
    CFStringRef s = CFStringCreateWithCString(nullptr, "abc", kCFStringEncodingUTF8);
    EXPECT_EQ(CFGetRetainCount(s), 1);
    CFMutableDictionaryRef d =
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    CFDictionarySetValue(d, CFSTR("k"), s);
    // The count is 1 from the creation plus one for each container holding the string: the
    // dictionary makes it 2, the array below makes it 3.
    EXPECT_EQ(CFGetRetainCount(s), 2);
    CFMutableArrayRef a = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    CFArrayAppendValue(a, s);
    EXPECT_EQ(CFGetRetainCount(s), 3);
    // The test holds the only reference to the array, so this destroys it and gives back its hold
    // on the string (3 to 2). Removing the dictionary entry then brings the count to 1.
    CFRelease(a);
    CFDictionaryRemoveValue(d, CFSTR("k"));
    EXPECT_EQ(CFGetRetainCount(s), 1);
    // Keys compare by value, not by pointer.
    CFStringRef k2 = CFStringCreateWithCString(nullptr, "k", kCFStringEncodingUTF8);
    CFDictionarySetValue(d, CFSTR("k"), s);
    EXPECT_EQ(CFDictionaryGetValue(d, k2), s);
    CFDictionarySetValue(d, k2, kCFBooleanTrue);  // replaces
    EXPECT_EQ(CFDictionaryGetCount(d), 1);
    // Replacing the value must release the old one: storing the string had raised its count to 2,
    // and the overwrite through the equal key takes it back to 1.
    EXPECT_EQ(CFGetRetainCount(s), 1);
    CFRelease(k2);
    CFRelease(d);
    CFRelease(s);
}

// Key callbacks receive only the two keys and no context pointer, so the tally has to live outside
// the test.
std::atomic<long> gKeyCompares{0};
Boolean countingEqual(const void* a, const void* b) {
    ++gKeyCompares;
    return CFEqual(a, b);
}
// Must agree with the equality callback: keys that CFEqual calls equal need the same hash, or a
// lookup could miss an entry that is present.
CFHashCode typeHash(const void* v) { return CFHash(v); }

TEST(CFObjects, DictionaryFindsKeysWithoutComparingAgainstEveryOne) {
    // A saved state can hold tens of thousands of keys: inserting and finding each must not walk the others.
    CFDictionaryKeyCallBacks keys = kCFTypeDictionaryKeyCallBacks;
    // Only comparison and hashing are swapped; the copied retain and release callbacks stay, so
    // the dictionary still owns its keys.
    keys.equal = countingEqual;
    keys.hash = typeHash;
    CFMutableDictionaryRef d = CFDictionaryCreateMutable(nullptr, 0, &keys, &kCFTypeDictionaryValueCallBacks);
    const long n = 80000;
    std::vector<CFStringRef> names;
    for (long i = 0; i < n; ++i)
        names.push_back(
            CFStringCreateWithCString(nullptr, ("key " + std::to_string(i)).c_str(), kCFStringEncodingUTF8));
    gKeyCompares = 0;
    for (long i = 0; i < n; ++i) {
        CFNumberRef v = CFNumberCreate(nullptr, kCFNumberLongType, &i);
        CFDictionarySetValue(d, names[size_t(i)], v);
        // The dictionary keeps its own reference, which leaves it as the sole owner of the number.
        CFRelease(v);
    }
    EXPECT_EQ(CFDictionaryGetCount(d), n);
    // With distinct keys, comparisons are needed only when hashes clash, so fewer than 80000 are
    // allowed. Checking each new key against those already stored would take 80000 * 79999 / 2,
    // about 3.2 billion.
    EXPECT_LT(gKeyCompares.load(), n) << "inserting distinct keys";
    gKeyCompares = 0;
    for (long i = n - 1; i >= 0; --i) {
        // A new object with the same characters but another address, so the lookup has to go
        // through the hash and equality callbacks rather than succeed on pointer identity.
        CFStringRef copy =
            CFStringCreateWithCString(nullptr, ("key " + std::to_string(i)).c_str(), kCFStringEncodingUTF8);
        auto v = (CFNumberRef)CFDictionaryGetValue(d, copy);
        // No stored value is negative, so -1 cannot pass for a number that was really read.
        long got = -1;
        ASSERT_NE(v, nullptr) << i;
        CFNumberGetValue(v, kCFNumberLongType, &got);
        EXPECT_EQ(got, i);
        CFRelease(copy);
    }
    // A hit on a different object costs at least one comparison, hence the looser bound: fewer
    // than two per lookup on average.
    EXPECT_LT(gKeyCompares.load(), 2 * n) << "finding every key by value";
    // Removing keys leaves the others findable, in their insertion order.
    for (long i = 0; i < 10; ++i) CFDictionaryRemoveValue(d, names[size_t(i * 2)]);
    EXPECT_EQ(CFDictionaryGetCount(d), n - 10);
    // The loop removed the even names 0, 2, up to 18. Name 4 is therefore gone, name 5 stays, and
    // name 1 becomes the first in order.
    EXPECT_FALSE(CFDictionaryContainsKey(d, names[4]));
    EXPECT_TRUE(CFDictionaryContainsKey(d, names[5]));
    EXPECT_TRUE(CFDictionaryContainsKey(d, names[size_t(n - 1)]));
    // The call below writes one pointer per entry and is told no limit, so the vector must be as
    // large as the dictionary's count.
    std::vector<const void*> order(size_t(n - 10));
    CFDictionaryGetKeysAndValues(d, order.data(), nullptr);
    EXPECT_EQ(order[0], names[1]);
    EXPECT_EQ(order.back(), names[size_t(n - 1)]);
    for (CFStringRef k : names) CFRelease(k);
    CFRelease(d);
}

TEST(CFObjects, EqualNumbersAreOneKey) {
    CFMutableDictionaryRef d =
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    SInt32 two = 2;
    double twoReal = 2.0, half = 0.5;
    CFNumberRef a = CFNumberCreate(nullptr, kCFNumberSInt32Type, &two),
                b = CFNumberCreate(nullptr, kCFNumberFloat64Type, &twoReal),
                c = CFNumberCreate(nullptr, kCFNumberFloat64Type, &half);
    ASSERT_TRUE(CFEqual(a, b));
    // Equal keys must hash alike even when one was made from an integer and the other from a
    // double; otherwise 2 and 2.0 could end up as two entries.
    EXPECT_EQ(CFHash(a), CFHash(b));
    CFDictionarySetValue(d, a, kCFBooleanTrue);
    CFDictionarySetValue(d, b, kCFBooleanFalse);  // replaces: 2 and 2.0 are one key
    CFDictionarySetValue(d, c, kCFBooleanTrue);
    // Three insertions leave two entries: the shared key for 2 and 2.0, and the one for 0.5.
    EXPECT_EQ(CFDictionaryGetCount(d), 2);
    EXPECT_EQ(CFDictionaryGetValue(d, a), kCFBooleanFalse);
    CFRelease(a);
    CFRelease(b);
    CFRelease(c);
    CFRelease(d);
}

TEST(CFObjects, ArrayWithoutCallbacksHoldsPlainPointers) {
    static int records[3];
    // Null callbacks mean the array neither retains nor releases its items. That is essential
    // here, as the items are addresses of plain ints. The 10 is a capacity, not a count, so the
    // array starts empty.
    CFMutableArrayRef a = CFArrayCreateMutable(nullptr, 10, nullptr);
    for (int& r : records) CFArrayAppendValue(a, &r);
    EXPECT_EQ(CFArrayGetCount(a), 3);
    EXPECT_EQ(CFArrayGetValueAtIndex(a, 2), &records[2]);
    // Valid indexes are 0 to 2; one past the end and a negative one are both expected to give
    // null.
    EXPECT_EQ(CFArrayGetValueAtIndex(a, 3), nullptr);
    EXPECT_EQ(CFArrayGetValueAtIndex(a, -1), nullptr);
    // Not a property-list value: writing it fails instead of reading the records as objects.
    EXPECT_EQ(CFPropertyListCreateXMLData(nullptr, a), nullptr);
    CFRelease(a);
}

TEST(CFStrings, ConstantsFormatsAndConversions) {
    // Compares pointers: the same literal used twice has to yield one and the same object.
    EXPECT_EQ(CFSTR("same"), CFSTR("same"));
    EXPECT_EQ(CFGetRetainCount(CFSTR("same")), CFGetRetainCount(CFSTR("same")));
    CFRelease(CFSTR("same"));  // constants ignore release
    EXPECT_EQ(str(CFSTR("same")), "same");

    // The arguments are variadic, so each must have exactly the type its specifier reads, hence
    // the cast for %lu. 2.25 is exact in binary and lies halfway between 2.2 and 2.3; rounding to
    // even gives 2.2. %@ inserts the text of a CF object.
    CFStringRef f = CFStringCreateWithFormat(nullptr, nullptr, CFSTR("%s.ControlClass%lu %3.1f %@ %%"), "com.x",
                                             (unsigned long)42, 2.25, CFSTR("obj"));
    EXPECT_EQ(str(f), "com.x.ControlClass42 2.2 obj %");
    CFRelease(f);

    CFStringRef u = CFStringCreateWithCString(nullptr, "caf\xC3\xA9", kCFStringEncodingUTF8);
    // Length counts UTF-16 units, not bytes: the five UTF-8 bytes make four units. The accented
    // letter is the single byte E9 in Latin-1 and has no ASCII form, so that conversion fails.
    EXPECT_EQ(CFStringGetLength(u), 4);
    char buf[8];
    EXPECT_TRUE(CFStringGetCString(u, buf, sizeof buf, kCFStringEncodingISOLatin1));
    EXPECT_EQ(std::string(buf), "caf\xE9");
    EXPECT_FALSE(CFStringGetCString(u, buf, sizeof buf, kCFStringEncodingASCII));
    // Too small: a terminated prefix on a character boundary, never past the buffer.
    tamblor::test::GuardedBuffer<char> small(5);
    // The full text needs five bytes plus a terminator. Five bytes leave room for four, which
    // would split the two-byte last letter, so the whole letter is dropped and "caf" remains.
    EXPECT_FALSE(CFStringGetCString(u, small.data(), 5, kCFStringEncodingUTF8));
    EXPECT_EQ(std::string(small.data()), "caf");
    EXPECT_TRUE(small.intact());
    CFRelease(u);
    EXPECT_EQ(CFStringCreateWithCString(nullptr, "\xC3", kCFStringEncodingUTF8), nullptr);  // invalid UTF-8
}

TEST(CFNumbers, ConversionsReportLoss) {
    double d = 3.5;
    CFNumberRef n = CFNumberCreate(nullptr, kCFNumberFloat64Type, &d);
    SInt32 i = 0;
    // False signals loss, yet the output is still written: 3.5 is cut to 3. The float conversion
    // below is exact and therefore reports true.
    EXPECT_FALSE(CFNumberGetValue(n, kCFNumberSInt32Type, &i));
    EXPECT_EQ(i, 3);
    float f = 0;
    EXPECT_TRUE(CFNumberGetValue(n, kCFNumberFloat32Type, &f));
    EXPECT_EQ(f, 3.5f);
    CFRelease(n);
    SInt64 big = 1ll << 40;
    n = CFNumberCreate(nullptr, kCFNumberSInt64Type, &big);
    // 2^40 does not fit in 32 bits; the result is clamped to the largest SInt32 instead of keeping
    // the low bits, which would be 0.
    EXPECT_FALSE(CFNumberGetValue(n, kCFNumberSInt32Type, &i));
    EXPECT_EQ(i, INT32_MAX);
    CFRelease(n);
}

// Builds a dictionary covering negative integers, reals, binary data, booleans, nested arrays,
// text that XML must escape and non-ASCII text. The caller owns the result.
CFPropertyListRef sampleList() {
    CFMutableDictionaryRef d =
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    SInt32 v = -1234;
    CFNumberRef n = CFNumberCreate(nullptr, kCFNumberSInt32Type, &v);
    double r = 0.1;
    CFNumberRef real = CFNumberCreate(nullptr, kCFNumberFloat64Type, &r);
    UInt8 bytes[70];
    // The cast wraps modulo 256, for instance i = 7 gives 259 and so 3. Seventy bytes are one more
    // than a multiple of three, so their base64 form ends in padding.
    for (int i = 0; i < 70; ++i) bytes[i] = (UInt8)(i * 37);
    CFDataRef data = CFDataCreate(nullptr, bytes, sizeof bytes);
    CFMutableArrayRef a = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    CFArrayAppendValue(a, kCFBooleanTrue);
    CFArrayAppendValue(a, CFSTR("x < y & \"z\""));
    // "zeta" goes in before "alpha" on purpose: the round trip test relies on this to tell sorted
    // output from insertion order.
    CFDictionarySetValue(d, CFSTR("zeta"), n);
    CFDictionarySetValue(d, CFSTR("alpha"), real);
    CFDictionarySetValue(d, CFSTR("data"), data);
    CFDictionarySetValue(d, CFSTR("list"), a);
    CFDictionarySetValue(d, CFSTR("name"), CFSTR("caf\xC3\xA9"));
    // The containers retained these values when they were added, so dropping the local references
    // leaves the dictionary owning them.
    CFRelease(n);
    CFRelease(real);
    CFRelease(data);
    CFRelease(a);
    return d;
}

TEST(CFPropertyList, RoundTripIsEqualAndByteIdentical) {
    CFPropertyListRef p = sampleList();
    CFDataRef xml = CFPropertyListCreateXMLData(nullptr, p);
    ASSERT_NE(xml, nullptr);
    CFPropertyListRef back = CFPropertyListCreateFromXMLData(nullptr, xml, 0, nullptr);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(CFEqual(p, back));
    CFDataRef again = CFPropertyListCreateXMLData(nullptr, back);
    // Equality alone would not notice output that varies between runs of the writer; writing the
    // reread list again must give the very same bytes.
    EXPECT_EQ(bytesOf(xml), bytesOf(again));
    // Keys come out sorted whatever the insertion order.
    std::string text = bytesOf(xml);
    EXPECT_LT(text.find("<key>alpha</key>"), text.find("<key>zeta</key>"));
    CFRelease(again);
    CFRelease(back);
    CFRelease(xml);
    CFRelease(p);
}

TEST(CFPropertyList, SpecialRealsSurvive) {
    // Picks values that careless text conversion loses: the sign of zero, a subnormal (1e-310), a
    // fraction without a finite decimal form, both infinities and a very large number.
    for (double v : {0.0, -0.0, 1e-310, 1.0 / 3.0, (double)INFINITY, -(double)INFINITY, 1e300}) {
        CFNumberRef n = CFNumberCreate(nullptr, kCFNumberFloat64Type, &v);
        CFDataRef xml = CFPropertyListCreateXMLData(nullptr, n);
        CFPropertyListRef back = CFPropertyListCreateFromXMLData(nullptr, xml, 0, nullptr);
        ASSERT_NE(back, nullptr);
        double w = 0;
        CFNumberGetValue((CFNumberRef)back, kCFNumberFloat64Type, &w);
        // Compares bits, because == would treat 0.0 and -0.0 as equal.
        EXPECT_EQ(std::memcmp(&v, &w, sizeof v), 0) << v;
        CFRelease(back);
        CFRelease(xml);
        CFRelease(n);
    }
}

TEST(CFPropertyList, EveryTruncationIsRefused) {
    CFPropertyListRef p = sampleList();
    CFDataRef xml = CFPropertyListCreateXMLData(nullptr, p);
    std::string text = bytesOf(xml);
    // Strip the final newline: the document without it is still complete.
    size_t complete = text.rfind("</plist>") + 8;
    // The closing tag has eight characters, so the longest prefix tried lacks only its final '>'.
    // Starting at 0 includes the empty text.
    for (size_t n = 0; n < complete; ++n) {
        CFPropertyListRef q = parse(text.substr(0, n));
        EXPECT_EQ(q, nullptr) << "prefix " << n;
        if (q) CFRelease(q);
    }
    CFRelease(xml);
    CFRelease(p);
}

TEST(CFPropertyList, MalformedInputsAreRefused) {
    // Each entry breaks one rule or uses something this parser has to refuse. The overflowing
    // integer exceeds even the unsigned 64-bit maximum of 18446744073709551615, the second data
    // case continues after its padding, and the last one has no enclosing plist element.
    const char* cases[] = {
        "",
        "<plist version=\"1.0\"></plist>",
        "<plist><dict><key>a</key></dict></plist>",                // key without value
        "<plist><dict><string>a</string></dict></plist>",          // value without key
        "<plist><integer>99999999999999999999</integer></plist>",  // overflow
        "<plist><integer>12a</integer></plist>",
        "<plist><real>1.0.0</real></plist>",
        "<plist><data>@@@@</data></plist>",
        "<plist><data>QQ==QQ==</data></plist>",
        "<plist><string>&bogus;</string></plist>",
        "<plist><string>&#0;</string></plist>",
        "<plist><string>\xC3</string></plist>",  // not UTF-8
        "<plist><date>2001-01-01T00:00:00Z</date></plist>",
        "<plist><array><true/></plist>",
        "<plist><true/></plist><plist><true/></plist>",  // trailing content
        "<dict></dict>",
    };
    for (const char* c : cases) {
        // Starts as null, so a non-null value afterwards proves the parser reported an error. The
        // caller owns that string and releases it.
        CFStringRef err = nullptr;
        CFDataRef d = dataOf(c);
        CFPropertyListRef q = CFPropertyListCreateFromXMLData(nullptr, d, 0, &err);
        EXPECT_EQ(q, nullptr) << c;
        EXPECT_NE(err, nullptr) << c;
        if (q) CFRelease(q);
        if (err) CFRelease(err);
        CFRelease(d);
    }
    std::string deep = "<plist>";
    // The arrays are left open, so the text is refused at its end at the latest. The depth is the
    // point: a parser recursing without a limit could exhaust the stack before it returns null.
    for (int i = 0; i < 5000; ++i) deep += "<array>";
    EXPECT_EQ(parse(deep), nullptr);
}

TEST(CFPropertyList, ManyKeysLoadAndTheLastOfARepeatedKeyWins) {
    for (int n : {40000, 80000}) {
        std::string xml = "<?xml version=\"1.0\"?>\n<plist version=\"1.0\">\n<dict>\n";
        for (int i = 0; i < n; ++i)
            xml += "<key>k" + std::to_string(i) + "</key><integer>" + std::to_string(i) + "</integer>\n";
        // Repeats a key from the loop, so the count must stay at n while the value changes from 7
        // to -7.
        xml += "<key>k7</key><integer>-7</integer>\n</dict>\n</plist>\n";
        CFPropertyListRef p = parse(xml);
        ASSERT_NE(p, nullptr) << n;
        EXPECT_EQ(CFDictionaryGetCount((CFDictionaryRef)p), n);
        SInt64 v = 0;
        CFNumberGetValue((CFNumberRef)CFDictionaryGetValue((CFDictionaryRef)p, CFSTR("k7")), kCFNumberSInt64Type, &v);
        EXPECT_EQ(v, -7);
        std::string lastName = "k";
        lastName += std::to_string(n - 1);
        CFStringRef last = CFStringCreateWithCString(nullptr, lastName.c_str(), kCFStringEncodingUTF8);
        CFNumberGetValue((CFNumberRef)CFDictionaryGetValue((CFDictionaryRef)p, last), kCFNumberSInt64Type, &v);
        EXPECT_EQ(v, n - 1);
        CFRelease(last);
        CFRelease(p);
    }
}

TEST(CFPropertyList, RandomMutationsNeverCrash) {
    // Attaches the seed to failure messages, so that a failing random sequence can be run again.
    SCOPED_TRACE(tamblor::test::seedText());
    CFPropertyListRef p = sampleList();
    CFDataRef xml = CFPropertyListCreateXMLData(nullptr, p);
    const std::string text = bytesOf(xml);
    tamblor::test::Noise rng(tamblor::test::seed());
    for (int iter = 0; iter < 2000; ++iter) {
        // Every round starts from the intact text, so at most four edits separate an input from a
        // valid document.
        std::vector<char> t(text.begin(), text.end());
        int edits = 1 + (int)(rng.nextInt() % 4);
        for (int e = 0; e < edits; ++e) {
            size_t at = rng.nextInt() % t.size();
            switch (rng.nextInt() % 3) {
            case 0: t[at] = (char)rng.nextInt(); break;
            case 1:
                // Erases one to eight characters, clamped to the end: with 100 characters,
                // position 97 and a draw of 5, the end would be 103 and becomes 100, so three are
                // removed.
                t.erase(t.begin() + (long)at, t.begin() + (long)std::min(t.size(), at + 1 + rng.nextInt() % 8));
                break;
            default: t.insert(t.begin() + (long)at, "<>/&;=\"x"[rng.nextInt() % 8]); break;
            }
            // An erase can remove everything, and the next edit takes a remainder by the size,
            // which must not be zero.
            if (t.empty()) t.push_back('<');
        }
        // Nothing is expected of the result, since a mutated text may still be valid; the test
        // passes if the call returns.
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(t.data()), t.size());
    }
    CFRelease(xml);
    CFRelease(p);
}

void countTimer(CFRunLoopTimerRef, void* info) { ++*static_cast<int*>(info); }
// The callback runs on the thread whose loop fired the timer, so the current loop is the one to
// stop.
void stopTimer(CFRunLoopTimerRef, void*) { CFRunLoopStop(CFRunLoopGetCurrent()); }

TEST(CFRunLoop, TimersFireOnTheirLoopUntilInvalidated) {
    // With no timer attached the loop has nothing to wait for, so it reports finished rather than
    // timed out.
    EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.01, false), kCFRunLoopRunFinished);
    int count = 0;
    CFRunLoopTimerContext ctx{0, &count, nullptr, nullptr, nullptr};
    // First due at once, then every 2 ms. The context has no retain or release callbacks, so the
    // counter it points to must outlive the timer's last firing.
    CFRunLoopTimerRef t = CFRunLoopTimerCreate(nullptr, CFAbsoluteTimeGetCurrent(), 0.002, 0, 0, countTimer, &ctx);
    CFRunLoopAddTimer(CFRunLoopGetCurrent(), t, kCFRunLoopCommonModes);
    EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.05, false), kCFRunLoopRunTimedOut);
    // About 25 firings fit into 50 ms; asking for only three leaves room for a slow machine.
    EXPECT_GE(count, 3);
    // Another thread's loop does not run our timers.
    int before = count;
    // A new thread has a run loop of its own. Joining it before reading the counter also means the
    // two threads cannot touch it at the same time.
    std::thread([] { CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.02, false); }).join();
    EXPECT_EQ(count, before);
    CFRunLoopTimerInvalidate(t);
    EXPECT_FALSE(CFRunLoopTimerIsValid(t));
    // Invalidating takes the timer off the loop, which is empty again and so returns finished
    // without further counts.
    EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.01, false), kCFRunLoopRunFinished);
    EXPECT_EQ(count, before);
    CFRelease(t);

    CFRunLoopTimerRef s = CFRunLoopTimerCreate(nullptr, CFAbsoluteTimeGetCurrent(), 0.001, 0, 0, stopTimer, nullptr);
    CFRunLoopAddTimer(CFRunLoopGetCurrent(), s, kCFRunLoopDefaultMode);
    // The five seconds are only a backstop; the timer is expected to end the run almost at once,
    // with a result distinct from a timeout.
    EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 5.0, false), kCFRunLoopRunStopped);
    CFRunLoopTimerInvalidate(s);
    CFRelease(s);
}

TEST(CFBundle, OwnModuleHasAnIdentifier) {
    CFBundleRef main = CFBundleGetMainBundle();
    ASSERT_NE(main, nullptr);
    CFStringRef id = CFBundleGetIdentifier(main);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(str(id).rfind("com.tamblor.", 0), 0u);
    // Looking up the bundle's own identifier must return the same object, while an unknown one
    // gives null. These are Get results, so nothing is released here.
    EXPECT_EQ(CFBundleGetBundleWithIdentifier(id), main);
    EXPECT_EQ(CFBundleGetBundleWithIdentifier(CFSTR("com.example.none")), nullptr);
}

}  // namespace
