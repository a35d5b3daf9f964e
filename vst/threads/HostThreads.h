#pragma once
// What a VST effect needs to be called from a host's two threads at once.
//
// A VST host runs processReplacing on its audio thread while its interface thread sets parameters, switches
// programs, reads and writes chunks and asks for texts; automation arrives on the audio thread as well. The
// audio thread must never read a table, curve or program while another thread is writing it, must never wait
// for that thread and must never allocate. The effects split their state accordingly:
//
// - What the host reads back (parameter values, texts, programs, chunks, names) is the effect's model. It is
//   answered at once on any thread, from values that are safe to share: relaxed atomics for single numbers,
//   and program records guarded by a SpinLock that only the interface side waits for.
// - What the audio thread plays from (mapped coefficients, tables, curves in use, filter memories) is the
//   engine. Only the audio thread writes it, at the start of a block, from what the model says then: changed
//   values (ChangedSet), ordered events (EventQueue) and whole records built aside (Mailbox).
//
// None of these allocate or block on the audio side: try-lock and take-if-ready only, so a change that meets
// the other thread mid-write plays at the next block instead.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <type_traits>

namespace tamblor::hostthreads {

// A single number that two threads read and write, word-sized so that it never tears: relaxed order, since
// each value stands alone. Works on fields of plain records (program slots), which keep their layout.
template <class T>
inline T load(const T& x) {
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= 8);
    return std::atomic_ref<T>(const_cast<T&>(x)).load(std::memory_order_relaxed);
}
template <class T>
inline void store(T& x, T v) {
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= 8);
    std::atomic_ref<T>(x).store(v, std::memory_order_relaxed);
}
template <class T>
inline T exchange(T& x, T v) {
    return std::atomic_ref<T>(x).exchange(v, std::memory_order_relaxed);
}

// Copies `count` words one by one, each an atomic read: a record whose fields another thread may be writing
// (the current program's slots under automation) copied without a torn word.
template <class T>
inline void loadEach(const T* from, T* to, size_t count) {
    for (size_t i = 0; i < count; ++i) to[i] = load(from[i]);
}

// A lock for the interface side, which may wait; the audio side only ever tries it. Acquire and release
// order every write made under it.
class SpinLock {
public:
    bool try_lock() noexcept {
        return !held_.load(std::memory_order_relaxed) && !held_.exchange(true, std::memory_order_acquire);
    }
    void lock() noexcept {
        while (!try_lock()) std::this_thread::yield();
    }
    void unlock() noexcept { held_.store(false, std::memory_order_release); }

private:
    std::atomic<bool> held_{false};
};

// Which of up to 64 indices changed since the taker last looked. Any thread marks; one thread takes.
class ChangedSet {
public:
    void mark(int index) noexcept {
        if (index >= 0 && index < 64) bits_.fetch_or(uint64_t(1) << index, std::memory_order_release);
    }
    void markAll() noexcept { bits_.store(~uint64_t(0), std::memory_order_release); }
    // The indices marked since the last take, cleared. A mark made after the take is seen by the next one.
    uint64_t take() noexcept { return bits_.exchange(0, std::memory_order_acquire); }
    bool any() const noexcept { return bits_.load(std::memory_order_relaxed) != 0; }

private:
    std::atomic<uint64_t> bits_{0};
};

// Which thread may write an effect's engine at once. The thread that runs the blocks owns it (before the
// first block, the thread that built the effect): a call made on that thread applies to the engine straight
// away, exactly as under a host with one thread, while a call from any other thread hands its change over for
// the next block. The audio side never waits: a block that begins while the previous owner is still inside
// (only possible as ownership moves, at the first block or when the host moves the effect to another thread)
// is refused and leaves the engine alone; a later block takes over once that owner has left.
class EngineOwner {
public:
    EngineOwner() noexcept : owner_(std::this_thread::get_id()) {}

    // Interface side: true when the calling thread may write the engine now, and must then call leave().
    // Calls nest.
    bool enter() noexcept {
        inside_.fetch_add(1);
        if (owner_.load() == std::this_thread::get_id()) return true;
        inside_.fetch_sub(1, std::memory_order_release);
        return false;
    }
    void leave() noexcept { inside_.fetch_sub(1, std::memory_order_release); }

