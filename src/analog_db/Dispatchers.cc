/*
 * Finds or makes the one reader or writer of a track and runs the work queued on readers.
 * Segmenters are pushed on a reader's pending list without a lock; an action then takes the whole
 * list and walks the tree for each of them in push order, under the reader's lock. Damage is
 * reported to the database, while errors thrown by a walk go to the read dispatcher, which keeps
 * the first until it is taken. On the write side, entering a writer adds its trees to a count that
 * decides how many pool workers run.
 */
#include "analog_db/Dispatchers.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <string>
#include <thread>

#include "analog_db/AnalogDatabase.h"
#include "analog_db/FileTable.h"
#include "analog_db/build/TreeWriters.h"
#include "analog_db/read/AttributeReader.h"
#include "analog_db/read/LineQueries.h"
#include "analog_db/read/Segmenter.h"
#include "analog_db/read/SocketReader.h"
#include "analog_db/read/TreeWalker.h"
#include "utl/Exception.h"
#include "utl/SystemIO.h"

namespace _jyx_telva_v2 {
namespace analog_db {

using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::String;

// ---------------------------------------------------------------------------
// Track readers (the base of every reader)

TreeReader::TreeReader(FlushMutexInterface& flushMutex, _jyx_telva_utl::ActionPool& pool,
                       TreeWalker& walker, AnalogDatabase& database, const String& descriptor)
    : flushMutex(flushMutex),
      pool(pool),
      walker(walker),
      database(database),
      pending(nullptr),
      trackDescriptor(descriptor),
      damaged(false) {
    // A missing table, record or tree data is not damage: the constructor returns early with
    // `damaged` false, and the reader counts as one whose tree has no items.
    const TreeHeaderTable* table = database.getTreeHeaderTable();
    if (table == nullptr) return;
    auto record = table->getRecord(descriptor, &database);
    if (!record) return;
    // Set before the tree data is looked at, so that the damage report below can name the track.
    description = record->getDescription(&database);
    auto data = record->getTreeData(&database);
    if (!data) return;
    tree = database.makeTreeView<Tree>(data.getAddress());
    if (!tree) {
        // Tree data of a kind the registry does not hold (a damaged
        // registry or record): damage, not a tree without items.
        damaged = true;
        database.reportDamage(description.descriptor, data.getAddress(),
                              ("its tree data's kind " + std::to_string(data->getTreeKind()) +
                               " is not in the database's registry")
                                  .c_str());
    }
}

// Helpers are made on demand, kept for later calls and owned by this reader. The first call with 2
// makes three, each sharing the blocks of this reader's walker.
TreeReader* TreeReader::getHelper(size_t i) {
    while (helpers.size() <= i) {
        helpers.push_back(createHelper());
        helpers.back()->walker.shareBlocksOf(walker, &database);
    }
    return helpers[i];
}

TreeReader::~TreeReader() {
    for (TreeReader* helper : helpers) delete helper;
    // Segmenters never walked (the pool is synchronised before readers go).
    Segmenter* s = pending.exchange(nullptr);
    while (s != nullptr) {
        // The link lies inside the segmenter, so it is read before the delete.
        Segmenter* next = s->nextPending;
        delete s;
        s = next;
    }
}

// A failed exchange loads the current head into `head`, so the link is written anew on each try.
// The release order makes the segmenter's fields visible to the action that takes the list. Since
// run takes the list whole instead of popping single entries, a head address used again does no
// harm to the links.
void TreeReader::pushPending(Segmenter* segmenter) {
    Segmenter* head = pending.load(std::memory_order_acquire);
    do {
        segmenter->nextPending = head;
    } while (!pending.compare_exchange_weak(head, segmenter, std::memory_order_acq_rel,
                                            std::memory_order_acquire));
}

namespace {

// Empties the receivers of a task whose walk failed or found damage.
void discardResults(Segmenter* s) {
    // Segmenters that are not such tasks are passed over.
    if (auto* task = dynamic_cast<LinesReader::Task*>(s)) task->discardResults();
}

}  // namespace

// The lock is taken before the list. Were it the other way round, two actions of one reader could
// each take a batch and walk the later one first. An action may find the list empty because an
// earlier one took its segmenters too; it then does nothing.
void TreeReader::Action::run() {
    TreeReader& r = *reader;
    r.lock.lock();
    Segmenter* chain = r.pending.exchange(nullptr, std::memory_order_acq_rel);
    // The stack holds the latest push first: walk in push order.
    Segmenter* ordered = nullptr;
    while (chain != nullptr) {
        Segmenter* next = chain->nextPending;
        // Pushing A, B, C leaves the stack C, B, A; moving each entry to the front of `ordered`
        // gives A, B, C.
        chain->nextPending = ordered;
        ordered = chain;
        chain = next;
    }
    while (ordered != nullptr) {
        Segmenter* s = ordered;
        ordered = s->nextPending;
        // A NullSegmenter walks nothing. It lowers the flush count at its turn in push order, when
        // the segmenters pushed to this reader before it have been dealt with.
        if (dynamic_cast<NullSegmenter*>(s) != nullptr) {
            delete s;
            r.flushMutex.dec();
            continue;
        }
        std::string error;
        try {
            // `damaged` stays set, so the damage is reported once here and later segmenters are
            // deleted without a walk.
            if (!r.damaged && r.walker.walkTree(*s, r.tree) == TreeWalker::WalkDamaged) {
                r.damaged = true;
                discardResults(s);
                r.database.reportDamage(r.description.descriptor, r.walker.getDamageOffset(),
                                        "its tree is damaged");
            }
        } catch (Exception* e) {
            // These exceptions are thrown as pointers, so a null one is possible and gets a
            // general text.
            error = e != nullptr ? e->toString().c_str() : "unknown error";
        } catch (const std::exception& e) {
            error = e.what();
        } catch (...) {
            error = "unknown error";
        }
        // Unlike damage, a thrown error leaves `damaged` as it was: the next segmenter is walked
        // as usual.
        if (!error.empty()) {
            discardResults(s);
            ReadDispatcher* dispatcher = r.database.getReadDispatcher();
            std::string line = "reading track \"";
            // The descriptor is null when the constructor found no record, and a null must not be
            // appended as a C string.
            line += r.description.descriptor.isNull() ? "" : r.description.descriptor.c_str();
            line += "\": ";
            line += error;
            while (!line.empty() && line.back() == '\n') line.pop_back();
            if (dispatcher != nullptr) dispatcher->recordWalkError(line);
        }
        delete s;
    }
    r.lock.unlock();
}

// ---------------------------------------------------------------------------
// The read dispatcher

ReadDispatcher* ReadDispatcher::createReadDispatcher(const String& fileName) {
    // The dispatcher belongs to its database, so what the caller gets is a hold on the database,
    // given back through freeReadDispatcher. Without a dispatcher the hold is returned at once, as
    // the caller would have nothing to free it by.
    AnalogDatabase* database = FileTable::createAnalogInDatabase(fileName);
    if (database == nullptr) return nullptr;
    ReadDispatcher* dispatcher = database->getReadDispatcher();
    if (dispatcher == nullptr) FileTable::freeAnalogDatabase(database);
    return dispatcher;
}

// Adds a hold to a database that is already open; a null result leaves the caller with nothing to
// free.
ReadDispatcher* ReadDispatcher::holdReadDispatcher(AnalogDatabase* database) {
    if (FileTable::holdAnalogDatabase(database) == nullptr) return nullptr;
    ReadDispatcher* dispatcher = database->getReadDispatcher();
    if (dispatcher == nullptr) FileTable::freeAnalogDatabase(database);
    return dispatcher;
}

void ReadDispatcher::freeReadDispatcher(ReadDispatcher* dispatcher) {
    // Gives back one hold on the database; the dispatcher itself is not deleted here.
    if (dispatcher != nullptr) FileTable::freeAnalogDatabase(dispatcher->database);
}

TreeReader* ReadDispatcher::getTrackReader(const String& descriptor) {
    const TreeHeaderTable* table = database->getTreeHeaderTable();
    // Links are followed first, so a link and its target share one reader, kept under the target's
    // name.
    if (table == nullptr) return nullptr;
    return getReaderOfTrack(table->resolveDescriptorString(descriptor, database));
}

// Expects a descriptor whose links are already resolved; a link record met here is therefore
// reported as damage.
TreeReader* ReadDispatcher::getReaderOfTrack(const String& track) {
    const TreeHeaderTable* table = database->getTreeHeaderTable();
    if (table == nullptr) return nullptr;
    auto record = table->getRecord(track, database);
    if (!record) return nullptr;
    TreeDescription description = record->getDescription(database);
    switch (description.type) {
        case TreeDescription::kAttributeTree: {
            TreeReader* reader = getAttributeTrackReader(description);
            if (reader == nullptr)
                database->reportDamage(track, 0,
                                       ("its value kind " + std::to_string(description.kind) +
                                        " is none of the kinds of values read")
                                           .c_str());
            return reader;
        }
        case TreeDescription::kSocketTree:
        case TreeDescription::kNodeRecord: {
            // One reader per track means that all requests for it meet in the same pending list
            // and under the same lock.
            auto found = readers.find(track);
            if (found != readers.end()) return found->second;
            TreeReader* reader = new SocketTrack::SocketReader(flushMutex, pool, *database, track);
            readers[track] = reader;
            return reader;
        }
        case TreeDescription::kLinkRecord:
            // Resolving stopped at a link: a chain that loops or leads nowhere.
            database->reportDamage(track, 0, "its links lead to no track");
            return nullptr;
        default:
            return nullptr;
    }
}

template <int K>
TreeReader* ReadDispatcher::doGetAttributeTrackReader(const _jyx_telva_utl::String& descriptor) {
    // A reader found here is returned whatever K is, since the map's key is the descriptor alone.
    auto found = readers.find(descriptor);
    if (found != readers.end()) return found->second;
    typedef AttributeTrack<AttributeTreeParams<typename AttributeTypeOfKind<K>::Type>> Track;
    TreeReader* reader =
        new typename Track::AttributeReader(flushMutex, pool, *database, descriptor);
    readers[descriptor] = reader;
    return reader;
}

TreeReader* ReadDispatcher::getAttributeTrackReader(const TreeDescription& description) {
    const String& d = description.descriptor;
    TreeReader* reader = nullptr;
    // Turns the kind known at run time into a type known at compile time. If the lambda is not
    // called for a kind, `reader` stays null, which getReaderOfTrack reports as damage.
    withAttributeValueType(description.getAttributeTypeKind(), [&](auto tag) {
        reader =
            doGetAttributeTrackReader<AttributeValueKind<typename decltype(tag)::Type>::value>(d);
    });
    return reader;
}

// Takes the descriptor as it stands: unlike getTrackReader it follows no links, and it reports no
// damage for a kind without a reader.
TreeReader* ReadDispatcher::getAttributeTrackReader(const String& descriptor) {
    const TreeHeaderTable* table = database->getTreeHeaderTable();
    if (table == nullptr) return nullptr;
    auto record = table->getRecord(descriptor, database);
    if (!record) return nullptr;
    return getAttributeTrackReader(record->getDescription(database));
}

TclObject ReadDispatcher::getFirstLevelPowerAttributesByName(const String& descriptor,
                                                             const String& name) {
    const TreeHeaderTable* table = database->getTreeHeaderTable();
    if (table == nullptr) return TclObject("");
    return table->getFirstLevelPowerAttributesByName_impl(
        table->resolveDescriptorString(descriptor, database), name, database);
}

TclObject ReadDispatcher::getAllDescendantLeaves(const String& descriptor) {
    const TreeHeaderTable* table = database->getTreeHeaderTable();
    if (table == nullptr) return TclObject("");
    return table->getAllDescendantLeaves_impl(table->resolveDescriptorString(descriptor, database),
                                              database);
}

void ReadDispatcher::setThreadLimit(uint32_t limit) {
    uint32_t most = 1u << kPoolSizeExponent;
    // 0 becomes 1, and a limit above two to the power of kPoolSizeExponent becomes that power.
    threadLimit = limit < 1 ? 1 : limit > most ? most : limit;
}

void ReadDispatcher::recordWalkError(const std::string& message) {
    std::lock_guard<std::mutex> guard(errorLock);
    // Later messages are dropped until takeWalkError empties the slot. Actions of several readers
    // may fail at once, hence the lock.
    if (walkError.empty()) walkError = message;
}

std::string ReadDispatcher::takeWalkError() {
    std::lock_guard<std::mutex> guard(errorLock);
    std::string message;
    // The swap reads and clears in one step under the lock, so the next failure is recorded again.
    message.swap(walkError);
    return message;
}

// ---------------------------------------------------------------------------
// WriteDispatcher

void WriteDispatcher::recordError(const String& message) {
    std::lock_guard<std::mutex> guard(errorLock);
    // A null `error` means that nothing failed, so a null message is replaced by a text; otherwise
    // the failure would leave no trace.
    if (error.isNull()) error = message.isNull() ? String("A track could not be built.") : message;
}

String WriteDispatcher::takeError() {
    std::lock_guard<std::mutex> guard(errorLock);
    String kept = error;
    // Back to null, so that the next error is kept.
    error = String();
    return kept;
}

void WriteDispatcher::addWriter(const String& descriptor, TreeWriterBase* writer) {
    // Callers look the descriptor up before they enter a writer; builds with NDEBUG do not check
    // it. `writers` serves that lookup, while `writerOrder` keeps the order of entry.
    assert(writers.find(descriptor) == writers.end() && "one writer per descriptor");
    writers[descriptor] = writer;
    writerOrder.push_back(writer);
}

template <class Make>
TreeWriterBase* WriteDispatcher::enter(const TreeDescription& description, Make make) {
    TreeWriterBase* writer = nullptr;
    // If `make` throws an Exception pointer, nothing has been entered or counted, so the caller
    // gets null and a later request for the same track tries again.
    try {
        writer = make();
    } catch (Exception* e) {
        V2_DEBUG(analogDb) << "No writer for the track {" << description.descriptor
                           << "}: " << (e->empty() ? String("its tree cannot be had") : e->back())
                           << "\n";
        return nullptr;
    }
    addWriter(description.descriptor, writer);
    // One worker per tree, up to the pool's size and the machine's cores:
    // the trees of different tracks build in parallel. The count is kept as
    // writers are entered (a writer's tree count never changes), so that
    // entering a writer costs the same however many there are.
    treeCount += writer->getFlushMutexCounter();
    // With a limit of 0 the actions run on the calling thread through immediatePool, so no workers
    // are started.
    if (threadLimit == 0) return writer;
    // hardware_concurrency may return 0 when the number is not known; one core is then assumed.
    // With 8 cores, a limit of 4 and 3 trees so far, `wanted` is first 4 and then 3.
    uint32_t cores = std::thread::hardware_concurrency();
    uint32_t wanted = std::min(cores != 0 ? cores : 1u, threadLimit);
    wanted = uint32_t(std::min<uint64_t>(treeCount, wanted));
    // The number of workers is only ever raised here.
    if (wanted > pool.getNumActiveThreads()) pool.setNumActiveThreads(wanted);
    return writer;
}

// Must agree with the test in enter: a writer given `pool` while the limit is 0 would have no
// workers started for it there.
_jyx_telva_utl::ActionPool* WriteDispatcher::writerPool() {
    if (threadLimit == 0) return &immediatePool;
    return &pool;
}

void WriteDispatcher::ImmediatePool::addAction(_jyx_telva_utl::Runnable* action) {
    // Owns the action from the start, so it is deleted even if apply throws; a null action is
    // ignored.
    std::unique_ptr<_jyx_telva_utl::Runnable> owned(action);
    if (owned) owned->apply();
}

template <class T>
TreeWriterBase* WriteDispatcher::doGetAttributeTrackWriter(const TreeDescription& description) {
    // This choice comes before the lookup, but both kinds of writer stand in the same map, so a
    // descriptor still has one writer.
    if (description.getAttributeTypeKind() == 2 &&
        AnalogDatabase::isHitMissAttributeTrack(description.descriptor))
        return getHitMissAttributeWriter(description);
    auto found = writers.find(description.descriptor);
    if (found != writers.end()) return found->second;
    return enter(description, [&]() -> TreeWriterBase* {
        return new typename DefaultAttributeTrack<T>::AttributeWriter(description, &flushMutex,
                                                                      writerPool(), database);
    });
}

TreeWriterBase* WriteDispatcher::getAttributeTrackWriter(const TreeDescription& description) {
    if (description.descriptor.isNull()) return nullptr;
    TreeWriterBase* writer = nullptr;
    // As on the read side, a kind for which the lambda is not called gives null.
    withAttributeValueType(description.getAttributeTypeKind(), [&](auto tag) {
        typedef typename decltype(tag)::Type T;
        writer = doGetAttributeTrackWriter<T>(description);
    });
    return writer;
}

TreeWriterBase* WriteDispatcher::getHitMissAttributeWriter(const TreeDescription& description) {
    // Looked up here as well, because doGetAttributeTrackWriter comes here before its own lookup.
    auto found = writers.find(description.descriptor);
    if (found != writers.end()) return found->second;
    return enter(description, [&]() -> TreeWriterBase* {
        return new HitMissAttributeTrack::HitMissAttributeWriter(description, &flushMutex,
                                                                 writerPool(), database);
    });
}

SocketTrack::SocketWriter* WriteDispatcher::getWriter(const TreeDescription& description) {
    if (description.type != TreeDescription::kSocketTree || description.descriptor.isNull())
        return nullptr;
    auto found = writers.find(description.descriptor);
    // The map holds writers of several classes: a descriptor already entered with an attribute
    // writer gives null here, not a second writer.
    if (found != writers.end()) return dynamic_cast<SocketTrack::SocketWriter*>(found->second);
    // A static cast is enough, since enter returns either what this lambda made or null.
    return static_cast<SocketTrack::SocketWriter*>(enter(description, [&]() -> TreeWriterBase* {
        return new SocketTrack::SocketWriter(description, &flushMutex, writerPool(), database);
    }));
}

}  // namespace analog_db
}  // namespace _jyx_telva_v2
