#include "threads/AtomicQueue.h"

#include <stdlib.h>
#include <string.h>

#include <new>

namespace _jyx_telva_utl {
namespace threads {

Synchronizable::Synchronizable() {
    memset(padding, 0, sizeof padding);
    lockValid = _jyx_telva__utl__threads_support_init_lock(&lock) != 0;
    notifiableValid = _jyx_telva__utl__threads_support_init_notifiable(&notifiable) == 0;
}

Synchronizable::~Synchronizable() {
    if (notifiableValid) _jyx_telva__utl__threads_support_destroy_notifiable(&notifiable);
    if (lockValid) _jyx_telva__utl__threads_support_destroy_lock(&lock);
}

void AtomicQueueBase::acquire(uint32_t slot, uint32_t expected) {
    std::atomic<uint32_t>& sequence = slots[slot].sequence;
    if ((sequence.load(std::memory_order_acquire) & sequenceMask) == expected) return;

    Synchronizable& stripe = locks[slot & (stripes - 1)];
    _jyx_telva__utl__threads_support_acquire_lock(&stripe.lock);
    for (;;) {
        // Bit 0 changes only under the stripe's lock, so it cannot change
        // between this load and the update below.
        uint32_t current = sequence.load(std::memory_order_acquire);
        if ((current & 1) == 0) {
            // Announce a waiter before the last check: a release that comes after
            // this sees the bit and wakes the stripe; one that came before shows in
            // the returned value.
            uint32_t now = sequence.fetch_add(1, std::memory_order_acq_rel) + 1;
            if ((now & sequenceMask) == expected) {
                sequence.fetch_sub(1, std::memory_order_acq_rel);
                break;
            }
        } else {
            // Another thread waits on this slot (for another lap) and has set the
            // bit; the release we wait for will see it and wake the stripe. No
            // notification from here: two waiters of one stripe would otherwise
            // wake each other in turn for as long as they wait.
            if ((current & sequenceMask) == expected) break;
        }
        // Waiters sleep only while bit 0 of their slot is set, and the bit is
        // cleared only under the lock by a release that wakes the stripe, or by
        // a waiter that set it and leaves at once. Wakes may come without cause
        // and a stripe serves several slots: the loop rechecks.
        _jyx_telva__utl__threads_support_wait(&stripe.notifiable, &stripe.lock);
    }
    _jyx_telva__utl__threads_support_free_lock(&stripe.lock);
}

void AtomicQueueBase::release(uint32_t slot) {
    std::atomic<uint32_t>& sequence = slots[slot].sequence;
    uint32_t before = sequence.fetch_add(2, std::memory_order_acq_rel);
    if ((before & 1) == 0) return;

    Synchronizable& stripe = locks[slot & (stripes - 1)];
    _jyx_telva__utl__threads_support_acquire_lock(&stripe.lock);
    if (sequence.load(std::memory_order_acquire) & 1) {
        _jyx_telva__utl__threads_support_notify_all(&stripe.notifiable);
        sequence.fetch_sub(1, std::memory_order_acq_rel);
    }
    _jyx_telva__utl__threads_support_free_lock(&stripe.lock);
}

AtomicQueueBase2::AtomicQueueBase2(uint32_t n) {
    assert(n <= 24 && "queue too large");
    _jyx_telva__utl__threads_support_init_threads_support();
    shift = n;
    size = uint32_t(1) << n;
    mask = size - 1;
    // 4 * lap is exact in the low 34 - n bits when the tickets wrap (for
    // n < 3 the whole word wraps with them); bit 0 is the waiter bit.
    sequenceMask = n < 3 ? 0xFFFFFFFEu : ((uint32_t(1) << (34 - n)) - 1) & ~uint32_t(1);
    stripes = size < 64 ? size : 64;

    void* memory = nullptr;
    if (posix_memalign(&memory, 64, sizeof(Slot) * size) != 0) throw std::bad_alloc();
    slots = static_cast<Slot*>(memory);
    for (uint32_t i = 0; i < size; ++i) new (&slots[i]) Slot{{0}};

    memory = nullptr;
    if (posix_memalign(&memory, 64, sizeof(Synchronizable) * stripes) != 0) {
        free(slots);
        throw std::bad_alloc();
    }
    locks = static_cast<Synchronizable*>(memory);
    for (uint32_t i = 0; i < stripes; ++i) {
        new (&locks[i]) Synchronizable();
        if (!locks[i].valid()) {
            for (uint32_t j = 0; j <= i; ++j) locks[j].~Synchronizable();
            free(locks);
            free(slots);
            throw std::bad_alloc();
        }
    }
}

AtomicQueueBase2::~AtomicQueueBase2() {
    free(slots);
    for (uint32_t i = 0; i < stripes; ++i) locks[i].~Synchronizable();
    free(locks);
}

}  // namespace threads
}  // namespace _jyx_telva_utl
