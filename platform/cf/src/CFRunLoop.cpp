// One run loop per thread. Timers fire only inside CFRunLoopRunInMode on the loop's thread;
// other threads may add, invalidate or wake, never wait for a callout.
#include "CFInternal.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <sys/syscall.h>
#include <unistd.h>

using namespace tamblor::cf;

namespace {

// Runs timers on per-thread run loops, whose timer lists are guarded by a mutex. runLoop() serves
// both entry points: it picks the earliest due timer, calls it with the mutex released, and
// otherwise waits for the next fire date, the deadline, or a stop or wake flag. When running ahead
// it moves the shared clock forward instead of waiting. A timer belongs to at most one loop,
// recorded in its atomic loop pointer, and the list keeps references to its timers.
struct Timer;

struct RunLoop : Object {
    RunLoop() : Object(kTypeRunLoop) { immortal = true; }
    ~RunLoop() override;
    std::mutex m;
    std::condition_variable cv;
    // A timer added under several modes has one entry for each.
    struct Entry {
        Timer* timer;
        std::string mode;
    };
    std::vector<Entry> timers;
    // Stays set until runLoop() consumes it, so a stop requested between runs ends the next run at
    // once.
    bool stop = false;
    bool wake = false;
};

struct Timer : Object {
    Timer() : Object(kTypeRunLoopTimer) {}
    ~Timer() override {
        // Balances the retain made in CFRunLoopTimerCreate.
        if (ctx.release && ctx.info) ctx.release(ctx.info);
    }
    // Atomic because CFRunLoopTimerSetNextFireDate stores it without holding the loop's mutex.
    std::atomic<double> fireDate{0};
    double interval = 0;
    CFRunLoopTimerCallBack callout = nullptr;
    CFRunLoopTimerContext ctx{};
    std::atomic<bool> valid{true};
    std::atomic<RunLoop*> loop{nullptr};
};

RunLoop::~RunLoop() {
    for (auto& e : timers) {
        // A timer kept alive by other references must not go on pointing at the destroyed loop.
        e.timer->loop.store(nullptr);
        CFRelease(e.timer);
    }
}

thread_local std::unique_ptr<RunLoop> tCurrent;
// How far the run loops' clock runs ahead of the system clock: a loop run ahead jumps the clock
// from one timer to the next instead of waiting for it.
std::atomic<double> gClockAhead{0};
// Null until the main thread first asks for its loop, so CFRunLoopGetMain can return null on other
// threads.
std::atomic<RunLoop*> gMain{nullptr};

SInt32 runLoop(CFStringRef mode, CFTimeInterval seconds, Boolean returnAfterSourceHandled, bool ahead);

// On Linux the main thread's id equals the process id.
bool isMainThread() { return (pid_t)syscall(SYS_gettid) == getpid(); }

std::string modeName(CFTypeRef mode) {
    auto* s = as<String>(mode, kTypeString);
    return s ? s->utf8 : std::string("kCFRunLoopDefaultMode");
}

bool modeMatches(const std::string& timerMode, const std::string& runMode) {
    return timerMode == runMode || timerMode == "kCFRunLoopCommonModes";
}

void removeFromLoop(Timer* t) {
    // The exchange lets only one of several concurrent callers see the loop; the others get null
    // and leave.
    RunLoop* rl = t->loop.exchange(nullptr);
    if (!rl) return;
    bool removed = false;
    {
        std::lock_guard<std::mutex> lock(rl->m);
        for (size_t i = 0; i < rl->timers.size();) {
            if (rl->timers[i].timer == t) {
                rl->timers.erase(rl->timers.begin() + (long)i);
                removed = true;
            } else
                ++i;
        }
        rl->cv.notify_all();
    }
    // Released after the mutex is unlocked, because the last release runs the context's release
    // callback, which may call back into this loop.
    if (removed) CFRelease(t);
}

}  // namespace

