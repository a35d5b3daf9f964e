/*
 * Collects component entries as they register and publishes them as one table. Each
 * EntryRegistration appends to a shared list, and bundleTable() exposes that list together with
 * two run loop functions.
 */
#include <AUComponentEntry.h>
#include <CoreFoundation/CoreFoundation.h>

#include <vector>

namespace tamblor::au {

// A function-local static is built on first use, so registrations made during static
// initialization find a ready list in whatever order they run.
static std::vector<TamblorAUEntryInfo>& entries() {
    static std::vector<TamblorAUEntryInfo> list;
    return list;
}

EntryRegistration::EntryRegistration(const char* name, ComponentRoutine entry, const ComponentDescription& desc) {
    entries().push_back({name, entry, desc});
}

static SInt32 runLoop(double seconds) { return CFRunLoopRunInMode(kCFRunLoopDefaultMode, seconds, false); }
static SInt32 runLoopAhead(double seconds) { return TamblorCFRunLoopRunAhead(kCFRunLoopDefaultMode, seconds); }

const TamblorAUBundleTable* bundleTable() {
    static TamblorAUBundleTable table;
    table.abiVersion = kTamblorAUABIVersion;
    table.count = (UInt32)entries().size();
    // The array can move when a later registration grows the list, so the table is refilled on
    // each call.
    table.entries = entries().data();
    table.runLoop = &runLoop;
    table.runLoopAhead = &runLoopAhead;
    return &table;
}

}  // namespace tamblor::au
