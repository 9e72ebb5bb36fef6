// Line queries: the values of plotted lines, one per time segment, read
// from track trees on the database's reader pool.
//
// A LinesReader collects the requests of one computation (one database, one
// time range [startTime, endTime), one number of equal segments, the last one
// cut by tailLength ticks), turns each request into a compound of track
// descriptors, groups the compounds' tracks so that every track is walked
// once, hands one walk per track to the track's reader
// (analog_db/Dispatchers.h: TreeReader), walked by the calling thread and the
// reader pool (Threads, below), waits until every reader has finished, and
// reports one value per segment to each requester's collector. It does so in
// rounds of at most kSegmentsPerRound segments (windows of the division,
// analog_db/read/Segmenter.h): each round's records are reported and dropped
// before the next round, so that what a computation holds beyond its results
// does not grow with its segment count.
//
//   LinesReader lines(ReadDispatcher::createReadDispatcher(file), from, to + 1, 2000, 0);
//   lines.addRequest("{top cpu} {isock}", LineDataThroughput, out);
//   lines.computeValues();        // blocks; out receives up to 2000 values
//
// The tracks of a line. One function, findLineTracks, turns a line's
// descriptor and kind into its compound (a Tcl list of track descriptors)
// and resolves each element through links, once; the query facade, the
// query tool and addRequest all use it. An empty descriptor is every track
// of the database; "<name>_power:<instance>" is the first attribute named
// "<name>_power" at or below the instance; for an attribute line kind, an
// instance asks its "overall_power" attribute, a direction track ("READ",
// "WRITE", "BOTH" last) itself, a hit/miss track its "BOTH" track, anything
// else every track below it; for a socket line kind, a direction track or a
// socket-pair track itself, anything else its "BOTH" track; other kinds
// every track below the descriptor. A compound asked again shares its walks
// and receivers.
//
// Values: each track's walk gives one record per segment to each receiver
// of its task (analog_db/read/AttributeReader.h, analog_db/read/SocketReader.h); a
// compound's records are merged index by index, the first non-empty
// receiver setting the number of values, and each record gives one value
// per client by line kind. A track without tree, damaged or empty gives no
// records; a compound whose tracks give none reports nothing. A tree found
// damaged in a round gives nothing from that round on (the rounds before
// it have reported their values) and is reported as damaged
// (AnalogDatabase::reportDamage).
//
// Coverage: a request may also ask whether each segment holds data at all
// (a coverage collector: true when some sample or call of the compound
// touches the segment), so that a caller can tell a segment without data
// from one whose value is the line kind's starting value.
//
// Spreading: when a computation has fewer tracks than it may use threads
// (and cores), each track's segments of a round are cut into shares of
// consecutive segments, the first walked by the track's reader, each other
// one by a helper reader of the same track with a walker of its own
// (TreeReader::getHelper), all keeping their blocks together: the blocks
// under different parts of the range are independent. A walk from a
// share's first segment gives the same records as a walk that arrives
// there, so the shares' records, appended in order, are the track's. A share
// that finds the tree damaged makes the whole round of the track read as
// empty.
//
// Threads: requests, computeValues and handing values to the collectors run
// on the calling (main) thread. The walks of a round are one list of reader
// actions (each walks its reader's pending tasks, then a marker), taken one
// by one by the calling thread and, when the round has enough segments to
// walk (kSegmentsPerWalkRunner a runner, LineQueries.cc), by runners on the
// pool; a small round is walked by the calling thread alone, with no thread
// to wake. computeValues then waits for the markers of every reader, so every
// record is in place before it is read; a runner that starts after the list
// is done finds nothing to take and ends (it never holds up the computation).
// A walk that throws is reported by computeValues after the wait. A round
// with many values to report has them worked out (records merged, values
// made) by the calling thread and the pool's workers at once, each extractor
// by one of them; the calling thread then hands them to the collectors as it
// would have alone, so a collector is only ever called on the calling thread.
//
// Together: computeTogether runs the rounds of several LinesReaders (the
// per-segment and whole-range lines of both runs of a window) as one: one
// list of walks over all their databases, one wait, one report, so that a
// computation waits for the pool once per round and not once per reader.
// Each collector receives what its own reader's computeValues gives it; a
// failed walk fails every reader of its database and no other.
#ifndef ANALOG_DB_READ_LINEQUERIES_H
#define ANALOG_DB_READ_LINEQUERIES_H

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "analog_db/Dispatchers.h"
#include "analog_db/format/BlockLayout.h"
#include "analog_db/read/LineKind.h"
#include "analog_db/read/Segmenter.h"
#include "tcl/TclObject.h"
#include "utl/Collector.h"
#include "utl/HashMap.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace analog_db {

class AnalogDatabase;

