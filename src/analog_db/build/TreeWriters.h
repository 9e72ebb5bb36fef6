// The track writers of a writable analysis database: they take the events of
// one track from the thread that produces them and build them into the
// track's summary tree on the database's writer pool (analog_db/Dispatchers.h).
//
// Events are appended to a batch of 256 items without waiting; a full batch
// is handed over to the pool at once, where one action at a time per tree
// wakes the tree builder (analog_db/build/TreeBuilder.h), feeds it the items in
// order and puts it to sleep again. A hand-over queues an action only when
// none of its writer is queued or running: the running one builds the new
// batch too, so a busy tree keeps one worker instead of parking several on
// its build lock. `flush` hands over the partly filled
// batch with a flush mark; building a marked batch counts the dispatcher's
// flush counter down once, so the database's flush (AnalogDatabase::flush)
// waits until every writer has built what was flushed.
//
// Batch (memory only): 256 leaf items, the link to the next batch, the item
// count (u32) and the flush mark (one byte).
//
// Writers of this file:
//   DefaultAttributeTrack<T>::AttributeWriter   one attribute track of T
//   HitMissAttributeTrack::HitMissAttributeWriter   six bool trees: the hit
//       flag over all accesses, reads and writes, and the negated flag of the
//       three (their descriptors name the miss ratio)
//   SocketTrack::SocketWriter    the "both", "read" and "write" socket trees
// Each plain writer (AttributeWriter, HitMissAttributeCallWriter,
// SocketCallWriter) is at once the track's tree builder and its TreeWriter.
//
// Failure. A build that fails (the database has no room, a block cannot be
// written) marks its writer failed: that build and every later one still
// count their flush marks down and recycle their batches, but add nothing to
// the tree; the first such error is kept by the write dispatcher and thrown
// by the database's next flush, after its wait. `flush` never hangs.
//
// Times: the items of one track must come in time order. An event earlier
// than the track's previous one is taken at the previous event's time (so
// that no time length of the tree can run backwards).
//
// Threads. One producing thread per writer (the database's owner): appending
// and flushing use the active batch, the private free list and the last item
// time without locking. The full and the free batch stacks are lock-free
// stacks shared with the pool: pushes are compare-and-swap loops, takes
// exchange the head for null and get the whole chain. The build lock makes
// the builds of one tree run one at a time, in hand-over order; different
// trees build in parallel.
//
// Invariants of a TreeWriter (checkInvariants, on the producing thread):
//  1. The active batch, when there is one, holds fewer than 256 items.
//  2. At most kMostBatches batches exist; each is in one place: the active
//     batch, the private free list, the full stack, the free stack, or a
//     build that holds it.
//  3. At most one action of the writer is queued or running; `scheduled` is
//     set while there is one.
//
// Flushing goes through the database (AnalogDatabase::flush), which sets the
// flush counter before it calls every writer's `flush`.
//
// Lifetime. Writers are made by the write dispatcher on the first request
// for their track and destroyed by it after its pool has finished every
// action; the owner flushes before. A writer destroyed with events that were
// never flushed reports them on the debug stream (they are lost).
#ifndef ANALOG_DB_BUILD_TREEWRITERS_H
#define ANALOG_DB_BUILD_TREEWRITERS_H

#include <atomic>
#include <cassert>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>

#include "analog_db/AnalogDatabase.h"
#include "analog_db/Dispatchers.h"
#include "analog_db/build/AttributeBuilders.h"
#include "analog_db/build/SocketBuilders.h"
#include "analog_db/build/TreeBuilder.h"
#include "threads/ActionPool.h"
#include "threads/AtomicQueue.h"
#include "utl/Exception.h"

namespace _jyx_telva_v2 {
namespace analog_db {

// What every plain writer has: the flush counter, the pool, the track's tree
// builder, the database and the build lock.
class TreeWriterBase2 : public TreeWriterBase {
  public:
    // Keeps the four (which must outlive the writer); nothing is built yet.
    TreeWriterBase2(FlushMutexInterface* flushCounter, _jyx_telva_utl::ActionPool* pool,
                    TreeBuilder* treeBuilder, AnalogDatabase* database);
    ~TreeWriterBase2() override;

