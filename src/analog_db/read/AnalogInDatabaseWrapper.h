// The query facade of one simulation run: how the analysis window reads a
// run's analysis database.
//
// An AnalogInDatabaseWrapper is built from the name of a run (its
// directory or its database file), opens the database read-only
// through the file table (analog_db/FileTable.h) and computes the values of
// the lines that a ComputeInterface holds for that run over a time range,
// with the line readers of analog_db/read/LineQueries.h. It also lists the run's
// power and cache tracks, and offers a plain C-style surface for the points
// of power and cache tracks.
//
// Lines. A ComputeInterface keys its lines by the line descriptor, the Tcl
// list {run, track descriptor, line kind} (with a second kind
// appended when it is not 0); it holds per line a points vector (two values
// per segment, for step curves), a per-segment vector and one value over the
// whole range. computeValues fills them for the lines whose first element names
// this facade's run, leaving other lines alone. Each line's tracks are found
// once per computation (findLineTracks, analog_db/read/LineQueries.h) and
// read by both the per-segment and the whole-range computation.
//
// Coverage. A ComputeInterface that keeps coverage vectors gets, for each
// line it holds one for, whether each segment holds data at all
// (analog_db/read/LineQueries.h): a caller can then tell a segment without
// data from one whose value is the line kind's starting value.
//
// Damage. The values of damaged tracks are what the readers could read
// (analog_db/AnalogDatabase.h: a damaged tree reads as empty, a tree found
// damaged by a walk from the damage on); getLineDamage says which tracks
// of a line were found damaged, and `database->getDamages()` what was
// found in the whole run.
//
// Time. The window's times come in its own units; with `scale` (the window's
// time resolution) and the database's resolution R (femtoseconds per tick)
// they are divided or multiplied by the rounded ratio into database ticks.
// A start before 0 (a view scrolled before the run's start) is taken as 0,
// the arithmetic saturates at the largest tick, and the range is [from,
// to + 1). A run holds the events up to and including its run time R, and
// its time is [0, R) (an event at R holds no time). A range that starts
// after the run time reads nothing and leaves its lines empty. A range
// that reaches past the run time is read up to it: the segments after it
// get no value (a line holds fewer values than segments: a gap where the
// run has ended), the segment holding it and the value over the whole
// range hold the events at R and are computed over their time within the
// run (a run's average is not lowered by time it did not run). A segment
// (or a range) starting at R has the values of the events at R (its
// averages are their mean, as it has no time), or none when there are
// none.
//
// Ownership: the facade holds one hold on its database (null when the file
// does not exist or is no valid analysis database) and does not release it:
// its owner calls FileTable::freeAnalogDatabase on `database`, then deletes
// the facade. The C-style results belong to the caller, who frees them with
// freeTracksArray and freeValuesArray.
//
// Threads: main thread; computeValues blocks while the reader pool walks the
// tracks.
#ifndef ANALOG_DB_READ_ANALOGINDATABASEWRAPPER_H
#define ANALOG_DB_READ_ANALOGINDATABASEWRAPPER_H

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "analog_db/AnalogDatabase.h"
#include "analog_db/format/TreeHeaderTable.h"
#include "analog_db/read/LineQueries.h"
#include "tcl/TclList.h"
#include "tcl/TclObject.h"
#include "utl/Collector.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace analog_db {

class AnalogDatabase;

class AnalogInDatabaseWrapper {
  public:
    // Where computed lines go.
    class ComputeInterface {
      public:
        // A growable vector of values.
        class TVector {
          public:
            virtual ~TVector() {}
            virtual void clear() = 0;
            // The values; null while empty.
            virtual const double* getData() const = 0;
            virtual int getLength() const = 0;
            virtual void push(double value) = 0;
            // Appends the value rounded to double.
            virtual void push(long double value) = 0;
            // The vector as a collector that appends every value.
            virtual _jyx_telva_utl::OutIterator<long double>& castToLDoubleOutIterator() = 0;
            // Room for `count` values, made before they are pushed; vectors
            // that grow on their own may ignore it.
            virtual void reserve(int count) { (void)count; }
            // Appends each of the `count` values twice in a row (a line's
            // step from its per-segment values).
            virtual void pushEachTwice(const double* values, int count) {
                for (int i = 0; i < count; ++i) {
                    push(values[i]);
                    push(values[i]);
                }
            }
        };
        typedef _jyx_telva_tcl::utl::TclListHashMap<TVector*> VectorMap;
        typedef _jyx_telva_tcl::utl::TclListHashMap<_jyx_telva_utl::OneValueCollector<long double>>
            ValueMap;
        typedef _jyx_telva_tcl::utl::TclListHashMap<std::vector<bool>> CoverageMap;

        virtual ~ComputeInterface() {}
        // Line to its points vector (two values per segment).
        virtual VectorMap& getVectorData() = 0;
        // Line to its per-segment vector.
        virtual VectorMap& getAverageVectorData() = 0;
        // Line to its value over the whole range.
        virtual ValueMap& getAverageData() = 0;
        // Line to whether each of its segments holds data (file comment),
        // for the lines the map holds; null: no coverage is computed.
        virtual CoverageMap* getCoverageData() { return nullptr; }
        // A new points vector for a line (the caller stores it in
        // getVectorData; the interface's owner deletes it).
        virtual TVector* newVector(const _jyx_telva_tcl::utl::TclList& line) = 0;
        // A new per-segment vector.
        virtual TVector* newVector() = 0;
    };