extern "C" {

const CFStringRef kCFRunLoopDefaultMode = __CFStringMakeConstantString("kCFRunLoopDefaultMode");
const CFStringRef kCFRunLoopCommonModes = __CFStringMakeConstantString("kCFRunLoopCommonModes");

CFAbsoluteTime CFAbsoluteTimeGetCurrent(void) {
    // Seconds since 2001-01-01, from the system clock (as the platform counts).
    using namespace std::chrono;
    double secs = duration<double>(system_clock::now().time_since_epoch()).count();
    // 978307200 is the 11323 days from 1970 to 2001 in seconds.
    return secs - 978307200.0 + gClockAhead.load();
}

CFTypeID CFRunLoopGetTypeID(void) { return kTypeRunLoop; }
CFTypeID CFRunLoopTimerGetTypeID(void) { return kTypeRunLoopTimer; }

CFRunLoopRef CFRunLoopGetCurrent(void) {
    if (!tCurrent) {
        tCurrent = std::make_unique<RunLoop>();
        if (isMainThread()) gMain.store(tCurrent.get());
    }
    return reinterpret_cast<CFRunLoopRef>(static_cast<Object*>(tCurrent.get()));
}

CFRunLoopRef CFRunLoopGetMain(void) {
    if (isMainThread()) return CFRunLoopGetCurrent();
    return reinterpret_cast<CFRunLoopRef>(static_cast<Object*>(gMain.load()));
}

void CFRunLoopStop(CFRunLoopRef rlr) {
    auto* rl = as<RunLoop>(rlr, kTypeRunLoop);
    if (!rl) return;
    std::lock_guard<std::mutex> lock(rl->m);
    rl->stop = true;
    rl->cv.notify_all();
}

void CFRunLoopWakeUp(CFRunLoopRef rlr) {
    auto* rl = as<RunLoop>(rlr, kTypeRunLoop);
    if (!rl) return;
    std::lock_guard<std::mutex> lock(rl->m);
    rl->wake = true;
    rl->cv.notify_all();
}

SInt32 CFRunLoopRunInMode(CFStringRef mode, CFTimeInterval seconds, Boolean returnAfterSourceHandled) {
    return runLoop(mode, seconds, returnAfterSourceHandled, false);
}

SInt32 TamblorCFRunLoopRunAhead(CFStringRef mode, CFTimeInterval seconds) {
    return runLoop(mode, seconds, false, true);
}

}  // extern "C"

namespace {

SInt32 runLoop(CFStringRef mode, CFTimeInterval seconds, Boolean returnAfterSourceHandled, bool ahead) {
    auto* rl = as<RunLoop>(CFRunLoopGetCurrent(), kTypeRunLoop);
    std::string runMode = modeName(mode);
    // The common modes are a label for timers, not a mode to run in; timers carrying it match any
    // run mode in modeMatches().
    if (runMode == "kCFRunLoopCommonModes") runMode = "kCFRunLoopDefaultMode";
    // Written as a negation so that NaN becomes 0 as well as negative values.
    if (!(seconds >= 0)) seconds = 0;
    if (seconds > 1e9) seconds = 1e9;
    const double deadline = CFAbsoluteTimeGetCurrent() + seconds;
    bool handled = false;
    std::unique_lock<std::mutex> lock(rl->m);
    for (;;) {
        if (rl->stop) {
            rl->stop = false;
            return kCFRunLoopRunStopped;
        }
        double now = CFAbsoluteTimeGetCurrent();
        Timer* due = nullptr;
        double next = deadline;
        bool any = false;
        for (auto& e : rl->timers) {
            if (!modeMatches(e.mode, runMode) || !e.timer->valid.load()) continue;
            any = true;
            double f = e.timer->fireDate.load();
            // The strict comparison keeps the earliest fire date, and the first entry in the list
            // when dates are equal.
            if (f <= now && (!due || f < due->fireDate.load())) due = e.timer;
            if (f < next) next = f;
        }
        // With no valid timer in this mode there is nothing to wait for, so the run ends early.
        // When running ahead the clock still moves to the deadline, as if the full time had
        // passed.
        if (!any) {
            if (ahead && now < deadline) gClockAhead.store(gClockAhead.load() + (deadline - now));
            return handled ? kCFRunLoopRunHandledSource : kCFRunLoopRunFinished;
        }
        if (due) {
            // Keeps the timer alive while the mutex is released, since its callout may invalidate
            // it and so drop the list's reference.
            CFRetain(due);
            double f = due->fireDate.load();
            if (due->interval > 0) {
                // Missed firings are skipped, not queued.
                double nf = f + due->interval;
                // With a date of 10 and an interval of 2, firing at 10.5 sets 12; firing at 15
                // finds 12 already past and sets 17.
                if (nf <= now) nf = now + due->interval;
                // Stored before the callout, so a date that the callout sets itself is not
                // overwritten.
                due->fireDate.store(nf);
            }
            lock.unlock();
            // Checked again because another thread may have invalidated the timer since it was
            // picked.
            if (due->valid.load()) {
                // A one-shot timer is already invalid when its callout runs. This has to follow
                // the unlock, because invalidating takes the same mutex.
                if (due->interval <= 0)
                    CFRunLoopTimerInvalidate(reinterpret_cast<CFRunLoopTimerRef>(static_cast<Object*>(due)));
                if (due->callout)
                    due->callout(reinterpret_cast<CFRunLoopTimerRef>(static_cast<Object*>(due)), due->ctx.info);
            }
            CFRelease(due);
            handled = true;
            lock.lock();
            if (returnAfterSourceHandled) return kCFRunLoopRunHandledSource;
            continue;
        }
        // Reached only when no timer is due, so a run of zero seconds still fires those that are.
        if (now >= deadline) return kCFRunLoopRunTimedOut;
        if (ahead) {
            // With now at 100, a timer at 103 and the deadline at 110, the clock moves by 3 and
            // the next pass finds the timer due.
            gClockAhead.store(gClockAhead.load() + (std::min(next, deadline) - now));
            continue;
        }
        auto wait = std::chrono::duration<double>(std::min(next, deadline) - now);
        // The mutex is released during the wait. A wake does not end the run; it makes the loop
        // read the fire dates again.
        rl->cv.wait_for(lock, wait, [&] { return rl->stop || rl->wake; });
        rl->wake = false;
    }
}

}  // namespace