    // One flush mark per flush.
    uint32_t getFlushMutexCounter() const override { return 1; }
    // Whether a build of this writer failed (see the file comment).
    bool hasFailed() const { return failed.load(std::memory_order_acquire); }
    TreeBuilder* getTreeBuilder() const { return treeBuilder; }

  protected:
    // Wakes the track's stored tree or makes a new one, and puts it to sleep
    // at once (TreeBuilder::initialize). Called by the most derived
    // constructor, once the tree builder is whole. Throws an Exception.
    void setUpTree();
    // Records a failed build: the writer is failed and the dispatcher keeps
    // the message.
    void fail(const _jyx_telva_utl::String& message);
    // Writes to the debug stream that `count` events of the track were never
    // flushed.
    static void reportLostEvents(const TreeDescription& description, uint64_t count);

    FlushMutexInterface* flushCounter;
    _jyx_telva_utl::ActionPool* pool;
    TreeBuilder* treeBuilder;
    AnalogDatabase* database;
    _jyx_telva_utl::threads::AtomicExclusiveLock buildLock;
    std::atomic<bool> failed;
};

// The batches and the building of a writer whose leaf item is Item (its
// kSize bytes, starting with the u64 time).
template <class Item>
class TreeWriter : public TreeWriterBase2 {
  public:
    struct Batch {
        unsigned char items[kMaxItems * Item::kSize];
        Batch* next;
        uint32_t count;
        uint8_t counted;
    };
    // The batches one writer makes at most: a producer that runs this far
    // ahead of its tree's builds waits for a built batch, so a writer's
    // memory stays bounded however fast its events come.
    static constexpr uint32_t kMostBatches = 32;

    // Builds the handed-over batches of its writer (a pool action) until
    // none is left; at most one is queued or running per writer.
    class Action : public _jyx_telva_utl::Runnable {
      public:
        explicit Action(TreeWriter* writer) : writer(writer) {}
        void run() override { writer->runAction(); }

      private:
        TreeWriter* writer;
    };

    TreeWriter(FlushMutexInterface* flushCounter, _jyx_telva_utl::ActionPool* pool,
               TreeBuilder* treeBuilder, AnalogDatabase* database)
        : TreeWriterBase2(flushCounter, pool, treeBuilder, database),
          fullBatches(nullptr),
          freeBatches(nullptr),
          scheduled(false),
          privateFreeBatches(nullptr),
          activeBatch(nullptr),
          lastItemTime(0),
          batchCount(0) {}
    // Frees every batch; events never flushed are reported on the debug
    // stream (file comment).
    ~TreeWriter() override;

    // Hands the active batch over with the flush mark (a new, empty one when
    // there is none) and raises the database's run time to the last item's.
    void flush() override;

    // Appending, on the producing thread: `beginItem` gives the place of the
    // next item in the active batch and the time it is to have (`time`, or
    // the previous item's when that is later); the caller writes the item
    // there and calls `currentDataItemReady`, which counts it and hands a
    // full batch over.
    unsigned char* beginItem(uint64_t& time) {
        if (activeBatch == nullptr) moveToNewActiveBatch();
        if (time < lastItemTime) time = lastItemTime;
        return activeBatch->items + Item::kSize * activeBatch->count;
    }
    void currentDataItemReady() {
        Batch* batch = activeBatch;
        lastItemTime = stored::load<uint64_t>(batch->items + Item::kSize * batch->count);
        if (++batch->count == kMaxItems) {
            activeBatch = nullptr;
            handOver(batch, lastItemTime);
        }
    }
    // Gives the writer a fresh, empty active batch.
    void moveToNewActiveBatch();
    // Builds every batch handed over so far, in hand-over order; false when
    // there was none.
    bool build();
    // Action::run: builds until no batch is left, then lets the next
    // hand-over queue a new action.
    void runAction();

    uint64_t getLastItemTime() const { return lastItemTime; }
    // Asserts invariants 1 and 2 of the file comment as far as the producer
    // sees them (debug builds).
    void checkInvariants() const {
#ifndef NDEBUG
        assert((activeBatch == nullptr || activeBatch->count < kMaxItems) &&
               "a full batch is handed over at once");
        uint32_t held = activeBatch != nullptr ? 1 : 0;
        for (Batch* b = privateFreeBatches; b != nullptr; b = b->next) ++held;
        assert(held <= batchCount && batchCount <= kMostBatches &&
               "a writer's batches are bounded and counted");
        (void)held;
#endif
    }

