#include "analog_db/read/LineQueries.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <unordered_set>

#include "analog_db/AnalogDatabase.h"
#include "analog_db/FileTable.h"
#include "analog_db/read/AttributeReader.h"
#include "analog_db/read/SocketReader.h"
#include "utl/Exception.h"
#include "utl/RunCollector.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_v2 {
namespace analog_db {

using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::Collector;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::String;

// ---------------------------------------------------------------------------
// Extractors

DataExtractor::~DataExtractor() {
    for (auto* r : socketReceivers) delete r;
    for (auto* r : attributeReceivers) delete r;
}

void DataExtractor::addDataClient(AnalogDatabaseLineKind kind, Collector<long double>& collector) {
    if (isAttributeLineKind(kind))
        attributeClients.emplace_back(kind, &collector);
    else if (isSocketLineKind(kind))
        socketClients.emplace_back(kind, &collector);
}

void DataExtractor::addCoverageClient(AnalogDatabaseLineKind kind, Collector<bool>& collector) {
    if (isAttributeLineKind(kind))
        attributeCoverage.push_back(&collector);
    else if (isSocketLineKind(kind))
        socketCoverage.push_back(&collector);
}

void DataExtractor::clearRecords() {
    for (auto* r : socketReceivers) r->clearRecords();
    for (auto* r : attributeReceivers) r->clearRecords();
}

DataReceiver* DataExtractor::addTreeReader(TreeReader* reader) {
    if (reader == nullptr) return nullptr;
    DataReceiver* receiver = reader->createReceiver();
    if (receiver == nullptr) return nullptr;
    if (auto* socket = dynamic_cast<SocketTrack::SocketReceiver*>(receiver))
        socketReceivers.push_back(socket);
    else
        attributeReceivers.push_back(receiver);
    return receiver;
}

namespace {

// Where DataExtractor::report sends each value: straight to the clients.
struct CollectorSink {
    void reserve(size_t, size_t) {}
    void value(size_t, Collector<long double>* client, long double v) { client->collect(v); }
    void covered(size_t, Collector<bool>* client, bool flag) { client->collect(flag); }
};

// Or into a report, by the client's index (socket clients first).
struct ReportSink {
    DataExtractor::Report& report;
    void reserve(size_t index, size_t count) { report.values[index].reserve(count); }
    void value(size_t index, Collector<long double>*, long double v) {
        report.values[index].push_back(v);
    }
    void covered(size_t index, Collector<bool>*, bool flag) {
        report.coverage[index].push_back(flag);
    }
};

// The number of `records` that give values: all of them, but for a last
// record of no time (the segment starting at the run time,
// GenericSegmenter::getRunLength) in which `holdsData` finds nothing: a
// range starting at the run time has the values of the events at it, or
// none.
template <class Record, class HoldsData>
size_t reportedCount(const std::vector<Record>& records, HoldsData holdsData) {
    size_t n = records.size();
    if (n != 0 && records[n - 1].segmentLength == 0 && !holdsData(records[n - 1])) --n;
    return n;
}

}  // namespace

template <class Sink>
void DataExtractor::report(Sink& sink) const {
    if (!socketReceivers.empty() && (!socketClients.empty() || !socketCoverage.empty())) {
        // One track's records are read where they are; several are merged
        // into a copy.
        std::vector<SocketTrack::SocketSegmentData> merged;
        const std::vector<SocketTrack::SocketSegmentData>* records = &socketReceivers[0]->records;
        AnalogDatabase* db = socketReceivers[0]->database;
        for (size_t i = 1; i < socketReceivers.size(); ++i) {
            const SocketTrack::SocketReceiver* r = socketReceivers[i];
            if (records->empty()) {
                records = &r->records;
                db = r->database;
                continue;
            }
            if (records != &merged) {
                merged = *records;
                records = &merged;
            }
            size_t n = merged.size() < r->records.size() ? merged.size() : r->records.size();
            for (size_t j = 0; j < n; ++j) merged[j].merge(r->records[j]);
        }
        auto holdsCalls = [](const SocketTrack::SocketSegmentData& record) {
            return record.leafCount > 0 || record.current.itemCount > 0;
        };
        const SocketTrack::SocketSegmentData* begin = records->data();
        const SocketTrack::SocketSegmentData* end = begin + reportedCount(*records, holdsCalls);
        if (db != nullptr)
            for (size_t c = 0; c < socketClients.size(); ++c) {
                sink.reserve(c, size_t(end - begin));
                for (const auto* record = begin; record != end; ++record)
                    sink.value(c, socketClients[c].second,
                               record->extractValue(socketClients[c].first, *db));
            }
        for (size_t c = 0; c < socketCoverage.size(); ++c)
            for (const auto* record = begin; record != end; ++record)
                sink.covered(c, socketCoverage[c], holdsCalls(*record));
    }
    if (!attributeReceivers.empty() && (!attributeClients.empty() || !attributeCoverage.empty())) {
        StandardAttributeReceiver merged;
        merged.set(*attributeReceivers[0]);
        for (size_t i = 1; i < attributeReceivers.size(); ++i) merged.add(*attributeReceivers[i]);
        auto holdsSamples = [](const ExtendedAttributeTrack::AttributeSegmentData& record) {
            return record.weightedLeafCount > 0 || record.current.itemCount > 0;
        };
        const ExtendedAttributeTrack::AttributeSegmentData* begin = merged.records.data();
        const ExtendedAttributeTrack::AttributeSegmentData* end =
            begin + reportedCount(merged.records, holdsSamples);
        size_t first = socketClients.size();
        for (size_t c = 0; c < attributeClients.size(); ++c) {
            sink.reserve(first + c, size_t(end - begin));
            for (const auto* record = begin; record != end; ++record)
                sink.value(first + c, attributeClients[c].second,
                           getAttributeLineValue(*record, attributeClients[c].first));
        }
        first = socketCoverage.size();
        for (size_t c = 0; c < attributeCoverage.size(); ++c)
            for (const auto* record = begin; record != end; ++record)
                sink.covered(first + c, attributeCoverage[c], holdsSamples(*record));
    }
}

void DataExtractor::reportValues() const {
    CollectorSink sink;
    report(sink);
}

void DataExtractor::prepareReport(Report& out) const {
    out.values.assign(socketClients.size() + attributeClients.size(), {});
    out.coverage.assign(socketCoverage.size() + attributeCoverage.size(), {});
    ReportSink sink{out};
    report(sink);
}

namespace {

// Hands `values` to `client`, at once when it takes runs.
void deliver(Collector<long double>* client, const std::vector<long double>& values) {
    if (auto* run = dynamic_cast<_jyx_telva_utl::RunCollector<long double>*>(client))
        run->collectRun(values.data(), values.size());
    else
        for (long double v : values) client->collect(v);
}

}  // namespace

void DataExtractor::deliverReport(const Report& out) const {
    // The order of report: socket clients, socket coverage, attribute
    // clients, attribute coverage.
    size_t s = socketClients.size();
    size_t sc = socketCoverage.size();
    for (size_t c = 0; c < s; ++c) deliver(socketClients[c].second, out.values[c]);
    for (size_t c = 0; c < sc; ++c)
        for (bool flag : out.coverage[c]) socketCoverage[c]->collect(flag);
    for (size_t c = 0; c < attributeClients.size(); ++c)
        deliver(attributeClients[c].second, out.values[s + c]);
    for (size_t c = 0; c < attributeCoverage.size(); ++c)
        for (bool flag : out.coverage[sc + c]) attributeCoverage[c]->collect(flag);
}

// ---------------------------------------------------------------------------
// Lines readers

bool LinesReader::Task::segmentDone() {
    uint64_t length = getRunLength();
    for (DataReceiver* r : receivers) r->segmentDone(reader, length);
    return true;
}

void LinesReader::Task::discardResults() {
    for (DataReceiver* r : receivers) r->clearRecords();
}

LinesReader::LinesReader(ReadDispatcher* dispatcher, uint64_t startTime, uint64_t endTime,
                         int32_t segmentCount, uint64_t tailLength, uint64_t runTime)
    : dispatcher(dispatcher),
      startTime(startTime),
      endTime(endTime),
      segmentCount(segmentCount < 1 ? 1 : segmentCount),
      tailLength(tailLength),
      runTime(runTime) {}

LinesReader::~LinesReader() {
    for (auto& entry : extractors) delete entry.second;
    extractors.clear();
    for (auto& entry : tasks) delete entry.second;
    tasks.clear();
    ReadDispatcher::freeReadDispatcher(dispatcher);
}

namespace {

bool isDirection(const String& leaf) {
    if (leaf.isNull()) return false;
    const char* t = leaf.c_str();
    return std::strcmp(t, "READ") == 0 || std::strcmp(t, "WRITE") == 0 ||
           std::strcmp(t, "BOTH") == 0;
}

TclObject oneElementList(const TclObject& element) {
    TclObject list("");
    list << element;
    return list;
}

// The compound's text and its elements, each resolved through links.
LineTracks tracksOfCompound(const TreeHeaderTable* table, AnalogDatabase* database,
                            const TclObject& compound) {
    LineTracks result;
    int count = compound.getElementCount();
    if (count <= 0) return result;
    result.key = String(compound.getString());
    result.tracks.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        String element(compound.getElement(i).getString());
        result.tracks.push_back(table != nullptr ? table->resolveDescriptorString(element, database)
                                                 : element);
    }
    return result;
}

}  // namespace