// The recorder of one track's per-segment records for one task.
class DataReceiver {
  public:
    // Appends the record of the segment just walked by `reader` (the
    // reader that made this receiver), `segmentLength` ticks long. On the
    // walking thread.
    virtual void segmentDone(TreeReader* reader, uint64_t segmentLength) = 0;
    // The value kind of the records' track (23 for merged attribute
    // records).
    virtual int32_t getValueKind() const = 0;
    virtual ~DataReceiver() {}
    // Forgets every record (a walk that failed or found its tree damaged).
    virtual void clearRecords() = 0;
    // Room for `count` records in all, made before a walk appends them (a
    // receiver may ignore it). Main thread, before the walk is handed out.
    virtual void reserveRecords(size_t count) { (void)count; }
    // Appends the records of `part`, a receiver of the same class that
    // recorded the segments right after this one's (a computation's share
    // walked by another reader of the same track).
    virtual void appendRecords(const DataReceiver& part) = 0;
};

// One compound request of a LinesReader: its clients and the receivers of
// its tracks, which it owns.
class DataExtractor {
  public:
    typedef std::pair<AnalogDatabaseLineKind, _jyx_telva_utl::Collector<long double>*> Client;

    DataExtractor() {}
    // Deletes every receiver, the socket ones first.
    ~DataExtractor();
    DataExtractor(const DataExtractor&) = delete;
    DataExtractor& operator=(const DataExtractor&) = delete;

    // Registers a client: socket kinds and attribute kinds in their lists,
    // other kinds dropped.
    void addDataClient(AnalogDatabaseLineKind kind,
                       _jyx_telva_utl::Collector<long double>& collector);
    // Registers a coverage client of a line of `kind` (file comment).
    void addCoverageClient(AnalogDatabaseLineKind kind, _jyx_telva_utl::Collector<bool>& collector);
    // A new receiver of `reader`'s records, kept here; null for a null
    // reader or when it makes none.
    DataReceiver* addTreeReader(TreeReader* reader);
    // Merges the receivers' records and gives each client one value per
    // merged record (file comment), each coverage client whether the record
    // holds data. After the computation's wait.
    void reportValues() const;

    // reportValues in two steps: the values worked out into a Report (on
    // any thread: it reads the records and the database's time resolution
    // only), then handed to the clients (the thread that owns them), each
    // collector receiving the same values in the same order as from
    // reportValues.
    struct Report {
        // Per data client, socket clients first.
        std::vector<std::vector<long double>> values;
        // Per coverage client, socket ones first.
        std::vector<std::vector<bool>> coverage;
    };
    void prepareReport(Report& report) const;
    void deliverReport(const Report& report) const;
    // Drops every receiver's records (after a round is reported).
    void clearRecords();

    std::vector<Client> socketClients;
    std::vector<Client> attributeClients;
    std::vector<_jyx_telva_utl::Collector<bool>*> socketCoverage;
    std::vector<_jyx_telva_utl::Collector<bool>*> attributeCoverage;
    std::vector<SocketTrack::SocketReceiver*> socketReceivers;
    std::vector<DataReceiver*> attributeReceivers;

  private:
    // The one body of reportValues and prepareReport: every value and flag
    // in reporting order, to `sink`.
    template <class Sink>
    void report(Sink& sink) const;
};

// The tracks one line reads (file comment).
struct LineTracks {
    // The descriptor the tracks are found from: the line's, or for
    // "<name>_power:<instance>" the instance (as given, not resolved).
    _jyx_telva_utl::String target;
    // The compound's text: lines with the same compound share their walks.
    _jyx_telva_utl::String key;
    // The compound's track descriptors in its order, each resolved through
    // links; empty when the database has no table or the line no track.
    std::vector<_jyx_telva_utl::String> tracks;
};

// The tracks of a line of `descriptor` for `kind` in `database` (main
// thread: descriptors are Tcl lists).
LineTracks findLineTracks(AnalogDatabase& database, const _jyx_telva_utl::String& descriptor,
                          AnalogDatabaseLineKind kind);

class LinesReader {
  public:
    // Segments walked in one round at most (file comment): the records of a
    // round take about 300 bytes a segment and track.
    static constexpr uint32_t kSegmentsPerRound = 4096;

    // The walk of one track over the computation's segments, feeding every
    // receiver of the track at each segment's end. The LinesReader keeps one
    // per track over the whole division; computeValues hands a window of it
    // per round to its reader, which deletes it after the walk.
    class Task : public GenericSegmenter {
      public:
        Task(TreeReader* reader, uint64_t startTime, uint64_t endTime, uint32_t segmentCount,
             uint64_t tailLength, uint64_t runTime)
            : GenericSegmenter(startTime, endTime, segmentCount, tailLength, runTime),
              reader(reader) {}
        // The walk of `track`'s reader and receivers over the window of
        // `division` from its current segment, `limit` segments at most.
        Task(const Task& track, const GenericSegmenter& division, uint32_t limit)
            : GenericSegmenter(division, limit), reader(track.reader), receivers(track.receivers) {}
        // The walk by `reader` of such a window, without receivers yet (the
        // task of one share of a track's segments).
        Task(TreeReader* reader, const GenericSegmenter& division, uint32_t limit)
            : GenericSegmenter(division, limit), reader(reader) {}
        // Each receiver records the segment, its length the part of it
        // before the run time (getRunLength); true.
        bool segmentDone() override;
        // Clears every receiver's records.
        void discardResults();

