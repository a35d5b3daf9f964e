// Carbon events: event objects, targets, handler stacks, toolbox object classes.
#include "events.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace carbon {

namespace {
// Goes up in InstallEventHandler and down in RemoveEventHandler and dropTargetHandlers, so the
// removed flag must keep one handler from being counted down twice.
int liveHandlers = 0;
int failRegistrationCount = 0;
OSStatus failRegistrationError = noErr;
// Classes still registered when the process ends (as on systems that never unregister) go with it.
struct ClassRegistry : std::map<std::string, OpaqueToolboxObjectClassRef*> {
    ~ClassRegistry() {
        for (auto& [name, cls] : *this) delete cls;
    }
};
// The map is built on first use, so a registration made during static initialisation still finds
// it constructed.
ClassRegistry& classRegistry() {
    static ClassRegistry r;
    return r;
}
}  // namespace

// Class and kind must match in the same entry; a handler with an empty type list matches nothing.
bool HandlerRecord::wants(UInt32 cls, UInt32 kind) const {
    return std::any_of(types.begin(), types.end(),
                       [&](const EventTypeSpec& t) { return t.eventClass == cls && t.eventKind == kind; });
}

// Collects the handlers in the order they are asked: for each target the newest installed first,
// then its class handler, then the same for the parent. With A then B installed on a control,
// class handler K and W on its parent, the chain is B, A, K, W. It is a snapshot, so handlers
// installed during the dispatch are not asked, and the shared pointers keep records alive if they
// are removed meanwhile.
std::vector<std::shared_ptr<HandlerRecord>> handlerChain(OpaqueEventTargetRef* target, UInt32 cls, UInt32 kind) {
    std::vector<std::shared_ptr<HandlerRecord>> chain;
    // The walk ends at a target without a parent function or one whose function returns null, so
    // parents must not form a loop.
    for (OpaqueEventTargetRef* t = target; t; t = t->parent ? t->parent(t->owner) : nullptr) {
        for (auto it = t->handlers.rbegin(); it != t->handlers.rend(); ++it)
            if (!(*it)->removed && (*it)->wants(cls, kind)) chain.push_back(*it);
        if (t->classHandler && !t->classHandler->removed && t->classHandler->wants(cls, kind))
            chain.push_back(t->classHandler);
    }
    return chain;
}

// Asks handlers from call.next onward until one returns something other than eventNotHandledErr,
// errors included.
OSStatus runChain(OpaqueEventHandlerCallRef& call, EventRef event) {
    while (call.next < call.chain.size()) {
        // The cursor moves before the handler runs, so a nested CallNextEventHandler carries on
        // with the one after it. If the first of three passes the event on and the other two
        // decline, next is already 3 when it returns, and neither is asked again.
        std::shared_ptr<HandlerRecord> h = call.chain[call.next++];
        // An earlier handler in the same dispatch may have removed this one, and its user data may
        // be gone with it.
        if (h->removed) continue;
        OSStatus r = h->proc(&call, event, h->userData);
        if (r != eventNotHandledErr) return r;
    }
    return eventNotHandledErr;
}

}  // namespace carbon

using carbon::HandlerRecord;

// ---- events

OSStatus CreateEvent(CFAllocatorRef, UInt32 eventClass, UInt32 kind, EventTime when, UInt32, EventRef* outEvent) {
    if (!outEvent) return paramErr;
    // The new event starts with one reference, which the caller must give back with ReleaseEvent.
    auto* e = new OpaqueEventRef();
    e->cls = eventClass;
    e->kind = kind;
    e->when = when;
    *outEvent = e;
    return noErr;
}

EventRef RetainEvent(EventRef event) {
    if (event) ++event->refs;
    return event;
}

void ReleaseEvent(EventRef event) {
    if (event && --event->refs == 0) delete event;
}

UInt32 GetEventClass(EventRef event) { return event ? event->cls : 0; }
UInt32 GetEventKind(EventRef event) { return event ? event->kind : 0; }

// Copies the bytes, so the caller's buffer need not outlive the call. Setting a name again
// replaces both its type and its value, and a size of 0 stores an empty value.
OSStatus SetEventParameter(EventRef event, EventParamName name, EventParamType type, UInt32 size, const void* data) {
    if (!event || (size && !data)) return paramErr;
    auto& p = event->params[name];
    p.type = type;
    p.bytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    return noErr;
}

// The type must match the stored one exactly, as nothing is converted. A null data pointer makes
// this a query for type and size.
OSStatus GetEventParameter(EventRef event, EventParamName name, EventParamType desiredType, EventParamType* actualType,
                           UInt32 bufferSize, UInt32* actualSize, void* data) {
    if (!event) return paramErr;
    auto it = event->params.find(name);
    if (it == event->params.end()) return eventParameterNotFoundErr;
    const auto& p = it->second;
    if (desiredType != p.type) return errAECoercionFail;
    if (actualType) *actualType = p.type;
    // The size is reported before the buffer is checked, so an 8-byte value asked into 4 bytes
    // gives paramErr but still tells the caller to bring 8.
    if (actualSize) *actualSize = UInt32(p.bytes.size());
    if (data) {
        if (bufferSize < p.bytes.size()) return paramErr;
        if (!p.bytes.empty()) std::memcpy(data, p.bytes.data(), p.bytes.size());
    }
    return noErr;
}

