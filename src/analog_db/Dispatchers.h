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
//
// Everything declared here is defined in analog_db/Dispatchers.cc, which
// also makes the readers and writers by track kind (the reader factory);
// the readers and writers themselves are in analog_db/read/ and
// analog_db/build/, which this header only forward-declares.
#ifndef ANALOG_DB_DISPATCHERS_H
#define ANALOG_DB_DISPATCHERS_H

#include <atomic>
#include <cassert>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "analog_db/BlockRoom.h"
#include "analog_db/format/BlockLayout.h"
#include "analog_db/format/Details.h"
#include "analog_db/format/SummaryViews.h"
#include "analog_db/format/TreeDescription.h"
#include "tcl/TclObject.h"
#include "threads/AtomicQueue.h"
#include "threads/ThreadPool.h"
#include "utl/HashMap.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace analog_db {

class AnalogDatabase;
class DataReceiver;
class Segmenter;
class TreeWalker;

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

// The reader of one track for line computations (analog_db/read/LineQueries.h):
// the track's stored tree, the walker that walks it (the concrete reader
// itself, analog_db/read/AttributeReader.h and analog_db/read/SocketReader.h) and the
// stack of segmenters waiting to be walked. The read dispatcher owns it.
//
// Walks of one reader run one after the other under its lock, on whichever
// pool thread takes its action; segmenters are pushed by the main thread
// (lock-free) and walked in the order they were pushed. A NullSegmenter is
// a marker: walking it counts the flush counter down once.
//
// A tree found damaged during a walk (analog_db/read/TreeWalker.h) reads as empty
// from then on: the walk's records are discarded, later walks report
// nothing, and the damage is reported to the database
// (AnalogDatabase::reportDamage) with the offset of the damaged block; so
// does a tree whose tree data names a kind the registry does not hold, from
// the start. A walk that throws is
// reported to the dispatcher (ReadDispatcher::recordWalkError), its records are discarded and the
// remaining segmenters and markers are still handled.
class TreeReader : public Details {
  public:
    // The action that walks a reader's pending segmenters.
    class Action : public _jyx_telva_utl::Runnable {
      public:
        explicit Action(TreeReader* reader) : reader(reader) {}
        // Takes the reader's lock, detaches the pending stack and handles
        // every segmenter in push order (walk, or count a marker down),
        // deleting each; never throws.
        void run() override;

        TreeReader* reader;
    };

    // Finds the track of `descriptor` (as given) in the database's tree
    // header table: its description and, when it has tree data whose class
    // the registry knows, a view of its tree. Main thread.
    TreeReader(FlushMutexInterface& flushMutex, _jyx_telva_utl::ActionPool& pool,
               TreeWalker& walker, AnalogDatabase& database,
               const _jyx_telva_utl::String& descriptor);
    TreeReader(const TreeReader&) = delete;
    TreeReader& operator=(const TreeReader&) = delete;

    // A new, empty receiver of this track's segment records, owned by the
    // caller.
    virtual DataReceiver* createReceiver() const = 0;
    // The track's value kind (CscValueKind: 2, 5, 6, 10, 11, 12, 23; 24 for
    // sockets).
    virtual int32_t getValueKind() const = 0;
    // Deletes the helpers too.
    virtual ~TreeReader();

    // Pushes `segmenter` (owned from now on) onto the pending stack; any
    // thread.
    void pushPending(Segmenter* segmenter);
    // Whether a walk found the tree damaged.
    bool isDamaged() const { return damaged; }
    // Marks the tree damaged (a helper's walk found it so); main thread,
    // between computations.
    void markDamaged() { damaged = true; }

    // Helper i (from 0) of this reader: a reader of the same track with a
    // walker of its own that keeps its blocks with this reader's, for a
    // share of one computation's segments (analog_db/read/LineQueries.h);
    // made on first use, owned by this reader. Main thread.
    TreeReader* getHelper(size_t i);
    const std::vector<TreeReader*>& getHelpers() const { return helpers; }

    FlushMutexInterface& flushMutex;
    _jyx_telva_utl::ActionPool& pool;
    TreeWalker& walker;
    AnalogDatabase& database;
    // The stored tree; null when the track has none.
    FlavorRef<Tree> tree;
    _jyx_telva_utl::threads::AtomicExclusiveLock lock;
    std::atomic<Segmenter*> pending;
    TreeDescription description;

  protected:
    // A new reader of the same track, of this reader's class.
    virtual TreeReader* createHelper() = 0;

    // The descriptor the reader was made for (as given).
    _jyx_telva_utl::String trackDescriptor;

  private:
    // Set by a walk under the lock.
    bool damaged;
    std::vector<TreeReader*> helpers;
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
// (analog_db/build/TreeWriters.h). Writers are requested from the thread that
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

    // The most pool workers that build trees, at least 1 (by default one
    // per tree, up to the machine's cores); 0 builds every batch at once on
    // the thread that hands it over, so that the database's bytes follow from
    // the events and their order alone (with workers, trees that build at
    // the same time take their file space in the order the threads reach
    // it). Set before the first writer is made: writers keep the pool they
    // were made with.
    void setThreadLimit(uint32_t limit) { threadLimit = limit; }
    uint32_t getThreadLimit() const { return threadLimit; }

    // Keeps `message` when no error is kept yet (any thread).
    void recordError(const _jyx_telva_utl::String& message);
    // The kept error, cleared; the null String when none.
    _jyx_telva_utl::String takeError();

