/*
 * Answers queries on one simulation run's analysis database. The constructor opens the database,
 * and computeValues, the core, runs three steps in a fixed order: beginComputation turns the time
 * range into ticks, empties the old results and queues each line on two readers, readTogether
 * walks the queued tracks, and finish reports a failed walk or derives the step-curve points.
 * Lines reach that path through the maps of a ComputeInterface, keyed by Tcl list. The C-style
 * point functions drive the same path with a temporary in-memory interface and copy the results
 * into arrays for the caller. Tracks found for a line are kept between computations.
 */
#include "analog_db/read/AnalogInDatabaseWrapper.h"

#include <cassert>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "analog_db/AnalogDatabase.h"
#include "analog_db/FileTable.h"
#include "analog_db/format/DescriptorDetails.h"
#include "analog_db/read/Segmenter.h"
#include "shell/Shell.h"
#include "utl/Exception.h"

namespace _jyx_telva_v2 {
namespace analog_db {

using _jyx_telva_tcl::utl::TclList;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::Collector;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::String;

namespace {

// The division tests for overflow before the product is formed, since an unsigned product would
// wrap silently to a small tick. A zero `a` skips the test, which would otherwise divide by zero.
uint64_t saturatingMultiply(uint64_t a, uint64_t b) {
    if (a != 0 && b > UINT64_MAX / a) return UINT64_MAX;
    return a * b;
}

// Clamps instead of converting, because a tick above INT64_MAX would turn negative and
// computeRange would then read it as 0.
int64_t toSigned(uint64_t v) { return v > uint64_t(INT64_MAX) ? INT64_MAX : int64_t(v); }

// A null String and a missing element both compare as the empty text, so neither reaches strcmp as
// a null pointer.
bool sameText(const TclObject& element, const String& text) {
    const char* a = element.getString("");
    const char* b = text.isNull() ? "" : text.c_str();
    return std::strcmp(a, b) == 0;
}

// Appends each flag to a vector.
class FlagCollector : public Collector<bool> {
  public:
    // Holds only a reference: the vector must outlive the collector, which beginComputation keeps
    // in the computation until the read is over.
    explicit FlagCollector(std::vector<bool>& flags) : flags(flags) {}
    bool collect(bool flag) override {
        flags.push_back(flag);
        return true;
    }