    // Collects strings into a C array of strdup'ed copies, kept
    // null-terminated once it holds any.
    class TracksCollector : public _jyx_telva_utl::Collector<const _jyx_telva_utl::String&> {
      public:
        TracksCollector(char*** tracks) : tracks(tracks), count(0), capacity(0) {}
        bool collect(const _jyx_telva_utl::String& value) override;

        char*** tracks;
        int count;
        int capacity;
    };

    // Keeps the name of the run (its directory or database file) and opens
    // its database (null, with `openError`, when it cannot be opened). Never
    // fails.
    explicit AnalogInDatabaseWrapper(const _jyx_telva_utl::String& specification);

    // Registers `line` with `compute` when it is new: a points vector, a
    // per-segment vector and the value 0. A line already there is left.
    static void addAnalogLineDescriptor(ComputeInterface& compute,
                                        const _jyx_telva_tcl::utl::TclList& line);

    // Computes every line of `compute` that names this facade's run
    // over [from, to] in `segments` equal segments (at least 1; from and to
    // swapped when reversed), the last one `tail` ticks shorter, `scale`
    // being the caller's time resolution (file comment). Each such line's
    // per-segment vector is cleared and its value set to 0; when the range
    // starts at or before the run time they receive the line's values (none
    // for the segments after the run time, file comment) and its
    // points vector is refilled with each value twice; when it starts after
    // the run time the points vector is cleared as well. Without a database
    // nothing is read and the points stay. A line the coverage map holds gets
    // its coverage, one flag per per-segment value. Throws an Exception when
    // a track cannot be read.
    void computeValues(ComputeInterface& compute, int64_t from, int64_t to, int segments,
                       uint64_t tail, double scale);
    // computeValues in three steps, so that a caller can read the lines of
    // several runs in one round of the reader pools (the window's database
    // set): beginComputation does everything computeValues does before
    // reading (the lines' vectors cleared, their values set to 0, their
    // requests made) and may throw as it does; readTogether reads the lines
    // of every computation given (null entries skipped) together
    // (LinesReader::computeTogether) and never throws for a failed walk;
    // Computation::finish then throws the Exception computeValues would have
    // thrown for that run's walks, or refills the run's points vectors. A
    // run's lines get the values its computeValues would give them.
    class Computation;
    std::unique_ptr<Computation> beginComputation(ComputeInterface& compute, int64_t from,
                                                  int64_t to, int segments, uint64_t tail,
                                                  double scale);
    static void readTogether(const std::vector<Computation*>& computations);

    // Whether computeValues over [from, to] with `scale` reads anything:
    // the database is open and the range starts at or before its run time.
    bool readsValues(int64_t from, int64_t to, double scale);

    // The damage found in the tracks of `line` (a line of this facade's
    // run) so far: one entry per damaged track of the line, in the order of
    // its tracks; empty when they are sound (file comment). Main thread.
    std::vector<AnalogDatabase::Damage> getLineDamage(const _jyx_telva_tcl::utl::TclList& line);

    // The instances of the database (power tracks), until the collector
    // refuses one; nothing without database.
    void getPowerTracks(_jyx_telva_utl::Collector<const _jyx_telva_utl::String&>& collector);
    // The cache hit and miss tracks except those ending in "BOTH".
    void getCacheTracks(_jyx_telva_utl::Collector<const _jyx_telva_utl::String&>& collector);
    // The same lists as a C array of strings (null when empty) and their
    // number; on an Exception the array is freed, set null, the count 0, and
    // the exception passed on.
    void getPowerTracks(char*** tracks, int* count);
    void getCacheTracks(char*** tracks, int* count);
    // Frees every string of a null-terminated array, then the array; null
    // does nothing.
    static void freeTracksArray(char** tracks);

    // The points of power tracks (a null-terminated array of descriptors)
    // over [from, to] (database ticks) in `count` segments: times[i] the
    // start tick of segment i (the segments the values were computed on;
    // slots past the last segment 0); first[i], second[i] and third[i] new
    // arrays of `count` doubles (malloc) with track i's average power
    // (kind 1 with 2), minimum (21) and maximum power (3), zero-filled past
    // the values, or null where track i has no values. Null output arrays
    // are skipped. True on success (also when there are no values); false
    // when reading failed: then every value array entry is freed and null.
    bool getPointsForPowerTracks(const char** tracks, uint64_t from, uint64_t to, int count,
                                 unsigned long long* times, double** first, double** second,
                                 double** third);
    // The same for cache tracks: lines 19 (ratio), 22 and 20 for the tracks
    // that name a hit or miss ratio; other tracks get null entries.
    bool getPointsForCacheTracks(const char** tracks, uint64_t from, uint64_t to, int count,
                                 unsigned long long* times, double** first, double** second,
                                 double** third);
    // Frees each of the first `count` entries that is not null and sets it
    // to null; the array itself stays. Null does nothing.
    static void freeValuesArray(double** values, int count);