  private:
    // Raises the run time, pushes the batch onto the full stack and queues
    // an action.
    void handOver(Batch* batch, uint64_t time);
    static void freeChain(Batch* chain);

    std::atomic<Batch*> fullBatches;
    std::atomic<Batch*> freeBatches;
    // Set while an action of this writer is queued or running.
    std::atomic<bool> scheduled;
    Batch* privateFreeBatches;
    Batch* activeBatch;
    uint64_t lastItemTime;
    // Batches made so far (the producer's count).
    uint32_t batchCount;
    // The producer waits here for a built batch once kMostBatches exist.
    std::mutex freeLock;
    std::condition_variable freeCondition;
};

// ---------------------------------------------------------------------------
// Attribute writers

template <class T>
class DefaultAttributeTrack<T>::AttributeWriter
    : private DefaultAttributeTrack<T>::AttributeTreeBuilder,
      public TreeWriter<typename AttributeTrack<AttributeTreeParams<T>>::AttributeDataItem> {
  public:
    typedef typename AttributeTrack<AttributeTreeParams<T>>::AttributeDataItem Item;
    typedef TreeWriter<Item> Writer;

    // The writer of the track `description` (type 3 of T's value kind) of
    // `database`, whose tree is woken or made and put to sleep. Throws an
    // Exception when the tree cannot be had.
    AttributeWriter(const TreeDescription& description, FlushMutexInterface* flushCounter,
                    _jyx_telva_utl::ActionPool* pool, AnalogDatabase* database)
        : DefaultAttributeTrack<T>::AttributeTreeBuilder(
              description,
              database->getDatabaseConstructor().template getAttributeTreeConstructor<T>(),
              database),
          Writer(flushCounter, pool, this, database) {
        this->setUpTree();
    }

    // Appends {time, the T at `value`}.
    void addAttributeEvent(uint64_t time, const void* value) override {
        T v;
        std::memcpy(&v, value, sizeof v);
        append(time, v);
    }
    void append(uint64_t time, T v) {
        unsigned char* item = Writer::beginItem(time);
        typedef typename ValueType<T>::Value Value;
        Item::store(item, time, std::is_same<T, bool>::value ? Value(v ? 1 : 0) : Value(v));
        Writer::currentDataItemReady();
    }
    void flush() override { Writer::flush(); }
};

class HitMissAttributeTrack::HitMissAttributeCallWriter
    : private HitMissAttributeTrack::HitMissAttributeTreeBuilder,
      public TreeWriter<Track::AttributeDataItem> {
  public:
    typedef TreeWriter<Track::AttributeDataItem> Writer;

    // As AttributeWriter<bool>; events come only through `append`.
    HitMissAttributeCallWriter(const TreeDescription& description,
                               FlushMutexInterface* flushCounter, _jyx_telva_utl::ActionPool* pool,
                               AnalogDatabase* database);

    // Appends {time, flag}.
    void append(uint64_t time, bool flag) {
        unsigned char* item = Writer::beginItem(time);
        Track::AttributeDataItem::store(item, time, flag ? 1 : 0);
        Writer::currentDataItemReady();
    }
    void flush() override { Writer::flush(); }
};

class HitMissAttributeTrack::HitMissAttributeWriter : public TreeWriterBase {
  public:
    // The positions of the six trees.
    enum Tree { Both, Read, Write, BothInverted, ReadInverted, WriteInverted, kTrees };

    // The six call writers of the hit/miss track `description` (type 3, bool),
    // made in the order of Tree. Throws an Exception when one cannot be made
    // (those made before are destroyed).
    HitMissAttributeWriter(const TreeDescription& description, FlushMutexInterface* flushCounter,
                           _jyx_telva_utl::ActionPool* pool, AnalogDatabase* database);
    // Destroys the call writers in reverse order.
    ~HitMissAttributeWriter() override;

