/*
 * Creates the writers that build a database's attribute and socket trees, and spreads events over
 * them. A request enters at AnalogDatabase, which passes it to the WriteDispatcher; that looks up
 * the descriptor in its writers map and builds and registers a writer when it finds none. The
 * writers it builds share its flush mutex and thread pool. Hit/miss and socket writers copy an
 * event to several single-tree writers. An Exception thrown while a writer is built ends in a null
 * writer, whereas TreeWriterBase2::fail leaves a message that takeError collects.
 */
#include "analog_db/TreeWriters.h"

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

// Puts the builder to sleep whether or not initialize succeeds; on failure that happens before the
// same exception goes on to the constructor's caller.
void TreeWriterBase2::setUpTree() {
    try {
        treeBuilder->initialize();
    } catch (Exception*) {
        treeBuilder->sleep();
        throw;
    }
    treeBuilder->sleep();
}

// The flag is set before the dispatcher is looked up, so the writer counts as failed even when
// there is no dispatcher to take the message. The release store lets a thread that sees the flag
// with an acquire load also see what was written before it.
void TreeWriterBase2::fail(const String& message) {
    failed.store(true, std::memory_order_release);
    WriteDispatcher* dispatcher = database->getWriteDispatcher();
    if (dispatcher != nullptr) dispatcher->recordError(message);
}

void TreeWriterBase2::reportLostEvents(const TreeDescription& description, uint64_t count) {
    _jyx_telva_utl::SystemIO::debug()
        << "Track {" << description.descriptor << "}: " << (unsigned long long)count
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
    // Called from the body because the tree builder is a base of this same object: both bases are
    // constructed by now, and Writer has been given `this` as its builder.
    setUpTree();
}

HitMissAttributeTrack::HitMissAttributeWriter::HitMissAttributeWriter(
    const TreeDescription& description, FlushMutexInterface* flushCounter, ActionPool* pool,
    AnalogDatabase* database) {
    // A tree's position here becomes its index in writers, so this order must match the constants
    // Both, Read, Write and their inverted forms that addHitMissAttributeEvent indexes with.
    const TreeDescription trees[kTrees] = {
        description.getBothDescription(),         description.getReadDescription(),
        description.getWriteDescription(),        description.getBothInvertedDescription(),
        description.getReadInvertedDescription(), description.getWriteInvertedDescription()};
    try {
        for (int t = 0; t < kTrees; ++t)
            writers[t].reset(
                new HitMissAttributeCallWriter(trees[t], flushCounter, pool, database));
    } catch (Exception*) {
        // Drops the writers already made, newest first, before the exception leaves. If the fourth
        // tree fails, t = 5 to 3 are still empty and 2, 1, 0 are released.
        for (int t = kTrees - 1; t >= 0; --t) writers[t].reset();
        throw;
    }
}

HitMissAttributeTrack::HitMissAttributeWriter::~HitMissAttributeWriter() {
    for (int t = kTrees - 1; t >= 0; --t) writers[t].reset();
}

// Each event reaches four of the six trees. A read that hits appends true to Both and Read and
// false to BothInverted and ReadInverted; the two write trees get nothing.
void HitMissAttributeTrack::HitMissAttributeWriter::addHitMissAttributeEvent(uint64_t time,
                                                                             const void* value,
                                                                             bool isRead) {
    // The value must point to a bool; it is read without a null or type check.
    bool hit = *static_cast<const bool*>(value);
    writers[Both]->append(time, hit);
    writers[BothInverted]->append(time, !hit);
    writers[isRead ? Read : Write]->append(time, hit);
    writers[isRead ? ReadInverted : WriteInverted]->append(time, !hit);
}

// No null check is needed: the constructor either fills every slot or throws.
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
    // As with the hit/miss trees, the order must match the Both, Read and Write indices used in
    // addSocketEvent.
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

// Each event goes to two trees with the same figures: the combined one and the one for its
// direction.
void SocketTrack::SocketWriter::addSocketEvent(uint64_t time, uint64_t duration, uint32_t bytes,
                                               uint32_t count, bool isRead) {
    writers[Both]->append(time, duration, bytes, count);
    writers[isRead ? Read : Write]->append(time, duration, bytes, count);
}

void SocketTrack::SocketWriter::flush() {
    for (auto& writer : writers) writer->flush();
}

// ---------------------------------------------------------------------------
// WriteDispatcher

void WriteDispatcher::recordError(const String& message) {
    std::lock_guard<std::mutex> guard(errorLock);
    // The first error is kept and later ones are dropped until takeError clears it. A null `error`
    // means that nothing went wrong, so a null message is replaced by a default text.
    if (error.isNull()) error = message.isNull() ? String("A track could not be built.") : message;
}

String WriteDispatcher::takeError() {
    // Reading and clearing happen under one lock, so an error recorded by another thread cannot
    // slip in between and be wiped unread.
    std::lock_guard<std::mutex> guard(errorLock);
    String kept = error;
    error = String();
    return kept;
}

