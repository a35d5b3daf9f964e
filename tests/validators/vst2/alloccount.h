#pragma once
// The test host's allocation hook: counts every heap allocation and release, and every mutex lock, made on
// any thread while armed, so that a check can wrap a plug-in's render calls and demand zero. Linked into
// the test programs that need it (it takes the place of the process's allocator and mutex entry points).
namespace tamblor::test {

class AllocationCounter {
public:
    static void arm();
    static long disarm();       // returns the allocations and releases seen since arm()
    static long locks();        // mutex locks seen between the last arm() and disarm()
    static bool countsLocks();  // false in sanitizer builds, whose runtime owns the mutex entry
    static bool armed();
};

// Arms the counter for its lifetime.
class CountAllocations {
public:
    CountAllocations() { AllocationCounter::arm(); }
    ~CountAllocations() {
        if (!done_) AllocationCounter::disarm();
    }
    long stop() {
        done_ = true;
        return AllocationCounter::disarm();
    }
    long locks() const { return AllocationCounter::locks(); }

private:
    bool done_ = false;
};

}  // namespace tamblor::test
