/*
 * Turns line requests into track walks on the read dispatcher's pool and hands the resulting
 * values to the collectors. A request is first expanded into a list of track descriptors; equal
 * lists share one extractor, and each resolved track gets one task, however many extractors want
 * it. The computation pushes the tasks onto their readers, sends a marker after them through each
 * cached reader, waits until the markers are counted down and then lets the extractors merge and
 * report. Receivers are owned by the extractors, filled by pool threads during a walk and read by
 * the calling thread after the wait. Requests have to be added before the computation, which gives
 * the tasks away.
 */
#include "analog_db/LineQueries.h"

#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>

#include "analog_db/AnalogDatabase.h"
#include "analog_db/AttributeReader.h"
#include "analog_db/FileTable.h"
#include "analog_db/SocketReader.h"
#include "utl/Exception.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_v2 {
namespace analog_db {

using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::Collector;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::String;

// ---------------------------------------------------------------------------
// Units

long double AnalogDatabase::convertTimeToUS(long double t) {
    // With a resolution of 1000 the factor is 1e-6, so 5000000 becomes 5. A resolution of 0 leaves
    // the time unconverted.
    long double r = getTimeResolution();
    return r != 0 ? t * (r / 1e9L) : t;
}

long double AnalogDatabase::convertTimeToNS(long double t) {
    // The factor is 1000 times that of convertTimeToUS: at a resolution of 1000, 5000000 becomes
    // 5000.
    long double r = getTimeResolution();
    return r != 0 ? t * (r / 1e6L) : t;
}

long double AnalogDatabase::convertThroughputPerTimeToThroughputPerUS(long double x) {
    // A rate is divided by the factor that a time is multiplied by: at a resolution of 1000, 0.002
    // becomes 2000. Here the test for 0 also prevents a division by zero.
    long double r = getTimeResolution();
    return r != 0 ? x / (r / 1e9L) : x;
}

// ---------------------------------------------------------------------------
// Track readers

TreeReader::TreeReader(FlushMutexInterface& flushMutex, _jyx_telva_utl::ActionPool& pool,
                       TreeWalker& walker, AnalogDatabase& database, const String& descriptor)
    : flushMutex(flushMutex),
      pool(pool),
      walker(walker),
      database(database),
      pending(nullptr),
      damaged(false) {
    // Each early return leaves the tree null and the description as default-constructed. The
    // lookup follows no links, so getTrackReader passes a descriptor it has already resolved.
    const TreeHeaderTable* table = database.getTreeHeaderTable();
    if (table == nullptr) return;
    auto record = table->getRecord(descriptor, &database);
    if (!record) return;
    description = record->getDescription(&database);
    // The description is kept even when the record has no tree data; just the tree stays null
    // then.
    auto data = record->getTreeData(&database);
    if (data) tree = database.makeTreeView<Tree>(data.getAddress());
}

TreeReader::~TreeReader() {
    // Segmenters never walked (the pool is synchronised before readers go).
    Segmenter* s = pending.exchange(nullptr);
    while (s != nullptr) {
        // The link is read before the segmenter that holds it is deleted.
        Segmenter* next = s->nextPending;
        delete s;
        s = next;
    }
}

void TreeReader::pushPending(Segmenter* segmenter) {
    // A failed exchange loads the current top into `head`, so the link is set again before the
    // next try. Success publishes the segmenter to the thread that detaches the stack; from then
    // on that thread may delete it, and the caller must not touch it.
    Segmenter* head = pending.load(std::memory_order_acquire);
    do {
        segmenter->nextPending = head;
    } while (!pending.compare_exchange_weak(head, segmenter, std::memory_order_acq_rel,
                                            std::memory_order_acquire));
}

namespace {

// Empties the receivers of a task whose walk failed or found damage.
void discardResults(Segmenter* s) {
    // A segmenter that is no task has no receivers, so the cast skips it.
    if (auto* task = dynamic_cast<LinesReader::Task*>(s)) task->discardResults();
}

}  // namespace

// One action takes whatever is pending, so a later action of the same reader may find an empty
// stack and just pass through. The lock is held for the whole chain: a marker pushed after a task
// is therefore handled after it, whether both are detached together or the marker is left to
// another action waiting for the lock.
void TreeReader::Action::run() {
    TreeReader& r = *reader;
    r.lock.lock();
    Segmenter* chain = r.pending.exchange(nullptr, std::memory_order_acq_rel);
    // The stack holds the latest push first: walk in push order.
    Segmenter* ordered = nullptr;
    // Pushing A, B, C leaves C, B, A on the stack; moving each head onto `ordered` gives A, B, C
    // again.
    while (chain != nullptr) {
        Segmenter* next = chain->nextPending;
        chain->nextPending = ordered;
        ordered = chain;
        chain = next;
    }
    while (ordered != nullptr) {
        Segmenter* s = ordered;
        ordered = s->nextPending;
        if (dynamic_cast<NullSegmenter*>(s) != nullptr) {
            delete s;
            // This may release the thread in computeValues while this action still holds the lock
            // and uses the reader, so readers may be deleted only after the pool has been
            // synchronised, as ~ReadDispatcher does.
            r.flushMutex.dec();
            continue;
        }
        std::string error;
        // Nothing may escape from here: a marker further down the chain would not be counted, and
        // computeValues would wait forever.
        try {
            // The flag is tested for each segmenter, so damage found by one walk also stops the
            // later walks of this same chain. Damage is not recorded as a walk error, and the
            // other tracks are still reported.
            if (!r.damaged && r.walker.walkTree(*s, r.tree) == TreeWalker::WalkDamaged) {
                r.damaged = true;
                discardResults(s);
            }
        } catch (Exception* e) {
            error = e != nullptr ? e->toString().c_str() : "unknown error";
        } catch (const std::exception& e) {
            error = e.what();
        } catch (...) {
            error = "unknown error";
        }
        if (!error.empty()) {
            // Segments finished before the throw have already left records in the receivers; they
            // are dropped so that no partial track remains.
            discardResults(s);
            ReadDispatcher* dispatcher = r.database.getReadDispatcher();
            // Builds `reading track "X": message`, to which computeValues adds the file name in
            // front. Trailing line ends are cut off.
            std::string line = "reading track \"";
            line += r.description.descriptor.isNull() ? "" : r.description.descriptor.c_str();
            line += "\": ";
            line += error;
            while (!line.empty() && line.back() == '\n') line.pop_back();
            if (dispatcher != nullptr) dispatcher->recordWalkError(line);
        }
        // Deletes the task but leaves the receivers it filled to their extractors, which still
        // have to report them.
        delete s;
    }
    r.lock.unlock();
}

// ---------------------------------------------------------------------------
// The read dispatcher

ReadDispatcher* ReadDispatcher::createReadDispatcher(const String& fileName) {
    AnalogDatabase* database = FileTable::createAnalogInDatabase(fileName);
    if (database == nullptr) return nullptr;
    ReadDispatcher* dispatcher = database->getReadDispatcher();
    // Without a dispatcher the caller would have nothing to give the hold back with, so it is
    // dropped here.
    if (dispatcher == nullptr) FileTable::freeAnalogDatabase(database);
    return dispatcher;
}

void ReadDispatcher::freeReadDispatcher(ReadDispatcher* dispatcher) {
    // When this was the last hold, the database goes and takes the dispatcher with it; the pointer
    // must not be used afterwards.
    if (dispatcher != nullptr) FileTable::freeAnalogDatabase(dispatcher->database);
}

TreeReader* ReadDispatcher::getTrackReader(const String& descriptor) {
    const TreeHeaderTable* table = database->getTreeHeaderTable();
    if (table == nullptr) return nullptr;
    // The resolved descriptor is the key for socket readers, so a link and its target share one
    // reader and its stored tree.
    String d = table->resolveDescriptorString(descriptor, database);
    auto record = table->getRecord(d, database);
    if (!record) return nullptr;
    TreeDescription description = record->getDescription(database);
    switch (description.type) {
        case TreeDescription::kAttributeTree:
            return getAttributeTrackReader(description);
        case TreeDescription::kSocketTree:
        case TreeDescription::kNodeRecord: {
            auto found = readers.find(d);
            if (found != readers.end()) return found->second;
            // The reader works with the dispatcher's own flush counter and pool, so its markers
            // count down the counter computeValues waits on.
            TreeReader* reader = new SocketTrack::SocketReader(flushMutex, pool, *database, d);
            readers[d] = reader;
            return reader;
        }
        default:
            return nullptr;
    }
}

TreeReader* ReadDispatcher::getAttributeTrackReader(const TreeDescription& description) {
    const String& d = description.descriptor;
    // Turns the kind known at run time into a template argument. A new kind needs a case here, or
    // its tracks get no reader and addCompoundRequest passes over them.
    switch (description.getAttributeTypeKind()) {
        case 2:
            return doGetAttributeTrackReader<2>(d);
        case 5:
            return doGetAttributeTrackReader<5>(d);
        case 6:
            return doGetAttributeTrackReader<6>(d);
        case 10:
            return doGetAttributeTrackReader<10>(d);
        case 11:
            return doGetAttributeTrackReader<11>(d);
        case 12:
            return doGetAttributeTrackReader<12>(d);
        case 23:
            return doGetAttributeTrackReader<23>(d);
        default:
            return nullptr;
    }
}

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
    // A limit of 0 becomes 1 and a limit of 40 becomes 16, so computeValues asks for at least one
    // thread and at most the pool's size.
    threadLimit = limit < 1 ? 1 : limit > most ? most : limit;
}

