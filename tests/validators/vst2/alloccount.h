#pragma once
// The test host's allocation hook: counts every heap allocation and release made on any thread while armed,
// so that a check can wrap a plug-in's render calls and demand zero. Linked into the test programs that
// need it (it replaces the process's allocator entry points).
namespace tamblor::test {

class AllocationCounter {
public:
    static void arm();
    static long disarm();  // returns the allocations and releases seen since arm()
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

private:
    bool done_ = false;
};

}  // namespace tamblor::test