    // One access at `time`: the bool hit flag at `value`, a read or a write.
    // The hit flag goes to the both tree and to the read or write tree; its
    // negation to the inverted twins.
    void addHitMissAttributeEvent(uint64_t time, const void* value, bool isRead) override;
    // Flushes the six in the order of Tree.
    void flush() override;
    uint32_t getFlushMutexCounter() const override { return kTrees; }

    HitMissAttributeCallWriter* getCallWriter(Tree tree) const { return writers[tree].get(); }

  private:
    std::unique_ptr<HitMissAttributeCallWriter> writers[kTrees];
};

// ---------------------------------------------------------------------------
// Socket writers

class SocketTrack::SocketCallWriter : public SocketTrack::SocketTreeBuilder,
                                      public TreeWriter<SocketTrack::SocketDataItem> {
  public:
    typedef TreeWriter<SocketDataItem> Writer;

    // The writer of the socket tree `description` (type 4) of `database`,
    // woken or made and put to sleep. Throws an Exception.
    SocketCallWriter(FlushMutexInterface* flushCounter, _jyx_telva_utl::ActionPool* pool,
                     const TreeDescription& description, AnalogDatabase* database);

    // Appends one call: its start time, duration, data size and second count.
    void append(uint64_t time, uint64_t duration, uint32_t bytes, uint32_t count) {
        unsigned char* item = Writer::beginItem(time);
        stored::store<uint64_t>(item + SocketDataItem::kStartTimeOffset, time);
        stored::store<uint64_t>(item + SocketDataItem::kDurationOffset, duration);
        stored::store<uint64_t>(item + SocketDataItem::kBusyTimeOffset, 0);
        stored::store<uint32_t>(item + SocketDataItem::kByteCountOffset, bytes);
        stored::store<uint32_t>(item + SocketDataItem::kCountOffset, count);
        Writer::currentDataItemReady();
    }
    void flush() override { Writer::flush(); }
};

class SocketTrack::SocketWriter : public TreeWriterBase {
  public:
    enum Tree { Both, Read, Write, kTrees };

    // The three call writers of the socket track `description` (type 4):
    // its both, read and write descriptions, made in this order. Throws an
    // Exception when one cannot be made.
    SocketWriter(const TreeDescription& description, FlushMutexInterface* flushCounter,
                 _jyx_telva_utl::ActionPool* pool, AnalogDatabase* database);
    ~SocketWriter() override;

    // One call through the socket: into the both tree and the read or the
    // write tree.
    void addSocketEvent(uint64_t time, uint64_t duration, uint32_t bytes, uint32_t count,
                        bool isRead);
    // Flushes the three in the order of Tree.
    void flush() override;
    uint32_t getFlushMutexCounter() const override { return kTrees; }

    SocketCallWriter* getCallWriter(Tree tree) const { return writers[tree].get(); }

