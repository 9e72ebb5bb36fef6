/*
 * Drives the thread pool from outside: when workers start, how the active count is clamped,
 * lowered and raised, what sync and destruction wait for, and what happens when pthread_create
 * fails. The tests wrap lambdas into heap-allocated Runnables with action() and hand the raw
 * pointers to addAction. Most of these lambdas refer to locals of the test, so a sync or the end
 * of the pool has to come before those locals go away. The failure test swaps the pthread_create
 * entry of the support layer's function table for a scope.
 */
#include <errno.h>
#include <gtest/gtest.h>
#include <stdint.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "support/Deadline.h"
#include "threads/ThreadPool.h"

using _jyx_telva_utl::Runnable;
using _jyx_telva_utl::threads::ThreadPool;
using testsupport::withinSeconds;

namespace {

// An action made of a function.
template <class F>
class Action : public Runnable {
  public:
    // Copies the callable, so a temporary lambda may be passed; whatever the lambda captured by
    // reference is not copied and must outlive the run.
    explicit Action(F f) : f(f) {}
    void run() override { f(); }

  private:
    F f;
};
template <class F>
Runnable* action(F f) {
    return new Action<F>(f);
}

// Counts how many actions are inside at once.
struct Occupancy {
    std::atomic<int> inside{0};
    std::atomic<int> most{0};
    void enter() {
        // Increment and read are one atomic step, so the count includes this action and two
        // simultaneous entries get different numbers.
        int now = ++inside;
        int seen = most.load();
        // A failed exchange reloads seen, so the loop ends once this count is stored or a larger
        // one is found. With now 2 and seen 1, another thread storing 3 makes the exchange fail,
        // seen becomes 3, and 2 is rightly dropped.
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
    }
    void leave() { --inside; }
};

TEST(RunnableTest, RunnablesSitOnCacheLines) {
    struct Small : Runnable {
        void run() override {}
    };
    struct Large : Runnable {
        // Makes the object longer than one 64-byte line, so the two alternating allocation sizes
        // both have to come out aligned.
        char data[100];
        void run() override {}
    };
    std::vector<std::unique_ptr<Runnable>> runnables;
    for (int i = 0; i < 8; ++i) {
        runnables.emplace_back(new Small);
        runnables.emplace_back(new Large);
    }
    for (auto& r : runnables) EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(r.get()) % 64);
}

TEST(ThreadPoolTest, NoThreadBeforeTheFirstAction) {
    ThreadPool pool(4);
    // The constructor argument is not the thread count: 4 gives a limit of 16 here, and 2 gives a
    // limit of 4 in the clamping test.
    EXPECT_EQ(16u, pool.getMaxThreads());
    EXPECT_EQ(0u, pool.getNumStartedThreads());
    // A null action must not count as the first action, so no worker may start for it.
    pool.addAction(nullptr);
    EXPECT_EQ(0u, pool.getNumStartedThreads());
    pool.sync();  // no worker: returns at once
    EXPECT_EQ(0u, pool.getNumActiveThreads());

    std::atomic<int> ran{0};
    pool.addAction(action([&] { ++ran; }));
    EXPECT_EQ(1u, pool.getNumActiveThreads());
    EXPECT_EQ(1u, pool.getNumStartedThreads());
    // Needed before the scope ends: ran is declared after the pool and is destroyed before it,
    // while the action still refers to it.
    pool.sync();
    EXPECT_EQ(1, ran.load());
    pool.checkInvariants();
}

