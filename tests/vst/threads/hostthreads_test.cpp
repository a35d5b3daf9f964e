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