void ReadDispatcher::recordWalkError(const std::string& message) {
    std::lock_guard<std::mutex> guard(errorLock);
    // The first message wins; those of later walks are dropped until takeWalkError empties it. An
    // empty text counts as no error.
    if (walkError.empty()) walkError = message;
}

std::string ReadDispatcher::takeWalkError() {
    std::lock_guard<std::mutex> guard(errorLock);
    std::string message;
    // The swap hands the message out and leaves the member empty in one step under the lock.
    message.swap(walkError);
    return message;
}

// ---------------------------------------------------------------------------
// Extractors

DataExtractor::~DataExtractor() {
    // addTreeReader puts a receiver into exactly one of the two lists, so none is deleted twice.
    // Tasks hold the same pointers without owning them.
    for (auto* r : socketReceivers) delete r;
    for (auto* r : attributeReceivers) delete r;
}

void DataExtractor::addDataClient(AnalogDatabaseLineKind kind, Collector<long double>& collector) {
    // The collector is kept by address and must live until reportValues. A kind of neither family
    // is not entered, and its collector receives nothing.
    if (isAttributeLineKind(kind))
        attributeClients.emplace_back(kind, &collector);
    else if (isSocketLineKind(kind))
        socketClients.emplace_back(kind, &collector);
}

DataReceiver* DataExtractor::addTreeReader(TreeReader* reader) {
    if (reader == nullptr) return nullptr;
    DataReceiver* receiver = reader->createReceiver();
    if (receiver == nullptr) return nullptr;
    // Socket records are merged and evaluated differently from attribute records, hence the two
    // lists. The returned pointer is for a task to fill; the extractor keeps ownership.
    if (auto* socket = dynamic_cast<SocketTrack::SocketReceiver*>(receiver))
        socketReceivers.push_back(socket);
    else
        attributeReceivers.push_back(receiver);
    return receiver;
}

