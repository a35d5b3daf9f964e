// Event listeners, parameter sets and the linear mapping of parameters.
//
// A listener registers itself with each unit it follows (the unit calls it on whatever thread
// an event happens). That call only pushes the event into a bounded lock-free queue; a timer
// on the listener's run loop drains the queue every notification interval, keeps the latest
// event per object, and calls the listener's procedure for each matching registration.
#include <AudioToolbox/AudioToolbox.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// Holds a full copy of the event, because the unit's pointer is only used during the callback
// while delivery happens later on the timer. The sender fields let deliver() skip the registration
// that caused the event.
struct QueuedEvent {
    AudioUnitEvent event;
    void* senderListener;
    void* senderObject;
    Float32 value;
    UInt64 hostTime;
};

// Bounded multi-producer multi-consumer queue (sequence numbers per cell, no locks).
class EventQueue {
public:
    static constexpr size_t kCapacity = 4096;
    EventQueue() {
        // A cell's number says whose turn it is: equal to a position, it is free for that push;
        // one more, it holds data for that pop. Cell 0 goes 0, 1, 4096, 4097 and so on, one lap
        // adding kCapacity.
        for (size_t i = 0; i < kCapacity; ++i) cells_[i].seq.store(i, std::memory_order_relaxed);
    }
    // Does not wait for a consumer: a full queue returns false and the event is not stored.
    bool push(const QueuedEvent& e) {
        size_t pos = tail_.load(std::memory_order_relaxed);
        for (;;) {
            Cell& c = cells_[pos % kCapacity];
            size_t seq = c.seq.load(std::memory_order_acquire);
            intptr_t diff = (intptr_t)seq - (intptr_t)pos;
            if (diff == 0) {
                // Winning this exchange reserves the cell for this thread alone; failing reloads
                // pos and the loop tries again.
                if (tail_.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
                    c.data = e;
                    // The release store comes after the copy and pairs with the acquire load in
                    // pop, so a consumer that sees the number also sees the whole event.
                    c.seq.store(pos + 1, std::memory_order_release);
                    return true;
                }
            } else if (diff < 0)
                return false;  // full
            else
                pos = tail_.load(std::memory_order_relaxed);
        }
    }
    // Also returns false while the next cell is reserved but its data is still being written; that
    // event comes out on a later call.
    bool pop(QueuedEvent& e) {
        size_t pos = head_.load(std::memory_order_relaxed);
        for (;;) {
            Cell& c = cells_[pos % kCapacity];
            size_t seq = c.seq.load(std::memory_order_acquire);
            intptr_t diff = (intptr_t)seq - (intptr_t)(pos + 1);
            if (diff == 0) {
                if (head_.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
                    e = c.data;
                    // Hands the cell to the push one lap ahead: after position 5 is popped, its
                    // number becomes 4101, which is what a push at 4101 looks for.
                    c.seq.store(pos + kCapacity, std::memory_order_release);
                    return true;
                }
            } else if (diff < 0)
                return false;  // empty
            else
                pos = head_.load(std::memory_order_relaxed);
        }
    }

private:
    struct Cell {
        std::atomic<size_t> seq;
        QueuedEvent data;
    };
    Cell cells_[kCapacity];
    // Separate cache lines, so producers moving the tail do not slow consumers moving the head.
    alignas(64) std::atomic<size_t> head_{0};
    alignas(64) std::atomic<size_t> tail_{0};
};

// Nanoseconds from a monotonic clock with no fixed calendar origin, so the values serve for
// comparing and subtracting, not as a date.
UInt64 hostTimeNow() {
    return (UInt64)std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The argument is a union, and the type tells which member is valid; every type other than a
// property change is read as a parameter.
AudioUnit eventUnit(const AudioUnitEvent& e) {
    return e.mEventType == kAudioUnitEvent_PropertyChange ? e.mArgument.mProperty.mAudioUnit
                                                          : e.mArgument.mParameter.mAudioUnit;
}

// With wildcardId only the ID in a may stand for any parameter, so the registration must be passed
// first and the event second.
bool sameTarget(const AudioUnitEvent& a, const AudioUnitEvent& b, bool wildcardId) {
    if (a.mEventType != b.mEventType) return false;
    if (a.mEventType == kAudioUnitEvent_PropertyChange) {
        const auto &x = a.mArgument.mProperty, &y = b.mArgument.mProperty;
        return x.mAudioUnit == y.mAudioUnit && x.mPropertyID == y.mPropertyID && x.mScope == y.mScope &&
               x.mElement == y.mElement;
    }
    const auto &x = a.mArgument.mParameter, &y = b.mArgument.mParameter;
    if (x.mAudioUnit != y.mAudioUnit) return false;
    if (wildcardId && x.mParameterID == 0xFFFFFFFFu) return true;  // any parameter of the unit
    return x.mParameterID == y.mParameterID && x.mScope == y.mScope && x.mElement == y.mElement;
}

}  // namespace