TEST(ThreadPoolTest, ActiveCountIsClamped) {
    struct Case {
        uint32_t asked, active;
    } cases[] = {{0, 1}, {1, 1}, {5, 5}, {16, 16}, {100, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        // A new pool for each case, because started threads stay started when the active count
        // drops; a shared pool would spoil the started count expected below.
        ThreadPool pool(4);
        EXPECT_EQ(c.active, pool.setNumActiveThreads(c.asked));
        EXPECT_EQ(c.active, pool.getNumActiveThreads());
        EXPECT_EQ(c.active, pool.getNumStartedThreads());
        pool.checkInvariants();
    }
    ThreadPool pool(2);
    EXPECT_EQ(1u, pool.addActiveThread());
    EXPECT_EQ(3u, pool.addActiveThreads(2));
    // From 3 active, a plain 32-bit sum with UINT32_MAX would wrap to 2; the result has to be the
    // limit of 4 instead.
    EXPECT_EQ(4u, pool.addActiveThreads(UINT32_MAX));
}

// Lowering 8 -> 2 leaves two workers taking actions; raising back to 8 wakes
// the six sleepers without starting a thread.
TEST(ThreadPoolTest, LoweredWorkersSleepAndWakeAgain) {
    withinSeconds(60, "lowering and raising the active count", [] {
        ThreadPool pool(4);
        ASSERT_EQ(8u, pool.setNumActiveThreads(8));
        ASSERT_EQ(2u, pool.setNumActiveThreads(2));
        EXPECT_EQ(8u, pool.getNumStartedThreads());

        Occupancy occupancy;
        for (int i = 0; i < 8; ++i)
            pool.addAction(action([&] {
                occupancy.enter();
                // Holds each action inside long enough to overlap with others, so a third awake
                // worker would push the peak above 2.
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                occupancy.leave();
            }));
        pool.sync();
        EXPECT_LE(occupancy.most.load(), 2);
        // The lower bound is 1, not 2, because scheduling does not guarantee that the two workers
        // overlap.
        EXPECT_GE(occupancy.most.load(), 1);

        ASSERT_EQ(8u, pool.setNumActiveThreads(8));
        EXPECT_EQ(8u, pool.getNumStartedThreads());
        // Each action waits until all eight are inside at once: only eight
        // awake workers can finish them.
        std::atomic<int> arrived{0};
        for (int i = 0; i < 8; ++i)
            pool.addAction(action([&] {
                ++arrived;
                while (arrived.load() < 8) std::this_thread::yield();
            }));
        // With fewer than eight awake workers the actions would spin forever and this call would
        // not return, hence the time limit around the test.
        pool.sync();
        EXPECT_EQ(8, arrived.load());
        pool.checkInvariants();
    });
}

// Sync returns only after every earlier action has finished, and what the
// actions wrote is visible to the caller afterwards.
TEST(ThreadPoolTest, SyncWaitsForEveryEarlierAction) {
    withinSeconds(120, "sync after many actions", [] {
        ThreadPool pool(4);
        // One pool passes through all three counts, so the later rounds also run with lowered
        // workers asleep.
        for (uint32_t workers : {16u, 3u, 1u}) {
            SCOPED_TRACE(workers);
            pool.setNumActiveThreads(workers);
            for (int round = 0; round < 3; ++round) {
                std::vector<uint64_t> results(1000, 0);  // plain: each action writes its own
                std::atomic<int> finished{0};
                for (int i = 0; i < 1000; ++i)
                    pool.addAction(action([&results, &finished, i] {
                        // Eleven actions (0, 97, up to 970) are slow, so later ones can finish
                        // before them; a sync that watched just the newest action would return too
                        // early.
                        if (i % 97 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
                        results[i] = uint64_t(i) * i;
                        ++finished;
                    }));
                pool.sync();
                EXPECT_EQ(1000, finished.load());
                for (int i = 0; i < 1000; ++i) ASSERT_EQ(uint64_t(i) * i, results[i]);
            }
        }
        pool.checkInvariants();
    });
}

TEST(ThreadPoolTest, DestructionRunsQueuedActionsFirst) {
    withinSeconds(60, "pool destruction", [] {
        for (uint32_t active : {1u, 16u}) {
            SCOPED_TRACE(active);
            // Declared outside the pool's scope, because actions still increment it while the pool
            // is being destroyed.
            std::atomic<int> ran{0};
            {
                ThreadPool pool(4);
                // Starts all 16 workers first, so that in the case of 1 active the destructor
                // meets 15 sleeping workers as well as a filled queue.
                pool.setNumActiveThreads(16);
                pool.setNumActiveThreads(active);  // the others sleep
                for (int i = 0; i < 500; ++i)
                    pool.addAction(action([&ran, i] {
                        if (i % 50 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                        ++ran;
                    }));
            }
            EXPECT_EQ(500, ran.load());
        }
    });
}

// pthread_create stand-ins: refuse every thread, or allow a number of them.
int refuseThread(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) { return EAGAIN; }
// Number of creations allowSomeThreads still lets through; set it before installing that function.
int threadsAllowed = 0;
// The entry saved by CreateReplaced. There is one slot, so two CreateReplaced objects must not
// overlap: the second would save the first's replacement, and allowSomeThreads could end up
// calling itself.
int (*realCreate)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) = nullptr;
int allowSomeThreads(pthread_t* handle, const pthread_attr_t* attributes, void* (*entry)(void*),
                     void* argument) {
    if (threadsAllowed == 0) return EAGAIN;
    --threadsAllowed;
    return realCreate(handle, attributes, entry, argument);
}

class CreateReplaced {
  public:
    explicit CreateReplaced(decltype(realCreate) replacement) {
        auto& entry = _jyx_telva__utl__threads_support_get_functions()->pthread_create;
        // Must come before the assignment below, which overwrites the entry that allowSomeThreads
        // calls and the destructor restores.
        realCreate = entry;
        entry = replacement;
    }
    ~CreateReplaced() {
        _jyx_telva__utl__threads_support_get_functions()->pthread_create = realCreate;
    }
};

// A worker that cannot be started is not counted: sync does not wait for
// it, and actions still run.
TEST(ThreadPoolTest, WorkersThatCannotStartAreNotCounted) {
    withinSeconds(60, "pool without threads", [] {
        ThreadPool pool(4);
        std::thread::id ranOn;
        {
            CreateReplaced refusing(refuseThread);
            // The minimum of one active worker gives way here: the returned count is of workers
            // that really exist.
            EXPECT_EQ(0u, pool.setNumActiveThreads(4));
            EXPECT_EQ(0u, pool.getNumStartedThreads());
            // ranOn needs no atomic and is read without a sync, because the action has to run
            // inside this call, on this thread.
            pool.addAction(action([&] { ranOn = std::this_thread::get_id(); }));
            EXPECT_EQ(std::this_thread::get_id(), ranOn)
                << "with no worker, the caller runs the action";
            pool.sync();
            pool.checkInvariants();
        }
        {
            threadsAllowed = 2;
            CreateReplaced limited(allowSomeThreads);
            // Two creations succeed and the next gets EAGAIN, so the request for 4 ends at 2.
            EXPECT_EQ(2u, pool.setNumActiveThreads(4));
            EXPECT_EQ(2u, pool.getNumStartedThreads());
            std::atomic<int> ran{0};
            for (int i = 0; i < 100; ++i) pool.addAction(action([&] { ++ran; }));
            pool.sync();
            EXPECT_EQ(100, ran.load());
            pool.checkInvariants();
        }
        // Once threads can be made again, the next change starts the missing ones.
        EXPECT_EQ(4u, pool.setNumActiveThreads(4));
        EXPECT_EQ(4u, pool.getNumStartedThreads());
        pool.checkInvariants();
    });
}

// 16 workers; four threads keep adding actions while the main thread changes
// the active count and syncs. Every action runs exactly once.
TEST(ThreadPoolTest, StressWithSixteenWorkers) {
    withinSeconds(300, "thread pool stress", [] {
        const int producers = 4, perProducer = 5000;
        // Created at its final size of 20000, since atomics can be neither copied nor moved by a
        // growing vector. It outlives the pool, whose actions refer to it.
        std::vector<std::atomic<int>> runs(producers * perProducer);
        for (auto& r : runs) r = 0;
        {
            ThreadPool pool(4);
            // Checked before the producers exist: a failed ASSERT returns from the lambda, and
            // destroying a joinable std::thread would end the process.
            ASSERT_EQ(16u, pool.setNumActiveThreads(16));
            std::vector<std::thread> threads;
            for (int p = 0; p < producers; ++p)
                threads.emplace_back([&, p] {
                    for (int i = 0; i < perProducer; ++i) {
                        // Gives each producer its own range: producer 2 with i = 7 gets 10007.
                        // Each counter therefore belongs to exactly one action.
                        int index = p * perProducer + i;
                        pool.addAction(action([&runs, index] { ++runs[index]; }));
                    }
                });
            const uint32_t counts[] = {3, 16, 1, 9, 2, 16, 5};
            for (int step = 0; step < 20; ++step) {
                pool.setNumActiveThreads(counts[step % 7]);
                // Runs while producers may still be adding, to mix sync with additions and count
                // changes; the sync after the joins is the one the final check relies on.
                pool.sync();
            }
            for (auto& t : threads) t.join();
            pool.sync();
            int missing = 0;
            // Counts lost actions (0 runs) and repeated ones (2 or more) alike.
            for (auto& r : runs) missing += r.load() != 1;
            EXPECT_EQ(0, missing);
            EXPECT_EQ(16u, pool.getNumStartedThreads());
            pool.checkInvariants();
        }
    });
}

}  // namespace
