// Fuzz target for the property-list reader (libFuzzer): any bytes, no crash, no leak; whatever
// parses writes back, parses again, and writes the same bytes.
#include <CoreFoundation/CoreFoundation.h>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CFDataRef d = CFDataCreate(nullptr, data, (CFIndex)size);
    CFStringRef error = nullptr;
    CFPropertyListRef p = CFPropertyListCreateFromXMLData(nullptr, d, 0, &error);
    if (p) {
        CFDataRef xml = CFPropertyListCreateXMLData(nullptr, p);
        if (!xml) abort();
        CFPropertyListRef again = CFPropertyListCreateFromXMLData(nullptr, xml, 0, nullptr);
        if (!again) abort();
        CFDataRef xml2 = CFPropertyListCreateXMLData(nullptr, again);
        if (!xml2 || !CFEqual(xml, xml2)) abort();
        CFRelease(xml2);
        CFRelease(again);
        CFRelease(xml);
        CFRelease(p);
    }
    if (error) CFRelease(error);
    CFRelease(d);
    return 0;
}
