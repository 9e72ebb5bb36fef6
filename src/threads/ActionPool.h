// An action to be run on a worker thread, and the interface of the pools that
// run them. The analysis database's readers and writers hold their pools
// through `ActionPool`.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace _jyx_telva_utl {

// An action. Runnables live on 64-byte boundaries (the class's own
// allocation operators), so that actions passed between threads share no
// cache line. Once handed to a pool, a runnable belongs to the pool, which
// deletes it after running it.
class Runnable {
  public:
    virtual ~Runnable();

    // Does the work. Must not throw when run by a pool's worker.
    virtual void run() = 0;

    // Runs `run` and returns null. The pool's own actions return the address
    // of a marker instead, which tells the worker what to do next.
    virtual void* apply();

    // Allocates `bytes` (rounded up to whole cache lines) on a 64-byte
    // boundary. Throws std::bad_alloc.
    static void* operator new(size_t bytes);
    // Releases what `operator new` gave; null is ignored.
    static void operator delete(void* memory);
};

// A pool of worker threads that runs actions.
class ActionPool {
  public:
    virtual ~ActionPool();

    // Queues `action` to be run by a worker and takes ownership of it; null is
    // ignored. Any thread may add actions. Waits while the queue is full.
    virtual void addAction(Runnable* action) = 0;

    // Returns once every action added before the call has finished.
    virtual void sync() = 0;

    // Sets the number of workers that take actions to `count` (1 at least,
    // the pool's maximum at most), starting threads as needed. Returns the
    // number of active workers afterwards, less than asked when threads
    // could not be created.
    virtual uint32_t setNumActiveThreads(uint32_t count) = 0;
    // One more active worker; returns the number as `setNumActiveThreads`.
    virtual uint32_t addActiveThread() = 0;
    // `count` more active workers; returns the number as `setNumActiveThreads`.
    virtual uint32_t addActiveThreads(uint32_t count) = 0;
};

}  // namespace _jyx_telva_utl
