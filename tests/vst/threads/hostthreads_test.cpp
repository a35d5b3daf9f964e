// The hand-over pieces between a host's audio and interface threads: order, loss, whole records.
#include "HostThreads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace tamblor::hostthreads;

namespace {

struct Event {
    int32_t producer;
    int32_t serial;
};

}  // namespace

// Two producers push while the consumer pops: every event arrives once, each producer's in its own order.
TEST(HostThreadsQueue, EveryEventArrivesOnceInEachProducersOrder) {
    constexpr int kEach = 200000;
    auto queue = std::make_unique<EventQueue<Event, 256>>();
    std::atomic<bool> go{false};
    auto produce = [&](int32_t id) {
        while (!go.load()) {
        }
        for (int32_t n = 0; n < kEach;)
            if (queue->push({id, n})) ++n;
    };
    std::thread a(produce, 0), b(produce, 1);
    go = true;
    int32_t next[2] = {0, 0};
    int received = 0;
    while (received < 2 * kEach) {
        Event e;
        if (!queue->pop(e)) continue;
        ASSERT_TRUE(e.producer == 0 || e.producer == 1);
        ASSERT_EQ(e.serial, next[e.producer]) << "producer " << e.producer;
        ++next[e.producer];
        ++received;
    }
    a.join();
    b.join();
    Event e;
    EXPECT_FALSE(queue->pop(e));
}

// A full queue refuses the push, says so once, and takes events again once the consumer has made room.
TEST(HostThreadsQueue, AFullQueueRefusesAndSaysSo) {
    EventQueue<int, 4> queue;
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(queue.push(i));
    EXPECT_FALSE(queue.takeOverflow());
    EXPECT_FALSE(queue.push(4));
    EXPECT_TRUE(queue.takeOverflow());
    EXPECT_FALSE(queue.takeOverflow());
    int v = -1;
    ASSERT_TRUE(queue.pop(v));
    EXPECT_EQ(v, 0);
    EXPECT_TRUE(queue.push(5));
    for (int want : {1, 2, 3, 5}) {
        ASSERT_TRUE(queue.pop(v));
        EXPECT_EQ(v, want);
    }
    EXPECT_FALSE(queue.pop(v));
}

// The reader only ever sees whole records, always newer or the same, and the last one published arrives.
TEST(HostThreadsMailbox, TheReaderSeesWholeRecordsAndTheLastArrives) {
    struct Record {
        int64_t words[512];
    };
    auto box = std::make_unique<Mailbox<Record>>();
    constexpr int64_t kLast = 100000;
    std::thread writer([&] {
        for (int64_t n = 1; n <= kLast; ++n) {
            Record& r = box->write();
            for (auto& w : r.words) w = n;
            box->publish();
        }
    });
    int64_t seen = 0;
    while (seen != kLast) {
        if (!box->take()) continue;
        const Record& r = box->read();
        for (auto w : r.words) ASSERT_EQ(w, r.words[0]) << "a torn record";
        ASSERT_GT(r.words[0], seen);
        seen = r.words[0];
    }
    writer.join();
    EXPECT_FALSE(box->take());
}

TEST(HostThreadsChangedSet, MarksAreTakenOnce) {
    ChangedSet set;
    set.mark(3);
    set.mark(63);
    set.mark(64);  // out of range: ignored
    set.mark(-1);
    EXPECT_EQ(set.take(), (uint64_t(1) << 3) | (uint64_t(1) << 63));
    EXPECT_EQ(set.take(), 0u);
}

TEST(HostThreadsSpinLock, TryFailsWhileHeldAndOrdersWrites) {
    SpinLock lock;
    lock.lock();
    EXPECT_FALSE(lock.try_lock());
    lock.unlock();
    EXPECT_TRUE(lock.try_lock());
    lock.unlock();

    // Two threads add under the lock: no increment is lost.
    long total = 0;
    auto add = [&] {
        for (int i = 0; i < 100000; ++i) {
            lock.lock();
            ++total;
            lock.unlock();
        }
    };
    std::thread a(add), b(add);
    a.join();
    b.join();
    EXPECT_EQ(total, 200000);
}

// The building thread owns the engine until a block runs elsewhere; from then on only the block's thread
// writes it at once, and a block that begins while the previous owner is still inside is refused until it
// has left.
TEST(HostThreadsEngineOwner, TheBlockThreadTakesOverOnceThePreviousOwnerHasLeft) {
    EngineOwner owner;
    ASSERT_TRUE(owner.enter());  // the building thread, as a one-thread host uses it
    ASSERT_TRUE(owner.enter());  // calls nest
    owner.leave();
    auto claimElsewhere = [&] {
        bool claimed = false;
        std::thread([&] { claimed = owner.claim(); }).join();
        return claimed;
    };
    EXPECT_FALSE(claimElsewhere());  // still inside
    owner.leave();
    EXPECT_FALSE(owner.enter());    // a block ran elsewhere: hand over
    EXPECT_TRUE(claimElsewhere());  // the previous owner has left
    EXPECT_FALSE(owner.enter());
    EXPECT_TRUE(owner.claim());  // a block here takes it back
    EXPECT_TRUE(owner.enter());
    owner.leave();
}

// The building thread keeps calling while the first blocks arrive on another thread and a third thread calls
// too: whoever writes the engine is alone there, and the blocks end up owning it.
TEST(HostThreadsEngineOwner, NeverTwoWritersAtOnce) {
    std::atomic<int> writers{0};
    std::atomic<bool> overlap{false};
    auto write = [&] {
        if (writers.fetch_add(1) != 0) overlap = true;
        for (int spin = 0; spin < 20; ++spin) std::atomic_signal_fence(std::memory_order_seq_cst);
        writers.fetch_sub(1);
    };
    int claimedLast = 0;
    for (int round = 0; round < 200; ++round) {
        EngineOwner owner;
        std::atomic<bool> done{false};
        auto call = [&] {
            while (!done)
                if (owner.enter()) {
                    write();
                    owner.leave();
                }
        };
        bool lastClaim = false;
        std::thread audio([&] {
            for (int i = 0; i < 100; ++i)
                if ((lastClaim = owner.claim())) write();
            done = true;
        });
        std::thread gui(call);
        call();
        audio.join();
        gui.join();
        claimedLast += lastClaim;
    }
    EXPECT_FALSE(overlap);
    EXPECT_GT(claimedLast, 0);
}