// Made by AUEventListenerCreate and deleted by destroy(). Any thread may push to the queue, and
// the mutex covers registrations and units. deliver() uses the held events, the delivery times and
// the two plain flags without a lock, so delivery and disposal belong on the run loop's thread.
struct AUListenerBase {
    AUEventListenerProc proc = nullptr;
    void* userData = nullptr;
    CFRunLoopRef runLoop = nullptr;
    CFRunLoopTimerRef timer = nullptr;
    std::mutex m;  // registrations: never taken on the unit's side
    struct Registration {
        void* object;
        AudioUnitEvent event;
    };
    std::vector<Registration> registrations;
    std::vector<AudioUnit> units;  // units this listener is registered with
    double granularity = 0;        // seconds between two value changes of one parameter
    std::vector<std::pair<AudioUnitEvent, double>> lastValueDelivery;
    std::vector<QueuedEvent> held;  // value changes waiting for their granularity
    EventQueue queue;
    std::atomic<bool> overflowed{false};
    bool delivering = false;
    bool disposed = false;

    static void unitCallback(void* ref, AudioUnit unit, const AudioUnitEvent* event, void* senderListener,
                             void* senderObject, Float32 value) {
        auto* self = static_cast<AUListenerBase*>(ref);
        // Handled at once instead of queued. With the unit gone from the list, later removal or
        // disposal sends no call to a closed unit.
        if (event->mEventType == kTamblorAUEvent_UnitClosing) {
            // Closing happens on the thread that owns the listener; forget the unit entirely.
            std::lock_guard<std::mutex> lock(self->m);
            self->units.erase(std::remove(self->units.begin(), self->units.end(), unit), self->units.end());
            auto& regs = self->registrations;
            regs.erase(std::remove_if(regs.begin(), regs.end(),
                                      [&](const Registration& r) { return eventUnit(r.event) == unit; }),
                       regs.end());
            self->held.erase(std::remove_if(self->held.begin(), self->held.end(),
                                            [&](const QueuedEvent& q) { return eventUnit(q.event) == unit; }),
                             self->held.end());
            return;
        }
        if (!self->queue.push({*event, senderListener, senderObject, value, hostTimeNow()}))
            self->overflowed.store(true, std::memory_order_relaxed);
    }

    static void timerFired(CFRunLoopTimerRef, void* info) { static_cast<AUListenerBase*>(info)->deliver(); }