extern "C" {

CFRunLoopTimerRef CFRunLoopTimerCreate(CFAllocatorRef, CFAbsoluteTime fireDate, CFTimeInterval interval, CFOptionFlags,
                                       CFIndex, CFRunLoopTimerCallBack callout, CFRunLoopTimerContext* context) {
    auto* t = new Timer;
    t->fireDate.store(fireDate);
    // Zero marks a one-shot timer; negative values and NaN end up there too.
    t->interval = interval > 0 ? interval : 0;
    t->callout = callout;
    if (context) {
        t->ctx = *context;
        // The retain callback may return a different pointer, and that is the one to pass on and
        // release later.
        if (t->ctx.retain && t->ctx.info) t->ctx.info = const_cast<void*>(t->ctx.retain(t->ctx.info));
    }
    return reinterpret_cast<CFRunLoopTimerRef>(static_cast<Object*>(t));
}

void CFRunLoopAddTimer(CFRunLoopRef rlr, CFRunLoopTimerRef timer, CFStringRef mode) {
    auto* rl = as<RunLoop>(rlr, kTypeRunLoop);
    auto* t = as<Timer>(timer, kTypeRunLoopTimer);
    if (!rl || !t || !t->valid.load()) return;
    RunLoop* expected = nullptr;
    // Attaches a free timer. One already on this loop passes too, so that it can be added under
    // another mode.
    if (!t->loop.compare_exchange_strong(expected, rl) && expected != rl) return;  // one loop per timer
    std::lock_guard<std::mutex> lock(rl->m);
    for (auto& e : rl->timers)
        if (e.timer == t && e.mode == modeName(mode)) return;
    CFRetain(t);
    rl->timers.push_back({t, modeName(mode)});
    rl->cv.notify_all();
}

// The mode is ignored: the timer leaves the loop in all its modes.
void CFRunLoopRemoveTimer(CFRunLoopRef rlr, CFRunLoopTimerRef timer, CFStringRef) {
    auto* t = as<Timer>(timer, kTypeRunLoopTimer);
    if (!t || t->loop.load() != as<RunLoop>(rlr, kTypeRunLoop)) return;
    removeFromLoop(t);
}

void CFRunLoopTimerInvalidate(CFRunLoopTimerRef timer) {
    auto* t = as<Timer>(timer, kTypeRunLoopTimer);
    if (!t) return;
    // Cleared before the removal, so a loop that has already picked this timer sees it at its
    // second check and skips the callout.
    t->valid.store(false);
    removeFromLoop(t);
}

Boolean CFRunLoopTimerIsValid(CFRunLoopTimerRef timer) {
    auto* t = as<Timer>(timer, kTypeRunLoopTimer);
    return t && t->valid.load();
}

void CFRunLoopTimerSetNextFireDate(CFRunLoopTimerRef timer, CFAbsoluteTime fireDate) {
    auto* t = as<Timer>(timer, kTypeRunLoopTimer);
    if (!t) return;
    t->fireDate.store(fireDate);
    // A sleeping loop would otherwise wait for the old date, even if the new one is earlier.
    if (RunLoop* rl = t->loop.load()) CFRunLoopWakeUp(reinterpret_cast<CFRunLoopRef>(static_cast<Object*>(rl)));
}

}  // extern "C"