LineTracks findLineTracks(AnalogDatabase& database, const String& descriptor,
                          AnalogDatabaseLineKind kind) {
    const char* text = descriptor.isNull() ? "" : descriptor.c_str();
    const char* power = std::strstr(text, "_power:");
    String target = power != nullptr ? String(power + std::strlen("_power:")) : String(text);
    const TreeHeaderTable* table = database.getTreeHeaderTable();
    if (table == nullptr) {
        LineTracks none;
        none.target = target;
        return none;
    }
    AnalogDatabase* db = &database;
    auto resolve = [&](const String& d) { return table->resolveDescriptorString(d, db); };
    TclObject compound;
    if (*text == '\0') {
        compound = table->getAllDescendantLeaves_impl(resolve(String("")), db);
    } else if (power != nullptr) {
        std::string name(text, size_t(power - text));
        name += "_power";
        compound = table->getFirstLevelPowerAttributesByName_impl(resolve(target),
                                                                  String(name.c_str()), db);
    } else if (isAttributeLineKind(kind)) {
        TclObject d(descriptor);
        if (database.isInstanceDescriptor(d)) {
            compound = table->getFirstLevelPowerAttributesByName_impl(resolve(descriptor),
                                                                      "overall_power", db);
        } else {
            String leaf = DescriptorDetails::getDescriptorLeaf(d);
            if (isDirection(leaf))
                compound = oneElementList(d);
            else if (AnalogDatabase::isHitMissAttributeTrack(descriptor))
                compound = oneElementList(DescriptorDetails::getBothDescriptor(d));
            else
                compound = table->getAllDescendantLeaves_impl(resolve(descriptor), db);
        }
    } else if (isSocketLineKind(kind)) {
        TclObject d(descriptor);
        String leaf = DescriptorDetails::getDescriptorLeaf(d);
        // A socket-pair track ("{... BOTH @}") is a direction track itself.
        if (isDirection(leaf) ||
            (DescriptorDetails::isSocketPairDescriptor(descriptor) &&
             database.getTrackKind(descriptor) == TreeDescription::kSocketTree))
            compound = oneElementList(d);
        else
            compound = oneElementList(DescriptorDetails::getBothDescriptor(d));
    } else {
        compound = table->getAllDescendantLeaves_impl(resolve(descriptor), db);
    }
    LineTracks result = tracksOfCompound(table, db, compound);
    result.target = target;
    return result;
}

