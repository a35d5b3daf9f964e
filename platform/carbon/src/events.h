/*
 * Holds the records through which an event reaches its handlers. A target lists its handlers and
 * can name a parent, and handlerChain gathers the matching ones into a call record that runChain
 * then works through. Handler records are shared between target, reference and running chains, so
 * removing one during a dispatch does not free it under the chain.
 */
#pragma once
// Event objects, handler records and targets.
#include "internal.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

struct OpaqueEventRef {
    int refs = 1;
    UInt32 cls = 0;
    UInt32 kind = 0;
    EventTime when = 0;
    struct Param {
        EventParamType type = 0;
        std::vector<uint8_t> bytes;
    };
    std::map<EventParamName, Param> params;
};

namespace carbon {

struct HandlerRecord {
    OpaqueEventTargetRef* target = nullptr;
    EventHandlerUPP proc = nullptr;
    std::vector<EventTypeSpec> types;
    void* userData = nullptr;
    // Set once the handler has left its target; a running chain skips it from then on.
    bool removed = false;
    OpaqueEventHandlerRef* ref = nullptr;
    bool wants(UInt32 cls, UInt32 kind) const;
};

}  // namespace carbon

struct OpaqueEventHandlerRef {
    std::shared_ptr<carbon::HandlerRecord> record;
};

struct OpaqueEventTargetRef {
    std::vector<std::shared_ptr<carbon::HandlerRecord>> handlers;  // oldest first
    std::shared_ptr<carbon::HandlerRecord> classHandler;           // a control's class, asked last
    void* owner = nullptr;
    OpaqueEventTargetRef* (*parent)(void* owner) = nullptr;
};

struct OpaqueEventHandlerCallRef {
    std::vector<std::shared_ptr<carbon::HandlerRecord>> chain;
    // Index of the next handler to ask, shared by nested calls.
    size_t next = 0;
};

struct OpaqueToolboxObjectClassRef {
    std::string name;
    ToolboxObjectClassRef base = nullptr;
    std::vector<EventTypeSpec> events;
    EventHandlerUPP handler = nullptr;
    void* userData = nullptr;
    // Unregistering is refused while this is above 0.
    int instances = 0;
};

namespace carbon {

std::vector<std::shared_ptr<HandlerRecord>> handlerChain(OpaqueEventTargetRef* target, UInt32 cls, UInt32 kind);
OSStatus runChain(OpaqueEventHandlerCallRef& call, EventRef event);
void dropTargetHandlers(OpaqueEventTargetRef* target);

}  // namespace carbon