// Runs `make` and registers the result under the descriptor, then grows the pool if needed.
// Callers look in the map first, since registering overwrites an existing entry. On an Exception
// nothing is registered, so a later request for the same descriptor tries again.
template <class Make>
TreeWriterBase* WriteDispatcher::enter(const TreeDescription& description, Make make) {
    TreeWriterBase* writer = nullptr;
    try {
        writer = make();
    } catch (Exception* e) {
        _jyx_telva_utl::SystemIO::debug()
            << "No writer for the track {" << description.descriptor
            << "}: " << (e->empty() ? String("its tree cannot be had") : e->back()) << "\n";
        return nullptr;
    }
    writers[description.descriptor] = writer;
    // One worker per tree, up to the pool's size and the machine's cores:
    // the trees of different tracks build in parallel.
    uint32_t trees = 0;
    for (const auto& entry : writers) trees += entry.second->getFlushMutexCounter();
    uint32_t cores = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0 when the count is unknown, which is taken as one core.
    // With 9 trees on 4 cores 4 workers are wanted; with 2 trees, 2.
    uint32_t wanted = std::min(trees, cores != 0 ? cores : 1u);
    // The number of threads is only ever raised here, never lowered.
    if (wanted > pool.getNumActiveThreads()) pool.setNumActiveThreads(wanted);
    return writer;
}

template <class T>
TreeWriterBase* WriteDispatcher::doGetAttributeTrackWriter(const TreeDescription& description) {
    // Both conditions must hold for the six-tree writer; a hit/miss descriptor with another kind
    // gets the ordinary writer for T.
    if (description.getAttributeTypeKind() == 2 &&
        AnalogDatabase::isHitMissAttributeTrack(description.descriptor))
        return getHitMissAttributeWriter(description);
    auto found = writers.find(description.descriptor);
    // One writer per descriptor: a repeated request gets the same object, not a second set of
    // trees.
    if (found != writers.end()) return found->second;
    return enter(description, [&]() -> TreeWriterBase* {
        return new typename DefaultAttributeTrack<T>::AttributeWriter(description, &flushMutex,
                                                                      &pool, database);
    });
}

TreeWriterBase* WriteDispatcher::getAttributeTrackWriter(const TreeDescription& description) {
    if (description.descriptor.isNull()) return nullptr;
    TreeWriterBase* writer = nullptr;
    // Turns the run-time kind into the compile-time type T, for which the lambda picks the
    // matching template. `writer` stays null if the lambda is not called.
    withAttributeValueType(description.getAttributeTypeKind(), [&](auto tag) {
        typedef typename decltype(tag)::Type T;
        writer = doGetAttributeTrackWriter<T>(description);
    });
    return writer;
}

TreeWriterBase* WriteDispatcher::getHitMissAttributeWriter(const TreeDescription& description) {
    auto found = writers.find(description.descriptor);
    if (found != writers.end()) return found->second;
    return enter(description, [&]() -> TreeWriterBase* {
        return new HitMissAttributeTrack::HitMissAttributeWriter(description, &flushMutex, &pool,
                                                                 database);
    });
}

SocketTrack::SocketWriter* WriteDispatcher::getWriter(const TreeDescription& description) {
    if (description.type != TreeDescription::kSocketTree || description.descriptor.isNull())
        return nullptr;
    auto found = writers.find(description.descriptor);
    // The map also holds attribute writers, so the cast is checked: a descriptor registered to one
    // of those gives null.
    if (found != writers.end()) return dynamic_cast<SocketTrack::SocketWriter*>(found->second);
    // An unchecked cast is enough here, as enter returns either the SocketWriter made by this
    // lambda or null.
    return static_cast<SocketTrack::SocketWriter*>(enter(description, [&]() -> TreeWriterBase* {
        return new SocketTrack::SocketWriter(description, &flushMutex, &pool, database);
    }));
}

// ---------------------------------------------------------------------------
// The database's writer side

TreeWriterBase* AnalogDatabase::createAttributeWriter(const String& descriptor, int32_t valueKind) {
    // A database that is only read has no writers.
    if (writeDispatcher == nullptr ||
        getAccess() != _jyx_telva_utl::filedb::FileDbAccess::ReadWrite)
        return nullptr;
    // Null can come from here too, for a null descriptor or a tree that could not be set up, so
    // callers must test the result even with write access.
    return writeDispatcher->getAttributeTrackWriter(
        TreeDescription(descriptor, TreeDescription::kAttributeTree, valueKind));
}

// Gives null under the same access conditions as createAttributeWriter. The kSocketTree type set
// here is what getWriter insists on.
SocketTrack::SocketWriter* AnalogDatabase::createSocketWriter(const String& descriptor) {
    if (writeDispatcher == nullptr ||
        getAccess() != _jyx_telva_utl::filedb::FileDbAccess::ReadWrite)
        return nullptr;
    return writeDispatcher->getWriter(TreeDescription(descriptor, TreeDescription::kSocketTree, 0));
}

}  // namespace analog_db
}  // namespace _jyx_telva_v2