void LinesReader::addRequest(const String& descriptor, AnalogDatabaseLineKind kind,
                             Collector<long double>& collector) {
    if (dispatcher == nullptr) return;
    addLineTracks(findLineTracks(*dispatcher->database, descriptor, kind), kind, collector);
}

void LinesReader::addPowerDataRequest(const String& descriptor, const String& name,
                                      AnalogDatabaseLineKind kind,
                                      Collector<long double>& collector) {
    if (dispatcher == nullptr) return;
    AnalogDatabase* db = dispatcher->database;
    const TreeHeaderTable* table = db->getTreeHeaderTable();
    if (table == nullptr) return;
    addCompoundRequest(table->getFirstLevelPowerAttributesByName_impl(
                           table->resolveDescriptorString(descriptor, db), name, db),
                       kind, collector);
}

void LinesReader::addCompoundRequest(const TclObject& compound, AnalogDatabaseLineKind kind,
                                     Collector<long double>& collector) {
    if (dispatcher == nullptr) return;
    AnalogDatabase* db = dispatcher->database;
    addLineTracks(tracksOfCompound(db->getTreeHeaderTable(), db, compound), kind, collector);
}

void LinesReader::addLineTracks(const LineTracks& line, AnalogDatabaseLineKind kind,
                                Collector<long double>& collector, Collector<bool>* coverage) {
    if (dispatcher == nullptr || line.tracks.empty()) return;
    DataExtractor*& extractor = extractors[line.key];
    if (extractor == nullptr) {
        extractor = new DataExtractor();
        for (const String& d : line.tracks) {
            TreeReader* reader = dispatcher->getReaderOfTrack(d);
            if (reader == nullptr) continue;
            DataReceiver* receiver = extractor->addTreeReader(reader);
            if (receiver == nullptr) continue;
            auto found = tasks.find(d);
            if (found != tasks.end()) {
                found->second->receivers.push_back(receiver);
            } else {
                std::unique_ptr<Task> task(new Task(reader, startTime, endTime,
                                                    uint32_t(segmentCount), tailLength, runTime));
                task->receivers.push_back(receiver);
                tasks[d] = task.release();
            }
        }
    }
    extractor->addDataClient(kind, collector);
    if (coverage != nullptr) extractor->addCoverageClient(kind, *coverage);
}