void DataExtractor::reportValues() const {
    if (!socketReceivers.empty() && !socketClients.empty()) {
        // Merging works on a copy, so the receivers keep their own records.
        std::vector<SocketTrack::SocketSegmentData> merged = socketReceivers[0]->records;
        AnalogDatabase* db = socketReceivers[0]->database;
        for (size_t i = 1; i < socketReceivers.size(); ++i) {
            const SocketTrack::SocketReceiver* r = socketReceivers[i];
            // A track without records, such as a damaged one, must not cut the result to zero
            // length; the next track's records take its place, together with the database they
            // belong to.
            if (merged.empty()) {
                merged = r->records;
                db = r->database;
                continue;
            }
            // Records are paired by position up to the shorter length. With 10 merged records and
            // 8 in `r`, the first 8 are merged and the last 2 stay as they are.
            size_t n = merged.size() < r->records.size() ? merged.size() : r->records.size();
            for (size_t j = 0; j < n; ++j) merged[j].merge(r->records[j]);
        }
        // Each client receives one value per merged record, in record order.
        if (db != nullptr)
            for (const Client& client : socketClients)
                for (const auto& record : merged)
                    client.second->collect(record.extractValue(client.first, *db));
    }
    if (!attributeReceivers.empty() && !attributeClients.empty()) {
        StandardAttributeReceiver merged;
        // Starts from the first receiver and adds the others to it, so a client gets one value per
        // merged record, not one per track.
        merged.set(*attributeReceivers[0]);
        for (size_t i = 1; i < attributeReceivers.size(); ++i) merged.add(*attributeReceivers[i]);
        for (const Client& client : attributeClients)
            for (const auto& record : merged.records)
                client.second->collect(getAttributeLineValue(record, client.first));
    }
}

