// The database set of an analysis window: the databases opened for its
// sides, the lines it asked to plot, and the BLT vectors the lines are drawn
// from.
//
// Lines. A line is named by its line descriptor
// (analog_db/read/AnalogLineDescriptor.h) and has three entries, made together
// and dropped together:
//
//   table              holds                          vector name
//   vectorData         y values: each segment's       "::tmp_blt_vector@@@_C" +
//                      value twice (a step curve)     key, the key being the
//                                                     set's unique number in
//                                                     decimal followed by the
//                                                     line's text, encoded as
//                                                     BltVector::convertTo-
//                                                     BltVectorName does
//   averageVectorData  one value per segment          a temporary name
//   averageData        the value over the whole range (no vector)
//
// and every line shares the x vector of the set, which holds the segment
// boundaries, two values per segment (start, end): with the y values it
// draws each line as steps that run exactly between the boundaries of the
// segments (GenericSegmenter, analog_db/read/Segmenter.h). Worked example: a
// range 0 to 100 in 4 points gives x = 0 25 25 50 50 75 75 100; with a
// last-segment cut of 10, x ends 75 90. A run that ends inside the range
// has values only up to its end (analog_db/read/AnalogInDatabaseWrapper.h):
// its lines hold fewer values than x and stop there.
//
// Recomputation (computeValues) is skipped when neither the range, the
// number of points nor the registered lines changed since the last one
// (`changed` marks the lines' changes). Otherwise the x vector is rebuilt
// and every database's query facade (analog_db/read/AnalogInDatabaseWrapper.h)
// fills the lines of its run, with the view's resolution (below): the
// lines of all runs are read in one round of the reader pools
// (AnalogInDatabaseWrapper::readTogether), then each run's are finished. Values are written
// directly into the BLT vectors' storage (tcl/blt/BltVector.h); every
// vector is flushed afterwards, so that graphs drawing from it are told.
//
// Invariants:
//   1. A line is in vectorData exactly when it is in averageVectorData and
//      in averageData.
//   2. Each vector of the two vector tables is a TBltVector owned by the
//      set; the set owns its wrappers and one use of each wrapper's
//      database.
//   3. After a computation, each line of an opened database holds twice as
//      many y values as per-segment values.
//
// Failures: no operation throws. A side whose database did not open keeps
// its wrapper with a null database (its lines get no values). A reading
// error of a database (an Exception from its facade) is written to the
// debug stream, that database's lines are left empty, and the next
// computation runs again. A vector that cannot grow reports
// "Blt_ResizeVector" to the debugger hook (BltVector). hasValues tells a run
// whose lines hold values from one whose lines are empty for want of data
// (no database, a range after its run, a failed read), where a value of 0
// means nothing; hasLineValues tells the same of one line (a line without
// tracks in its run, e.g. the power of an instance without power
// attributes, gets no values).
//
// Damage. A line one of whose tracks its database has found damaged (the
// track's tree cannot be read: the values are at best partial) is not
// drawn: after each computation its vectors are emptied and its value is
// 0, and getLineDamage says what is damaged, so that a table says so
// instead of showing a 0. The lines are checked only in runs whose
// database has found damage.
//
// Runs. The set is the only door to a window's databases: openRuns makes
// one AnalogInDatabaseWrapper per distinct normalised run path of the
// window's sides (the wrapper resolves the run's file name once and holds
// its database), and every reader goes through the set's queries.
//
// Time. The view's resolution is the largest time resolution
// (femtoseconds per tick) of the opened databases, at least 1; a run's
// ticks become view ticks by the rounded ratio of the two resolutions
// (convertTicks), and the total run time is the longest run in view ticks.
//
// Main thread only. During a computation the facades' readers use the
// databases' reader pools; every value reaches the vectors on the main
// thread, and computeValues returns once every reader has finished.
#ifndef UI_ANALOG_WAVE_ANALOGDATABASESET_H
#define UI_ANALOG_WAVE_ANALOGDATABASESET_H

#include <cstdint>
#include <vector>

#include "analog_db/read/AnalogInDatabaseWrapper.h"
#include "analog_db/read/AnalogLineDescriptor.h"
#include "tcl/TclList.h"
#include "tcl/TclObject.h"
#include "tcl/blt/BltVector.h"
#include "utl/HashMap.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace analog_wave {

class AnalogDatabaseSet : private analog_db::AnalogInDatabaseWrapper::ComputeInterface {
  public:
    typedef analog_db::AnalogDatabase AnalogDatabase;
    typedef analog_db::AnalogInDatabaseWrapper AnalogInDatabaseWrapper;
    typedef analog_db::AnalogLineDescriptor AnalogLineDescriptor;
    typedef analog_db::AnalogInDatabaseWrapper::ComputeInterface ComputeInterface;
    typedef _jyx_telva_tcl::blt::BltVector BltVector;
    typedef _jyx_telva_tcl::utl::TclObject TclObject;
    typedef _jyx_telva_utl::String String;