namespace {

// The segments of the window of `division` from its current segment, `limit`
// at most.
uint32_t countSegments(const GenericSegmenter& division, uint32_t limit) {
    uint32_t n = 0;
    for (GenericSegmenter s(division, limit); s.hasSegment(); s.procede()) ++n;
    return n;
}

// Fewest segments a share of a spread track walks.
constexpr uint32_t kLeastSharedSegments = 64;

}  // namespace

// One share of a spread track: its task walked by a helper reader, and the
// receivers that task fills, one for each receiver of the track's task.
struct LinesReader::Share {
    TreeReader* owner;  // the track's reader
    std::vector<DataReceiver*> into;
    std::vector<std::unique_ptr<DataReceiver>> parts;
};

void LinesReader::spreadTasks(const GenericSegmenter& division, uint32_t threads,
                              std::vector<Share>& shares,
                              std::vector<std::unique_ptr<Task>>& work) {
    uint32_t perTrack = threads / uint32_t(tasks.size());
    uint32_t segments = 0;
    if (perTrack > 1) segments = countSegments(division, kSegmentsPerRound);
    if (segments / kLeastSharedSegments < perTrack) perTrack = segments / kLeastSharedSegments;
    for (auto& entry : tasks) {
        const Task& track = *entry.second;
        TreeReader* reader = track.reader;
        if (perTrack < 2 || reader->isDamaged()) {
            work.emplace_back(new Task(track, division, kSegmentsPerRound));
            continue;
        }
        // Share i walks segments [i * segments / perTrack, (i + 1) * ...) of
        // the round's window.
        auto first = [&](uint32_t i) { return uint32_t(uint64_t(i) * segments / perTrack); };
        work.emplace_back(new Task(track, division, first(1)));
        for (uint32_t i = 1; i < perTrack; ++i) {
            TreeReader* helper = reader->getHelper(i - 1);
            GenericSegmenter from(division, UINT32_MAX);
            from.skip(first(i));
            std::unique_ptr<Task> part(new Task(helper, from, first(i + 1) - first(i)));
            Share share;
            share.owner = reader;
            for (DataReceiver* r : track.receivers) {
                share.parts.emplace_back(helper->createReceiver());
                share.into.push_back(r);
                part->receivers.push_back(share.parts.back().get());
            }
            shares.push_back(std::move(share));
            work.push_back(std::move(part));
        }
    }
}

// One reader's part in a computation of several (computeTogether): its
// division of the range, the shares of its round, and whether it is still
// walking.
struct LinesReader::Member {
    LinesReader* reader;
    std::unique_ptr<GenericSegmenter> division;
    std::vector<Share> shares;
    // The segments of the round's window (at most kSegmentsPerRound).
    uint32_t segments = 0;
    size_t index;  // in computeTogether's result
};