  private:
    std::unique_ptr<SocketCallWriter> writers[kTrees];
};

// ---------------------------------------------------------------------------
// TreeWriter

template <class Item>
TreeWriter<Item>::~TreeWriter() {
    uint64_t lost = 0;
    if (activeBatch != nullptr) lost += activeBatch->count;
    for (Batch* b = fullBatches.load(std::memory_order_acquire); b != nullptr; b = b->next)
        lost += b->count;
    if (lost != 0) reportLostEvents(treeBuilder->getDescription(), lost);
    freeChain(activeBatch);
    freeChain(fullBatches.exchange(nullptr));
    freeChain(freeBatches.exchange(nullptr));
    freeChain(privateFreeBatches);
}

template <class Item>
void TreeWriter<Item>::freeChain(Batch* chain) {
    while (chain != nullptr) {
        Batch* next = chain->next;
        delete chain;
        chain = next;
    }
}

template <class Item>
void TreeWriter<Item>::moveToNewActiveBatch() {
    if (privateFreeBatches == nullptr) {
        Batch* chain = freeBatches.exchange(nullptr, std::memory_order_acq_rel);
        if (chain == nullptr && batchCount < kMostBatches) {
            activeBatch = new Batch();
            ++batchCount;
            return;
        }
        if (chain == nullptr) {
            // Every batch is handed over: wait until a build gives some back
            // (the builds run on the pool, or on this thread when the pool
            // has no thread at all).
            std::unique_lock<std::mutex> lock(freeLock);
            freeCondition.wait(
                lock, [this] { return freeBatches.load(std::memory_order_acquire) != nullptr; });
            chain = freeBatches.exchange(nullptr, std::memory_order_acq_rel);
        }
        // Reversed, so that the batch built first is used first.
        while (chain != nullptr) {
            Batch* next = chain->next;
            chain->next = privateFreeBatches;
            privateFreeBatches = chain;
            chain = next;
        }
    }
    Batch* batch = privateFreeBatches;
    privateFreeBatches = batch->next;
    batch->next = nullptr;
    batch->count = 0;
    batch->counted = 0;
    activeBatch = batch;
}

template <class Item>
void TreeWriter<Item>::handOver(Batch* batch, uint64_t time) {
    database->updateTime(time);
    Batch* head = fullBatches.load(std::memory_order_relaxed);
    do {
        batch->next = head;
    } while (!fullBatches.compare_exchange_weak(head, batch));
    // A queued or running action takes this batch too (runAction looks at
    // the stack again after it clears the flag).
    if (!scheduled.exchange(true)) pool->addAction(new Action(this));
}

template <class Item>
void TreeWriter<Item>::runAction() {
    for (;;) {
        while (build()) {
        }
        scheduled.store(false);
        // A batch pushed before the flag was cleared found it set and queued
        // nothing: take it here, unless a new action was queued meanwhile.
        if (fullBatches.load() == nullptr || scheduled.exchange(true)) return;
    }
}

template <class Item>
void TreeWriter<Item>::flush() {
    if (activeBatch == nullptr) moveToNewActiveBatch();
    Batch* batch = activeBatch;
    batch->counted = 1;
    activeBatch = nullptr;
    handOver(batch, lastItemTime);
}

template <class Item>
bool TreeWriter<Item>::build() {
    buildLock.lock();
    Batch* taken = fullBatches.exchange(nullptr, std::memory_order_acq_rel);
    if (taken == nullptr) {
        // An earlier build took these batches already.
        buildLock.unlock();
        return false;
    }
    Batch* chain = nullptr;
    Batch* last = taken;
    while (taken != nullptr) {
        Batch* next = taken->next;
        taken->next = chain;
        chain = taken;
        taken = next;
    }
    uint64_t items = 0;
    for (Batch* b = chain; b != nullptr; b = b->next) items += b->count;
    // Batches without items (flushes of a writer with nothing new) need no
    // builder: a tree finished since keeps no builder to wake.
    if (items != 0 && !hasFailed()) {
        try {
            treeBuilder->wakeup();
            for (Batch* b = chain; b != nullptr; b = b->next) {
                const unsigned char* item = b->items;
                for (uint32_t i = 0; i < b->count; ++i, item += Item::kSize) {
                    treeBuilder->copyLeafDataItem(item, treeBuilder->getCurrentLeafDataItem());
                    treeBuilder->currentDataItemReady();
                }
            }
        } catch (_jyx_telva_utl::Exception* e) {
            fail(e->empty() ? _jyx_telva_utl::String("A track could not be built.") : e->back());
        } catch (...) {
            fail("A track could not be built: out of memory.");
        }
        treeBuilder->sleep();
    }
    uint32_t marks = 0;
    for (Batch* b = chain; b != nullptr; b = b->next) marks += b->counted;
    Batch* head = freeBatches.load(std::memory_order_relaxed);
    do {
        last->next = head;
    } while (!freeBatches.compare_exchange_weak(head, chain, std::memory_order_release,
                                                std::memory_order_relaxed));
    {
        // Under the lock: a producer between its test and its wait cannot
        // miss the notification.
        std::lock_guard<std::mutex> lock(freeLock);
    }
    freeCondition.notify_one();
    // Counted last: once the counter reaches zero the flushing thread may
    // write the pages back, and the builder sleeps by then.
    for (uint32_t m = 0; m < marks; ++m) flushCounter->dec();
    buildLock.unlock();
    return true;
}

}  // namespace analog_db
}  // namespace _jyx_telva_v2

#endif  // ANALOG_DB_BUILD_TREEWRITERS_H