    // Audio side, at the start of each block: true when this block may run the engine.
    bool claim() noexcept {
        const std::thread::id self = std::this_thread::get_id();
        if (owner_.load(std::memory_order_relaxed) != self) {
            owner_.store(self);
            settled_ = false;
        }
        if (!settled_) settled_ = inside_.load() == 0;
        return settled_;
    }

private:
    static_assert(std::atomic<std::thread::id>::is_always_lock_free);
    std::atomic<std::thread::id> owner_;
    std::atomic<int> inside_{0};
    bool settled_ = true;  // the block threads' own: a host runs one block of an effect at a time
};

// A bounded queue of small events that any thread may push and one thread pops, in the order they were
// pushed (per producer, and a single order overall). Lock-free; never allocates after construction. A push
// into a full queue fails and raises overflowed(): the consumer then knows that events were lost and can
// bring itself up to date from the model instead.
template <class T, size_t kCapacity>
class EventQueue {
    static_assert(kCapacity >= 2 && (kCapacity & (kCapacity - 1)) == 0, "a power of two");
    static_assert(std::is_trivially_copyable_v<T>);

public:
    EventQueue() {
        for (size_t i = 0; i < kCapacity; ++i) cells_[i].sequence.store(i, std::memory_order_relaxed);
    }

    bool push(const T& value) noexcept {
        size_t pos = tail_.load(std::memory_order_relaxed);
        for (;;) {
            Cell& cell = cells_[pos & (kCapacity - 1)];
            const size_t seq = cell.sequence.load(std::memory_order_acquire);
            const auto diff = static_cast<std::ptrdiff_t>(seq) - static_cast<std::ptrdiff_t>(pos);
            if (diff == 0) {
                if (tail_.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
                    cell.value = value;
                    cell.sequence.store(pos + 1, std::memory_order_release);
                    return true;
                }
            } else if (diff < 0) {
                overflowed_.store(true, std::memory_order_release);
                return false;
            } else {
                pos = tail_.load(std::memory_order_relaxed);
            }
        }
    }

    // The oldest event, when there is one that is completely written.
    bool pop(T& out) noexcept {
        Cell& cell = cells_[head_ & (kCapacity - 1)];
        const size_t seq = cell.sequence.load(std::memory_order_acquire);
        if (static_cast<std::ptrdiff_t>(seq) - static_cast<std::ptrdiff_t>(head_ + 1) < 0) return false;
        out = cell.value;
        cell.sequence.store(head_ + kCapacity, std::memory_order_release);
        ++head_;
        return true;
    }

    // True once since the last call if a push failed.
    bool takeOverflow() noexcept { return overflowed_.exchange(false, std::memory_order_acq_rel); }

private:
    struct Cell {
        std::atomic<size_t> sequence{0};
        T value{};
    };
    std::array<Cell, kCapacity> cells_;
    alignas(64) std::atomic<size_t> tail_{0};
    alignas(64) size_t head_ = 0;  // the consumer's own
    std::atomic<bool> overflowed_{false};
};

// Hands a whole record from one writer thread to one reader thread: the writer fills write(), then
// publish(); the reader's take() swaps in the newest published record if there is one and read() is it until
// the next take. Three slots, so neither side ever waits or sees a record half written; a record published
// twice before a take is replaced by the newer one. Several writers must hold a lock of their own round
// write() and publish().
template <class T>
class Mailbox {
public:
    T& write() noexcept { return slots_[back_]; }
    void publish() noexcept {
        const uint8_t old = middle_.exchange(uint8_t(back_ | kFresh), std::memory_order_acq_rel);
        back_ = old & kIndex;
    }
    bool take() noexcept {
        if (!(middle_.load(std::memory_order_relaxed) & kFresh)) return false;
        const uint8_t old = middle_.exchange(front_, std::memory_order_acq_rel);
        front_ = old & kIndex;
        return true;
    }
    const T& read() const noexcept { return slots_[front_]; }
    T& readMutable() noexcept { return slots_[front_]; }

private:
    static constexpr uint8_t kFresh = 4, kIndex = 3;
    T slots_[3]{};
    uint8_t back_ = 0;                // the writer's
    std::atomic<uint8_t> middle_{1};  // shared; kFresh when it holds a record not yet taken
    uint8_t front_ = 2;               // the reader's
};

}  // namespace tamblor::hostthreads