uint32_t LinesReader::getThreads() const {
    // The machine's cores are asked once: the answer reads the system's
    // files at every call.
    static const uint32_t cores = std::thread::hardware_concurrency();
    uint32_t limit = dispatcher->getThreadLimit();
    return cores != 0 && cores < limit ? cores : limit;
}

void LinesReader::computeValues() {
    std::vector<std::string> failures = computeTogether({this});
    if (!failures[0].empty()) Exception::throwException(String(failures[0].c_str()));
}

std::vector<std::string> LinesReader::computeTogether(const std::vector<LinesReader*>& readers) {
    std::vector<std::string> failures(readers.size());
    std::vector<std::unique_ptr<Member>> members;
    std::vector<ReadDispatcher*> dispatchers;
    uint32_t threads = 0;
    for (size_t i = 0; i < readers.size(); ++i) {
        LinesReader* r = readers[i];
        if (r == nullptr || r->dispatcher == nullptr || r->tasks.empty()) continue;
        std::unique_ptr<Member> member(new Member());
        member->reader = r;
        member->division.reset(new GenericSegmenter(
            r->startTime, r->endTime, uint32_t(r->segmentCount), r->tailLength, r->runTime));
        member->index = i;
        members.push_back(std::move(member));
        if (std::find(dispatchers.begin(), dispatchers.end(), r->dispatcher) == dispatchers.end()) {
            dispatchers.push_back(r->dispatcher);
            (void)r->dispatcher->takeWalkError();
        }
        threads = std::max(threads, r->getThreads());
    }
    std::vector<Member*> walking;
    for (auto& member : members) walking.push_back(member.get());
    while (!walking.empty()) {
        walkRound(walking, threads);
        // A failed walk stops every reader of its database: their records
        // of the round are not reported.
        for (ReadDispatcher* d : dispatchers) {
            std::string error = d->takeWalkError();
            if (error.empty()) continue;
            _jyx_telva_utl::StringBuffer text(80);
            text << "\"" << d->database->getFileName() << "\": " << error.c_str();
            std::string message = text.makeString();
            for (Member*& m : walking) {
                if (m->reader->dispatcher != d) continue;
                failures[m->index] = message;
                for (auto& entry : m->reader->extractors) entry.second->clearRecords();
                m = nullptr;
            }
            walking.erase(std::remove(walking.begin(), walking.end(), nullptr), walking.end());
        }
        try {
            reportRound(walking, threads);
        } catch (Exception* e) {
            // Reported together, the readers fail together.
            std::string message = e->empty() ? "reporting failed" : e->back().c_str();
            for (Member* m : walking) {
                failures[m->index] = message;
                for (auto& entry : m->reader->extractors) entry.second->clearRecords();
            }
            walking.clear();
        }
        for (Member*& m : walking)
            if (!m->division->skip(kSegmentsPerRound)) m = nullptr;
        walking.erase(std::remove(walking.begin(), walking.end(), nullptr), walking.end());
    }
    return failures;
}

// Works out the reports of a shared list of extractors, taking the next one
// not yet taken until none is left. The calling thread does the same and
// then waits only for the extractors that others took (`done`): a runner
// that a busy machine starts late finds the list empty and ends, and holds
// the round until then. Never throws: the first failure is kept for the
// calling thread.
class LinesReader::ReportAction : public _jyx_telva_utl::Runnable {
  public:
    struct Round {
        std::vector<DataExtractor*> extractors;
        std::vector<DataExtractor::Report> reports;
        std::atomic<size_t> next{0};
        std::mutex lock;
        std::condition_variable finished;
        size_t done = 0;  // under `lock`
        std::exception_ptr failure;
    };

    explicit ReportAction(std::shared_ptr<Round> round) : round(std::move(round)) {}
    void run() override { prepare(*round); }
    static void prepare(Round& round) {
        for (;;) {
            size_t i = round.next.fetch_add(1, std::memory_order_relaxed);
            if (i >= round.extractors.size()) return;
            std::exception_ptr failure;
            try {
                round.extractors[i]->prepareReport(round.reports[i]);
            } catch (...) {
                failure = std::current_exception();
            }
            std::lock_guard<std::mutex> hold(round.lock);
            if (failure && !round.failure) round.failure = failure;
            if (++round.done == round.extractors.size()) round.finished.notify_all();
        }
    }
    // Waits until every extractor's report is made.
    static void wait(Round& round) {
        std::unique_lock<std::mutex> hold(round.lock);
        round.finished.wait(hold, [&] { return round.done == round.extractors.size(); });
    }

