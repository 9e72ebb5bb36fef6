// Worker threads and the thread pool, the only source of worker threads in
// the program: every analysis database runs its track readers and writers on
// two of them.
//
// A pool of k has up to 2^k workers and a queue of 4^k actions. Workers are
// created only when the active count first needs them, and end only when the
// pool is destroyed. In between a worker alternates between
//   asleep:  waiting for a wake token in `wakeups`, and
//   active:  taking actions from `actions`, until it takes a sleep marker
//            (back to asleep) or a die marker (ends).
// Lowering the active count queues one sleep marker per surplus worker,
// which the workers reach after the actions queued before; raising it wakes
// sleepers and starts missing workers.
//
// Invariants (`checkInvariants`; counts change only under `control`):
//  1. activeThreads <= startedThreads <= maxThreads, and activeThreads is 0
//     exactly when startedThreads is 0.
//  2. workers[i] is a running thread for i < startedThreads and null beyond.
//     A worker whose thread cannot be created is not kept nor counted.
//  3. Once the queued sleep markers are taken and the written wake tokens
//     read, startedThreads - activeThreads workers are asleep, the others
//     active.
//  4. Changing the active count, `sync` and destruction happen one at a time
//     (`control`); adding actions needs no lock.
//
// PROBLEM: the action queue is bounded. An action that adds actions to its
// own pool waits when the queue is full, and if every worker does so the
// pool stops; an action must never call `sync` or change the active count of
// its own pool.
#pragma once

#include <stdint.h>

#include <atomic>
#include <memory>

#include "threads/ActionPool.h"
#include "threads/AtomicQueue.h"
#include "threads/ThreadSupport.h"

namespace _jyx_telva_utl {
namespace threads {

// A thread running its own `apply` once started. Subclasses must call
// `join` in their destructor (the thread runs their code).
class Thread : public Runnable {
  public:
    // Starts the thread, once; later and concurrent calls wait for the first
    // and return its result. Returns whether the thread was created.
    bool start();
    // Waits for the thread to end, once; concurrent calls wait for the first.
    // Does nothing when the thread was never created.
    void join();
    // Whether `start` created the thread (false before `start`).
    bool isStarted() const { return startState.load(std::memory_order_acquire) == 2 && started; }

  protected:
    Thread() = default;
    ~Thread() override;

  private:
    // The entry function of the thread: calls `apply` of the Thread it is given.
    static void* do_run(void* thread);

    _jyx_telva__utl__threads_support_thread handle{};
    std::atomic<uint32_t> startState{0};  // 0 not begun, 1 in progress, 2 done
    std::atomic<uint32_t> joinState{0};   // same
    bool started = false;
};

// A pool of worker threads taking actions from one first-in-first-out queue.
class ThreadPool : public ActionPool {
  public:
    // A pool of up to 2^k workers and 4^k queued actions (k at most 12). Starts
    // no thread. Throws std::bad_alloc.
    explicit ThreadPool(uint32_t k);
    // Wakes every sleeping worker, lets every worker run the actions queued so
    // far and then end, and joins them. No other thread may use the pool then.
    ~ThreadPool() override;
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // See ActionPool. When no worker is active the first one is started; when
    // no thread can be created at all, the action is run and deleted on the
    // calling thread before this returns, so that nothing queued is left
    // without a worker.
    void addAction(Runnable* action) override;
    // See ActionPool. Returns at once when no worker was ever started.
    void sync() override;
    // See ActionPool. Threads that cannot be created are not counted, so that
    // `sync` waits only for workers that exist; a later call tries again.
    uint32_t setNumActiveThreads(uint32_t count) override;
    uint32_t addActiveThread() override;
    uint32_t addActiveThreads(uint32_t count) override;

    uint32_t getMaxThreads() const { return maxThreads; }
    uint32_t getNumActiveThreads() const { return activeThreads.load(std::memory_order_acquire); }
    uint32_t getNumStartedThreads() const { return startedThreads.load(std::memory_order_acquire); }

    // Debug builds: asserts the invariants of the file comment.
    void checkInvariants() const;

  private:
    class Worker;
    class DieAction;
    class SleepAction;
    class SyncAction;

    static char die_indicator;
    static char sleep_indicator;

    // `setNumActiveThreads` with `control` held.
    uint32_t setNumActiveThreadsLocked(uint32_t count);

    const uint32_t maxThreads;
    std::atomic<uint32_t> activeThreads{0};
    std::atomic<uint32_t> startedThreads{0};
    AtomicQueue<Runnable*> actions;
    AtomicQueue<bool> wakeups;
    std::unique_ptr<Worker*[]> workers;
    std::unique_ptr<AtomicSynchronizer[]> arrivals;
    std::unique_ptr<AtomicSynchronizer[]> departures;
    mutable AtomicExclusiveLock control;
};

}  // namespace threads
}  // namespace _jyx_telva_utl
