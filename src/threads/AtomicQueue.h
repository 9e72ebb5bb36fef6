// Bounded ring queues for handing values between threads, and the exclusive
// lock built from one.
//
// A queue holds 2^n slots, each on a cache line of its own with a 32-bit
// sequence word. Writers and readers take tickets by atomic increment; ticket
// t uses slot t & mask in lap t >> n. The sequence word counts the completed
// writes and reads of its slot, two per operation, so a slot reads
// 4 * lap when free for the writer of that lap and 4 * lap + 2 when filled
// for its reader. Bit 0 announces that a thread may be waiting on the slot.
// A thread whose slot is ready goes through without a lock; only a thread
// that must wait takes one of at most 64 lock stripes (slot i uses stripe
// i mod stripes) and sleeps on its condition variable.
//
// Invariants (for a queue no thread is inside; `checkInvariants`):
//  1. writeTicket - readTicket (mod 2^32) is the number of values held, at
//     most `size`.
//  2. The slots of tickets readTicket .. writeTicket-1 read filled for their
//     laps, the slots of the following tickets up to readTicket + size - 1
//     read free for their laps (compared under `sequenceMask`).
//  3. No slot has its waiter bit set.
// Sequence comparisons are made under `sequenceMask`, which keeps exactly the
// bits in which 4 * lap is exact when the 32-bit tickets wrap: tickets keep
// working past 2^32 for every n.
//
// The queue blocks writers when full and readers when empty; values come out
// in ticket order. A queue must have no waiting thread when it is destroyed.
#pragma once

#include <assert.h>
#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <type_traits>

#include "threads/ThreadSupport.h"

namespace _jyx_telva_utl {
namespace threads {

// One lock stripe: a lock padded to a cache line, then its condition
// variable.
struct alignas(64) Synchronizable {
    // Initialises the lock and the condition variable; `valid()` tells whether
    // both succeeded (the failed one is then left uninitialised).
    Synchronizable();
    // Destroys what was initialised, the condition variable first.
    ~Synchronizable();
    Synchronizable(const Synchronizable&) = delete;
    Synchronizable& operator=(const Synchronizable&) = delete;

    bool valid() const { return lockValid && notifiableValid; }

    _jyx_telva__utl__threads_support_lock lock;
    char padding[64 - sizeof(_jyx_telva__utl__threads_support_lock)];
    _jyx_telva__utl__threads_support_notifiable notifiable;
    bool lockValid;
    bool notifiableValid;
};
static_assert(offsetof(Synchronizable, notifiable) == 64, "the lock fills the first cache line");

// The geometry of a queue and the slot protocol, without storage.
class AtomicQueueBase {
  public:
    // Waits until slot `slot`'s sequence equals `expected` (under
    // `sequenceMask`); `expected` is already masked. Returns at once, without a
    // lock, when it does already.
    void acquire(uint32_t slot, uint32_t expected);
    // Marks the caller's write or read of `slot` complete (sequence + 2) and
    // wakes the threads waiting on the slot's stripe, if any.
    void release(uint32_t slot);

  protected:
    AtomicQueueBase() = default;
    ~AtomicQueueBase() = default;

    struct alignas(64) Slot {
        std::atomic<uint32_t> sequence;
    };
    static_assert(sizeof(Slot) == 64, "one slot per cache line");

    uint32_t shift = 0;         // n: the queue holds 2^n slots
    uint32_t size = 0;          // 2^n
    uint32_t mask = 0;          // 2^n - 1
    uint32_t sequenceMask = 0;  // see the file comment
    uint32_t stripes = 0;       // min(2^n, 64), a power of two
    Slot* slots = nullptr;
    Synchronizable* locks = nullptr;
};

// The storage of a queue: slots and lock stripes, freed by the destructor.
class AtomicQueueBase2 : public AtomicQueueBase {
  public:
    // Sets up 2^n free slots and their stripes. Throws std::bad_alloc when
    // memory, a lock or a condition variable cannot be had; nothing is left
    // allocated then. n is at most 24.
    explicit AtomicQueueBase2(uint32_t n);
    // Frees the slots; destroys and frees the stripes.
    ~AtomicQueueBase2();
    AtomicQueueBase2(const AtomicQueueBase2&) = delete;
    AtomicQueueBase2& operator=(const AtomicQueueBase2&) = delete;
};

// A bounded multi-producer, multi-consumer first-in-first-out queue of T
// (trivially copyable values).
template <class T>
class AtomicQueue : public AtomicQueueBase2 {
    static_assert(std::is_trivially_copyable<T>::value, "values are copied in and out of slots");