  private:
    std::shared_ptr<Round> round;
};

// Walks the readers of a shared list, taking the next one not yet taken
// until none is left (each reader's action walks its pending segmenters,
// then its marker). The calling thread does the same and then waits for
// the markers, on the dispatchers' flush counters: a runner that a busy
// machine starts late finds the list empty and ends, and holds the round
// until then. TreeReader::Action never throws.
class LinesReader::WalkAction : public _jyx_telva_utl::Runnable {
  public:
    struct Round {
        std::vector<std::unique_ptr<TreeReader::Action>> actions;
        std::atomic<size_t> next{0};
    };

    explicit WalkAction(std::shared_ptr<Round> round) : round(std::move(round)) {}
    void run() override { walk(*round); }
    static void walk(Round& round) {
        for (;;) {
            size_t i = round.next.fetch_add(1, std::memory_order_relaxed);
            if (i >= round.actions.size()) return;
            round.actions[i]->run();
        }
    }

  private:
    std::shared_ptr<Round> round;
};

namespace {

// Values a round must report before they are worked out on several threads
// (a runner gets at least this many on average); below it one thread
// reports them.
constexpr uint64_t kValuesPerReportRunner = 8192;

// Segments a round must walk, over all its tracks, before pool threads
// walk beside the calling thread (a runner gets at least this many on
// average); below it the calling thread walks them alone, which costs no
// hand-over to a thread that a busy machine may start late.
constexpr uint64_t kSegmentsPerWalkRunner = 4096;

}  // namespace

void LinesReader::reportRound(std::vector<Member*>& members, uint32_t threads) {
    // Bound on the values of the round: every client's values and flags
    // over the round's segments.
    uint64_t values = 0;
    std::vector<DataExtractor*> extractors;
    for (Member* m : members) {
        uint64_t clients = 0;
        for (auto& entry : m->reader->extractors) {
            const DataExtractor& e = *entry.second;
            clients += e.socketClients.size() + e.attributeClients.size() +
                       e.socketCoverage.size() + e.attributeCoverage.size();
            extractors.push_back(entry.second);
        }
        values += clients * m->segments;
    }
    uint64_t runners = values / kValuesPerReportRunner;
    if (runners > threads) runners = threads;
    if (runners > extractors.size()) runners = extractors.size();
    if (runners < 2) {
        for (DataExtractor* e : extractors) {
            e->reportValues();
            e->clearRecords();
        }
        return;
    }
    auto round = std::make_shared<ReportAction::Round>();
    round->extractors = std::move(extractors);
    round->reports.resize(round->extractors.size());
    // The runners go to the first reader's pool; they read records and
    // databases only, whichever the reader.
    _jyx_telva_utl::threads::ThreadPool& pool = members.front()->reader->dispatcher->pool;
    // The actions are made before any is queued.
    std::vector<std::unique_ptr<ReportAction>> helpers;
    for (uint64_t i = 1; i < runners; ++i) helpers.emplace_back(new ReportAction(round));
    uint32_t count = uint32_t(helpers.size());
    if (pool.getNumActiveThreads() < count) pool.setNumActiveThreads(count);
    for (auto& helper : helpers) pool.addAction(helper.release());
    ReportAction::prepare(*round);
    ReportAction::wait(*round);
    if (round->failure) std::rethrow_exception(round->failure);
    for (size_t i = 0; i < round->extractors.size(); ++i) {
        round->extractors[i]->deliverReport(round->reports[i]);
        round->reports[i] = DataExtractor::Report();
        round->extractors[i]->clearRecords();
    }
}