    _jyx_telva_utl::String specification;
    // The run's database file, resolved once from `specification`.
    _jyx_telva_utl::String fileName;
    AnalogDatabase* database;
    // Why `database` is null: one line naming the file (FileTable); null
    // while it is open.
    _jyx_telva_utl::String openError;
    // Whether `database` is null because its file was not there when the
    // wrapper was made (a run that has no analysis data yet), as against a
    // file that is there and did not open (damage).
    bool fileMissing = false;

  private:
    static constexpr size_t kMaxKeptLines = 65536;
    // The lines' tracks (key: kind, a blank, descriptor) and the stamp of
    // the table they were found in.
    std::unordered_map<std::string, LineTracks> keptTracks;
    TreeHeaderTable::Stamp keptStamp{0, 0};

    // The range in database ticks [start, end) of a computation, the run
    // time (no segment reaches past it; GenericSegmenter::kNoRunTime for
    // none), and whether it starts within the run.
    struct Range {
        uint64_t start;
        uint64_t end;
        uint64_t runTime;
        bool inRange;
    };
    Range computeRange(int64_t from, int64_t to, double scale);
    // findLineTracks over `db` for the line (descriptor, kind), kept between
    // computations while db's table keeps its stamp (a view change finds
    // the same tracks again); the kept lines are forgotten when the table
    // changes or they pass kMaxKeptLines.
    const LineTracks& lineTracks(AnalogDatabase& db, const _jyx_telva_utl::String& descriptor,
                                 AnalogDatabaseLineKind kind);
    bool getPoints(const char** tracks, uint64_t from, uint64_t to, int count,
                   unsigned long long* times, double** first, double** second, double** third,
                   bool cache);
};

// A run's computation between AnalogInDatabaseWrapper::beginComputation and
// its finish: the readers of its lines (which hold the database until the
// computation is destroyed) and what finish makes of their values. Owned by
// the caller of beginComputation, who destroys it before the facade and the
// compute interface; main thread.
class AnalogInDatabaseWrapper::Computation {
  public:
    ~Computation();
    // Throws an Exception naming the database when a walk of this run failed
    // (its lines may hold values half read); otherwise each requested line's
    // points vector is refilled with its per-segment values twice. After
    // readTogether.
    void finish();

  private:
    friend class AnalogInDatabaseWrapper;
    Computation() = default;

    std::unique_ptr<LinesReader> segmentReader;
    std::unique_ptr<LinesReader> overallReader;
    // The coverage collectors of the requests.
    std::vector<std::unique_ptr<_jyx_telva_utl::Collector<bool>>> flags;
    // Each requested line's per-segment vector and points vector.
    std::vector<std::pair<ComputeInterface::TVector*, ComputeInterface::TVector*>> steps;
    bool requested = false;  // some line was requested
    bool read = false;       // readTogether read it
    std::string failure;     // what finish throws; empty when nothing failed
};

// A plain in-memory ComputeInterface: it owns every vector of its maps.
class DefaultComputeInterface : public AnalogInDatabaseWrapper::ComputeInterface {
  public:
    // A vector of doubles, also a collector of long doubles.
    class DefaultVector : public TVector, public _jyx_telva_utl::OutIterator<long double> {
      public:
        void clear() override { values.clear(); }
        const double* getData() const override { return values.empty() ? nullptr : values.data(); }
        int getLength() const override { return int(values.size()); }
        void push(double value) override { values.push_back(value); }
        void push(long double value) override { values.push_back(static_cast<double>(value)); }
        _jyx_telva_utl::OutIterator<long double>& castToLDoubleOutIterator() override {
            return *this;
        }
        void reserve(int count) override {
            if (count > 0) values.reserve(size_t(count));
        }
        void addElement(double value) { values.push_back(value); }

        std::vector<double> values;
    };

    DefaultComputeInterface() {}
    // Deletes every vector of the three vector maps.
    ~DefaultComputeInterface() override;
    DefaultComputeInterface(const DefaultComputeInterface&) = delete;
    DefaultComputeInterface& operator=(const DefaultComputeInterface&) = delete;

    VectorMap& getVectorData() override { return vectorData; }
    VectorMap& getAverageVectorData() override { return averageVectorData; }
    ValueMap& getAverageData() override { return averageData; }
    CoverageMap* getCoverageData() override { return &coverageData; }
    TVector* newVector(const _jyx_telva_tcl::utl::TclList&) override { return new DefaultVector(); }
    TVector* newVector() override { return new DefaultVector(); }

    // Deletes every vector the map holds; the entries stay.
    static void erase_table(VectorMap& map);

    VectorMap vectorData;
    VectorMap averageVectorData;
    VectorMap extraVectorData;
    ValueMap averageData;
    // Lines entered here get their coverage.
    CoverageMap coverageData;
};

}  // namespace analog_db
}  // namespace _jyx_telva_v2

#endif  // ANALOG_DB_READ_ANALOGINDATABASEWRAPPER_H