    // A BLT vector as the facade's output vector. Destroying it deletes the
    // BLT vector. The BLT vector is a public base, so that the computation
    // finds it takes runs of values (utl/RunCollector.h: a dynamic_cast
    // does not reach a private base).
    class TBltVector : public BltVector, public ComputeInterface::TVector {
      public:
        // A vector of the next temporary name.
        TBltVector() {}
        // The vector named after `key` (BltVector::convertToBltVectorName).
        explicit TBltVector(const char* key)
            : BltVector(key), derivedName(convertToBltVectorName(key)) {}

        // Sets the length to 0; the storage stays for the next values, and
        // the graphs learn of it at the flush that ends every computation
        // (flushVectors).
        void clear() override { BltVector::discardValues(); }
        const double* getData() const override { return BltVector::getData(); }
        int getLength() const override { return BltVector::getLength(); }
        void push(double value) override { BltVector::push(value); }
        void push(long double value) override { BltVector::push(value); }
        void reserve(int count) override { BltVector::reserve(count); }
        void pushEachTwice(const double* values, int count) override;
        // The BLT vector's own collector of long doubles.
        _jyx_telva_utl::OutIterator<long double>& castToLDoubleOutIterator() override {
            return static_cast<_jyx_telva_utl::OutIterator<long double>&>(getBltVector());
        }

        BltVector& getBltVector() { return *this; }
        // The name derived from the key it was made with (empty for a
        // temporary name).
        const String& getDerivedName() const { return derivedName; }

      private:
        String derivedName;
    };

    // No database, no line; the x vector (a temporary name) empty; the
    // range 0 to 0 in 0 points, no cut; `changed`.
    AnalogDatabaseSet();
    // clear(), then the x vector goes.
    ~AnalogDatabaseSet() override;
    AnalogDatabaseSet(const AnalogDatabaseSet&) = delete;
    AnalogDatabaseSet& operator=(const AnalogDatabaseSet&) = delete;

    // ---- Runs -------------------------------------------------------------------

    // Makes `specifications` (normalised run paths; empty ones skipped,
    // each once) the set's runs: when the set holds exactly these nothing
    // changes; otherwise clear(), then one new wrapper per run. True when
    // the set was rebuilt.
    bool openRuns(const std::vector<String>& specifications);
    // The wrapper of `specification`, made (and its database opened) when
    // the set has none.
    AnalogInDatabaseWrapper& addRun(const String& specification);
    // Every wrapper of the set, in its order.
    std::vector<AnalogInDatabaseWrapper*> getRuns() const;
    // The open databases of the set, in its order.
    std::vector<AnalogDatabase*> getOpenDatabases() const;
    // The open database of exactly `specification`; null when the set has
    // no such run or its database did not open.
    AnalogDatabase* getDatabase(const String& specification) const;
    // Reads the run of exactly `specification` again: an open database is
    // reloaded from its file (what its writer added since), a database that
    // did not open is opened afresh in a new wrapper (a live run's database
    // appears once its converter has written the first values). The lines
    // are marked changed, so that the next computation reads them again.
    // False, changing nothing, when the set has no such run.
    bool reloadRun(const String& specification);

    // ---- Time -------------------------------------------------------------------

    // The view's resolution: the largest time resolution of the open
    // databases, at least 1 femtosecond per tick.
    long double getViewResolution() const;
    // `ticks` of resolution `from` in ticks of resolution `to`: multiplied
    // or divided by the rounded ratio (saturating); unchanged when `from`
    // is 0 or equals `to`.
    static unsigned long long convertTicks(unsigned long long ticks, long double from,
                                           long double to);
    // `ticks` of `database` in view ticks.
    unsigned long long toViewTicks(AnalogDatabase& database, unsigned long long ticks) const;
    // The longest run time of the open databases in view ticks; 0 without one.
    unsigned long long getTotalRuntime() const;

    // ---- Lines ------------------------------------------------------------------

    // Marks the lines changed and registers `line` when it is new: its y
    // vector (derived name), its per-segment vector and the value 0. A line
    // already registered changes nothing else.
    void addAnalogLineDescriptor(const AnalogLineDescriptor& line);
    // The same for the line {run path descriptor kind}.
    void addAnalogLineDescriptor(const String& specification, const TclObject& descriptor,
                                 analog_db::AnalogDatabaseLineKind kind);
    // Marks the lines changed and forgets every line: its vectors are
    // deleted (gone from Tcl). The databases stay.
    void clearData();
    // clearData(), then every database is given back to the file table and
    // every wrapper deleted.
    void clear();

