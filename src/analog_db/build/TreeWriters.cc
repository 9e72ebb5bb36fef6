/*
 * Sets up the plain writers' trees, records failed builds, and spreads one hit/miss or socket
 * event over several trees. Each composite writer owns one call writer per tree and passes events
 * straight to it; batching, hand-over and building happen in the TreeWriter template each call
 * writer derives from. Events and flushes reach the trees on the calling thread, while failures
 * are recorded from the builds. The call writers share the flush counter, the pool and the
 * database, but each has its own batches and last item time.
 */
#include "analog_db/build/TreeWriters.h"

#include <algorithm>
#include <thread>

#include "analog_db/AnalogDatabase.h"
#include "utl/Exception.h"
#include "utl/StringBuffer.h"
#include "utl/SystemIO.h"

namespace _jyx_telva_v2 {
namespace analog_db {

using _jyx_telva_utl::ActionPool;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::String;
using _jyx_telva_utl::StringBuffer;

// ---------------------------------------------------------------------------
// TreeWriterBase2

TreeWriterBase2::TreeWriterBase2(FlushMutexInterface* flushCounter, ActionPool* pool,
                                 TreeBuilder* treeBuilder, AnalogDatabase* database)
    : flushCounter(flushCounter),
      pool(pool),
      treeBuilder(treeBuilder),
      database(database),
      failed(false) {}

TreeWriterBase2::~TreeWriterBase2() {}

// Leaves the builder asleep but knowing its tree data address, which is what each later build
// needs for its own wakeup and sleep.
void TreeWriterBase2::setUpTree() {
    try {
        treeBuilder->initialize();
    } catch (Exception*) {
        // Drops whatever was mapped before the failure, then passes the same exception on to the
        // constructor's caller.
        treeBuilder->sleep();
        throw;
    }
    treeBuilder->sleep();
}

void TreeWriterBase2::fail(const String& message) {
    // Pairs with the acquire load in hasFailed, which later builds test before waking the builder.
    // The flag is set even when there is no dispatcher to keep the message.
    failed.store(true, std::memory_order_release);
    WriteDispatcher* dispatcher = database->getWriteDispatcher();
    if (dispatcher != nullptr) dispatcher->recordError(message);
}

// The TreeWriter destructor calls this with the tree builder's description, still valid there
// because the builder is the earlier base and so is destroyed later.
void TreeWriterBase2::reportLostEvents(const TreeDescription& description, uint64_t count) {
    V2_DEBUG(analogDb) << "Track {" << description.descriptor << "}: " << (unsigned long long)count
                       << " events were never flushed and are lost.\n";
}

// ---------------------------------------------------------------------------
// Hit/miss writers

HitMissAttributeTrack::HitMissAttributeCallWriter::HitMissAttributeCallWriter(
    const TreeDescription& description, FlushMutexInterface* flushCounter, ActionPool* pool,
    AnalogDatabase* database)
    : HitMissAttributeTreeBuilder(
          description, database->getDatabaseConstructor().getAttributeTreeConstructor<bool>(),
          database),
      Writer(flushCounter, pool, this, database) {
    setUpTree();
}

HitMissAttributeTrack::HitMissAttributeWriter::HitMissAttributeWriter(
    const TreeDescription& description, FlushMutexInterface* flushCounter, ActionPool* pool,
    AnalogDatabase* database) {
    // The order must match the enum Tree, since events pick their writer by that index: entry 3
    // has to be the inverted both tree.
    const TreeDescription trees[kTrees] = {
        description.getBothDescription(),         description.getReadDescription(),
        description.getWriteDescription(),        description.getBothInvertedDescription(),
        description.getReadInvertedDescription(), description.getWriteInvertedDescription()};
    try {
        for (int t = 0; t < kTrees; ++t)
            writers[t].reset(
                new HitMissAttributeCallWriter(trees[t], flushCounter, pool, database));
    } catch (Exception*) {
        // Slots not yet filled are null and resetting them does nothing: if making writer 2
        // throws, only writers 1 and 0 are destroyed.
        for (int t = kTrees - 1; t >= 0; --t) writers[t].reset();
        throw;
    }
}

HitMissAttributeTrack::HitMissAttributeWriter::~HitMissAttributeWriter() {
    for (int t = kTrees - 1; t >= 0; --t) writers[t].reset();
}

void HitMissAttributeTrack::HitMissAttributeWriter::addHitMissAttributeEvent(uint64_t time,
                                                                             const void* value,
                                                                             bool isRead) {
    bool hit = *static_cast<const bool*>(value);
    // A read hit stores 1 in Both and Read and 0 in their inverted twins; the two write trees get
    // nothing. Each tree corrects late times by itself: after a write at 100, a read at 90 is
    // stored at 100 in Both but can stay at 90 in Read.
    writers[Both]->append(time, hit);
    writers[BothInverted]->append(time, !hit);
    writers[isRead ? Read : Write]->append(time, hit);
    writers[isRead ? ReadInverted : WriteInverted]->append(time, !hit);
}

// Idle writers are flushed too: each hands over a marked batch, even an empty one, so the counter
// drops by the six that getFlushMutexCounter announces.
void HitMissAttributeTrack::HitMissAttributeWriter::flush() {
    for (auto& writer : writers) writer->flush();
}

// ---------------------------------------------------------------------------
// Socket writers

SocketTrack::SocketCallWriter::SocketCallWriter(FlushMutexInterface* flushCounter, ActionPool* pool,
                                                const TreeDescription& description,
                                                AnalogDatabase* database)
    : SocketTreeBuilder(description, database->getDatabaseConstructor().getSocketTreeConstructor(),
                        database),
      Writer(flushCounter, pool, this, database) {
    setUpTree();
}

SocketTrack::SocketWriter::SocketWriter(const TreeDescription& description,
                                        FlushMutexInterface* flushCounter, ActionPool* pool,
                                        AnalogDatabase* database) {
    // Same order as this class's enum Tree, which addSocketEvent uses as the index.
    const TreeDescription trees[kTrees] = {description.getBothDescription(),
                                           description.getReadDescription(),
                                           description.getWriteDescription()};
    try {
        for (int t = 0; t < kTrees; ++t)
            writers[t].reset(new SocketCallWriter(flushCounter, pool, trees[t], database));
    } catch (Exception*) {
        for (int t = kTrees - 1; t >= 0; --t) writers[t].reset();
        throw;
    }
}

SocketTrack::SocketWriter::~SocketWriter() {
    for (int t = kTrees - 1; t >= 0; --t) writers[t].reset();
}

// A write goes to Both and Write with identical values, so Both holds the calls of the two
// directions together.
void SocketTrack::SocketWriter::addSocketEvent(uint64_t time, uint64_t duration, uint32_t bytes,
                                               uint32_t count, bool isRead) {
    writers[Both]->append(time, duration, bytes, count);
    writers[isRead ? Read : Write]->append(time, duration, bytes, count);
}

// Gives three flush marks, one per tree, matching getFlushMutexCounter even when no socket event
// came.
void SocketTrack::SocketWriter::flush() {
    for (auto& writer : writers) writer->flush();
}

}  // namespace analog_db
}  // namespace _jyx_telva_v2