// ---------------------------------------------------------------------------
// Lines readers

bool LinesReader::Task::segmentDone() {
    // One walk serves all extractors that asked for this track: each receiver takes its own record
    // of the same segment.
    uint64_t length = getSegmentLength();
    for (DataReceiver* r : receivers) r->segmentDone(reader, length);
    return true;
}

void LinesReader::Task::discardResults() {
    for (DataReceiver* r : receivers) r->clearRecords();
}

// Takes over one hold on the dispatcher, which the destructor gives back; the caller must not free
// it too. A segment count of 0 or less becomes 1.
LinesReader::LinesReader(ReadDispatcher* dispatcher, uint64_t startTime, uint64_t endTime,
                         int32_t segmentCount, uint64_t tailLength)
    : dispatcher(dispatcher),
      startTime(startTime),
      endTime(endTime),
      segmentCount(segmentCount < 1 ? 1 : segmentCount),
      tailLength(tailLength) {}

LinesReader::~LinesReader() {
    for (auto& entry : extractors) delete entry.second;
    extractors.clear();
    // Tasks still in the table were never queued, since computeValues clears it after pushing
    // them.
    for (auto& entry : tasks) delete entry.second;
    tasks.clear();
    // Comes last, because dropping the hold may delete the database and with it the readers that
    // the tasks point to.
    ReadDispatcher::freeReadDispatcher(dispatcher);
}

String LinesReader::resolve(const String& descriptor) const {
    // Needs a dispatcher; the request methods test for null before they call this.
    const TreeHeaderTable* table = dispatcher->database->getTreeHeaderTable();
    return table != nullptr ? table->resolveDescriptorString(descriptor, dispatcher->database)
                            : descriptor;
}

namespace {

bool isDirection(const String& leaf) {
    if (leaf.isNull()) return false;
    const char* t = leaf.c_str();
    // The match is exact and case-sensitive: `read` is no direction.
    return std::strcmp(t, "READ") == 0 || std::strcmp(t, "WRITE") == 0 ||
           std::strcmp(t, "BOTH") == 0;
}

TclObject oneElementList(const TclObject& element) {
    // A descriptor can itself be a Tcl list. Wrapped like this, one of three words counts as one
    // track in addCompoundRequest, not as three.
    TclObject list("");
    list << element;
    return list;
}

}  // namespace