  private:
    std::vector<bool>& flags;
};

}  // namespace

// An empty or null file name never reaches the file table; it leaves `database` null with a
// message in openError. The other methods check for a null database, so a facade that failed to
// open can still be used and simply yields nothing.
AnalogInDatabaseWrapper::AnalogInDatabaseWrapper(const String& specification)
    : specification(specification),
      fileName(DescriptorDetails::getAnalogDatabaseFileNameByDatabaseSpecification(
          specification.isNull() ? "" : specification.c_str())),
      database(nullptr) {
    if (!fileName.isNull() && *fileName.c_str() != '\0') {
        // Looked at before the open: a file that a writer makes in between
        // and that does not open yet was still missing, not damaged.
        const bool existed = _jyx_telva_shell::Shell::doesFileExist(fileName.c_str());
        database = FileTable::createAnalogInDatabase(fileName, &openError);
        fileMissing = database == nullptr && !existed;
    } else {
        openError = String("No analysis database was named.");
    }
}

// Static, as it doesn't look at which run the line names; beginComputation makes that selection
// later. The points map alone decides whether a line is new.
void AnalogInDatabaseWrapper::addAnalogLineDescriptor(ComputeInterface& compute,
                                                      const TclList& line) {
    ComputeInterface::VectorMap& points = compute.getVectorData();
    if (points.find(line) != points.end()) return;
    points[line] = compute.newVector(line);
    ComputeInterface::VectorMap& perSegment = compute.getAverageVectorData();
    // A per-segment vector can remain from a line whose points entry is gone. It is deleted before
    // its slot is overwritten, or it would leak.
    auto old = perSegment.find(line);
    if (old != perSegment.end()) delete old->second;
    perSegment[line] = compute.newVector();
    compute.getAverageData()[line].value = 0;
}

// Converts the caller's times to database ticks and decides whether the range starts within the
// run. For example, with a resolution of 1000 and a scale of 1, times 5000 to 5999 are divided by
// 1000 to give tick 5 for both ends, so the range is [5, 6). With a resolution of 10 and a scale
// of 1000, time 5 is multiplied by 100 to give tick 500.
AnalogInDatabaseWrapper::Range AnalogInDatabaseWrapper::computeRange(int64_t from, int64_t to,
                                                                     double scale) {
    if (from > to) std::swap(from, to);
    // A view scrolled before the run's start reads from 0.
    uint64_t start = from < 0 ? 0 : uint64_t(from);
    // A range that lies wholly before 0 collapses onto tick 0: from -50 to -10 becomes [0, 1).
    uint64_t last = to < 0 ? 0 : uint64_t(to);
    if (database != nullptr && scale > 0 && std::isfinite(scale)) {
        long double r = database->getTimeResolution();
        long double s = scale;
        // Equal resolutions need no conversion, and a zero, negative or infinite one gives no
        // usable ratio, so the times are then taken as ticks already.
        if (r > 0 && std::isfinite(r) && r != s) {
            if (r > s) {
                // Adding one half before truncating rounds to the nearest whole ratio, so 2.5
                // becomes 3. The check for 0 below protects the two divisions.
                uint64_t k = truncateToTicks(r / s + 0.5L);
                if (k == 0) k = 1;
                start /= k;
                last /= k;
            } else {
                uint64_t k = truncateToTicks(s / r + 0.5L);
                start = saturatingMultiply(start, k);
                last = saturatingMultiply(last, k);
            }
        }
    }
    Range range;
    range.start = start;
    // The end is exclusive, so one is added to include the last tick. The largest tick stays as it
    // is, because adding one would wrap the end to 0.
    range.end = last == UINT64_MAX ? last : last + 1;
    uint64_t runTime = database != nullptr ? database->getRuntime() : 0;
    // A run of time 0 has no end to cut at (its view is the one tick 0).
    range.runTime = runTime != 0 ? runTime : GenericSegmenter::kNoRunTime;
    // A start equal to the run time still counts, as events can lie exactly there: with a run time
    // of 100, start 100 is read and 101 is not.
    range.inRange = runTime != 0 ? start <= runTime : start == 0;
    return range;
}

// The returned reference points into the kept map and lasts only until a later call clears it,
// which is why beginComputation takes a copy.
const LineTracks& AnalogInDatabaseWrapper::lineTracks(AnalogDatabase& db, const String& descriptor,
                                                      AnalogDatabaseLineKind kind) {
    const TreeHeaderTable* table = db.getTreeHeaderTable();
    TreeHeaderTable::Stamp stamp =
        table != nullptr ? table->getStamp() : TreeHeaderTable::Stamp{0, 0};
    // The check comes before the lookup, so tracks found under another stamp are never returned.
    // Reaching the limit drops all kept lines at once, which bounds memory without tracking their
    // age.
    if (stamp != keptStamp || keptTracks.size() >= kMaxKeptLines) {
        keptTracks.clear();
        keptStamp = stamp;
    }
    // The number ends at the first blank, so two different pairs of kind and descriptor cannot
    // form the same key, even when the descriptor itself holds blanks.
    std::string key =
        std::to_string(int(kind)) + " " + (descriptor.isNull() ? "" : descriptor.c_str());
    auto found = keptTracks.find(key);
    if (found == keptTracks.end())
        found = keptTracks.emplace(key, findLineTracks(db, descriptor, kind)).first;
    return found->second;
}

bool AnalogInDatabaseWrapper::readsValues(int64_t from, int64_t to, double scale) {
    return database != nullptr && computeRange(from, to, scale).inRange;
}

void AnalogInDatabaseWrapper::computeValues(ComputeInterface& compute, int64_t from, int64_t to,
                                            int segments, uint64_t tail, double scale) {
    // The computation is owned here, so its readers are released on return and also when finish
    // throws.
    std::unique_ptr<Computation> computation =
        beginComputation(compute, from, to, segments, tail, scale);
    readTogether({computation.get()});
    computation->finish();
}

AnalogInDatabaseWrapper::Computation::~Computation() = default;

std::unique_ptr<AnalogInDatabaseWrapper::Computation> AnalogInDatabaseWrapper::beginComputation(
    ComputeInterface& compute, int64_t from, int64_t to, int segments, uint64_t tail,
    double scale) {
    // A count of zero or less is raised to 1, so the readers always get at least one segment.
    if (segments < 1) segments = 1;
    Range range = computeRange(from, to, scale);
    std::unique_ptr<Computation> computation(new Computation());

    // No request is made without a database to read from.
    ReadDispatcher* segmentDispatcher = nullptr;
    // Each reader gets a hold of its own, hence two calls on the same database. If either gives
    // null, `read` turns false and no line is queued.
    ReadDispatcher* overallDispatcher = nullptr;
    bool read = database != nullptr && range.inRange;
    if (read) {
        // The readers' holds are taken on the database this facade holds.
        segmentDispatcher = ReadDispatcher::holdReadDispatcher(database);
        overallDispatcher = ReadDispatcher::holdReadDispatcher(database);
        read = segmentDispatcher != nullptr && overallDispatcher != nullptr;
    }
    // Nothing is read after the run time: the segments after it have no
    // value, the one holding it and the whole range hold the events at it
    // and are valued over their time within the run.
    computation->segmentReader.reset(
        new LinesReader(segmentDispatcher, range.start, range.end, segments, tail, range.runTime));
    // One segment with no tail makes this reader produce a single value for the whole range; the
    // tail shortens only the per-segment reader's last segment.
    computation->overallReader.reset(
        new LinesReader(overallDispatcher, range.start, range.end, 1, 0, range.runTime));
    LinesReader& segmentReader = *computation->segmentReader;
    LinesReader& overallReader = *computation->overallReader;

    ComputeInterface::VectorMap& perSegment = compute.getAverageVectorData();
    ComputeInterface::ValueMap& overall = compute.getAverageData();
    ComputeInterface::CoverageMap* coverage = compute.getCoverageData();
    std::vector<std::unique_ptr<_jyx_telva_utl::Collector<bool>>>& flags = computation->flags;
    // A range after the run time has no values: the points go with the
    // per-segment values, or a shorter run would go on drawing its old
    // curve over the new range.
    bool afterRunTime = database != nullptr && !range.inRange;
    bool& requested = computation->requested;
    // Each requested line's per-segment vector and points vector: the
    // points are made from the per-segment values once they are computed.
    auto& steps = computation->steps;
    // The points map drives the loop: a line found only in one of the other maps is not computed.
    for (auto& entry : compute.getVectorData()) {
        const TclList& line = entry.first;
        if (!sameText(line.getElement(0), specification)) continue;
        if (afterRunTime && entry.second != nullptr) entry.second->clear();
        String descriptor(line.getElement(1).getString(""));
        AnalogDatabaseLineKind kind =
            static_cast<AnalogDatabaseLineKind>(line.getElement(2).getInteger(0));
        // Both computations read the same tracks, found once.
        LineTracks tracks;
        // The dispatcher is dereferenced only while `read` holds, which implies it is not null.
        // Without a read the tracks stay empty.
        if (read) tracks = lineTracks(*segmentDispatcher->database, descriptor, kind);
        std::vector<bool>* covered = nullptr;
        if (coverage != nullptr) {
            auto found = coverage->find(line);
            if (found != coverage->end()) {
                covered = &found->second;
                // Cleared even when nothing will be read, so flags of an earlier range cannot pass
                // for this one.
                covered->clear();
            }
        }
        auto vector = perSegment.find(line);
        if (vector != perSegment.end() && vector->second != nullptr) {
            vector->second->clear();
            if (read) {
                // A line without tracks gets no value: no room is made for
                // it (a BLT vector would be given an array at every
                // computation and lose it again at the flush).
                if (!tracks.tracks.empty()) vector->second->reserve(segments);
                _jyx_telva_utl::Collector<bool>* flagged = nullptr;
                if (covered != nullptr) {
                    covered->reserve(size_t(segments));
                    flags.emplace_back(new FlagCollector(*covered));
                    // The raw pointer stays valid as `flags` grows, because growth moves the
                    // owning pointers and not the collectors.
                    flagged = flags.back().get();
                }
                segmentReader.addLineTracks(tracks, kind,
                                            vector->second->castToLDoubleOutIterator(), flagged);
                requested = true;
                // Only the pointers are noted here, since the values don't exist until
                // readTogether has run. Both vectors must therefore stay alive until finish.
                if (entry.second != nullptr) steps.emplace_back(vector->second, entry.second);
            }
        }
        auto value = overall.find(line);
        if (value != overall.end()) {
            value->second.value = 0;
            if (read) {
                // The result is written into the map entry itself during the read, so the entry
                // has to stay in place until then; it holds 0 meanwhile.
                overallReader.addLineTracks(tracks, kind, value->second);
                requested = true;
            }
        }
    }
    return computation;
}

// Every computation takes two slots, with nulls for one that is absent or requested nothing, so
// that results can be matched by position: computation 1 finds its failures at 2 and 3.
void AnalogInDatabaseWrapper::readTogether(const std::vector<Computation*>& computations) {
    std::vector<LinesReader*> readers;
    for (Computation* c : computations) {
        bool requested = c != nullptr && c->requested;
        readers.push_back(requested ? c->segmentReader.get() : nullptr);
        readers.push_back(requested ? c->overallReader.get() : nullptr);
    }
    std::vector<std::string> failures = LinesReader::computeTogether(readers);
    for (size_t i = 0; i < computations.size(); ++i) {
        if (computations[i] == nullptr) continue;
        // Both readers of a run read its database: a failed walk fails both.
        const std::string& failure =
            !failures[2 * i].empty() ? failures[2 * i] : failures[2 * i + 1];
        computations[i]->failure = failure;
        // Marks the computation as read even if its walk failed; finish looks at the failure
        // first.
        computations[i]->read = computations[i]->requested;
    }
}

// A failure is thrown before any points vector is touched, so the points keep their former curve.
// Otherwise per-segment values 3, 5 become points 3, 3, 5, 5, a flat step for each segment.
void AnalogInDatabaseWrapper::Computation::finish() {
    if (!failure.empty()) Exception::throwException(String(failure.c_str()));
    if (!requested) return;
    assert(read && "a computation's lines are read before it is finished");
    for (auto& step : steps) {
        ComputeInterface::TVector* target = step.second;
        target->clear();
        const double* values = step.first->getData();
        int n = step.first->getLength();
        // Doubling is done only up to 1073741823, where the result still fits an int. Beyond that
        // the smaller reservation avoids overflow.
        target->reserve(n <= INT32_MAX / 2 ? 2 * n : n);
        target->pushEachTwice(values, n);
    }
}

std::vector<AnalogDatabase::Damage> AnalogInDatabaseWrapper::getLineDamage(const TclList& line) {
    std::vector<AnalogDatabase::Damage> found;
    if (database == nullptr || line.getElementCount() < 3 ||
        !sameText(line.getElement(0), specification))
        return found;
    String descriptor(line.getElement(1).getString(""));
    auto kind = static_cast<AnalogDatabaseLineKind>(line.getElement(2).getInteger(0));
    // Searches the tracks afresh instead of going through lineTracks, so the kept tracks and their
    // stamp are left alone.
    for (const String& track : findLineTracks(*database, descriptor, kind).tracks) {
        AnalogDatabase::Damage damage;
        if (database->getTrackDamage(track, &damage)) found.push_back(damage);
    }
    return found;
}

// ---------------------------------------------------------------------------
// Track lists

void AnalogInDatabaseWrapper::getPowerTracks(Collector<const String&>& collector) {
    if (database == nullptr) return;
    TclObject all = database->getAllInstances();
    int n = all.getElementCount();
    for (int i = 0; i < n; ++i)
        if (!collector.collect(String(all.getElement(i).getString("")))) return;
}

void AnalogInDatabaseWrapper::getCacheTracks(Collector<const String&>& collector) {
    if (database == nullptr) return;
    TclObject all = database->getAllHitMissDescriptors();
    int n = all.getElementCount();
    for (int i = 0; i < n; ++i) {
        const char* text = all.getElement(i).getString("");
        size_t length = std::strlen(text);
        // The length test keeps the suffix pointer from landing before the start of a short text.
        if (length >= 4 && std::strcmp(text + length - 4, "BOTH") == 0) continue;
        if (!collector.collect(String(text))) return;
    }
}

bool AnalogInDatabaseWrapper::TracksCollector::collect(const String& value) {
    // Room is needed for the new string and the closing null. The first call grows the array from
    // 0 to 4 slots, enough for three strings and the null; the fourth string grows it to 10.
    if (count + 2 > capacity) {
        int wanted = 2 * (count + 2);
        void* grown = std::realloc(*tracks, sizeof(char*) * size_t(wanted));
        // A failed realloc leaves the old block intact and still in `*tracks`, so the calling list
        // function can free it.
        if (grown == nullptr) Exception::throwException("Out of memory while listing tracks");
        *tracks = static_cast<char**>(grown);
        capacity = wanted;
    }
    char* copy = strdup(value.isNull() ? "" : value.c_str());
    if (copy == nullptr) Exception::throwException("Out of memory while listing tracks");
    (*tracks)[count++] = copy;
    (*tracks)[count] = nullptr;
    return true;
}

void AnalogInDatabaseWrapper::getPowerTracks(char*** tracks, int* count) {
    *tracks = nullptr;
    *count = 0;
    // The collector works directly on the caller's pointer, so whatever was gathered before an
    // exception can be reached for freeing. The count is set only after the listing succeeds.
    TracksCollector collector(tracks);
    try {
        getPowerTracks(collector);
    } catch (Exception*) {
        freeTracksArray(*tracks);
        *tracks = nullptr;
        *count = 0;
        throw;
    }
    *count = collector.count;
}

void AnalogInDatabaseWrapper::getCacheTracks(char*** tracks, int* count) {
    *tracks = nullptr;
    *count = 0;
    TracksCollector collector(tracks);
    try {
        getCacheTracks(collector);
    } catch (Exception*) {
        freeTracksArray(*tracks);
        *tracks = nullptr;
        *count = 0;
        throw;
    }
    *count = collector.count;
}

void AnalogInDatabaseWrapper::freeTracksArray(char** tracks) {
    if (tracks == nullptr) return;
    // The closing null is the only end mark, as no count is passed in.
    for (char** t = tracks; *t != nullptr; ++t) std::free(*t);
    std::free(tracks);
}

// ---------------------------------------------------------------------------
// Points

namespace {

// A new array of `count` doubles with the line's first values, zero past
// them; null when the line has none.
double* fill(DefaultComputeInterface& compute, const TclList& line, int count) {
    // A null result tells the caller that the track has no values, as opposed to an array of
    // zeros. With count 4 and values 2, 7 the array is 2, 7, 0, 0; values past `count` are
    // dropped.
    if (count <= 0) return nullptr;
    auto found = compute.getAverageVectorData().find(line);
    if (found == compute.getAverageVectorData().end() || found->second == nullptr) return nullptr;
    int n = found->second->getLength();
    if (n <= 0) return nullptr;
    double* values = static_cast<double*>(std::calloc(size_t(count), sizeof(double)));
    if (values == nullptr) Exception::throwException("Out of memory while reading track points");
    const double* data = found->second->getData();
    for (int i = 0; i < n && i < count; ++i) values[i] = data[i];
    return values;
}

// Registration and lookup both build their keys here, so they match exactly. A second kind of 0 is
// left out: {1, 2} gives a list of four elements, {21, 0} one of three.
TclList makeLine(const String& specification, const char* track, int kind, int second = 0) {
    TclList line;
    line << TclObject(specification) << TclObject(track) << TclObject(kind);
    if (second != 0) line << TclObject(second);
    return line;
}

}  // namespace

bool AnalogInDatabaseWrapper::getPoints(const char** tracks, uint64_t from, uint64_t to, int count,
                                        unsigned long long* times, double** first, double** second,
                                        double** third, bool cache) {
    if (times != nullptr)
        for (int i = 0; i < count; ++i) times[i] = 0;
    std::vector<const char*> names;
    for (const char** t = tracks; t != nullptr && *t != nullptr; ++t) names.push_back(*t);
    // Indexed by cache or power, then by output array, then by first and second kind; the middle
    // index must keep the order of `outputs`.
    const int kinds[2][3][2] = {{{1, 2}, {21, 0}, {3, 0}}, {{19, 0}, {22, 0}, {20, 0}}};
    const auto& k = kinds[cache ? 1 : 0];
    double** outputs[3] = {first, second, third};
    for (double** output : outputs)
        if (output != nullptr)
            for (size_t i = 0; i < names.size(); ++i) output[i] = nullptr;
    // Every output entry is null before this point, so the handler can free all of them however
    // far the work got.
    try {
        DefaultComputeInterface compute;
        for (const char* name : names) {
            // A track skipped here is skipped by the same test when the outputs are filled, which
            // leaves its entries null.
            if (cache && !AnalogDatabase::matchHitMissRatioDescriptor(TclObject(name))) continue;
            for (int j = 0; j < 3; ++j)
                addAnalogLineDescriptor(compute, makeLine(specification, name, k[j][0], k[j][1]));
        }
        // Passing the database's own resolution as the scale makes computeRange leave the times
        // unchanged, as they are already ticks.
        double scale = database != nullptr ? double(database->getTimeResolution()) : 0;
        computeValues(compute, toSigned(from), toSigned(to), count, 0, scale);
        if (times != nullptr && count > 0) {
            // The segments the readers walked (same range, count, no cut).
            Range range = computeRange(toSigned(from), toSigned(to), scale);
            GenericSegmenter segments(range.start, range.end, uint32_t(count), 0);
            // Bounded by both the array size and the segmenter, which may run out of segments
            // early; the remaining slots keep the 0 set at the start.
            for (int i = 0; i < count && segments.hasSegment(); ++i) {
                times[i] = segments.getSegmentTime();
                segments.procede();
            }
        }
        for (size_t i = 0; i < names.size(); ++i) {
            if (cache && !AnalogDatabase::matchHitMissRatioDescriptor(TclObject(names[i])))
                continue;
            for (int j = 0; j < 3; ++j)
                if (outputs[j] != nullptr)
                    outputs[j][i] =
                        fill(compute, makeLine(specification, names[i], k[j][0], k[j][1]), count);
        }
    } catch (Exception*) {
        for (double** output : outputs) freeValuesArray(output, int(names.size()));
        return false;
    }
    return true;
}

bool AnalogInDatabaseWrapper::getPointsForPowerTracks(const char** tracks, uint64_t from,
                                                      uint64_t to, int count,
                                                      unsigned long long* times, double** first,
                                                      double** second, double** third) {
    return getPoints(tracks, from, to, count, times, first, second, third, false);
}

bool AnalogInDatabaseWrapper::getPointsForCacheTracks(const char** tracks, uint64_t from,
                                                      uint64_t to, int count,
                                                      unsigned long long* times, double** first,
                                                      double** second, double** third) {
    return getPoints(tracks, from, to, count, times, first, second, third, true);
}

void AnalogInDatabaseWrapper::freeValuesArray(double** values, int count) {
    if (values == nullptr) return;
    for (int i = 0; i < count; ++i) {
        // Freeing a null entry does nothing, and nulling each one afterwards makes a second call
        // on the same array harmless.
        std::free(values[i]);
        values[i] = nullptr;
    }
}

// ---------------------------------------------------------------------------
// The default compute interface

void DefaultComputeInterface::erase_table(VectorMap& map) {
    // Each map deletes what it holds, so a vector must not be stored in two of them. Nulling the
    // entries lets the map be erased again without a double delete.
    for (auto& entry : map) {
        delete entry.second;
        entry.second = nullptr;
    }
}

DefaultComputeInterface::~DefaultComputeInterface() {
    erase_table(vectorData);
    erase_table(averageVectorData);
    erase_table(extraVectorData);
}

}  // namespace analog_db
}  // namespace _jyx_telva_v2