void LinesReader::walkRound(std::vector<Member*>& members, uint32_t threads) {
    // Everything handed out is made first, so that nothing is pending
    // unless the markers that end the wait are pending too.
    std::vector<std::pair<ReadDispatcher*, std::vector<std::unique_ptr<Task>>>> work;
    uint64_t segments = 0;
    for (Member* m : members) {
        LinesReader& r = *m->reader;
        m->shares.clear();
        m->segments = countSegments(*m->division, kSegmentsPerRound);
        auto same = std::find_if(work.begin(), work.end(),
                                 [&](const auto& entry) { return entry.first == r.dispatcher; });
        if (same == work.end()) {
            work.emplace_back(r.dispatcher, std::vector<std::unique_ptr<Task>>());
            same = work.end() - 1;
        }
        size_t first = same->second.size();
        r.spreadTasks(*m->division, threads, m->shares, same->second);
        // Each walk appends one record a segment to its receivers: their room
        // is made here, not grown by the walks.
        for (size_t i = first; i < same->second.size(); ++i)
            for (DataReceiver* receiver : same->second[i]->receivers)
                receiver->reserveRecords(m->segments);
        segments += uint64_t(m->segments) * r.tasks.size();
    }
    // Per database: every reader (helpers too) walks its pending work, then
    // a marker that counts the database's flush counter down; a reader
    // that is not among them gets its own action and marker.
    auto round = std::make_shared<WalkAction::Round>();
    std::vector<std::vector<TreeReader*>> markedOf;
    std::vector<std::unique_ptr<NullSegmenter>> markers;
    for (auto& entry : work) {
        std::vector<TreeReader*> marked;
        for (auto& reader : entry.first->readers) {
            marked.push_back(reader.second);
            for (TreeReader* helper : reader.second->getHelpers()) marked.push_back(helper);
        }
        std::unordered_set<TreeReader*> seen(marked.begin(), marked.end());
        for (auto& w : entry.second)
            if (seen.insert(w->reader).second) marked.push_back(w->reader);
        for (TreeReader* reader : marked) {
            round->actions.emplace_back(new TreeReader::Action(reader));
            markers.emplace_back(new NullSegmenter());
        }
        markedOf.push_back(std::move(marked));
    }
    uint64_t runners = segments / kSegmentsPerWalkRunner;
    if (runners + 1 > threads) runners = threads > 0 ? threads - 1 : 0;
    if (runners + 1 > round->actions.size())
        runners = round->actions.empty() ? 0 : round->actions.size() - 1;
    _jyx_telva_utl::threads::ThreadPool& pool = work.front().first->pool;
    std::vector<std::unique_ptr<WalkAction>> helpers;
    for (uint64_t i = 0; i < runners; ++i) helpers.emplace_back(new WalkAction(round));
    if (pool.getNumActiveThreads() < helpers.size()) {
        // Runners the pool has no worker for are left to the calling thread.
        uint32_t active = pool.setNumActiveThreads(uint32_t(helpers.size()));
        if (active < helpers.size()) helpers.resize(active);
    }

    // Handed out: nothing below throws. The counters are set before any
    // marker can be walked.
    size_t marker = 0;
    for (size_t d = 0; d < work.size(); ++d) {
        for (auto& w : work[d].second) {
            TreeReader* reader = w->reader;
            reader->pushPending(w.release());
        }
        work[d].first->flushMutex.set(uint32_t(markedOf[d].size()));
        for (TreeReader* reader : markedOf[d]) reader->pushPending(markers[marker++].release());
    }
    for (auto& helper : helpers) pool.addAction(helper.release());
    WalkAction::walk(*round);
    for (size_t d = 0; d < work.size(); ++d) {
        // Every reader of the list walked its marker (or is walking it).
        if (!markedOf[d].empty()) work[d].first->flushMutex.wait();
        work[d].first->blockRoom.get()->trim();
    }

    // The shares' records after the track's own; a share that found the
    // tree damaged empties the track's round.
    for (Member* m : members) {
        for (Share& share : m->shares) {
            bool damaged = share.owner->isDamaged();
            for (TreeReader* helper : share.owner->getHelpers())
                damaged = damaged || helper->isDamaged();
            if (damaged) share.owner->markDamaged();
            for (size_t i = 0; i < share.into.size(); ++i) {
                if (damaged)
                    share.into[i]->clearRecords();
                else
                    share.into[i]->appendRecords(*share.parts[i]);
            }
        }
        m->shares.clear();
    }
}

}  // namespace analog_db
}  // namespace _jyx_telva_v2
