#include "threads/ThreadPool.h"

#include <assert.h>

#include <thread>
#include <vector>

namespace _jyx_telva_utl {
namespace threads {

// ---------------------------------------------------------------- Thread

bool Thread::start() {
    uint32_t expected = 0;
    if (!startState.compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) {
        while (startState.load(std::memory_order_acquire) != 2) std::this_thread::yield();
        return started;
    }
    // Published as 2 however this is left.
    struct Done {
        std::atomic<uint32_t>& state;
        ~Done() { state.store(2, std::memory_order_release); }
    } done{startState};
    _jyx_telva__utl__threads_support_init_threads_support();
    started = _jyx_telva__utl__threads_support_create_thread(&handle, &Thread::do_run, this) != 0;
    return started;
}

void Thread::join() {
    uint32_t expected = 0;
    if (!joinState.compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) {
        while (joinState.load(std::memory_order_acquire) != 2) std::this_thread::yield();
        return;
    }
    while (startState.load(std::memory_order_acquire) == 1) std::this_thread::yield();
    if (startState.load(std::memory_order_acquire) == 2 && started)
        _jyx_telva__utl__threads_support_join_thread(handle, nullptr);
    joinState.store(2, std::memory_order_release);
}

Thread::~Thread() {
    assert((!isStarted() || joinState.load() == 2) &&
           "a started thread must be joined before its object is destroyed");
}

void* Thread::do_run(void* thread) { return static_cast<Thread*>(thread)->apply(); }

// ------------------------------------------------------- pool's actions

char ThreadPool::die_indicator;
char ThreadPool::sleep_indicator;

class ThreadPool::Worker : public Thread {
  public:
    explicit Worker(ThreadPool* pool) : pool(pool) {}
    ~Worker() override { join(); }

    void run() override {
        for (;;) {
            if (!pool->wakeups.read()) return;  // the pool never writes false
            for (;;) {
                Runnable* action = pool->actions.read();
                void* result = action->apply();
                delete action;
                if (result == &die_indicator) return;
                if (result == &sleep_indicator) break;
            }
        }
    }

  private:
    ThreadPool* pool;
};

class ThreadPool::DieAction : public Runnable {
  public:
    void run() override {}
    void* apply() override { return &die_indicator; }
};

class ThreadPool::SleepAction : public Runnable {
  public:
    void run() override {}
    void* apply() override { return &sleep_indicator; }
};

// Keeps its worker until every active worker has arrived and the caller of
// `sync` lets them go.
class ThreadPool::SyncAction : public Runnable {
  public:
    SyncAction(AtomicSynchronizer* arrival, AtomicSynchronizer* departure)
        : arrival(arrival), departure(departure) {}
    void run() override {
        arrival->write(1);
        (void)departure->read();
    }