void LinesReader::addRequest(const String& descriptor, AnalogDatabaseLineKind kind,
                             Collector<long double>& collector) {
    if (dispatcher == nullptr) return;
    AnalogDatabase* db = dispatcher->database;
    const TreeHeaderTable* table = db->getTreeHeaderTable();
    if (table == nullptr) return;
    TclObject compound;
    const char* text = descriptor.isNull() ? "" : descriptor.c_str();
    // The tests run in a fixed order: a descriptor containing `_power:` is taken as a power
    // request whatever line kind was asked for.
    const char* power = std::strstr(text, "_power:");
    if (*text == '\0') {
        compound = table->getAllDescendantLeaves_impl(resolve(String("")), db);
    } else if (power != nullptr) {
        // `leakage_power:top/u1` splits into the name `leakage_power` and the target `top/u1`. The
        // first `_power:` in the text decides.
        std::string name(text, size_t(power - text));
        name += "_power";
        String target(power + std::strlen("_power:"));
        compound = table->getFirstLevelPowerAttributesByName_impl(resolve(target),
                                                                  String(name.c_str()), db);
    } else if (isAttributeLineKind(kind)) {
        TclObject d(descriptor);
        if (db->isInstanceDescriptor(d)) {
            compound = dispatcher->getFirstLevelPowerAttributesByName(descriptor, "overall_power");
        } else {
            String leaf = DescriptorDetails::getDescriptorLeaf(d);
            // Tested before the hit and miss case, so that a request ending in READ keeps its
            // direction instead of going through getBothDescriptor.
            if (isDirection(leaf))
                compound = oneElementList(d);
            else if (AnalogDatabase::isHitMissAttributeTrack(descriptor))
                compound = oneElementList(DescriptorDetails::getBothDescriptor(d));
            else
                compound = dispatcher->getAllDescendantLeaves(descriptor);
        }
    } else if (isSocketLineKind(kind)) {
        TclObject d(descriptor);
        // Unlike an attribute request, a socket request is not widened to the leaves below it:
        // either branch yields a single track.
        String leaf = DescriptorDetails::getDescriptorLeaf(d);
        // A socket-pair track ("{... BOTH @}") is a direction track itself.
        if (isDirection(leaf) || (DescriptorDetails::isSocketPairDescriptor(descriptor) &&
                                  db->getTrackKind(descriptor) == TreeDescription::kSocketTree))
            compound = oneElementList(d);
        else
            compound = oneElementList(DescriptorDetails::getBothDescriptor(d));
    } else {
        compound = dispatcher->getAllDescendantLeaves(descriptor);
    }
    addCompoundRequest(compound, kind, collector);
}

void LinesReader::addPowerDataRequest(const String& descriptor, const String& name,
                                      AnalogDatabaseLineKind kind,
                                      Collector<long double>& collector) {
    if (dispatcher == nullptr) return;
    const TreeHeaderTable* table = dispatcher->database->getTreeHeaderTable();
    if (table == nullptr) return;
    // The attribute name comes as its own argument, so nothing is split off the descriptor here.
    addCompoundRequest(table->getFirstLevelPowerAttributesByName_impl(resolve(descriptor), name,
                                                                      dispatcher->database),
                       kind, collector);
}

void LinesReader::addCompoundRequest(const TclObject& compound, AnalogDatabaseLineKind kind,
                                     Collector<long double>& collector) {
    if (dispatcher == nullptr) return;
    int count = compound.getElementCount();
    // An empty list registers nothing, and the collector stays without values from this request.
    if (count <= 0) return;
    String key(compound.getString());
    // A reference into the table, null the first time a list is seen. It stays usable to the end
    // because the loop inserts into other tables, not into this one.
    DataExtractor*& extractor = extractors[key];
    if (extractor == nullptr) {
        extractor = new DataExtractor();
        for (int i = 0; i < count; ++i) {
            String d = resolve(String(compound.getElement(i).getString()));
            TreeReader* reader = dispatcher->getTrackReader(d);
            // A track without reader is left out, while the rest of the list still counts.
            if (reader == nullptr) continue;
            DataReceiver* receiver = extractor->addTreeReader(reader);
            if (receiver == nullptr) continue;
            // Keyed by the resolved track: the lists `A B` and `B C` make three tasks, and the one
            // for B has two receivers, so B is walked once.
            auto found = tasks.find(d);
            if (found != tasks.end()) {
                found->second->receivers.push_back(receiver);
            } else {
                std::unique_ptr<Task> task(
                    new Task(reader, startTime, endTime, uint32_t(segmentCount), tailLength));
                task->receivers.push_back(receiver);
                tasks[d] = task.release();
            }
        }
    }
    // Done for repeated lists as well: another line kind over the same tracks adds a client but no
    // walk.
    extractor->addDataClient(kind, collector);
}

