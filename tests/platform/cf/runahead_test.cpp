// A run loop run ahead of the clock: its timers fire at their own times on the loop's clock, which
// jumps from one to the next instead of waiting.
#include <CoreFoundation/CoreFoundation.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <vector>

namespace {

struct Fired {
    std::vector<double> at;  // the loop's clock at each firing
};
void record(CFRunLoopTimerRef, void* info) { static_cast<Fired*>(info)->at.push_back(CFAbsoluteTimeGetCurrent()); }

CFRunLoopTimerRef addTimer(Fired& fired, double fireDate, double interval) {
    CFRunLoopTimerContext ctx{0, &fired, nullptr, nullptr, nullptr};
    CFRunLoopTimerRef t = CFRunLoopTimerCreate(nullptr, fireDate, interval, 0, 0, record, &ctx);
    CFRunLoopAddTimer(CFRunLoopGetCurrent(), t, kCFRunLoopCommonModes);
    return t;
}

void drop(CFRunLoopTimerRef t) {
    CFRunLoopTimerInvalidate(t);
    CFRelease(t);
}

TEST(CFRunLoopAhead, TimersFireOnTheLoopsClockWithoutTheWait) {
    const auto wallStart = std::chrono::steady_clock::now();
    const double start = CFAbsoluteTimeGetCurrent();
    Fired every, once, later;
    CFRunLoopTimerRef repeating = addTimer(every, start + 0.05, 0.05);
    CFRunLoopTimerRef single = addTimer(once, start + 10.0, 0);
    CFRunLoopTimerRef beyond = addTimer(later, start + 7200.0, 0);

    EXPECT_EQ(TamblorCFRunLoopRunAhead(kCFRunLoopDefaultMode, 3600.0), kCFRunLoopRunTimedOut);
    const double end = CFAbsoluteTimeGetCurrent();
    EXPECT_GE(end - start, 3600.0);
    EXPECT_LT(end - start, 3601.0);
    // an hour of a 50 ms timer, each firing at its time on the loop's clock
    EXPECT_NEAR(double(every.at.size()), 72000.0, 1.0);
    for (size_t i = 1; i < every.at.size(); i += 997) EXPECT_NEAR(every.at[i] - every.at[i - 1], 0.05, 1e-3);
    ASSERT_EQ(once.at.size(), 1u);
    EXPECT_NEAR(once.at[0] - start, 10.0, 1e-3);
    EXPECT_TRUE(later.at.empty());
    // ... in far less than the hour
    EXPECT_LT(std::chrono::steady_clock::now() - wallStart, std::chrono::minutes(10));

    // Without timers the clock still moves on by the time asked.
    drop(repeating);
    drop(single);
    drop(beyond);
    const double before = CFAbsoluteTimeGetCurrent();
    EXPECT_EQ(TamblorCFRunLoopRunAhead(kCFRunLoopDefaultMode, 100.0), kCFRunLoopRunFinished);
    EXPECT_GE(CFAbsoluteTimeGetCurrent() - before, 100.0);
}

}  // namespace
