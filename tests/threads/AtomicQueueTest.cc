/*
 * Checks a bounded queue whose reads and writes block, a one-value hand-over and an exclusive
 * lock, first in a single thread and then under contention. QueueProbe opens up the queue's
 * geometry and moves an empty queue to a chosen ticket, so that the 32-bit wrap is reached after a
 * few operations. Tests that could hang run inside withinSeconds. Blocking is shown by finding the
 * other thread still held up after a pause and then letting it go; the contention tests compare
 * totals, so that lost updates or values show.
 */
#include <gtest/gtest.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "support/Deadline.h"
#include "threads/AtomicQueue.h"

using _jyx_telva_utl::threads::AtomicExclusiveLock;
using _jyx_telva_utl::threads::AtomicQueue;
using _jyx_telva_utl::threads::AtomicSynchronizer;
using testsupport::withinSeconds;

namespace {

// Reaches the geometry, and puts an empty queue into the state it would be
// in after `ticket` values had passed through it (to reach the 32-bit ticket
// wrap without 2^32 operations).
template <class T>
class QueueProbe : public AtomicQueue<T> {
  public:
    using AtomicQueue<T>::AtomicQueue;
    uint32_t slotCount() const { return this->size; }
    uint32_t stripeCount() const { return this->stripes; }
    uint32_t maskOfSequences() const { return this->sequenceMask; }