void LinesReader::computeValues() {
    if (dispatcher == nullptr || tasks.empty()) return;
    _jyx_telva_utl::threads::ThreadPool& pool = dispatcher->pool;
    uint32_t n = uint32_t(tasks.size());
    uint32_t limit = dispatcher->getThreadLimit();
    // One thread per track is enough, since walks of one reader exclude each other: 3 tasks use 3
    // threads, 40 use the limit.
    pool.setNumActiveThreads(n < limit ? n : limit);

    // Everything handed to the pool is made first, so that nothing is
    // queued unless the markers that end the wait are queued too.
    std::vector<std::pair<TreeReader*, Task*>> work;
    work.reserve(tasks.size());
    for (auto& entry : tasks) work.emplace_back(entry.second->reader, entry.second);
    std::vector<std::unique_ptr<TreeReader::Action>> actions;
    std::vector<std::unique_ptr<NullSegmenter>> markers;
    std::vector<TreeReader*> cached;
    // The readers of the tasks came from getTrackReader, which keeps them in this table, so each
    // task gets a marker behind it. Readers without a task get one too, which keeps the count
    // equal to the table's size.
    for (auto& entry : dispatcher->readers) cached.push_back(entry.second);
    actions.reserve(work.size() + cached.size());
    markers.reserve(cached.size());
    for (auto& w : work) actions.emplace_back(new TreeReader::Action(w.first));
    for (TreeReader* reader : cached) {
        actions.emplace_back(new TreeReader::Action(reader));
        markers.emplace_back(new NullSegmenter());
    }
    (void)dispatcher->takeWalkError();

    // Runs through both loops: with 3 tasks and 5 readers, actions 0 to 2 go with tasks and 3 to 7
    // with markers.
    size_t a = 0;
    for (auto& w : work) {
        // Pushed before its action is queued; the other way round, the action could run first and
        // find nothing.
        w.first->pushPending(w.second);
        pool.addAction(actions[a++].release());
    }
    // The pushed tasks now belong to the pool's actions and may already be deleted, so the
    // pointers are dropped without a delete. Left in the table, they would be deleted again by the
    // destructor.
    tasks.clear();
    if (!cached.empty()) {
        // Set before the first marker is queued, because a marker handled earlier would count down
        // from zero.
        dispatcher->flushMutex.set(uint32_t(cached.size()));
        for (size_t i = 0; i < cached.size(); ++i) {
            cached[i]->pushPending(markers[i].release());
            pool.addAction(actions[a++].release());
        }
        // Once this returns, all markers have been handled and so have the tasks ahead of them;
        // the receivers can be read without a lock.
        dispatcher->flushMutex.wait();
    }

    // Looked at after the wait, so an exception cannot lead to receivers being deleted while a
    // walk still fills them. One failed walk fails the whole computation: no collector is given a
    // value.
    std::string error = dispatcher->takeWalkError();
    if (!error.empty()) {
        _jyx_telva_utl::StringBuffer text(80);
        text << "\"" << dispatcher->database->getFileName() << "\": " << error.c_str();
        Exception::throwException(String(text.makeString()));
    }
    // Runs on the calling thread, so collectors need no locking. The order between extractors is
    // that of the table, not of the requests.
    for (auto& entry : extractors) entry.second->reportValues();
}

}  // namespace analog_db
}  // namespace _jyx_telva_v2