        TreeReader* reader;
        std::vector<DataReceiver*> receivers;
    };

    // A computation over [startTime, endTime) in `segmentCount` segments
    // (at least 1), the last one `tailLength` ticks shorter, none after
    // `runTime` (Segmenter.h: the segment holding the run time holds the
    // events at it and is valued over its part before it; no value is
    // reported for the segments after it, nor for a segment starting at it
    // that holds no event). Holds the dispatcher's database hold until
    // destroyed; a null dispatcher (no database) makes every request and
    // the computation do nothing.
    LinesReader(ReadDispatcher* dispatcher, uint64_t startTime, uint64_t endTime,
                int32_t segmentCount, uint64_t tailLength,
                uint64_t runTime = GenericSegmenter::kNoRunTime);
    // Deletes the extractors and the tasks, then releases the dispatcher
    // (ReadDispatcher::freeReadDispatcher).
    ~LinesReader();
    LinesReader(const LinesReader&) = delete;
    LinesReader& operator=(const LinesReader&) = delete;

    // One line: the tracks of `descriptor` for `kind` (findLineTracks),
    // whose values go to `collector` (which must outlive computeValues).
    void addRequest(const _jyx_telva_utl::String& descriptor, AnalogDatabaseLineKind kind,
                    _jyx_telva_utl::Collector<long double>& collector);
    // One line whose tracks were found already (of this reader's database);
    // with `coverage`, that collector receives the line's coverage (file
    // comment). Both must outlive computeValues.
    void addLineTracks(const LineTracks& line, AnalogDatabaseLineKind kind,
                       _jyx_telva_utl::Collector<long double>& collector,
                       _jyx_telva_utl::Collector<bool>* coverage = nullptr);
    // The line of the first attribute named `name` at or below `descriptor`.
    void addPowerDataRequest(const _jyx_telva_utl::String& descriptor,
                             const _jyx_telva_utl::String& name, AnalogDatabaseLineKind kind,
                             _jyx_telva_utl::Collector<long double>& collector);
    // The line of an explicit compound (a Tcl list of track descriptors,
    // each resolved through links); an empty compound registers nothing.
    void addCompoundRequest(const _jyx_telva_tcl::utl::TclObject& compound,
                            AnalogDatabaseLineKind kind,
                            _jyx_telva_utl::Collector<long double>& collector);
    // Walks every track of the requests (the calling thread and, for
    // enough work, pool threads), waits for all of them and reports the
    // values, round after round (file comment). Once, after the requests.
    // Throws an Exception naming the database when a walk failed (nothing
    // more is reported then).
    void computeValues();
    // computeValues of every reader of `readers` (null entries skipped),
    // their walks of a round handed out together and their values reported
    // together (file comment), so that the readers of several lines and
    // runs wait once per round instead of once each; each reader's
    // collectors receive the values its own computeValues would give them.
    // Never throws for a walk that failed: the result holds, per reader, the
    // message computeValues would have thrown ("\"FILE\": WHAT"), empty for
    // a reader that succeeded; a failure stops the readers of that database
    // only. Each reader once, after its requests.
    static std::vector<std::string> computeTogether(const std::vector<LinesReader*>& readers);

    ReadDispatcher* dispatcher;
    uint64_t startTime;
    uint64_t endTime;
    int32_t segmentCount;
    uint64_t tailLength;
    uint64_t runTime;
    _jyx_telva_utl::StringHashMap<DataExtractor*> extractors;
    // One task per track over the whole division (never walked itself).
    _jyx_telva_utl::StringHashMap<Task*> tasks;

  private:
    struct Share;
    struct Member;
    class ReportAction;
    class WalkAction;
    // The threads a computation of this reader may use: the dispatcher's
    // limit, at most the machine's cores.
    uint32_t getThreads() const;
    // Reports every extractor's values of the round just walked by the
    // members and drops their records. With enough values, up to `threads`
    // work them out at once (the calling thread and the pool's workers,
    // file comment), then the calling thread hands them over extractor by
    // extractor, in the order of a report made on it alone.
    static void reportRound(std::vector<Member*>& members, uint32_t threads);
    // Walks the window of each member's division from its current segment on
    // every track of the member, spread over `threads` at most, and waits
    // until every reader is done; the shares' records are then the tracks'
    // (file comment).
    static void walkRound(std::vector<Member*>& members, uint32_t threads);
    // The walks of one round's window of `division`: each track's segments
    // shared out over its reader and helpers when fewer tracks than
    // `threads` (file comment).
    void spreadTasks(const GenericSegmenter& division, uint32_t threads, std::vector<Share>& shares,
                     std::vector<std::unique_ptr<Task>>& work);
};

}  // namespace analog_db
}  // namespace _jyx_telva_v2

#endif  // ANALOG_DB_READ_LINEQUERIES_H