    void deliver() {
        std::vector<QueuedEvent> pending;
        // Events held last time go in first, so a newer value from the same sender replaces the
        // old one instead of following it.
        pending.swap(held);
        QueuedEvent e;
        while (queue.pop(e)) {
            // Keep the latest of each kind per target, in order of first arrival.
            auto it = std::find_if(pending.begin(), pending.end(), [&](const QueuedEvent& q) {
                return sameTarget(q.event, e.event, false) && q.senderListener == e.senderListener &&
                       q.senderObject == e.senderObject;
            });
            // Gesture marks are not merged, since each begin needs its end. Begin, 0.1, 0.2, 0.3,
            // end becomes begin, 0.3, end.
            if (it != pending.end() && e.event.mEventType != kAudioUnitEvent_BeginParameterChangeGesture &&
                e.event.mEventType != kAudioUnitEvent_EndParameterChangeGesture)
                *it = e;
            else
                pending.push_back(e);
        }
        overflowed.store(false, std::memory_order_relaxed);
        if (pending.empty()) return;
        // A parameter's value changes no more often than the granularity; later ones wait.
        const double now = CFAbsoluteTimeGetCurrent();
        std::vector<QueuedEvent> due;
        for (const QueuedEvent& q : pending) {
            if (q.event.mEventType == kAudioUnitEvent_ParameterValueChange && granularity > 0) {
                auto last = std::find_if(lastValueDelivery.begin(), lastValueDelivery.end(),
                                         [&](const auto& l) { return sameTarget(l.first, q.event, false); });
                // With a granularity of 0.05 s and a delivery at 10.00, a value seen at 10.02 is
                // held, and a tick at 10.06 delivers whichever value is then latest.
                if (last != lastValueDelivery.end() && now - last->second < granularity) {
                    held.push_back(q);
                    continue;
                }
                if (last != lastValueDelivery.end())
                    last->second = now;
                else
                    lastValueDelivery.emplace_back(q.event, now);
            }
            due.push_back(q);
        }
        if (due.empty()) return;
        std::vector<Registration> regs;
        {
            std::lock_guard<std::mutex> lock(m);
            // Works on a copy with the lock released, so the procedure can add or remove
            // registrations without deadlock or a broken loop. Such changes take effect from the
            // next delivery.
            regs = registrations;
        }
        delivering = true;
        for (const QueuedEvent& q : due) {
            for (const Registration& r : regs) {
                // The procedure may dispose of the listener; from then on no further call is made,
                // and the object lives until the loops end.
                if (disposed) break;
                if (!sameTarget(r.event, q.event, true)) continue;
                if (q.senderListener == this && q.senderObject == r.object) continue;  // the sender's own
                proc(userData, r.object, &q.event, q.hostTime, q.value);
            }
        }
        delivering = false;
        if (disposed) destroy();
    }

    // Invalidating the timer first matters, because it holds a bare pointer to this object and
    // would otherwise fire into freed memory. Nothing may touch the listener after this returns.
    void destroy() {
        if (timer) {
            CFRunLoopTimerInvalidate(timer);
            CFRelease(timer);
            timer = nullptr;
        }
        delete this;
    }

    void unregisterFromUnits() {
        std::vector<AudioUnit> list;
        {
            // Takes the list under the lock but calls the units without it, since the closing
            // branch of unitCallback locks the same non-recursive mutex.
            std::lock_guard<std::mutex> lock(m);
            list.swap(units);
        }
        for (AudioUnit u : list) {
            TamblorAUEventListenerParams p{&AUListenerBase::unitCallback, this};
            CallComponentDispatch(u, kTamblorAURemoveEventListenerSelect, &p, sizeof p);
        }
    }
};

