// The two dispatchers of an analysis database: the read dispatcher, which
// serves line computations with track readers, and the write dispatcher,
// which serves track writers; each with its own pool of worker threads and
// its flush counter.
//
// A dispatcher holds: its database; a thread pool of at most 16 workers
// (size exponent 4: an action queue of 256 entries), none started before
// work is queued; a table from track descriptor to its track reader or
// writer, which it owns; and a flush counter on which the owning thread
// waits for the pool's work to finish.
//
// Lifecycle: made by the database's load, destroyed by its unload, which
// first flushes the writers; destroying a dispatcher waits until its pool has
// run every queued action, then deletes every reader or writer of its table,
// then ends the workers. Readers and writers are entered in the table and
// used by the thread that owns the database; their actions run on the pool.
#ifndef ANALOG_DB_DISPATCHERS_H
#define ANALOG_DB_DISPATCHERS_H

#include <atomic>
#include <cassert>
#include <cstdint>
#include <mutex>

#include "analog_db/BlockLayout.h"
#include "analog_db/Details.h"
#include "analog_db/TreeDescription.h"
#include "storage/AtomicQueue.h"
#include "storage/ThreadPool.h"
#include "utl/HashMap.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace analog_db {

class AnalogDatabase;

// A counter that a waiting thread watches fall to zero.
class FlushMutexInterface {
  public:
    // Stores the number of `dec` calls to wait for.
    virtual void set(uint32_t count) = 0;
    // Counts one down; the call that reaches zero releases the waiter.
    virtual void dec() = 0;
    // Blocks until the counter has been brought to zero once since `set`.
    virtual void wait() = 0;

  protected:
    ~FlushMutexInterface() {}
};

// The flush counter of a dispatcher: an atomic counter and a one-slot queue
// into which the last `dec` writes.
class FlushMutex : public FlushMutexInterface {
  public:
    FlushMutex() : counter(0), done(0) {}
    FlushMutex(const FlushMutex&) = delete;
    FlushMutex& operator=(const FlushMutex&) = delete;

    void set(uint32_t count) override { counter.store(count, std::memory_order_release); }
    void dec() override {
        uint32_t before = counter.fetch_sub(1, std::memory_order_acq_rel);
        assert(before > 0 && "flush counter counted down below zero");
        if (before == 1) done.write(true);
    }
    void wait() override { done.read(); }
    uint32_t getCounter() const { return counter.load(std::memory_order_acquire); }

  private:
    std::atomic<uint32_t> counter;
    _jyx_telva_utl::threads::AtomicQueue<bool> done;
};

// The interface of every track writer. The event operations do nothing unless
// a writer serves them. Called on the thread that produces the events.
class TreeWriterBase : public Details {
  public:
    // One attribute event: the value of the track's type at `value` from
    // `time` on.
    virtual void addAttributeEvent(uint64_t time, const void* value) {
        (void)time;
        (void)value;
    }
    // One event of a read or write.
    virtual void addReadWriteAttributeEvent(uint64_t time, const void* value, bool isRead) {
        (void)time;
        (void)value;
        (void)isRead;
    }
    // One access: the bool hit flag at `value`, and whether it was a read.
    virtual void addHitMissAttributeEvent(uint64_t time, const void* value, bool isRead) {
        (void)time;
        (void)value;
        (void)isRead;
    }
    // Hands the events appended so far to the writer pool with a flush mark;
    // building each mark counts the dispatcher's flush counter down once.
    virtual void flush() = 0;
    // How many flush marks one `flush` makes.
    virtual uint32_t getFlushMutexCounter() const = 0;
    virtual ~TreeWriterBase() {}
};

// The base of the track readers of line computations, which add their own
// interface; the read dispatcher owns them through it.
class TreeReader : public Details {
  public:
    virtual ~TreeReader() {}
};

// What both dispatchers have.
class DispatcherBase {
  public:
    // Size exponent of the pools: at most 16 workers, 256 queued actions.
    static constexpr uint32_t kPoolSizeExponent = 4;

    explicit DispatcherBase(AnalogDatabase* database)
        : database(database), pool(kPoolSizeExponent) {}
    DispatcherBase(const DispatcherBase&) = delete;
    DispatcherBase& operator=(const DispatcherBase&) = delete;

    AnalogDatabase* database;
    _jyx_telva_utl::threads::ThreadPool pool;
    FlushMutex flushMutex;
};

// The writers of a writable database, one per track descriptor
// (analog_db/TreeWriters.h). Writers are requested from the thread that
// produces the events; the table is not locked.
class WriteDispatcher : public DispatcherBase {
  public:
    typedef _jyx_telva_utl::StringHashMap<TreeWriterBase*> WriterTable;

    explicit WriteDispatcher(AnalogDatabase* database) : DispatcherBase(database) {}
    // Waits for the pool, then deletes every writer (unflushed events are
    // lost and reported on the debug stream: the database flushes first).
    ~WriteDispatcher() {
        pool.sync();
        for (auto& entry : writers) delete entry.second;
        writers.clear();
    }

    // The writer of an attribute track, by the description's value kind
    // (getAttributeTypeKind): 2, 5, 6, 10, 11, 12 and 23 give
    // doGetAttributeTrackWriter of that type; any other kind (socket trees,
    // nodes, links) gives null. Owned by the dispatcher.
    TreeWriterBase* getAttributeTrackWriter(const TreeDescription& description);
    // The writer of the descriptor for value type T: the hit/miss writer for
    // a bool track whose descriptor names a hit or miss ratio
    // (AnalogDatabase::isHitMissAttributeTrack); else the writer the table
    // holds for the descriptor; else a new AttributeWriter of T entered in
    // the table. Null (written to the debug stream) when the track's tree
    // cannot be had.
    template <class T>
    TreeWriterBase* doGetAttributeTrackWriter(const TreeDescription& description);
    // The writer the table holds for the descriptor, else a new hit/miss
    // writer entered in the table; null as above.
    TreeWriterBase* getHitMissAttributeWriter(const TreeDescription& description);
    // The socket writer of a socket tree description (type 4): the table's
    // writer of the descriptor when it is one, else a new SocketWriter
    // entered in the table. Null for another type, a descriptor whose entry
    // is another writer, or when the trees cannot be had.
    SocketTrack::SocketWriter* getWriter(const TreeDescription& description);

    // Keeps `message` when no error is kept yet (any thread).
    void recordError(const _jyx_telva_utl::String& message);
    // The kept error, cleared; the null String when none.
    _jyx_telva_utl::String takeError();

    WriterTable writers;

  private:
    // Enters a writer made by `make` under the descriptor and raises the
    // pool's active workers to one per tree of the table, at most one per
    // core; null (with a debug line) when `make` throws.
    template <class Make>
    TreeWriterBase* enter(const TreeDescription& description, Make make);

    std::mutex errorLock;
    _jyx_telva_utl::String error;
};

// The readers of line computations, one per resolved track descriptor.
class ReadDispatcher : public DispatcherBase {
  public:
    typedef _jyx_telva_utl::StringHashMap<TreeReader*> ReaderTable;

    explicit ReadDispatcher(AnalogDatabase* database) : DispatcherBase(database) {}
    // Waits for the pool, then deletes every reader.
    ~ReadDispatcher() {
        pool.sync();
        for (auto& entry : readers) delete entry.second;
        readers.clear();
    }

    ReaderTable readers;
};

}  // namespace analog_db
}  // namespace _jyx_telva_v2

#endif  // ANALOG_DB_DISPATCHERS_H