    // Enters `writer` (owned from now on) under `descriptor`, which has
    // none yet.
    void addWriter(const _jyx_telva_utl::String& descriptor, TreeWriterBase* writer);

    // The writers by descriptor (entered by addWriter only).
    WriterTable writers;
    // The same writers in the order they were entered. Flushes go through
    // them in this order: trees made one after the other lie next to each
    // other in the file, so building them in turn walks the file's pages
    // forwards (the table's order would jump between pages, mapping and
    // unmapping one for every tree).
    std::vector<TreeWriterBase*> writerOrder;

  private:
    // Enters a writer made by `make` under the descriptor and raises the
    // pool's active workers to one per tree of the table, at most one per
    // core; null (with a debug line) when `make` throws.
    template <class Make>
    TreeWriterBase* enter(const TreeDescription& description, Make make);

    // The pool new writers hand their batches to: the thread pool, or the
    // pool without threads when the thread limit is 0.
    _jyx_telva_utl::ActionPool* writerPool();

    // Runs every action at once on the thread that adds it.
    class ImmediatePool : public _jyx_telva_utl::ActionPool {
      public:
        void addAction(_jyx_telva_utl::Runnable* action) override;
        void sync() override {}
        uint32_t setNumActiveThreads(uint32_t) override { return 0; }
        uint32_t addActiveThread() override { return 0; }
        uint32_t addActiveThreads(uint32_t) override { return 0; }
    };

    uint64_t treeCount = 0;  // the trees of every writer entered in the table
    uint32_t threadLimit = UINT32_MAX;
    ImmediatePool immediatePool;
    std::mutex errorLock;
    _jyx_telva_utl::String error;
};

// The readers of line computations, one per resolved track descriptor
// (analog_db/read/LineQueries.h). Readers are made and looked up on the main
// thread; their walks run on the pool.
class ReadDispatcher : public DispatcherBase {
  public:
    typedef _jyx_telva_utl::StringHashMap<TreeReader*> ReaderTable;

    explicit ReadDispatcher(AnalogDatabase* database)
        : DispatcherBase(database), threadLimit(1u << kPoolSizeExponent) {}
    // Waits for the pool, then deletes every reader.
    ~ReadDispatcher() {
        pool.sync();
        for (auto& entry : readers) delete entry.second;
        readers.clear();
    }

    // The dispatcher of the database of `fileName`, opened through the file
    // table (one more hold on it, given back by freeReadDispatcher); null
    // when the file cannot be opened as an analysis database.
    static ReadDispatcher* createReadDispatcher(const _jyx_telva_utl::String& fileName);
    // The dispatcher of `database`, a database the caller holds, with one
    // more hold on it taken in the file table (given back by
    // freeReadDispatcher); the file is neither resolved nor opened again.
    // Null for null, a database not in the table or one without dispatcher.
    static ReadDispatcher* holdReadDispatcher(AnalogDatabase* database);
    // Releases the hold of createReadDispatcher; null does nothing.
    static void freeReadDispatcher(ReadDispatcher* dispatcher);

    // The reader of the track `descriptor` resolves to through links: an
    // attribute reader of its value kind, a socket reader for a socket tree
    // or a node; made on first use and kept. Null for a missing record, a
    // link, another type or a value kind without reader; a link (links that
    // loop or lead nowhere) and a value kind without reader are reported as
    // damage of the track (AnalogDatabase::reportDamage).
    TreeReader* getTrackReader(const _jyx_telva_utl::String& descriptor);
    // The same for a descriptor already resolved through links (looked up
    // as given).
    TreeReader* getReaderOfTrack(const _jyx_telva_utl::String& track);
    // The attribute reader of a description's descriptor by its value kind;
    // null for a kind without reader.
    TreeReader* getAttributeTrackReader(const TreeDescription& description);
    // The same for the record of `descriptor` as given (no links followed);
    // null without record.
    TreeReader* getAttributeTrackReader(const _jyx_telva_utl::String& descriptor);
    // The cached reader of `descriptor`, else a new attribute reader of the
    // value type of kind K, cached.
    template <int K>
    TreeReader* doGetAttributeTrackReader(const _jyx_telva_utl::String& descriptor);
    // At most one attribute named `name` at or below the resolved
    // descriptor (TreeHeaderTable::getFirstLevelPowerAttributesByName_impl).
    _jyx_telva_tcl::utl::TclObject getFirstLevelPowerAttributesByName(
        const _jyx_telva_utl::String& descriptor, const _jyx_telva_utl::String& name);
    // Every track at or below the resolved descriptor.
    _jyx_telva_tcl::utl::TclObject getAllDescendantLeaves(const _jyx_telva_utl::String& descriptor);

    // The number of pool threads a computation may use at most (1 to 16;
    // 16 at first).
    void setThreadLimit(uint32_t limit);
    uint32_t getThreadLimit() const { return threadLimit; }

    // Remembers the first error of a walk since the last takeWalkError (any
    // thread).
    void recordWalkError(const std::string& message);
    // The remembered error, cleared; empty when none.
    std::string takeWalkError();

    ReaderTable readers;
    // Where the readers keep their blocks.
    BlockRoomHandle blockRoom;

  private:
    uint32_t threadLimit;
    std::mutex errorLock;
    std::string walkError;
};

}  // namespace analog_db
}  // namespace _jyx_telva_v2

#endif  // ANALOG_DB_DISPATCHERS_H
