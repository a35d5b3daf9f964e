#pragma once
// The component entry of a unit or view class, and the bundle's table of entries.
//
//   TAMBLOR_AU_ENTRY(Halvik, fourcc("aufx"), fourcc("Hlvk"), fourcc("TMBR"))  // exports HalvikEntry
//
// Open creates the object (constructor, then PostConstructor) and stores it as the instance
// storage; close runs PreDestructor and deletes it; every other selector goes to the class's
// ComponentEntryDispatch. Out of memory gives memFullErr (-108), a thrown OSStatus/long/short
// that value, anything else -1.
#include <AUComponentABI.h>
#include <MacTypes.h>
#include <tamblor/export.h>
#include <tamblor/fourcc.h>

#include <new>

namespace tamblor::au {

// A four-char code read big-endian, as the platform's codes are.
using ::tamblor::fourcc;

// Adds an entry to this module's table (what the exported TamblorAUBundle returns).
struct EntryRegistration {
    EntryRegistration(const char* name, ComponentRoutine entry, const ComponentDescription& desc);
};

template <class Fn>
ComponentResult GuardedCall(Fn&& fn) {
    try {
        return fn();
    } catch (const std::bad_alloc&) {
        return memFullErr;
    } catch (int e) {
        return (ComponentResult)e;
    } catch (long e) {
        return (ComponentResult)e;
    } catch (short e) {
        return (ComponentResult)e;
    } catch (...) {
        return -1;
    }
}

template <class Class>
ComponentResult ComponentEntry(ComponentParameters* params, void* storage) {
    if (!params) return paramErr;
    return GuardedCall([&]() -> ComponentResult {
        if (params->what == kComponentOpenSelect) {
            auto* open = static_cast<ComponentOpenParams*>(params->params);
            if (!open || !open->instance) return paramErr;
            Class* object = new Class(open->instance);
            try {
                object->PostConstructor();
            } catch (...) {
                delete object;
                throw;
            }
            SetComponentInstanceStorage(open->instance, object);
            return noErr;
        }
        Class* object = static_cast<Class*>(storage);
        if (!object) return paramErr;
        // Render, called once per slice, straight away when the class leaves its dispatch to the base.
        if constexpr (requires { Class::template DispatchesAsBase<Class>(); }) {
            if constexpr (Class::template DispatchesAsBase<Class>())
                if (params->what == kAudioUnitRenderSelect) return Class::RenderEntryDispatch(params, object);
        }
        if (params->what == kComponentCloseSelect) {
            object->PreDestructor();
            delete object;
            return noErr;
        }
        return Class::ComponentEntryDispatch(params, object);
    });
}

}  // namespace tamblor::au

#define TAMBLOR_AU_ENTRY_NAMED(Class, EntryName, type, subtype, manufacturer)                         \
    TAMBLOR_EXPORT ComponentResult EntryName(ComponentParameters* params, void* storage) {            \
        return ::tamblor::au::ComponentEntry<Class>(params, storage);                                 \
    }                                                                                                 \
    static ::tamblor::au::EntryRegistration EntryName##Registration_(#EntryName, &EntryName, [] {     \
        using ::tamblor::au::fourcc;                                                                  \
        return ComponentDescription{(OSType)(type), (OSType)(subtype), (OSType)(manufacturer), 0, 0}; \
    }())

#define TAMBLOR_AU_ENTRY(Class, type, subtype, manufacturer) \
    TAMBLOR_AU_ENTRY_NAMED(Class, Class##Entry, type, subtype, manufacturer)