  public:
    // An empty queue of 2^n slots; both tickets 0. Throws std::bad_alloc.
    explicit AtomicQueue(uint32_t n) : AtomicQueueBase2(n), values(new T[size]()) {}
    ~AtomicQueue() { delete[] values; }

    // Appends `value`, waiting while the queue is full (until the reader of the
    // same slot in the previous lap has taken its value).
    void write(const T& value) {
        uint32_t t = writeTicket.fetch_add(1, std::memory_order_acq_rel);
        uint32_t slot = t & mask;
        acquire(slot, ((t >> shift) << 2) & sequenceMask);
        values[slot] = value;
        release(slot);
    }

    // Removes and returns the oldest value, waiting while the queue is empty.
    T read() {
        uint32_t t = readTicket.fetch_add(1, std::memory_order_acq_rel);
        uint32_t slot = t & mask;
        acquire(slot, (((t >> shift) << 2) + 2) & sequenceMask);
        T value = values[slot];
        release(slot);
        return value;
    }

    // Debug builds: asserts the invariants of the file comment. Only for a
    // queue no thread is inside.
    void checkInvariants() const;

  protected:
    alignas(64) std::atomic<uint32_t> writeTicket{0};
    alignas(64) std::atomic<uint32_t> readTicket{0};
    alignas(64) T* values;
};

template <class T>
void AtomicQueue<T>::checkInvariants() const {
#ifndef NDEBUG
    uint32_t w = writeTicket.load(), r = readTicket.load();
    assert(w - r <= size && "more values held than slots");
    for (uint32_t j = 0; j < size; ++j) {
        uint32_t t = r + j;
        uint32_t sequence = slots[t & mask].sequence.load();
        assert((sequence & 1) == 0 && "waiter bit left set on an idle queue");
        uint32_t expected = (((t >> shift) << 2) + (j < w - r ? 2 : 0)) & sequenceMask;
        assert((sequence & sequenceMask) == expected &&
               "slot sequence out of step with the tickets");
        (void)expected;
        (void)sequence;
    }
#endif
}

// A queue of bytes; the thread pool uses one-slot ones as hand-over points
// (a write is "here I am", the matching read waits for it).
class AtomicSynchronizer : public AtomicQueue<unsigned char> {
  public:
    explicit AtomicSynchronizer(uint32_t n = 0) : AtomicQueue<unsigned char>(n) {}
};

// A mutual-exclusion lock made of a one-slot queue holding one token: taking
// the lock reads the token (waiting while another holder has it), giving it
// back writes it again. Waiters get the lock in the order they asked.
class AtomicExclusiveLock {
  public:
    // An unlocked lock. Throws std::bad_alloc.
    AtomicExclusiveLock() : queue(0) { queue.write(false); }

    // Takes the lock, waiting while another thread holds it. Not recursive.
    void lock() { (void)queue.read(); }
    // Gives back the lock; the caller must hold it.
    void unlock() { queue.write(false); }

    // Holds the lock from construction to destruction.
    class Guard {
      public:
        explicit Guard(AtomicExclusiveLock& lock) : queue(&lock.queue) { (void)queue->read(); }
        ~Guard() { queue->write(false); }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

      private:
        AtomicQueue<bool>* queue;
    };

  private:
    AtomicQueue<bool> queue;
};

}  // namespace threads
}  // namespace _jyx_telva_utl

namespace _jyx_telva_atomic {

// A stateless polymorphic base for objects that per-thread caches hold and
// delete through a base pointer.
class AtomicCacheable {
  public:
    virtual ~AtomicCacheable() = default;
};

}  // namespace _jyx_telva_atomic