    // ---- Computing --------------------------------------------------------------

    // Computes every line over [start, end] (view ticks; swapped when
    // reversed) in `points` equal segments (1 when below 1), the last one
    // `lastSegmentCut` ticks shorter (a negative cut counts as 0). Nothing
    // happens when the lines did not change and start, end and points equal
    // those of the last computation (the cut is not compared).
    void computeValues(long long start, long long end, int points, long long lastSegmentCut);
    // Refills the x vector from the stored range, points and cut.
    void rebuildXVectors();
    // Appends a, then b (rounded to double) to the x vector.
    void addXVectorPoint(long double a, long double b);

    // ---- Queries ----------------------------------------------------------------

    // The wrapper of exactly `specification`; null when there is none.
    AnalogInDatabaseWrapper* getAnalogDatabase(const String& specification) const;
    // The line's value over the whole range; 0 when it is not registered.
    long double getAverageValue(const AnalogLineDescriptor& line) const;
    // Whether the last computation gave the lines of `specification`
    // values: its database is open, the range starts within its run and
    // reading did not fail. False before any computation and after
    // clearData, until the next one.
    bool hasValues(const String& specification) const;
    // Whether the last computation gave `line` any per-segment value (false
    // for a line that is not registered, has no track in its run, or is
    // damaged).
    bool hasLineValues(const AnalogLineDescriptor& line) const;
    // What the last computation found damaged in `line`'s tracks (file
    // comment): "track {DESCRIPTOR}: REASON (at byte N)" for the first
    // damaged track; empty for a sound line.
    String getLineDamage(const AnalogLineDescriptor& line) const;
    // {x vector name, y vector name}; the y name is derived (file comment),
    // so it is given whether or not the line is registered.
    TclObject getXYVectorNames(const AnalogLineDescriptor& line) const;
    // The line's per-segment vector; null when it is not registered.
    BltVector* getAverageVectorData(const AnalogLineDescriptor& line);
    // The line's y vector (the one getXYVectorNames names for a registered
    // line); null when it is not registered.
    const BltVector* getPointsVector(const AnalogLineDescriptor& line) const;

    // Every registered line, in no particular order.
    std::vector<AnalogLineDescriptor> getLines() const;
    // A number that changes whenever a line is registered or forgotten, or
    // the runs change (for a caller that keeps what it derived from them).
    uint64_t getLinesGeneration() const { return linesGeneration; }

    // The state of the last computation (for the plots and tests).
    const BltVector& getXVector() const { return xVector; }
    bool isChanged() const { return changed; }
    long long getStartTime() const { return startTime; }
    long long getEndTime() const { return endTime; }
    int getNumberOfPoints() const { return numberOfPoints; }
    long long getLastSegmentCut() const { return lastSegmentCut; }

    // Asserts the invariants (debug builds).
    void checkInvariants() const;

  private:
    // Run path to wrapper (invariant 2).
    _jyx_telva_utl::StringHashMap<AnalogInDatabaseWrapper*> databases;

    // The compute interface the facades fill.
    VectorMap& getVectorData() override { return vectorData; }
    VectorMap& getAverageVectorData() override { return averageVectorData; }
    ValueMap& getAverageData() override { return averageData; }
    // A y vector named after the line.
    TVector* newVector(const _jyx_telva_tcl::utl::TclList& line) override;
    TVector* newVector() override { return new TBltVector(); }

    // The key of a line's y vector: the unique number, then the line's text.
    String getVectorKey(const TclObject& line) const;
    // Tells BLT the final length of every vector of the set.
    void flushVectors();
    // Empties the y and per-segment vectors and the values of the lines of
    // `specification`.
    void clearLinesOf(const String& specification);
    // Notes the damaged lines of `wrapper`'s run (file comment) and empties
    // them.
    void noteDamagedLines(AnalogInDatabaseWrapper& wrapper);

    VectorMap vectorData;
    VectorMap averageVectorData;
    ValueMap averageData;
    // The run paths whose lines the last computation read.
    _jyx_telva_utl::StringHashSet runsWithValues;
    // The damaged lines the last computation found, with what is damaged.
    _jyx_telva_tcl::utl::TclListHashMap<String> damagedLines;
    BltVector xVector;
    int64_t uniqueNumber;
    int64_t startTime;
    int64_t endTime;
    int32_t numberOfPoints;
    bool changed;
    int64_t lastSegmentCut;
    uint64_t linesGeneration = 0;

    // The number the next set takes.
    static uint64_t nextUniqueNumber;
};

}  // namespace analog_wave
}  // namespace ui
}  // namespace _jyx_telva_v2

#endif  // UI_ANALOG_WAVE_ANALOGDATABASESET_H