extern "C" {

OSStatus AUEventListenerCreate(AUEventListenerProc inProc, void* inUserData, CFRunLoopRef inRunLoop,
                               CFStringRef inRunLoopMode, Float32 inNotificationInterval,
                               Float32 inValueChangeGranularity, AUEventListenerRef* outListener) {
    if (!inProc || !outListener) return paramErr;
    *outListener = nullptr;
    CFRunLoopRef rl = inRunLoop ? inRunLoop : CFRunLoopGetCurrent();
    auto* l = new AUListenerBase;
    l->proc = inProc;
    l->userData = inUserData;
    l->runLoop = rl;
    l->granularity =
        std::isfinite(inValueChangeGranularity) && inValueChangeGranularity > 0 ? inValueChangeGranularity : 0;
    // Intervals that are not finite or not above one millisecond, 0 and NaN included, become 0.001
    // s; a run loop timer with an interval of 0 would fire only once.
    double interval = std::isfinite(inNotificationInterval) && inNotificationInterval > 0.001f
                          ? (double)inNotificationInterval
                          : 0.001;
    CFRunLoopTimerContext ctx{0, l, nullptr, nullptr, nullptr};
    l->timer = CFRunLoopTimerCreate(nullptr, CFAbsoluteTimeGetCurrent() + interval, interval, 0, 0,
                                    &AUListenerBase::timerFired, &ctx);
    CFRunLoopAddTimer(rl, l->timer, inRunLoopMode ? inRunLoopMode : kCFRunLoopCommonModes);
    *outListener = l;
    return noErr;
}

OSStatus AUEventListenerAddEventType(AUEventListenerRef l, void* inObject, const AudioUnitEvent* inEvent) {
    if (!l || !inEvent) return paramErr;
    if (inEvent->mEventType > kAudioUnitEvent_PropertyChange) return paramErr;
    AudioUnit unit = eventUnit(*inEvent);
    if (!unit) return paramErr;
    bool known;
    {
        std::lock_guard<std::mutex> lock(l->m);
        known = std::find(l->units.begin(), l->units.end(), unit) != l->units.end();
    }
    if (!known) {
        TamblorAUEventListenerParams p{&AUListenerBase::unitCallback, l};
        // The unit is called at its first registration, not at later ones, and outside the lock.
        // If it refuses, nothing has been recorded and its error goes back to the caller.
        OSStatus r = CallComponentDispatch(unit, kTamblorAUAddEventListenerSelect, &p, sizeof p);
        if (r != noErr) return r;
    }
    std::lock_guard<std::mutex> lock(l->m);
    if (!known) l->units.push_back(unit);
    l->registrations.push_back({inObject, *inEvent});
    return noErr;
}

OSStatus AUEventListenerRemoveEventType(AUEventListenerRef l, void* inObject, const AudioUnitEvent* inEvent) {
    if (!l || !inEvent) return paramErr;
    AudioUnit unit = eventUnit(*inEvent);
    bool lastForUnit = false;
    {
        std::lock_guard<std::mutex> lock(l->m);
        auto& regs = l->registrations;
        regs.erase(std::remove_if(regs.begin(), regs.end(),
                                  [&](const AUListenerBase::Registration& r) {
                                      // Matches exactly, so a wildcard registration goes away only
                                      // when the same wildcard ID, scope and element are given,
                                      // not when a single parameter of the unit is.
                                      return r.object == inObject && sameTarget(r.event, *inEvent, false);
                                  }),
                   regs.end());
        lastForUnit = std::none_of(regs.begin(), regs.end(),
                                   [&](const AUListenerBase::Registration& r) { return eventUnit(r.event) == unit; });
        if (lastForUnit) {
            // The unit may already be gone from the list, or never have been in it; then it gets
            // no remove call.
            auto it = std::find(l->units.begin(), l->units.end(), unit);
            if (it == l->units.end())
                lastForUnit = false;
            else
                l->units.erase(it);
        }
    }
    if (lastForUnit) {
        TamblorAUEventListenerParams p{&AUListenerBase::unitCallback, l};
        CallComponentDispatch(unit, kTamblorAURemoveEventListenerSelect, &p, sizeof p);
    }
    return noErr;
}

OSStatus AUListenerDispose(AUParameterListenerRef l) {
    if (!l) return paramErr;
    // Units are detached before anything is freed, so that they stop calling into this object.
    l->unregisterFromUnits();
    if (l->delivering) {
        l->disposed = true;  // deleted when the delivery in progress returns
        return noErr;
    }
    l->destroy();
    return noErr;
}

OSStatus AUEventListenerNotify(AUEventListenerRef sendingListener, void* sendingObject, const AudioUnitEvent* event) {
    if (!event) return paramErr;
    AudioUnit unit = eventUnit(*event);
    if (!unit) return noErr;
    TamblorAUNotifyEventParams p{event, sendingListener, sendingObject};
    return CallComponentDispatch(unit, kTamblorAUNotifyEventSelect, &p, sizeof p);
}

OSStatus AUParameterListenerNotify(AUParameterListenerRef sendingListener, void* sendingObject,
                                   const AudioUnitParameter* param) {
    if (!param) return paramErr;
    AudioUnitEvent e{};
    e.mEventType = kAudioUnitEvent_ParameterValueChange;
    e.mArgument.mParameter = *param;
    return AUEventListenerNotify(sendingListener, sendingObject, &e);
}

// Sets first and notifies second, so a rejected value sends no event. Passing the sender keeps the
// change from echoing back to the object that made it.
OSStatus AUParameterSet(AUParameterListenerRef sendingListener, void* sendingObject, const AudioUnitParameter* param,
                        AudioUnitParameterValue value, UInt32 offset) {
    if (!param) return paramErr;
    if (!param->mAudioUnit) return noErr;
    OSStatus r =
        AudioUnitSetParameter(param->mAudioUnit, param->mParameterID, param->mScope, param->mElement, value, offset);
    if (r != noErr) return r;
    return AUParameterListenerNotify(sendingListener, sendingObject, param);
}

// Range lookup shared by both mappings; the parameter ID goes in the element argument. An empty or
// infinite range counts as no info, which keeps max - min above zero for the divisions.
static bool parameterInfo(const AudioUnitParameter* p, AudioUnitParameterInfo& info) {
    if (!p || !p->mAudioUnit) return false;
    UInt32 size = sizeof info;
    if (AudioUnitGetProperty(p->mAudioUnit, kAudioUnitProperty_ParameterInfo, p->mScope, p->mParameterID, &info,
                             &size) != noErr)
        return false;
    return std::isfinite(info.minValue) && std::isfinite(info.maxValue) && info.maxValue > info.minValue;
}

// Position 0..1 to normalised value 0..1, by display curve.
static double curveFromLinear(double x, UInt32 flags, double mn, double mx) {
    switch (flags & kAudioUnitParameterFlag_DisplayMask) {
    case kAudioUnitParameterFlag_DisplayLogarithmic:
        // Equal steps in position multiply the value equally. For 20 to 20000 and x = 0.5 the
        // value is 20 * sqrt(1000) = 632.5, so this returns 612.5 / 19980 = 0.0307. A minimum of 0
        // or below has no usable logarithm and falls back to linear.
        if (mn > 0) return (mn * std::pow(mx / mn, x) - mn) / (mx - mn);
        return x;
    case kAudioUnitParameterFlag_DisplaySquareRoot: return x * x;
    case kAudioUnitParameterFlag_DisplaySquared: return std::sqrt(x);
    case kAudioUnitParameterFlag_DisplayCubed: return std::cbrt(x);
    case kAudioUnitParameterFlag_DisplayCubeRoot: return x * x * x;
    case kAudioUnitParameterFlag_DisplayExponential: return std::log1p(x * (M_E - 1.0));
    default: return x;
    }
}

// Inverse of curveFromLinear, case by case; a change to one must be mirrored in the other or a
// value will not survive a round trip. For a logarithmic 20 to 20000, n = 0.0307 gives back about
// 0.5.
static double curveToLinear(double n, UInt32 flags, double mn, double mx) {
    switch (flags & kAudioUnitParameterFlag_DisplayMask) {
    case kAudioUnitParameterFlag_DisplayLogarithmic:
        if (mn > 0) return std::log((mn + n * (mx - mn)) / mn) / std::log(mx / mn);
        return n;
    case kAudioUnitParameterFlag_DisplaySquareRoot: return std::sqrt(n);
    case kAudioUnitParameterFlag_DisplaySquared: return n * n;
    case kAudioUnitParameterFlag_DisplayCubed: return n * n * n;
    case kAudioUnitParameterFlag_DisplayCubeRoot: return std::cbrt(n);
    case kAudioUnitParameterFlag_DisplayExponential: return std::expm1(n) / (M_E - 1.0);
    default: return n;
    }
}

AudioUnitParameterValue AUParameterValueFromLinear(Float32 linear, const AudioUnitParameter* param) {
    AudioUnitParameterInfo info{};
    if (!parameterInfo(param, info)) return linear;  // no range to map into
    double x = std::isnan(linear) ? 0.0 : std::clamp((double)linear, 0.0, 1.0);
    // The ends return the exact limits, free of rounding from the curve; NaN was turned into 0 and
    // so gives the minimum.
    if (x <= 0.0) return info.minValue;
    if (x >= 1.0) return info.maxValue;
    double n = std::clamp(curveFromLinear(x, info.flags, info.minValue, info.maxValue), 0.0, 1.0);
    return (Float32)(info.minValue + n * ((double)info.maxValue - info.minValue));
}

Float32 AUParameterValueToLinear(AudioUnitParameterValue value, const AudioUnitParameter* param) {
    AudioUnitParameterInfo info{};
    // Without a usable range the value comes back unchanged, so the result may lie outside 0 to 1.
    if (!parameterInfo(param, info)) return value;
    if (std::isnan(value)) return 0.0f;
    if (value <= info.minValue) return 0.0f;
    if (value >= info.maxValue) return 1.0f;
    // For a linear parameter from -12 to 12, a value of 6 gives 18 / 24 = 0.75.
    double n = ((double)value - info.minValue) / ((double)info.maxValue - info.minValue);
    return (Float32)std::clamp(curveToLinear(n, info.flags, info.minValue, info.maxValue), 0.0, 1.0);
}

}  // extern "C"