// ---- targets and handlers

EventTargetRef GetApplicationEventTarget() {
    static OpaqueEventTargetRef app;
    return &app;
}

// The UPP is the function pointer itself, so disposing of it frees nothing and installed handlers
// keep working.
EventHandlerUPP NewEventHandlerUPP(EventHandlerProcPtr proc) { return proc; }
void DisposeEventHandlerUPP(EventHandlerUPP) {}

// Without outRef the caller has no handle to remove the handler by, and it stays until its target
// drops its handlers.
OSStatus InstallEventHandler(EventTargetRef target, EventHandlerUPP handler, UInt32 numTypes,
                             const EventTypeSpec* types, void* userData, EventHandlerRef* outRef) {
    if (!target || !handler || (numTypes && !types)) return paramErr;
    auto h = std::make_shared<HandlerRecord>();
    h->target = target;
    h->proc = handler;
    h->types.assign(types, types + numTypes);
    h->userData = userData;
    target->handlers.push_back(h);
    ++carbon::liveHandlers;
    if (outRef) {
        // The reference shares ownership of the record, while the record points back with a plain
        // pointer, so the two do not keep each other alive.
        h->ref = new OpaqueEventHandlerRef{h};
        *outRef = h->ref;
    }
    return noErr;
}

OSStatus RemoveEventHandler(EventHandlerRef handler) {
    if (!handler) return paramErr;
    // This local copy keeps the record alive after the list entry and the reference are gone.
    std::shared_ptr<HandlerRecord> h = handler->record;
    if (!h->removed && h->target) {
        auto& list = h->target->handlers;
        list.erase(std::remove(list.begin(), list.end(), h), list.end());
        // A chain already collected may still hold the record; the flag makes runChain pass over
        // it.
        h->removed = true;
        --carbon::liveHandlers;
    }
    h->ref = nullptr;
    delete handler;
    return noErr;
}

void carbon::dropTargetHandlers(OpaqueEventTargetRef* target) {
    // handlers die with their target, and so do their references
    for (auto& h : target->handlers) {
        h->removed = true;
        h->target = nullptr;
        // Deleting the reference gives up one share of the record; the list still holds another,
        // so h stays valid until the clear below.
        delete h->ref;
        h->ref = nullptr;
        --liveHandlers;
    }
    target->handlers.clear();
}

int carbon::testing::LiveHandlerCount() { return carbon::liveHandlers; }

// Continues the dispatch that callRef belongs to, sharing its cursor. The record sits on the stack
// of SendEventToEventTarget, so a handler must not keep callRef after returning.
OSStatus CallNextEventHandler(EventHandlerCallRef callRef, EventRef event) {
    if (!callRef || !event) return paramErr;
    return carbon::runChain(*callRef, event);
}

OSStatus SendEventToEventTarget(EventRef event, EventTargetRef target) {
    if (!event || !target) return paramErr;
    OpaqueEventHandlerCallRef call;
    call.chain = carbon::handlerChain(target, event->cls, event->kind);
    // The extra reference keeps the event alive through the chain even if a handler releases the
    // sender's one.
    RetainEvent(event);
    OSStatus r = carbon::runChain(call, event);
    ReleaseEvent(event);
    return r;
}

// ---- toolbox object classes

OSStatus RegisterToolboxObjectClass(CFStringRef classID, ToolboxObjectClassRef baseClass, UInt32 numEvents,
                                    const EventTypeSpec* events, EventHandlerUPP handler, void* userData,
                                    ToolboxObjectClassRef* outClass) {
    if (!classID || !outClass || (numEvents && !events)) return paramErr;
    *outClass = nullptr;
    // A failure asked for by FailRegistrations uses up one count and leaves the registry
    // untouched.
    if (carbon::failRegistrationCount > 0) {
        --carbon::failRegistrationCount;
        return carbon::failRegistrationError;
    }
    char name[1024];
    if (!CFStringGetCString(classID, name, sizeof name, kCFStringEncodingUTF8)) return paramErr;
    auto& reg = carbon::classRegistry();
    // Names are unique across the registry, whatever the base class, and the first registration
    // keeps its entry.
    if (reg.count(name)) return dupFNErr;
    auto* c = new OpaqueToolboxObjectClassRef();
    c->name = name;
    c->base = baseClass;
    c->events.assign(events, events + numEvents);
    c->handler = handler;
    c->userData = userData;
    reg[name] = c;
    *outClass = c;
    return noErr;
}

OSStatus UnregisterToolboxObjectClass(ToolboxObjectClassRef classRef) {
    if (!classRef) return paramErr;
    auto& reg = carbon::classRegistry();
    auto it = reg.find(classRef->name);
    // The entry must be this very object, not just one with the same name.
    if (it == reg.end() || it->second != classRef) return paramErr;
    // Live instances still rely on the class, so it cannot be deleted until their count is back to
    // 0.
    if (classRef->instances > 0) return fBsyErr;
    reg.erase(it);
    delete classRef;
    return noErr;
}

void carbon::testing::FailRegistrations(int count, OSStatus error) {
    carbon::failRegistrationCount = error ? count : 0;
    carbon::failRegistrationError = error;
}

bool carbon::testing::IsClassRegistered(const std::string& name) { return carbon::classRegistry().count(name) > 0; }
int carbon::testing::RegisteredClassCount() { return int(carbon::classRegistry().size()); }