    // The queue must be empty and unused by other threads, since the fields are stored one after
    // another. Equal tickets are what make it empty.
    void startAtTicket(uint32_t ticket) {
        this->writeTicket.store(ticket);
        this->readTicket.store(ticket);
        for (uint32_t j = 0; j < this->size; ++j) {
            // Each slot gets the sequence for the next ticket that falls on it, its lap number
            // times four. With four slots (mask 3, shift 2) and ticket 6, tickets 6, 7, 8 and 9
            // fall on slots 2, 3, 0 and 1 in laps 1, 1, 2 and 2, giving sequences 4, 4, 8 and 8.
            // The sum may wrap past 32 bits.
            uint32_t t = ticket + j;
            this->slots[t & this->mask].sequence.store((t >> this->shift) << 2);
        }
        this->checkInvariants();
    }
};

// Processor time of all threads of the process together, so a sleeping thread adds nothing to it.
double processCpuSeconds() {
    timespec now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

TEST(AtomicQueueTest, GeometryFollowsTheSlotCount) {
    struct Case {
        // There are 2^n slots and as many stripes, up to 64. Bit 0 of the mask is always clear,
        // and from n = 3 on the top n - 2 bits are clear too: n = 7 clears five, giving
        // 0x07FFFFFE.
        uint32_t n, slots, stripes, sequenceMask;
    } cases[] = {
        {0, 1, 1, 0xFFFFFFFEu},    {1, 2, 2, 0xFFFFFFFEu},      {2, 4, 4, 0xFFFFFFFEu},
        {3, 8, 8, 0x7FFFFFFEu},    {6, 64, 64, 0x0FFFFFFEu},    {7, 128, 64, 0x07FFFFFEu},
        {8, 256, 64, 0x03FFFFFEu}, {12, 4096, 64, 0x003FFFFEu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        QueueProbe<int> queue(c.n);
        EXPECT_EQ(c.slots, queue.slotCount());
        EXPECT_EQ(c.stripes, queue.stripeCount());
        EXPECT_EQ(c.sequenceMask, queue.maskOfSequences());
    }
}

TEST(AtomicQueueTest, ValuesComeOutInOrderOverManyLaps) {
    QueueProbe<int> queue(2);
    int next = 0, expected = 0;
    // Fill levels 1..4 on a 4-slot queue: every slot goes round several laps.
    for (int round = 0; round < 40; ++round) {
        // Never more than the four slots: this thread also does the reading, so a fifth write
        // would wait forever. The 40 rounds pass 100 values, or 25 laps.
        int fill = 1 + round % 4;
        for (int i = 0; i < fill; ++i) queue.write(next++);
        for (int i = 0; i < fill; ++i) ASSERT_EQ(expected++, queue.read());
        queue.checkInvariants();
    }
}

TEST(AtomicQueueTest, WriterOnFullQueueWaitsForTheReaderOfItsSlot) {
    withinSeconds(20, "full-queue hand-over", [] {
        QueueProbe<int> queue(1);
        queue.write(10);
        queue.write(11);
        std::atomic<bool> written{false};
        std::thread writer([&] {
            // The third value falls on the slot that still holds 10, so reading 10 is what lets it
            // in.
            queue.write(12);
            written = true;
        });
        // The pause gives the writer time to reach its wait. If it starts late, the check below
        // still passes, so a busy machine causes no false failure.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(written) << "a write on a full queue must wait";
        EXPECT_EQ(10, queue.read());
        // Joined before 11 is read, which shows that one read is enough to release the writer.
        writer.join();
        EXPECT_TRUE(written);
        EXPECT_EQ(11, queue.read());
        EXPECT_EQ(12, queue.read());
        queue.checkInvariants();
    });
}

TEST(AtomicQueueTest, ReaderOnEmptyQueueWaitsForAWrite) {
    withinSeconds(20, "empty-queue hand-over", [] {
        AtomicSynchronizer handOver;
        std::atomic<bool> taken{false};
        unsigned char value = 0;
        std::thread reader([&] {
            value = handOver.read();
            taken = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(taken) << "a read on an empty queue must wait";
        handOver.write(7);
        reader.join();
        // A plain variable will do, because the join orders the reader's store before this check.
        EXPECT_EQ(7, value);
    });
}

// Waiting threads sleep: two readers blocked on the one slot (and so the one
// stripe) of an empty queue must not keep waking each other.
TEST(AtomicQueueTest, WaitersOnOneStripeSleep) {
    withinSeconds(20, "two waiting readers", [] {
        AtomicQueue<int> queue(0);
        int first = 0, second = 0;
        std::thread a([&] { first = queue.read(); });
        std::thread b([&] { second = queue.read(); });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Measured only after the first pause, to leave out the cost of starting the threads.
        double before = processCpuSeconds();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        double used = processCpuSeconds() - before;
        // A single thread spinning through the pause would use about 0.3 s, well over the limit.
        EXPECT_LT(used, 0.1) << "waiting threads used " << used << " s of processor time in 0.3 s";
        queue.write(1);
        queue.write(2);
        a.join();
        b.join();
        // Either reader may get either value, so only the sum is certain.
        EXPECT_EQ(3, first + second);
    });
}

// Every geometry keeps working when the 32-bit tickets wrap, both with the
// queue kept nearly empty and with it kept full.
TEST(AtomicQueueTest, TicketsWrapPast32Bits) {
    for (uint32_t n : {0u, 1u, 2u, 3u, 4u, 7u, 8u, 12u}) {
        SCOPED_TRACE(n);
        withinSeconds(20, "queue operations across the ticket wrap", [n] {
            QueueProbe<uint32_t> queue(n);
            uint32_t size = queue.slotCount();
            // With four slots this is 11 tickets before the wrap, and the first loop passes 27
            // values, so the wrap falls well inside it.
            uint32_t start = 0u - 2 * size - 3;
            queue.startAtTicket(start);
            uint32_t next = 0, expected = 0;
            for (uint32_t i = 0; i < 5 * size + 7; ++i) {
                queue.write(next++);
                ASSERT_EQ(expected++, queue.read());
            }
            // Allowed because the loop above has read back everything it wrote. The value counters
            // simply run on.
            queue.startAtTicket(start);
            for (uint32_t round = 0; round < 5; ++round) {
                for (uint32_t i = 0; i < size; ++i) queue.write(next++);
                for (uint32_t i = 0; i < size; ++i) ASSERT_EQ(expected++, queue.read());
            }
            queue.checkInvariants();
        });
    }
}

// 8 writers and 8 readers on small queues, also across the ticket wrap:
// nothing is lost or duplicated, and each reader sees each writer's values
// in the order they were written.
TEST(AtomicQueueTest, ManyWritersAndReaders) {
    const int writers = 8, readers = 8;
    // A one-slot queue under this much contention moves a value per wake-up
    // of all its waiters: fewer values there.
    struct Case {
        // Each run with 4000 values per writer passes 32000 in all, so a start at 0u - 20000 wraps
        // in the middle of the traffic and one at 0u - 7 almost at once.
        uint32_t n, startTicket;
        int perWriter;
    } cases[] = {{0, 0, 400}, {3, 0, 4000}, {3, 0u - 20000, 4000}, {5, 0u - 7, 4000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        const int perWriter = c.perWriter;
        withinSeconds(120, "writers and readers", [&] {
            QueueProbe<uint32_t> queue(c.n);
            queue.startAtTicket(c.startTicket);
            std::vector<std::thread> threads;
            std::atomic<uint64_t> sum{0};
            std::atomic<int> outOfOrder{0};
            for (int w = 0; w < writers; ++w)
                threads.emplace_back([&, w, perWriter] {
                    // The writer's number goes into the top 8 bits and the index into the low 24:
                    // writer 3 with index 5 gives 0x03000005. So perWriter must stay below 2^24.
                    for (int i = 0; i < perWriter; ++i)
                        queue.write(uint32_t(w) << 24 | uint32_t(i));
                });
            for (int r = 0; r < readers; ++r)
                threads.emplace_back([&, perWriter] {
                    std::vector<int> last(writers, -1);
                    uint64_t mine = 0;
                    // The readers together take exactly as many values as are written. With
                    // unequal counts that do not divide evenly, values would be left over and
                    // could block a writer.
                    for (int i = 0; i < perWriter * writers / readers; ++i) {
                        uint32_t value = queue.read();
                        int w = int(value >> 24), seq = int(value & 0xFFFFFF);
                        // A reader gets only some of a writer's values, so gaps are fine, but the
                        // index must rise. Starting from -1 lets index 0 pass.
                        if (seq <= last[w]) ++outOfOrder;
                        last[w] = seq;
                        mine += value;
                    }
                    sum += mine;
                });
            for (auto& t : threads) t.join();
            uint64_t expected = 0;
            for (int w = 0; w < writers; ++w)
                for (int i = 0; i < perWriter; ++i) expected += uint32_t(w) << 24 | uint32_t(i);
            EXPECT_EQ(expected, sum.load());
            EXPECT_EQ(0, outOfOrder.load());
            queue.checkInvariants();
        });
    }
}

TEST(AtomicExclusiveLockTest, HoldersExcludeEachOther) {
    withinSeconds(120, "lock contention", [] {
        AtomicExclusiveLock lock;
        long counter = 0;  // plain: only the holder touches it
        std::vector<std::thread> threads;
        for (int t = 0; t < 16; ++t)
            threads.emplace_back([&, t] {
                for (int i = 0; i < 400; ++i) {
                    // Half of the threads use the guard while the other half lock by hand, so both
                    // forms compete for the same lock.
                    if ((t + i) % 2) {
                        AtomicExclusiveLock::Guard guard(lock);
                        ++counter;
                    } else {
                        lock.lock();
                        ++counter;
                        lock.unlock();
                    }
                }
            });
        for (auto& t : threads) t.join();
        // Two holders at once could overwrite each other's increment and leave the count below
        // 6400.
        EXPECT_EQ(16 * 400, counter);
    });
}

TEST(AtomicExclusiveLockTest, SecondLockerWaitsForTheHolder) {
    withinSeconds(20, "lock hand-over", [] {
        AtomicExclusiveLock lock;
        lock.lock();
        std::atomic<bool> entered{false};
        std::thread other([&] {
            AtomicExclusiveLock::Guard guard(lock);
            entered = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // The lock is still held here, so the other thread cannot have got past its guard, however
        // the threads are scheduled.
        EXPECT_FALSE(entered);
        lock.unlock();
        other.join();
        EXPECT_TRUE(entered);
    });
}

}  // namespace