  private:
    AtomicSynchronizer* arrival;
    AtomicSynchronizer* departure;
};

// ------------------------------------------------------------ ThreadPool

namespace {
uint32_t checkedPoolSize(uint32_t k) {
    assert(k <= 12 && "thread pool too large");
    return uint32_t(1) << k;
}
}  // namespace

ThreadPool::ThreadPool(uint32_t k)
    : maxThreads(checkedPoolSize(k)),
      actions(2 * k),
      wakeups(k),
      workers(new Worker*[maxThreads]()),
      arrivals(new AtomicSynchronizer[maxThreads]),
      departures(new AtomicSynchronizer[maxThreads]) {}

ThreadPool::~ThreadPool() {
    uint32_t started = startedThreads.load(std::memory_order_acquire);
    uint32_t active = activeThreads.load(std::memory_order_acquire);
    for (uint32_t i = active; i < started; ++i) wakeups.write(true);
    for (uint32_t i = 0; i < started; ++i) actions.write(new DieAction);
    // Each join returns after its thread has run the earlier actions and a
    // die marker.
    for (uint32_t i = 0; i < started; ++i) {
        delete workers[i];
        workers[i] = nullptr;
    }
}

void ThreadPool::addAction(Runnable* action) {
    if (!action) return;
    std::unique_ptr<Runnable> owned(action);
    if (activeThreads.load(std::memory_order_acquire) == 0) {
        {
            AtomicExclusiveLock::Guard guard(control);
            if (activeThreads.load(std::memory_order_acquire) == 0) setNumActiveThreadsLocked(1);
        }
        if (activeThreads.load(std::memory_order_acquire) == 0) {
            // Not a single thread could be created: a queued action would wait
            // for a worker that never comes.
            owned->apply();
            return;
        }
    }
    actions.write(owned.release());
}

void ThreadPool::sync() {
    AtomicExclusiveLock::Guard guard(control);
    uint32_t active = activeThreads.load(std::memory_order_acquire);
    if (active == 0) return;
    // Allocated before any is queued: a worker inside a sync action waits for
    // its departure token, which only this call writes.
    std::vector<std::unique_ptr<Runnable>> syncActions;
    syncActions.reserve(active);
    for (uint32_t i = 0; i < active; ++i)
        syncActions.emplace_back(new SyncAction(&arrivals[i], &departures[i]));
    // First in, first out: every earlier action is taken before these, and
    // finished once its worker arrives. Sleeping workers took their actions
    // before their sleep markers, which also come before these.
    for (auto& syncAction : syncActions) actions.write(syncAction.release());
    for (uint32_t i = 0; i < active; ++i) (void)arrivals[i].read();
    for (uint32_t i = 0; i < active; ++i) departures[i].write(1);
}

uint32_t ThreadPool::setNumActiveThreads(uint32_t count) {
    AtomicExclusiveLock::Guard guard(control);
    return setNumActiveThreadsLocked(count);
}

uint32_t ThreadPool::addActiveThread() { return addActiveThreads(1); }

uint32_t ThreadPool::addActiveThreads(uint32_t count) {
    AtomicExclusiveLock::Guard guard(control);
    uint32_t active = activeThreads.load(std::memory_order_acquire);
    return setNumActiveThreadsLocked(count >= maxThreads - active ? maxThreads : active + count);
}

uint32_t ThreadPool::setNumActiveThreadsLocked(uint32_t count) {
    if (count > maxThreads) count = maxThreads;
    if (count == 0) count = 1;
    uint32_t last = activeThreads.load(std::memory_order_acquire);
    if (count == last) return last;

    uint32_t started = startedThreads.load(std::memory_order_acquire);
    std::vector<std::unique_ptr<Runnable>> sleepActions;
    if (started < count) {
        // New workers start asleep and are woken below like the others. A
        // worker whose thread cannot be created is dropped and not counted.
        while (started < count) {
            std::unique_ptr<Worker> worker(new Worker(this));
            if (!worker->start()) break;
            workers[started++] = worker.release();
            startedThreads.store(started, std::memory_order_release);
        }
        if (count > started) count = started;
        if (count == last) return last;
    } else {
        for (uint32_t i = count; i < last; ++i) sleepActions.emplace_back(new SleepAction);
    }

    activeThreads.store(count, std::memory_order_release);
    for (auto& sleepAction : sleepActions) actions.write(sleepAction.release());
    for (uint32_t i = last; i < count; ++i) wakeups.write(true);
    return count;
}

void ThreadPool::checkInvariants() const {
#ifndef NDEBUG
    AtomicExclusiveLock::Guard guard(control);
    uint32_t active = activeThreads.load(), started = startedThreads.load();
    assert(active <= started && started <= maxThreads && "worker counts out of order");
    assert((active == 0) == (started == 0) && "workers exist but none is active");
    for (uint32_t i = 0; i < maxThreads; ++i) {
        assert((workers[i] != nullptr) == (i < started) &&
               "worker array out of step with the count");
        assert((i >= started || workers[i]->isStarted()) && "a counted worker has no thread");
    }
#endif
}

}  // namespace threads
}  // namespace _jyx_telva_utl
